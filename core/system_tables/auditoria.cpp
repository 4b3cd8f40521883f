/*
 * Builds the SQL that reads the audit trail, its detail rows and the applied schema version, and
 * registers those texts by name. The register and search queries first give the request's
 * parameters their proper types, then build their filter from functions that turn one parameter
 * into one condition. The other queries are fixed texts with named parameters.
 */
#include "core/system_tables/auditoria.h"

#include "core/tables/registro_tabelas.h"
#include "core/sql/montagem_sql.h"

namespace kvt::core {
namespace {

// CHAVE picks one audit entry and USUARIO the entries of one user. Another name gives an empty
// condition.
std::string CondicaoCadastro(const Parametro& p) {
  if (p.name == "CHAVE") return "CHAVE = :CHAVE";
  if (p.name == "USUARIO") return "NCHUSUARIO = :USUARIO";
  return {};
}

// Zero in USUARIO or CHAVE_TABELA, a negative TIPOLOG and an empty text give no condition. TIPOLOG
// 0 does give one, so a caller that wants every type must send a negative number such as -1.
std::string CondicaoPesquisa(const Parametro& p) {
  if (p.name == "USUARIO") return p.value.AsInteger() != 0 ? "A.NCHUSUARIO = :USUARIO" : "";
  if (p.name == "DATA_INI") return "A.DDATAHORA >= :DATA_INI";
  // The strict "<" with one day added covers the whole last day: with DATA_FIN 10.03.2025, an
  // entry of 10.03 at 23:59 passes and one of 11.03 at 00:00 does not.
  if (p.name == "DATA_FIN") return "A.DDATAHORA < :DATA_FIN +1";
  if (p.name == "TIPOLOG") return p.value.AsInteger() >= 0 ? "A.NTIPOLOG = :TIPOLOG" : "";
  if (p.name == "TABELA") return !p.value.AsText().empty() ? "A.TTABELA = :TABELA" : "";
  // Tests the joined detail row, so an entry that changed several fields shows only the one asked
  // for.
  if (p.name == "CAMPO") return !p.value.AsText().empty() ? "D.TDESCRICAO = :CAMPO" : "";
  if (p.name == "CHAVE_TABELA") return p.value.AsInteger() != 0 ? "A.NCHAVETABELA = :CHAVE_TABELA" : "";
  return {};
}

// The filter functions read their parameters as their own types.
void ConverterParametros(Parametros& parametros) {
  for (Parametro& p : parametros) {
    if (p.IsNull()) continue;
    // Both spellings are needed: the search filters by TIPOLOG, the list of audited tables by
    // TIPO_LOG.
    if (p.name == "USUARIO" || p.name == "TIPOLOG" || p.name == "CHAVE_TABELA" || p.name == "CHAVE" ||
        p.name == "TIPO_LOG") {
      p.SetInteger(p.value.AsInteger());
    } else if (p.name == "DATA_INI" || p.name == "DATA_FIN") {
      p.SetDate(p.value.AsDateTime());
    } else if (p.name == "TABELA" || p.name == "CAMPO") {
      p.SetText(p.value.AsText());
    }
  }
}

}  // namespace

std::string TBD_Auditoria::SQLCadastro() {
  ConverterParametros(ParametrosSql());
  return "SELECT * FROM TAUDITORIAGERAL\r\n" + MontarFiltroParametros(CondicaoCadastro);
}

// The conversion comes first because CondicaoPesquisa reads the values to choose its conditions.
// The inner joins give one row per detail: an entry with three details comes out three times, one
// with none not at all.
std::string TBD_Auditoria::SQLPesquisa() {
  ConverterParametros(ParametrosSql());
  return "SELECT U.TDESCRICAO USUARIO, A.DDATAHORA, A.TESTACAO, A.TDESCRICAO, A.TTABELA, A.NCHAVETABELA,\r\n"
         "       D.TDESCRICAO TCAMPO, D.MVALOR\r\n"
         "  FROM TAUDITORIAGERAL A\r\n"
         " INNER JOIN TUSUARIOS U ON U.CHAVE = A.NCHUSUARIO\r\n"
         " INNER JOIN TDETALHES_AUDITORIA D ON D.NCHAUDITORIAGERAL = A.CHAVE\r\n" +
         MontarFiltroParametros(MontarFiltroPesquisa(), CondicaoPesquisa) + MontarOrdenacaoSQL("A.DDATAHORA", false);
}

std::string TBD_Auditoria::SQLListaTabelasAuditoria() {
  ConverterParametros(ParametrosSql());
  return "SELECT DISTINCT TTABELA\r\n"
         "  FROM TAUDITORIAGERAL\r\n"
         " WHERE TTABELA IS NOT NULL\r\n"
         "   AND NTIPOLOG = :TIPO_LOG\r\n"
         " ORDER BY 1";
}

// Compares the table name in upper case on both sides, whereas SQLAuditoriaRegistro needs it
// spelled exactly as stored.
std::string TBD_Auditoria::SQLListaCamposTabelaAuditoria() {
  return "SELECT DISTINCT D.TDESCRICAO TCAMPO\r\n"
         "  FROM TAUDITORIAGERAL A\r\n"
         " INNER JOIN TDETALHES_AUDITORIA D ON D.NCHAUDITORIAGERAL = A.CHAVE\r\n"
         " WHERE UPPER(A.TTABELA) = UPPER(:TABELA)\r\n"
         "   AND D.TDESCRICAO IS NOT NULL\r\n"
         "   AND D.TDESCRICAO <> ''\r\n"
         " ORDER BY 1";
}

std::string TBD_Auditoria::SQLAuditoriaRegistro() {
  return "SELECT A.CHAVE, A.DDATAHORA, U.TDESCRICAO USUARIO, A.TDESCRICAO\r\n"
         "  FROM TAUDITORIAGERAL A\r\n"
         " INNER JOIN TUSUARIOS U ON U.CHAVE = A.NCHUSUARIO\r\n"
         " WHERE A.TTABELA = :TABELA\r\n"
         "   AND A.NCHAVETABELA = :CHAVE_REGISTRO\r\n"
         "   AND DDATAHORA BETWEEN :DATA_INI AND :DATA_FIM +1\r\n"
         " ORDER BY A.DDATAHORA";
}

void TBD_Auditoria::Registrar(RegistroTabelas& registro) {
  registro.Registrar<TBD_Auditoria>()
      .Interna()
      .Sql("SQLListaTabelasAuditoria", &TBD_Auditoria::SQLListaTabelasAuditoria)
      .Sql("SQLListaCamposTabelaAuditoria", &TBD_Auditoria::SQLListaCamposTabelaAuditoria)
      .Sql("SQLAuditoriaRegistro", &TBD_Auditoria::SQLAuditoriaRegistro);
}

std::string TBD_DetalhesAuditoria::SQLDetalheAuditoriaRegistro() {
  return "SELECT D.CHAVE, D.TDESCRICAO, D.MVALOR\r\n"
         "  FROM TDETALHES_AUDITORIA D\r\n"
         " WHERE D.NCHAUDITORIAGERAL = :CHAVE_AUDITORIA\r\n"
         " ORDER BY D.CHAVE";
}

void TBD_DetalhesAuditoria::Registrar(RegistroTabelas& registro) {
  registro.Registrar<TBD_DetalhesAuditoria>().Interna().Sql(
      "SQLDetalheAuditoriaRegistro", &TBD_DetalhesAuditoria::SQLDetalheAuditoriaRegistro);
}

// MAX over an empty table still returns one row, holding null, so the reader must expect a null
// version.
std::string TBD_ControleAtualizacao::SQLVersaoAtual() { return "SELECT MAX(NVERSAOAPLICADA) FROM TCONTROLE_ATUALIZACAO"; }

void TBD_ControleAtualizacao::Registrar(RegistroTabelas& registro) {
  registro.Registrar<TBD_ControleAtualizacao>().Interna().Sql("SQLVersaoAtual", &TBD_ControleAtualizacao::SQLVersaoAtual);
}

}  // namespace kvt::core
