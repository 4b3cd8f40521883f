// The audit trail of the generic writes as a client makes them over HTTP:
// every header column and every detail row of an insert, an update and a
// delete, compared whole with what the trail must hold.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "server/tests/api_teste.h"

namespace kvt::server::testes {
namespace {

using nlohmann::ordered_json;

struct DetalheEsperado {
  std::string descricao;
  std::string valor;
  bool nulo = false;

  bool operator==(const DetalheEsperado&) const = default;
};

struct AuditoriaEsperada {
  int tipo = 0;
  std::string descricao;
  std::string detalhes;  // the statement text
  std::vector<DetalheEsperado> campos;
};

std::ostream& operator<<(std::ostream& out, const DetalheEsperado& d) {
  return out << d.descricao << "=" << (d.nulo ? "NULL" : d.valor);
}

class ApiAuditoriaTest : public ApiTest {
 protected:
  // The headers of the record's changes in the order they were made, each
  // checked with its details against `esperadas`.
  void ConferirTrilha(int chave, const std::vector<AuditoriaEsperada>& esperadas) {
    core::db::Connection& c = ctx().Conexao();
    const core::db::RowSet cabecalhos = c.Query(
        "SELECT CHAVE, NCHUSUARIO, DDATAHORA, TESTACAO, NTIPOLOG, TDESCRICAO, TTABELA, NCHAVETABELA, MDETALHES "
        "FROM TAUDITORIAGERAL WHERE TTABELA = 'TUSUARIOS' AND NCHAVETABELA = " +
        std::to_string(chave) + " ORDER BY CHAVE");
    ASSERT_EQ(cabecalhos.RecordCount(), esperadas.size());
    for (std::size_t r = 0; r < esperadas.size(); ++r) {
      const AuditoriaEsperada& e = esperadas[r];
      SCOPED_TRACE(e.descricao);
      EXPECT_EQ(cabecalhos.AsInteger(r, 1), 1);  // the caller
      EXPECT_FALSE(cabecalhos.IsNull(r, 2));
      EXPECT_EQ(cabecalhos.AsText(r, 3), "127.0.0.1");
      EXPECT_EQ(cabecalhos.AsInteger(r, 4), e.tipo);
      EXPECT_EQ(cabecalhos.AsText(r, 5), e.descricao);
      EXPECT_EQ(cabecalhos.AsText(r, 6), "TUSUARIOS");
      EXPECT_EQ(cabecalhos.AsInteger(r, 7), chave);
      EXPECT_EQ(cabecalhos.AsText(r, 8), e.detalhes);
      const core::db::RowSet linhas = c.Query(
          "SELECT TDESCRICAO, MVALOR FROM TDETALHES_AUDITORIA WHERE NCHAUDITORIAGERAL = " +
          std::to_string(cabecalhos.AsInteger(r, 0)) + " ORDER BY CHAVE");
      std::vector<DetalheEsperado> campos;
      for (std::size_t d = 0; d < linhas.RecordCount(); ++d) {
        campos.push_back({linhas.AsText(d, 0), linhas.IsNull(d, 1) ? "" : linhas.AsText(d, 1), linhas.IsNull(d, 1)});
      }
      EXPECT_EQ(campos, e.campos);
    }
  }
};

TEST_F(ApiAuditoriaTest, EachWriteLeavesItsHeaderWithTheStatementAndOneDetailPerField) {
  ordered_json campos = ordered_json::object();
  campos["CHAVE"] = {nullptr, 0, 0};
  campos["TDESCRICAO"] = {"João Ávila", 1, 20};
  campos["LATIVO"] = {"T", 1, 1};
  campos["NCHFUNCIONARIO"] = {nullptr, 0, 0};
  campos["LPODE_OPERAR_CAIXA"] = {"1", 0, 0};
  campos["DDATAHORA_CADASTRO"] = {"14/12/2026 10:30:00", 4, 0};
  const int chave = ordered_json::parse(Chamar(VerboHttp::Put, "InserirDados", {}, Delta("TBD_Usuario", campos)))[0];
  ASSERT_GT(chave, 1);
  const std::string texto = std::to_string(chave);

  ordered_json mudancas = ordered_json::object();
  mudancas["LATIVO"] = {"F", 1, 1};
  mudancas["NCHFUNCIONARIO"] = {"7", 0, 0};
  EXPECT_EQ(Chamar(VerboHttp::Post, "AtualizarDados", {texto}, Delta("TBD_Usuario", mudancas)), "[true]");
  // The same statement again, now from the connection's prepared statements.
  mudancas["LATIVO"] = {"T", 1, 1};
  EXPECT_EQ(Chamar(VerboHttp::Post, "AtualizarDados", {texto}, Delta("TBD_Usuario", mudancas)), "[true]");
  EXPECT_EQ(Chamar(VerboHttp::Delete, "ExcluirDados", {"TBD_Usuario", texto}), "[true]");

  const std::string update = "UPDATE TUSUARIOS SET LATIVO = :LATIVO,NCHFUNCIONARIO = :NCHFUNCIONARIO WHERE CHAVE = " +
                             texto;
  ConferirTrilha(
      chave,
      {
          {2, "Inserção na tabela - TUSUARIOS",
           "INSERT INTO TUSUARIOS (CHAVE,TDESCRICAO,LATIVO,NCHFUNCIONARIO,LPODE_OPERAR_CAIXA,DDATAHORA_CADASTRO,"
           "TNOME_NORMAL,TNOME_ESQUELETO,TNOME_NORMAL_DE) VALUES (:CHAVE,:TDESCRICAO,:LATIVO,:NCHFUNCIONARIO,"
           ":LPODE_OPERAR_CAIXA,:DDATAHORA_CADASTRO,:TNOME_NORMAL,:TNOME_ESQUELETO,:TNOME_NORMAL_DE)",
           {{"CHAVE", texto},
            // The value columns are binary: a text whose every character fits
            // one byte is kept one byte per character.
            {"TDESCRICAO", "Jo\xE3o \xC1vila"},
            {"LATIVO", "T"},
            {"NCHFUNCIONARIO", "", true},
            {"LPODE_OPERAR_CAIXA", "1"},
            {"DDATAHORA_CADASTRO", "14/12/2026 10:30:00"},
            // The forms the name is compared by, and the name they come
            // from, written beside it (the skeleton decomposed, its marks
            // beyond one byte).
            {"TNOME_NORMAL", "jo\xE3o \xE1vila"},
            {"TNOME_ESQUELETO", "joa\u0303o a\u0301vila"},
            {"TNOME_NORMAL_DE", "Jo\xE3o \xC1vila"}}},
          {3, "Alteração na tabela - TUSUARIOS", update, {{"LATIVO", "F"}, {"NCHFUNCIONARIO", "7"}}},
          {3, "Alteração na tabela - TUSUARIOS", update, {{"LATIVO", "T"}, {"NCHFUNCIONARIO", "7"}}},
          {4, "Exclusão na tabela - TUSUARIOS", "DELETE FROM TUSUARIOS WHERE CHAVE = " + texto, {}},
      });
}

}  // namespace
}  // namespace kvt::server::testes
