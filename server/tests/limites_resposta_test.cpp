// What one read may ask for, over real HTTP: a field list names each
// column once, a row count limits the rows read, and an answer larger than
// the server's bound (counted as the bytes sent, escapes included) is
// refused while its rows are read, with a sentence that says how to ask
// for less.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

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
    return LerComo(rest(), classeMetodo, parametros);
  }
  static RespostaRest LerComo(teste::ClienteRest& cliente, const std::string& classeMetodo,
                              const ordered_json& parametros, int quantidade = 0, bool inverter = false) {
    return cliente.Chamar("TServerMethods", "GetDados",
                          {classeMetodo, ordered_json::array({parametros}).dump(), "False", std::to_string(quantidade),
                           inverter ? "True" : "False"});
  }

  // The master and an ordinary user without permission rows.
  std::vector<std::unique_ptr<teste::ClienteRest>> Clientes() {
    CriarUsuarioComum("leitor");
    std::vector<std::unique_ptr<teste::ClienteRest>> clientes;
    clientes.push_back(std::make_unique<teste::ClienteRest>(Porta(), kUsuario, kSenha));
    clientes.push_back(std::make_unique<teste::ClienteRest>(Porta(), "leitor", kSenhaUsuarioComum));
    return clientes;
  }

  // The company 1's logo: `bytes` bytes of `byte`.
  void DefinirLogo(std::size_t bytes, char byte) {
    core::Parametros p;
    p.Add("LOGO").SetBytes(core::Bytes(bytes, static_cast<std::uint8_t>(byte)));
    pool().Acquire()->Execute("UPDATE TEMPRESAS SET MLOGO = :LOGO WHERE CHAVE = 1", &p);
  }

  static std::string MensagemGrande(const std::string& classeMetodo, int megabytes) {
    return "A resposta de " + classeMetodo + " passaria do tamanho máximo de " + std::to_string(megabytes) +
           " MB que o servidor responde (TamanhoMaximoRespostaMB). Peça menos de cada vez: menos registros (um "
           "filtro, uma chave ou uma quantidade de registros) ou menos campos.";
  }
};

// Digits 0-9 as a derived table, to make thousands of rows in one insert.
constexpr const char* kDigitosSql =
    "(SELECT 0 N FROM RDB$DATABASE UNION ALL SELECT 1 FROM RDB$DATABASE UNION ALL SELECT 2 FROM RDB$DATABASE "
    "UNION ALL SELECT 3 FROM RDB$DATABASE UNION ALL SELECT 4 FROM RDB$DATABASE UNION ALL SELECT 5 FROM "
    "RDB$DATABASE UNION ALL SELECT 6 FROM RDB$DATABASE UNION ALL SELECT 7 FROM RDB$DATABASE UNION ALL SELECT 8 "
    "FROM RDB$DATABASE UNION ALL SELECT 9 FROM RDB$DATABASE)";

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
  p.Add("LOGO").SetBytes(core::Bytes(600 * 1024, 'x'));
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

// A row count limits the rows read, not only those answered: with 3,000
// companies whose register passes the bound, ten of them, the first or the
// last, are read and answered, for every kind of user.
TEST_F(LimitesRespostaTest, ARowCountReadsOnlyTheRowsAskedFor) {
  pool().Acquire()->Execute(
      std::string("INSERT INTO TEMPRESAS (CHAVE, TDESCRICAO, TNOMEFANTASIA) SELECT 2 + A.N + 10 * B.N + 100 * C.N + "
                  "1000 * D.N, LPAD('', 250, 'e'), LPAD('', 250, 'f') FROM ") +
      kDigitosSql + " A, " + kDigitosSql + " B, " + kDigitosSql + " C, " + kDigitosSql + " D WHERE D.N < 3");
  const RespostaRest todas = Ler("TBD_EmpresaTeste.SQLCadastro", ordered_json::object());
  ASSERT_EQ(todas.status, 200) << todas.Erro();
  ASSERT_EQ(todas.json[1].size(), 3001u);
  ASSERT_GT(todas.corpo.size(), std::size_t{1} << 20);
  const auto& linhas = todas.json[1];
  const nlohmann::json primeiras(linhas.begin(), linhas.begin() + 10);
  const nlohmann::json ultimas(linhas.end() - 10, linhas.end());

  core::DefinirTamanhoMaximoResposta(std::size_t{1} << 20);
  for (const auto& cliente : Clientes()) {
    const RespostaRest tudo = LerComo(*cliente, "TBD_EmpresaTeste.SQLCadastro", ordered_json::object());
    EXPECT_EQ(tudo.Erro(), MensagemGrande("TBD_EmpresaTeste.SQLCadastro", 1));
    struct Caso {
      int quantidade;
      bool inverter;
      const nlohmann::json& esperadas;
    };
    for (const Caso& c : {Caso{10, false, primeiras}, Caso{10, true, ultimas}}) {
      const RespostaRest r =
          LerComo(*cliente, "TBD_EmpresaTeste.SQLCadastro", ordered_json::object(), c.quantidade, c.inverter);
      ASSERT_EQ(r.status, 200) << r.Erro();
      EXPECT_EQ(r.json[1], c.esperadas) << "inverter " << c.inverter;
    }
  }
}

// The bound counts what goes to the client: a byte sent escaped (a control
// character, sent as a six-byte escape) weighs six, on every path a read takes,
// a stored report script's included.
TEST_F(LimitesRespostaTest, TheBoundCountsTheBytesSentEscapesIncluded) {
  const std::string script = Chamar(VerboHttp::Put, "InserirDados", {},
                                    Delta("TBD_ScriptSQL", {{"CHAVE", {nullptr, 0, 0}},
                                                            {"TDESCRICAO", {"Logotipos", 1, 80}},
                                                            {"MQUERY", {"SELECT CHAVE, MLOGO FROM TEMPRESAS", 5, 0}},
                                                            {"LATIVO", {"T", 1, 1}}}));
  const ordered_json parametrosScript = {{"SCRIPT", {ordered_json::parse(script)[0].dump(), 0, 0}}};
  struct Leitura {
    std::string classeMetodo;
    ordered_json parametros;
  };
  const Leitura leituras[] = {{"TBD_EmpresaTeste.SQLCadastro", ordered_json::object()},
                              {"TBD_ScriptSQL.SQLScript", parametrosScript}};
  core::DefinirTamanhoMaximoResposta(std::size_t{1} << 20);
  const auto clientes = Clientes();
  // 200 KB that go out as 1.2 MB, and as 200 KB.
  DefinirLogo(200 * 1024, '\x01');
  for (const auto& cliente : clientes) {
    for (const Leitura& l : leituras) {
      EXPECT_EQ(LerComo(*cliente, l.classeMetodo, l.parametros).Erro(), MensagemGrande(l.classeMetodo, 1));
    }
  }
  DefinirLogo(200 * 1024, 'x');
  for (const auto& cliente : clientes) {
    for (const Leitura& l : leituras) {
      const RespostaRest r = LerComo(*cliente, l.classeMetodo, l.parametros);
      EXPECT_EQ(r.status, 200) << l.classeMetodo << " " << r.Erro();
    }
  }
}

}  // namespace
}  // namespace kvt::server::testes
