// Every statement of a request ends, tried over real HTTP by an ordinary
// user running a report script that would take the engine hours: past the
// time limit it is cancelled and the client told so; when its client goes
// away it is cancelled and its database places serve others again; a stop
// cancels it and answers the client.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/http/servidor_http.h"
#include "server/settings/configuracoes_globais.h"
#include "server/tests/api_teste.h"
#include "testing/espera.h"
#include "testing/linhas_teste.h"
#include "testing/rest/cliente_http_teste.h"
#include "testing/rest/cliente_rest.h"
#include "testing/usuarios_teste.h"

namespace kvt::server::testes {
namespace {

using nlohmann::ordered_json;
using teste::ClienteRest;
using teste::ClienteTeste;
using teste::RespostaRest;

// A cross join of the catalogue four times over: only a cancel ends it.
constexpr const char* kLenta =
    "SELECT COUNT(*) AS N FROM RDB$RELATION_FIELDS A, RDB$RELATION_FIELDS B, RDB$RELATION_FIELDS C, "
    "RDB$RELATION_FIELDS D";

class ChamadasCanceladasTest : public ApiTest {
 protected:
  // The statements' time limit of the server under test.
  virtual int TempoLimite() const { return 60; }
  // The server's places among the database calls.
  virtual int Vagas() const { return 3; }

  void SetUp() override {
    antes_ = INIWS();
    TINIWS ini = *antes_;
    ini.TempoLimiteConsulta = TempoLimite();
    // With three, two places for one user: two slow scripts take all of them.
    ini.ChamadasBancoSimultaneas = Vagas();
    DefinirINIWS(ini);
    ApiTest::SetUp();
    Executar("INSERT INTO TGRUPOSPERMISSOES (CHAVE, TDESCRICAO, LCONTROLE_TOTAL) VALUES (10, 'Comum', 'F')");
    Executar("INSERT INTO TGRUPOSPERMISSOES (CHAVE, TDESCRICAO, LCONTROLE_TOTAL) VALUES (11, 'Gerência', 'T')");
    CriarUsuario(20, "comum");
    CriarUsuario(21, "outro");
    CriarUsuario(22, "gerente", 11);
    lenta_ = ScriptDoMestre(kLenta);
    rapida_ = ScriptDoMestre("SELECT 7 AS N FROM RDB$DATABASE");
  }
  void TearDown() override {
    ApiTest::TearDown();
    DefinirINIWS(*antes_);
  }

  void Executar(const std::string& sql) { pool().Acquire()->Execute(sql); }
  void CriarUsuario(int chave, const std::string& nome, int grupo = 10) {
    Executar(teste::SqlInserirUsuario(nome, "CHAVE, LATIVO, NCHGRUPOPERMISSOES",
                                      std::to_string(chave) + ", 'T', " + std::to_string(grupo)));
    DefinirSenha(chave, "senha-" + nome);
  }
  int ScriptDoMestre(const std::string& sql) {
    const std::string delta = Delta("TBD_ScriptSQL", {{"CHAVE", {nullptr, 0, 0}},
                                                      {"TDESCRICAO", {"Relatório", 1, 80}},
                                                      {"MQUERY", {sql, 5, 0}},
                                                      {"LATIVO", {"T", 1, 1}}});
    return ordered_json::parse(Chamar(VerboHttp::Put, "InserirDados", {}, delta))[0].get<int>();
  }
  static std::vector<std::string> Segmentos(int script) {
    const std::string parametros = ordered_json::array({{{"SCRIPT", {std::to_string(script), 0, 0}}}}).dump();
    return {"TBD_ScriptSQL.SQLScript", parametros, "False", "0", "False"};
  }
  static RespostaRest Rodar(ClienteRest& cliente, int script) {
    return cliente.Chamar("TServerMethods", "GetDados", Segmentos(script), {});
  }
  // The slow script's statements the engine runs now, from the test's own
  // attachment (the text searched for is split, so that this one is not
  // among them).
  std::int64_t LentasEmCurso() {
    return pool().Acquire()->ScalarInteger(
        "SELECT COUNT(*) FROM MON$STATEMENTS WHERE MON$STATE = 1 AND "
        "MON$SQL_TEXT CONTAINING 'RDB$RELATION_FIELDS' || ' D'");
  }
  // A user's client that sends the slow script and leaves before the answer.
  std::unique_ptr<ClienteTeste> LentaAbandonavel(const std::string& usuario) {
    auto cliente = std::make_unique<ClienteTeste>(Porta());
    cliente->EnviarParte("GET " + ClienteRest::Caminho("TServerMethods", "GetDados", Segmentos(lenta_)) +
                         " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: " +
                         teste::Basic(usuario, "senha-" + usuario) + "\r\n\r\n");
    return cliente;
  }

  std::shared_ptr<const TINIWS> antes_;
  int lenta_ = 0;
  int rapida_ = 0;
};

class TempoLimiteConsultaTest : public ChamadasCanceladasTest {
 protected:
  int TempoLimite() const override { return 2; }
};

TEST_F(TempoLimiteConsultaTest, AStatementPastTheLimitIsCancelledAndTheClientToldWhy) {
  ClienteRest comum(Porta(), "comum", "senha-comum");
  const RespostaRest r = Rodar(comum, lenta_);
  EXPECT_EQ(r.status, 500) << r.corpo;
  EXPECT_EQ(r.Erro(), "A consulta excedeu o tempo limite de 2 segundos e foi cancelada.");
  teste::ExpectSemTextoDoMotor(r);
  EXPECT_EQ(LentasEmCurso(), 0);
  // The same user, on the connections the cancel left, is served at once.
  for (int i = 0; i < 3; ++i) {
    const RespostaRest depois = Rodar(comum, rapida_);
    ASSERT_EQ(depois.status, 200) << depois.corpo;
    EXPECT_EQ(depois.json[1][0][0], 7);
  }
}

class LugarDoMestreTest : public ChamadasCanceladasTest {
 protected:
  int Vagas() const override { return 2; }
};

// Two places, two ordinary users each starting a slow report: one report
// runs, the other waits, as ordinary users together hold all places but
// one; the last stays for those who administer the server.
TEST_F(LugarDoMestreTest, OrdinaryUsersLeaveThePlaceOfTheMasterAndOfTotalControl) {
  std::vector<std::unique_ptr<ClienteTeste>> lentas;
  lentas.push_back(LentaAbandonavel("comum"));
  lentas.push_back(LentaAbandonavel("outro"));
  ASSERT_TRUE(teste::EsperarAte([&] { return LentasEmCurso() == 1; }));

  ClienteRest gerente(Porta(), "gerente", "senha-gerente");
  for (ClienteRest* cliente : {&rest(), &gerente, &rest()}) {
    const RespostaRest r = Rodar(*cliente, rapida_);
    ASSERT_EQ(r.status, 200) << r.corpo;
    EXPECT_EQ(r.json[1][0][0], 7);
  }
  // The running report did not end for them, and the waiting one did not
  // take the place they gave back.
  EXPECT_EQ(LentasEmCurso(), 1);
  for (auto& cliente : lentas) cliente->Fechar();
  ASSERT_TRUE(teste::EsperarAte([&] { return LentasEmCurso() == 0; }));
}

// Three places, two for one user: the user's third call waits a moment
// for one of them, then is told to come back (503 with Retry-After), not
// answered as a failed call.
TEST_F(ChamadasCanceladasTest, AUsersCallPastItsOwnPlacesIsToldToComeBack) {
  std::vector<std::unique_ptr<ClienteTeste>> lentas;
  lentas.push_back(LentaAbandonavel("comum"));
  lentas.push_back(LentaAbandonavel("comum"));
  ASSERT_TRUE(teste::EsperarAte([&] { return LentasEmCurso() == 2; }));
  const teste::RespostaTeste r =
      ClienteTeste(Porta()).Enviar("GET", ClienteRest::Caminho("TServerMethods", "GetDados", Segmentos(rapida_)),
                                   {{"Authorization", teste::Basic("comum", "senha-comum")}});
  EXPECT_EQ(r.status, 503) << r.corpo;
  EXPECT_EQ(r.Cabecalho("retry-after"), "1");
  EXPECT_EQ(nlohmann::json::parse(r.corpo, nullptr, false).value("erro", r.corpo),
            "Nenhuma conexão livre com o banco de dados para este usuário (limite de 2 chamadas simultâneas por "
            "usuário).");
  // The master is served meanwhile.
  EXPECT_EQ(Rodar(rest(), rapida_).status, 200);
  for (auto& cliente : lentas) cliente->Fechar();
  ASSERT_TRUE(teste::EsperarAte([&] { return LentasEmCurso() == 0; }));
}

constexpr const char* kSemLugar = "Nenhuma conexão livre com o banco de dados (limite de 2 chamadas simultâneas).";

// Two places, a short time limit: the one report that runs ends by it.
class VinteRelatoriosTest : public ChamadasCanceladasTest {
 protected:
  int TempoLimite() const override { return 10; }
  int Vagas() const override { return 2; }
};

// Twenty ordinary users each start a slow report. One runs, a few wait for
// a place for a few seconds and the rest are refused at once with the
// limit's sentence: their calls never hold every worker, so the master's
// small read is answered while the report still runs. How many reports run
// to the time limit depends on the machine's speed (on a slow one, a report
// sent late may find the place the first one left): each is cancelled by
// the limit or refused, and at least one ran.
TEST_F(VinteRelatoriosTest, TwentyOrdinaryReportsLeaveTheMasterAWorkerAndEachIsAnsweredOrRefused) {
  constexpr int kUsuarios = 20;
  std::vector<std::string> nomes;
  for (int i = 0; i < kUsuarios; ++i) {
    nomes.push_back("usuario" + std::to_string(i));
    CriarUsuario(30 + i, nomes.back());
    // A log-in each first, so that the reports' own are remembered, not
    // twenty hashes at once.
    ClienteRest cliente(Porta(), nomes.back(), "senha-" + nomes.back());
    ASSERT_EQ(Rodar(cliente, rapida_).status, 200);
  }
  std::vector<teste::RespostaTeste> respostas(kUsuarios);
  std::atomic<int> conectados{0};
  // Each report ends by the time limit or is refused: nothing to stop early.
  teste::LinhasTeste relatorios;
  for (int i = 0; i < kUsuarios; ++i) {
    relatorios.Iniciar([&, i] {
      ClienteTeste cliente(Porta());
      cliente.Conectar();
      ++conectados;
      try {
        respostas[i] = cliente.Enviar("GET", ClienteRest::Caminho("TServerMethods", "GetDados", Segmentos(lenta_)),
                                      {{"Authorization", teste::Basic(nomes[i], "senha-" + nomes[i])}});
      } catch (const std::exception& e) {
        respostas[i].corpo = e.what();  // no answer: status 0
      }
    });
  }
  ASSERT_TRUE(teste::EsperarAte([&] { return conectados == kUsuarios && LentasEmCurso() == 1; }));
  const RespostaRest mestre = Rodar(rest(), rapida_);
  const std::int64_t lentasDepois = LentasEmCurso();
  relatorios.Juntar();

  ASSERT_EQ(mestre.status, 200) << mestre.corpo;
  EXPECT_EQ(mestre.json[1][0][0], 7);
  EXPECT_EQ(lentasDepois, 1) << "the master was answered only after the report ended";
  int cancelados = 0;
  for (const teste::RespostaTeste& r : respostas) {
    const std::string erro = nlohmann::json::parse(r.corpo, nullptr, false).value("erro", r.corpo);
    if (erro == "A consulta excedeu o tempo limite de 10 segundos e foi cancelada.") {
      EXPECT_EQ(r.status, 500);
      ++cancelados;
    } else {
      // A bound met is no failure of the call: the client may come back.
      EXPECT_EQ(erro, kSemLugar);
      EXPECT_EQ(r.status, 503);
      EXPECT_EQ(r.Cabecalho("retry-after"), "1");
    }
  }
  EXPECT_GE(cancelados, 1);
}

// Three places, and a storm of log-ins with unknown names from 200 loopback
// addresses: the master's read and a new log-in of the master from an
// address never seen are answered while it runs, neither refused as busy.
TEST_F(ChamadasCanceladasTest, AStormOfUnknownNamesNeitherDelaysNorRefusesTheMaster) {
  constexpr int kEnderecos = 200;
  constexpr int kClientes = 24;
  std::atomic<bool> parar{false};
  std::atomic<int> recusas{0};
  // However the test leaves, the storm ends before the server does.
  teste::LinhasTeste tempestade([&] { parar = true; });
  for (int t = 0; t < kClientes; ++t) {
    tempestade.Iniciar([&, t] {
      for (int n = 0; !parar; ++n) {
        const int endereco = (t + n * kClientes) % kEnderecos;
        ClienteTeste cliente(Porta());
        cliente.DefinirOrigem("127.0." + std::to_string(1 + endereco / 100) + "." + std::to_string(2 + endereco % 100));
        try {
          const teste::RespostaTeste r = cliente.Enviar(
              "GET", "/kvt/rest/TServerMethods/DataHoraServidor",
              {{"Authorization", teste::Basic("ninguem" + std::to_string(t) + "x" + std::to_string(n), "qualquer")}});
          if (r.status == 401 || r.status == 503) ++recusas;
        } catch (const std::exception&) {
          // A refused connection is part of the storm.
        }
      }
    });
  }
  // Every client of the storm has been refused at least once: it is under way.
  ASSERT_TRUE(teste::EsperarAte([&] { return recusas >= kClientes; }));

  // Its log-in from this address was verified before the storm.
  ClienteRest mestre(Porta(), kUsuario, kSenha);
  const RespostaRest leitura = Rodar(mestre, rapida_);
  ClienteTeste novo(Porta());
  novo.DefinirOrigem("127.0.9.9");
  const teste::RespostaTeste login =
      novo.Enviar("GET", ClienteRest::Caminho("TServerMethods", "GetDados", Segmentos(rapida_)),
                  {{"Authorization", teste::Basic(kUsuario, kSenha)}});
  const int recusasAntes = recusas;
  EXPECT_TRUE(teste::EsperarAte([&] { return recusas > recusasAntes; })) << "the storm had ended";

  ASSERT_EQ(leitura.status, 200) << leitura.corpo;
  EXPECT_EQ(leitura.json[1][0][0], 7);
  ASSERT_EQ(login.status, 200) << login.corpo;
  EXPECT_EQ(nlohmann::json::parse(login.corpo)[1][0][0], 7);
}

TEST_F(ChamadasCanceladasTest, AClientThatLeavesCancelsItsStatementAndFreesItsPlaces) {
  // The user's two places, each running a script its client then leaves.
  std::vector<std::unique_ptr<ClienteTeste>> abandonadas;
  abandonadas.push_back(LentaAbandonavel("comum"));
  abandonadas.push_back(LentaAbandonavel("comum"));
  ASSERT_TRUE(teste::EsperarAte([&] { return LentasEmCurso() == 2; }));
  for (auto& cliente : abandonadas) cliente->Fechar();
  ASSERT_TRUE(teste::EsperarAte([&] { return LentasEmCurso() == 0; }));

  // The user and another one are served, on places nobody holds any more.
  ClienteRest comum(Porta(), "comum", "senha-comum");
  ClienteRest outro(Porta(), "outro", "senha-outro");
  for (ClienteRest* cliente : {&comum, &outro, &comum}) {
    const RespostaRest r = Rodar(*cliente, rapida_);
    ASSERT_EQ(r.status, 200) << r.corpo;
    EXPECT_EQ(r.json[1][0][0], 7);
  }
}

TEST_F(ChamadasCanceladasTest, AStopCancelsTheRunningStatementAndAnswersItsClient) {
  RespostaRest resposta;
  teste::LinhasTeste lenta([&] { servidor().Parar(); });
  lenta.Iniciar([&] {
    ClienteRest comum(Porta(), "comum", "senha-comum");
    resposta = Rodar(comum, lenta_);
  });
  ASSERT_TRUE(teste::EsperarAte([&] { return LentasEmCurso() == 1; }));
  servidor().Parar();
  lenta.Juntar();
  EXPECT_EQ(resposta.status, 500) << resposta.corpo;
  EXPECT_EQ(resposta.Erro(), "A consulta foi cancelada porque o servidor está sendo encerrado.");
  EXPECT_EQ(LentasEmCurso(), 0);
}

}  // namespace
}  // namespace kvt::server::testes
