// What one read may ask for, over real HTTP: a field list names each
// column once, and an answer larger than the server's bound is refused
// while its rows are read, with a sentence that says how to ask for less.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

#include "core/params/parametros.h"
#include "core/tables/sql_nomeado.h"
#include "server/tests/api_teste.h"
#include "testing/rest/cliente_rest.h"

namespace kvt::server::testes {
namespace {

using nlohmann::ordered_json;
using teste::RespostaRest;

class LimitesRespostaTest : public ApiTest {
 protected:
  void SetUp() override {
    RegistrarEmpresaTeste();
    ApiTest::SetUp();
  }
  void TearDown() override {
    core::DefinirTamanhoMaximoResposta(core::kTamanhoMaximoRespostaPadrao);
    ApiTest::TearDown();
  }

  RespostaRest Ler(const std::string& classeMetodo, const ordered_json& parametros) {
    return rest().Chamar("TServerMethods", "GetDados",
                         {classeMetodo, ordered_json::array({parametros}).dump(), "False", "0", "False"});
  }
};

TEST_F(LimitesRespostaTest, AFieldListNamesEachColumnOnce) {
  struct Caso {
    std::string lista;
    std::string repetido;
  };
  const Caso casos[] = {
      {"TDESCRICAO, LATIVO, TDESCRICAO", "TDESCRICAO"},
      {"lativo, TDESCRICAO, LATIVO ", "LATIVO"},
      {"CHAVE,CHAVE", "CHAVE"},
  };
  for (const Caso& c : casos) {
    const RespostaRest r = Ler("TBD_Usuario.SQLValorCampoTabela", {{"CAMPO", {c.lista, 1, 0}}});
    EXPECT_EQ(r.status, 500) << c.lista;
    EXPECT_EQ(r.Erro(), "O campo " + c.repetido +
                            " aparece mais de uma vez na lista de campos da tabela TUSUARIOS: cada campo é pedido "
                            "uma vez só.")
        << c.lista;
  }
  const RespostaRest uma = Ler("TBD_Usuario.SQLValorCampoTabela", {{"CAMPO", {"TDESCRICAO, LATIVO", 1, 0}}});
  ASSERT_EQ(uma.status, 200) << uma.corpo;
  EXPECT_EQ(uma.json[0].size(), 2u);
}

TEST_F(LimitesRespostaTest, AnAnswerPastTheServersBoundIsRefusedWhileItsRowsAreRead) {
  // Two companies with a logo each that alone fits the bound of 1 MB, and
  // together does not.
  core::Parametros p;
  p.Add("LOGO").SetBytes(core::Bytes(300 * 1024, 'x'));
  auto conexao = pool().Acquire();
  conexao->Execute("UPDATE TEMPRESAS SET MLOGO = :LOGO WHERE CHAVE = 1", &p);
  conexao->Execute("INSERT INTO TEMPRESAS (CHAVE, TDESCRICAO, MLOGO) VALUES (2, 'Outra', :LOGO)", &p);
  core::DefinirTamanhoMaximoResposta(std::size_t{1} << 20);

  const RespostaRest todas = Ler("TBD_EmpresaTeste.SQLCadastro", ordered_json::object());
  EXPECT_EQ(todas.status, 500);
  EXPECT_EQ(todas.Erro(),
            "A resposta de TBD_EmpresaTeste.SQLCadastro passaria do tamanho máximo de 1 MB que o servidor responde "
            "(TamanhoMaximoRespostaMB). Peça menos de cada vez: menos registros (um filtro, uma chave ou uma "
            "quantidade de registros) ou menos campos.");
  const RespostaRest uma = Ler("TBD_EmpresaTeste.SQLCadastro", {{"CHAVE", {"1", 0, 0}}});
  ASSERT_EQ(uma.status, 200) << uma.Erro();
  EXPECT_EQ(uma.json[1].size(), 1u);
  const RespostaRest semLogo = Ler("TBD_EmpresaTeste.SQLValorCampoTabela", {{"CAMPO", {"CHAVE, TDESCRICAO", 1, 0}}});
  ASSERT_EQ(semLogo.status, 200) << semLogo.Erro();

  core::DefinirTamanhoMaximoResposta(core::kTamanhoMaximoRespostaPadrao);
  EXPECT_EQ(Ler("TBD_EmpresaTeste.SQLCadastro", ordered_json::object()).status, 200);
}

}  // namespace
}  // namespace kvt::server::testes
