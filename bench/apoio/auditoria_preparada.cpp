/*
 * Writes an audit trail by hand: one header row, then one detail row per field, tied to it by the
 * header's key. AuditarParametros is the shorter way in: it draws that key, turns the parameters
 * into name and text pairs and passes them to AuditarPreparado. The statements run on the caller's
 * connection, and nothing here opens or commits a transaction.
 */
#include "bench/apoio/auditoria_preparada.h"

#include "core/context/request_context.h"
#include "core/params/parametros.h"
#include "core/text/format.h"

namespace kvt::bench {
namespace {

core::Bytes BytesDe(std::string_view texto) { return core::Bytes(texto.begin(), texto.end()); }

}  // namespace

void AuditarPreparado(core::db::Connection& conexao, std::int64_t auditoria, int tipo, std::string_view tabela,
                      std::int64_t chaveTabela, std::string_view sql,
                      const std::vector<std::pair<std::string, std::string>>& campos, core::DateTime dataHora) {
  core::Parametros cabecalho;
  cabecalho.ParamByName("CHAVE").SetInteger(auditoria);
  cabecalho.ParamByName("USUARIO").SetInteger(1);
  cabecalho.ParamByName("DATAHORA").SetDateTime(dataHora);
  cabecalho.ParamByName("ESTACAO").SetText("127.0.0.1");
  cabecalho.ParamByName("TIPO").SetInteger(tipo);
  // Only 2 is worded as an insert; any other kind reads as a change, so 3 on TUSUARIOS gives
  // "Alteração na tabela - TUSUARIOS".
  cabecalho.ParamByName("DESCRICAO")
      .SetText(std::string(tipo == 2 ? "Inserção" : "Alteração") + " na tabela - " + std::string(tabela));
  cabecalho.ParamByName("TABELA").SetText(std::string(tabela));
  cabecalho.ParamByName("CHAVE_TABELA").SetInteger(chaveTabela);
  cabecalho.ParamByName("DETALHES").SetBytes(BytesDe(sql));
  // The header goes in before its details, which refer to its CHAVE through NCHAUDITORIAGERAL.
  // With no fields it stands alone.
  conexao.Execute(
      "INSERT INTO TAUDITORIAGERAL (CHAVE, NCHUSUARIO, DDATAHORA, TESTACAO, NTIPOLOG, TDESCRICAO, TTABELA, "
      "NCHAVETABELA, MDETALHES) VALUES (:CHAVE, :USUARIO, :DATAHORA, :ESTACAO, :TIPO, :DESCRICAO, :TABELA, "
      ":CHAVE_TABELA, :DETALHES)",
      &cabecalho);
  for (const auto& [nome, valor] : campos) {
    core::Parametros d;
    d.ParamByName("DESCRICAO").SetText(nome);
    d.ParamByName("VALOR").SetBytes(BytesDe(valor));
    d.ParamByName("AUDITORIA").SetInteger(auditoria);
    conexao.Execute(
        "INSERT INTO TDETALHES_AUDITORIA (TDESCRICAO, MVALOR, NCHAUDITORIAGERAL) VALUES (:DESCRICAO, :VALOR, "
        ":AUDITORIA)",
        &d);
  }
}

std::int64_t GerarChave(core::db::Connection& conexao, std::string_view gerador) {
  core::Parametros passo;
  passo.ParamByName("STEP").SetInteger(1);
  // A generator's name is an identifier and cannot be bound, so it is formatted into the text; the
  // double quotes make its case count. The cast gives the bound step a type. GEN_ID works outside
  // transaction control, so a value drawn stays used even after a rollback.
  return conexao.ScalarInteger(core::Format("SELECT GEN_ID(\"%s\", CAST(:STEP AS BIGINT)) FROM RDB$DATABASE", gerador),
                               &passo);
}

void AuditarParametros(core::db::Connection& conexao, int tipo, std::string_view tabela, std::int64_t chaveTabela,
                       std::string_view sql, const core::Parametros& campos) {
  std::vector<std::pair<std::string, std::string>> textos;
  for (const core::Parametro& campo : campos) textos.emplace_back(campo.name, campo.value.AsText());
  AuditarPreparado(conexao, GerarChave(conexao, "GNAUDITORIAGERAL"), tipo, tabela, chaveTabela, sql, textos,
                   core::AgoraLocal());
}

}  // namespace kvt::bench
