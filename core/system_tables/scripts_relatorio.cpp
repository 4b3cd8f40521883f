#include "core/system_tables/scripts_relatorio.h"

#include "core/context/request_context.h"
#include "core/db/leitura_decisiva.h"
#include "core/errors/excecoes_web_service.h"
#include "core/sql/lexico_sql.h"
#include "core/system_tables/conferencia_script.h"
#include "core/tables/registro_tabelas.h"
#include "core/text/ascii.h"
#include "core/types/tipos.h"

namespace kvt::core {
namespace {

std::string FiltroScript(const Parametro& p) {
  return EqualsIgnoreAsciiCase(p.name, "SCRIPT") ? "NCHSCRIPTSQL = :SCRIPT" : "";
}

std::string FiltroCampoScript(const Parametro& p) {
  if (EqualsIgnoreAsciiCase(p.name, "CAMPO")) return "UPPER(TCAMPO) = UPPER(:CAMPO)";
  return FiltroScript(p);
}

// A passed value takes the type its script declares; a value that does not
// convert raises the conversion error. NULL stays NULL, and memo, blob and
// flag parameters keep what they came with.
void Retipar(Parametro& p, std::int64_t tipo) {
  if (p.IsNull()) return;
  switch (tipo) {
    case tdpInteger: p.SetInteger(p.value.AsInteger()); break;
    case tdpString: p.SetText(p.value.AsText()); break;
    case tdpExtended: p.SetReal(p.value.AsReal()); break;
    case tdpDate: p.SetDate(p.value.AsDateTime().DatePart()); break;
    case tdpDateTime: p.SetDateTime(p.value.AsDateTime()); break;
    case tdpTime: p.SetTime(p.value.AsDateTime().TimePart()); break;
    default: break;
  }
}

}  // namespace

bool EConsultaSQL(std::string_view sql) {
  const std::string palavra = PrimeiraPalavraSql(sql);
  return palavra == "SELECT" || palavra == "WITH";
}

std::string TBD_ScriptSQL::SQLListaScriptsDisponiveis() {
  return "SELECT CHAVE, TDESCRICAO FROM TSCRIPTSSQL WHERE LATIVO = 'T'";
}

std::string TBD_ScriptSQL::SQLScript() {
  db::Connection& conexao = Contexto().Conexao();
  if (!conexao.InTransaction() || conexao.transactionMode() != db::TransactionMode::ReadOnly) {
    throw TExcecoesWebService("Scripts SQL só podem ser executados como consulta, em transação somente de leitura.");
  }
  Parametros& parametros = ParametrosSql();
  const Parametro* script = parametros.FindParam("SCRIPT");
  if (!script || script->IsNull()) throw TExcecoesWebService("Script não encontrado.");

  Parametros chave;
  chave.ParamByName("SCRIPT").SetInteger(script->value.AsInteger());
  const db::RowSet texto =
      db::ConsultaDecisiva(conexao, "SELECT MQUERY FROM TSCRIPTSSQL WHERE CHAVE = :SCRIPT", &chave);
  if (texto.IsEmpty()) throw TExcecoesWebService("Script não encontrado.");
  std::string sql = texto.AsText(0, 0);
  if (!EConsultaSQL(sql)) throw TExcecoesWebService("O script SQL deve ser uma consulta (SELECT).");
  ConferirScriptSomenteLeitura(Contexto(), sql);
  // The engine's own word on the text, whatever a reading of it concluded.
  if (!conexao.IsPlainSelect(sql, &parametros)) {
    throw TExcecoesWebService("O script SQL deve ser uma consulta (SELECT) que só lê.");
  }
  // The price view is in force by the business clock's moment, which it
  // reads from the transaction (without one it refuses to answer). Set here
  // for each run, in the transaction's namespace, it ends with the
  // transaction: the pooled connection takes it to no later user, and the
  // script itself can set no context variable to move it.
  Parametros agora;
  agora.ParamByName("AGORA").SetDateTime(Contexto().Agora());
  conexao.Query(
      "SELECT RDB$SET_CONTEXT('USER_TRANSACTION', 'KVT_AGORA', CAST(CAST(:AGORA AS TIMESTAMP) AS VARCHAR(30)))\r\n"
      "  FROM RDB$DATABASE",
      &agora);

  const db::RowSet declarados =
      conexao.Query("SELECT TPARAMETRO, NTIPODADO FROM TPARAMETROS_SCRIPTSQL WHERE NCHSCRIPTSQL = :SCRIPT", &chave);
  for (std::size_t r = 0; r < declarados.RecordCount(); ++r) {
    Parametro* passado = parametros.FindParam(Trim(declarados.AsText(r, 0)));
    if (passado) Retipar(*passado, declarados.AsInteger(r, 1));
  }
  return sql;
}

std::string TBD_ParametrosScriptSQL::SQLObterParametrosScript() {
  ParametrosSql().ComoInteiro("SCRIPT");
  return "SELECT CHAVE, TPARAMETRO, TDESCRICAO, NTIPODADO FROM TPARAMETROS_SCRIPTSQL\r\n" +
         MontarFiltroParametros(FiltroScript);
}

std::string TBD_CamposScriptSQL::SQLObterCamposScript() {
  ParametrosSql().ComoInteiro("SCRIPT");
  return "SELECT CHAVE, TDESCRICAO, TCAMPO, LATIVO, NTIPOTOTALIZACAO FROM TCAMPOS_SCRIPTSQL\r\n" +
         MontarFiltroParametros(FiltroScript);
}

std::string TBD_CamposScriptSQL::SQLChaveCampoScript() {
  ParametrosSql().ComoInteiro("SCRIPT");
  if (Parametro* campo = ParametrosSql().FindParam("CAMPO"); campo && !campo->IsNull()) {
    campo->SetText(campo->value.AsText());
  }
  return "SELECT CHAVE FROM TCAMPOS_SCRIPTSQL\r\n" + MontarFiltroParametros(FiltroCampoScript);
}

void RegistrarScriptsRelatorio(RegistroTabelas& registro) {
  // Storing or changing a script decides what every user's reports run.
  registro.Registrar<TBD_ScriptSQL>()
      .EscritaReservada()
      .Sql("SQLListaScriptsDisponiveis", &TBD_ScriptSQL::SQLListaScriptsDisponiveis)
      .Sql("SQLScript", &TBD_ScriptSQL::SQLScript);
  registro.Registrar<TBD_ParametrosScriptSQL>().EscritaReservada().Sql("SQLObterParametrosScript",
                                                    &TBD_ParametrosScriptSQL::SQLObterParametrosScript);
  registro.Registrar<TBD_CamposScriptSQL>()
      .EscritaReservada()
      .Sql("SQLObterCamposScript", &TBD_CamposScriptSQL::SQLObterCamposScript)
      .Sql("SQLChaveCampoScript", &TBD_CamposScriptSQL::SQLChaveCampoScript);
}

}  // namespace kvt::core
