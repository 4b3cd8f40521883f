#include "bench/apoio/auditoria_preparada.h"

#include "core/params/parametros.h"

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
  cabecalho.ParamByName("DESCRICAO")
      .SetText(std::string(tipo == 2 ? "Inserção" : "Alteração") + " na tabela - " + std::string(tabela));
  cabecalho.ParamByName("TABELA").SetText(std::string(tabela));
  cabecalho.ParamByName("CHAVE_TABELA").SetInteger(chaveTabela);
  cabecalho.ParamByName("DETALHES").SetBytes(BytesDe(sql));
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

}  // namespace kvt::bench
