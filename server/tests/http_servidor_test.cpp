// The listener on its own: a handler without database, a client over loopback.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>
#include <cstdio>
#include <filesystem>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "server/http/servidor_http.h"
#include "testing/certificado_teste.h"
#include "testing/log_teste.h"
#include "testing/espera.h"
#include "testing/rest/cliente_http_teste.h"

namespace kvt::server::http {
namespace {

using teste::ClienteTeste;
using teste::RespostaTeste;
using namespace std::chrono_literals;

// Set when a request for "/lento" reached the handler.
std::atomic<bool> lentoChegou{false};

// A reply far larger than a socket takes at once.
const std::string& CorpoGrande() {
  static const std::string corpo = [] {
    std::string c;
    for (int i = 0; c.size() < 16 * 1024 * 1024; ++i) c += std::to_string(i) + ',';
    return c;
  }();
  return corpo;
}

// Answers what it received, so the tests see what the listener handed over.
RespostaHttp Eco(const RequisicaoHttp& r) {
  if (r.alvo == "/lento") {
    lentoChegou = true;
    std::this_thread::sleep_for(300ms);
  }
  if (r.alvo == "/falha") throw std::runtime_error("falhou");
  // As the dispatcher does for anyone but those who administer the server.
  if (r.acimaDoLimiteEndereco) return RespostaLimiteEndereco();
  if (r.alvo == "/grande") return {200, CorpoGrande(), kTipoJson, {}};
  return {200, r.metodo + " " + r.alvo + " [" + r.corpo + "] " + r.ip + " " + r.pragma, kTipoJson, {{"X-Teste", "1"}}};
}

class ServidorHttpTest : public ::testing::Test {
 protected:
  void Iniciar(ConfiguracaoHttp config = {}) {
    config.endereco = "127.0.0.1";
    config.porta = 0;
    servidor_ = std::make_unique<ServidorHttp>(config, Eco);
    servidor_->Iniciar();
  }
  std::uint16_t Porta() const { return servidor_->Porta(); }

  std::unique_ptr<ServidorHttp> servidor_;
};

TEST_F(ServidorHttpTest, KeepAliveConnectionCarriesSeveralRequests) {
  Iniciar();
  ClienteTeste c(Porta());
  for (const char* metodo : {"GET", "PUT", "DELETE"}) {
    const RespostaTeste r = c.Enviar(metodo, "/a/b%2Fc?x=1", {{"Pragma", "dssession=abc"}}, "{\"k\":1}");
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.corpo, std::string(metodo) + " /a/b%2Fc?x=1 [{\"k\":1}] 127.0.0.1 dssession=abc");
    EXPECT_EQ(r.Cabecalho("content-type"), kTipoJson);
    EXPECT_EQ(r.Cabecalho("x-teste"), "1");
    EXPECT_FALSE(c.FechadaPeloServidor());
  }
  EXPECT_EQ(servidor_->ConexoesAbertas(), 1u);
}

TEST_F(ServidorHttpTest, AHeadReplyCarriesTheLengthButNoBody) {
  Iniciar();
  ClienteTeste c(Porta());
  const RespostaTeste r = c.EnviarBruto("HEAD /x HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_EQ(r.Cabecalho("content-length"), std::to_string(std::string("HEAD /x [] 127.0.0.1 ").size()));
  EXPECT_EQ(r.corpo, "");
  EXPECT_EQ(c.Enviar("GET", "/y").corpo, "GET /y [] 127.0.0.1 ");  // nothing was left on the connection
}

TEST_F(ServidorHttpTest, OversizedOrMalformedRequestsAreRefusedAndServingGoesOn) {
  Iniciar();
  struct Caso {
    const char* nome;
    std::string bytes;
    int status;
  };
  const Caso casos[] = {
      {"header too large", "GET / HTTP/1.1\r\nHost: x\r\nX-Grande: " + std::string(kLimiteCabecalhos, 'a') + "\r\n\r\n",
       413},
      {"body too large",
       "PUT / HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(kLimiteCorpo + 1) + "\r\n\r\n", 413},
      {"trailer too large",
       "PUT / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n2\r\n[]\r\n0\r\nX-Grande: " +
           std::string(kLimiteCabecalhos, 'a') + "\r\n\r\n",
       431},
      {"chunk extension too large",
       "PUT / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n2;x=" + std::string(kLimiteCabecalhos, 'a') +
           "\r\n[]\r\n0\r\n\r\n",
       431},
      {"not HTTP", "HELLO THERE\r\n\r\n", 400},
      {"bad content length", "PUT / HTTP/1.1\r\nHost: x\r\nContent-Length: abc\r\n\r\n", 400},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    ClienteTeste c(Porta());
    const RespostaTeste r = c.EnviarBruto(caso.bytes);
    EXPECT_EQ(r.status, caso.status);
    EXPECT_EQ(r.Cabecalho("content-type"), kTipoJson);
    EXPECT_EQ(r.corpo.rfind("{\"erro\":", 0), 0u) << r.corpo;
    EXPECT_TRUE(c.FechadaPeloServidor());
    EXPECT_EQ(ClienteTeste(Porta()).Enviar("GET", "/ok").status, 200);
  }
}

TEST_F(ServidorHttpTest, ExpectContinueGetsTheGoAheadBeforeTheBody) {
  Iniciar();
  ClienteTeste c(Porta());
  const RespostaTeste continuar =
      c.EnviarBruto("PUT /x HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\nContent-Length: 4\r\n\r\n");
  EXPECT_EQ(continuar.status, 100);
  const RespostaTeste r = c.EnviarBruto("abcd");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.corpo, "PUT /x [abcd] 127.0.0.1 ");
}

TEST_F(ServidorHttpTest, AHandlerThatThrowsGivesAnErrorReply) {
  Iniciar();
  ClienteTeste c(Porta());
  const RespostaTeste r = c.Enviar("GET", "/falha");
  EXPECT_EQ(r.status, 500);
  EXPECT_EQ(r.corpo, "{\"erro\":\"Erro interno do servidor.\"}");
  EXPECT_EQ(c.Enviar("GET", "/ok").status, 200);
}

TEST_F(ServidorHttpTest, ConnectionsBeyondTheLimitCloseTheOldestOneWaitingForARequest) {
  ConfiguracaoHttp config;
  config.maxConexoes = 2;
  // Each answered connection goes straight back to waiting for its next
  // head, rather than on a worker that might still hold the first one when
  // the third arrives (on a loaded machine the second then went instead).
  config.esperaNoTrabalho = std::chrono::microseconds(0);
  Iniciar(config);
  ClienteTeste a(Porta());
  ClienteTeste b(Porta());
  ASSERT_EQ(a.Enviar("GET", "/a").status, 200);
  ASSERT_EQ(b.Enviar("GET", "/b").status, 200);
  // Both wait for their next request: the oldest gives way. A reply may
  // reach its client before its connection is back to waiting (its worker
  // not yet run again on a loaded machine); until then it is busy and the
  // other one would give way.
  ASSERT_TRUE(teste::EsperarAte([&] {
    const std::vector<ConexaoAberta> abertas = servidor_->ListarConexoes();
    return abertas.size() == 2 && abertas[0].esperando && abertas[1].esperando;
  }));
  ClienteTeste terceiro(Porta());
  EXPECT_EQ(terceiro.Enviar("GET", "/c").status, 200);
  EXPECT_TRUE(a.EsperarFechamento(teste::kEsperaGenerosa));
  EXPECT_EQ(b.Enviar("GET", "/b").status, 200);
}

TEST_F(ServidorHttpTest, AConnectionSlowToSendItsHeadIsClosedWhileAKeepAliveOneMayWaitLonger) {
  ConfiguracaoHttp config;
  config.prazoCabecalho = 1s;
  Iniciar(config);
  ClienteTeste mantida(Porta());
  ASSERT_EQ(mantida.Enviar("GET", "/primeira").status, 200);

  struct Caso {
    const char* nome;
    std::string inicio;  // sent at once
    std::string gotejo;  // then sent again and again, a little at a time
  };
  const Caso casos[] = {
      {"silent", "", ""},
      {"head cut short", "GET /x HTTP/1.1\r\nHost: x\r\n", ""},
      {"head sent a byte at a time", "GET /x HTTP/1.1\r\nX-Lento: ", "a"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    ClienteTeste lento(Porta());
    lento.Conectar();
    if (!caso.inicio.empty()) lento.EnviarParte(caso.inicio);
    bool fechada = false;
    const auto limite = std::chrono::steady_clock::now() + teste::kEsperaGenerosa;
    while (!fechada && std::chrono::steady_clock::now() < limite) {
      if (!caso.gotejo.empty()) {
        try {
          lento.EnviarParte(caso.gotejo);
        } catch (const std::exception&) {
          break;  // the server closed it while we were writing
        }
      }
      fechada = lento.EsperarFechamento(200ms);
    }
    EXPECT_TRUE(fechada || lento.EsperarFechamento(teste::kEsperaGenerosa));
  }
  // Idle for longer than the head's deadline by now, and still served.
  const RespostaTeste r = mantida.Enviar("GET", "/segunda");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.corpo, "GET /segunda [] 127.0.0.1 ");
}

TEST_F(ServidorHttpTest, SilentConnectionsHoldingEveryPlaceGiveWayToAWaitingClient) {
  ConfiguracaoHttp config;
  config.maxConexoes = 4;
  config.conexoesPorEndereco = 0;
  config.prazoCabecalho = 1s;
  Iniciar(config);
  std::vector<std::unique_ptr<ClienteTeste>> silenciosos;
  for (std::size_t i = 0; i < config.maxConexoes; ++i) {
    silenciosos.push_back(std::make_unique<ClienteTeste>(Porta()));
    silenciosos.back()->Conectar();
  }
  ASSERT_TRUE(teste::EsperarAte([&] { return servidor_->ConexoesAbertas() == config.maxConexoes; }));

  ClienteTeste esperando(Porta());
  const RespostaTeste r = esperando.Enviar("GET", "/enfim", {}, {}, teste::kEsperaGenerosa);
  EXPECT_EQ(r.status, 200);
  for (auto& silencioso : silenciosos) EXPECT_TRUE(silencioso->EsperarFechamento(teste::kEsperaGenerosa));
}

// A socket connected from `origem` that never sends a byte; -1 when the
// system refuses one.
int SocketMudo(const std::string& origem, std::uint16_t porta) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  sockaddr_in local{};
  local.sin_family = AF_INET;
  ::inet_pton(AF_INET, origem.c_str(), &local.sin_addr);
  sockaddr_in destino{};
  destino.sin_family = AF_INET;
  destino.sin_port = htons(porta);
  ::inet_pton(AF_INET, "127.0.0.1", &destino.sin_addr);
  // Not waited for: a server that stopped accepting must not stop the test here.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
      (::connect(fd, reinterpret_cast<sockaddr*>(&destino), sizeof destino) != 0 && errno != EINPROGRESS)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

TEST_F(ServidorHttpTest, AThousandSilentSocketsFromAHundredAddressesDelayNoNewClient) {
  constexpr int kSockets = 1000;
  constexpr int kEnderecos = 100;
  rlimit arquivos{};
  ::getrlimit(RLIMIT_NOFILE, &arquivos);
  arquivos.rlim_cur = arquivos.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &arquivos);
  if (arquivos.rlim_cur < 2 * kSockets + 256) GTEST_SKIP() << "too few file descriptors: " << arquivos.rlim_cur;
  ConfiguracaoHttp config;
  // Beyond the new client's whole wait: an answer that waited for any
  // silent socket's deadline would not come within it.
  config.prazoCabecalho = 10 * teste::kEsperaGenerosa;
  Iniciar(config);

  std::vector<int> mudos;
  for (int i = 0; i < kSockets; ++i) {
    const int fd = SocketMudo("127.0.1." + std::to_string(1 + i % kEnderecos), Porta());
    ASSERT_GE(fd, 0) << i;
    mudos.push_back(fd);
  }
  ASSERT_TRUE(teste::EsperarAte([&] { return servidor_->ConexoesAbertas() >= config.maxConexoes; }));
  // A new client is answered without waiting for any silent socket's
  // deadline: its wait ends with the answer, long before the deadline.
  EXPECT_EQ(ClienteTeste(Porta()).Enviar("GET", "/sonda", {}, {}, teste::kEsperaGenerosa).status, 200);
  for (const int fd : mudos) ::close(fd);
}

TEST_F(ServidorHttpTest, BeyondItsCapAnAddressBringsOneRequestPerConnectionUpToTwiceTheCap) {
  ConfiguracaoHttp config;
  config.conexoesPorEndereco = 2;
  config.prazoCabecalho = 10 * teste::kEsperaGenerosa;  // the silent ones stay for the whole test
  Iniciar(config);
  ClienteTeste a(Porta());
  ClienteTeste b(Porta());
  a.Conectar();
  ASSERT_EQ(b.Enviar("GET", "/b").status, 200);
  ASSERT_TRUE(teste::EsperarAte([&] { return servidor_->ConexoesAbertas() == 2; }));

  const teste::LinhasNovasDoLog log;
  // Past the cap a connection brings its request for the handler to judge
  // (here refused, as the dispatcher refuses ordinary users), then closes.
  for (int i = 0; i < 2; ++i) {
    ClienteTeste alem(Porta());
    const RespostaTeste r = alem.Enviar("GET", "/c");
    EXPECT_EQ(r.status, 503);
    EXPECT_EQ(r.Cabecalho("retry-after"), "1");
    EXPECT_EQ(r.Cabecalho("content-type"), kTipoJson);
    EXPECT_EQ(r.corpo.rfind("{\"erro\":", 0), 0u) << r.corpo;
    EXPECT_TRUE(alem.FechadaPeloServidor());
  }
  // Twice the cap held (the connections refused above gone): the next is
  // refused before its request is read.
  ASSERT_TRUE(teste::EsperarAte([&] { return servidor_->ConexoesAbertas() == 2; }));
  ClienteTeste c(Porta());
  ClienteTeste d(Porta());
  c.Conectar();
  d.Conectar();
  ASSERT_TRUE(teste::EsperarAte([&] { return servidor_->ConexoesAbertas() == 4; })) << servidor_->ConexoesAbertas();
  for (int i = 0; i < 2; ++i) {
    ClienteTeste recusado(Porta());
    const RespostaTeste r = recusado.Enviar("GET", "/e");
    EXPECT_EQ(r.status, 503);
    EXPECT_EQ(r.Cabecalho("retry-after"), "1");
    EXPECT_TRUE(recusado.FechadaPeloServidor());
  }
  EXPECT_EQ(log.Contar("Conexões do IP 127.0.0.1 recusadas"), 1) << log.Todas();
  EXPECT_EQ(servidor_->ConexoesAbertas(), 4u);  // the refused ones were never counted

  for (ClienteTeste* silencioso : {&a, &c, &d}) silencioso->Fechar();
  ASSERT_TRUE(teste::EsperarAte([&] { return servidor_->ConexoesAbertas() == 1; }));
  EXPECT_EQ(ClienteTeste(Porta()).Enviar("GET", "/f").status, 200);
  EXPECT_EQ(b.Enviar("GET", "/g").status, 200);
}

TEST_F(ServidorHttpTest, StopLetsTheRunningRequestAnswer) {
  Iniciar();
  ClienteTeste ocioso(Porta());
  ocioso.Conectar();
  ClienteTeste c(Porta());
  lentoChegou = false;
  auto resposta = std::async(std::launch::async, [&] { return c.Enviar("GET", "/lento"); });
  ASSERT_TRUE(teste::EsperarAte([] { return lentoChegou.load(); }));
  servidor_->Parar();
  const RespostaTeste r = resposta.get();
  EXPECT_EQ(r.status, 200);
  EXPECT_TRUE(c.FechadaPeloServidor());
  EXPECT_FALSE(servidor_->Ativo());
  EXPECT_ANY_THROW(ClienteTeste(Porta()).Enviar("GET", "/ok", {}, {}, 2s));
}

// A keep-alive connection whose worker waits for its next request far
// longer than any test takes: what the tests below see of such a connection
// is then what the worker does with it.
ConfiguracaoHttp TrabalhoEsperaMuito() {
  ConfiguracaoHttp config;
  config.threadsTrabalho = 1;
  config.esperaNoTrabalho = std::chrono::minutes(10);
  return config;
}

TEST_F(ServidorHttpTest, PipelinedRequestsAreAnsweredInOrder) {
  Iniciar(TrabalhoEsperaMuito());
  ClienteTeste c(Porta());
  lentoChegou = false;
  const RespostaTeste primeira = c.EnviarBruto(
      "GET /lento HTTP/1.1\r\nHost: x\r\n\r\n"
      "PUT /corpo HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\n\r\nabc"
      "PUT /pedacos HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nde\r\n0\r\n\r\n"
      "GET /fim HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_EQ(primeira.corpo, "GET /lento [] 127.0.0.1 ");
  EXPECT_EQ(c.EnviarBruto("").corpo, "PUT /corpo [abc] 127.0.0.1 ");
  EXPECT_EQ(c.EnviarBruto("").corpo, "PUT /pedacos [de] 127.0.0.1 ");
  EXPECT_EQ(c.EnviarBruto("").corpo, "GET /fim [] 127.0.0.1 ");
  EXPECT_FALSE(c.FechadaPeloServidor());
}

TEST_F(ServidorHttpTest, TheNextRequestOfAKeepAliveClientIsReadWhicheverWayItArrives) {
  Iniciar(TrabalhoEsperaMuito());
  struct Caso {
    const char* nome;
    std::string antes;   // sent first, without waiting
    std::string depois;  // sent once `antes` is out, then the reply is read
    std::string corpo;
  };
  const Caso casos[] = {
      {"head cut in two", "GET /metade HTTP/1.1\r\nHo", "st: x\r\n\r\n", "GET /metade [] 127.0.0.1 "},
      {"body after its head", "PUT /depois HTTP/1.1\r\nHost: x\r\nContent-Length: 4\r\n\r\n", "wxyz",
       "PUT /depois [wxyz] 127.0.0.1 "},
      {"chunked body in pieces", "PUT /ped HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n1\r\nk",
       "\r\n0\r\n\r\n", "PUT /ped [k] 127.0.0.1 "},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    ClienteTeste c(Porta());
    ASSERT_EQ(c.Enviar("GET", "/primeira").status, 200);
    c.EnviarParte(caso.antes);
    const RespostaTeste r = c.EnviarBruto(caso.depois);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.corpo, caso.corpo);
    EXPECT_EQ(c.Enviar("GET", "/seguinte").corpo, "GET /seguinte [] 127.0.0.1 ");
  }
}

TEST_F(ServidorHttpTest, AMalformedNextRequestIsRefusedAndClosesOnlyItsConnection) {
  Iniciar(TrabalhoEsperaMuito());
  ClienteTeste c(Porta());
  ASSERT_EQ(c.Enviar("GET", "/primeira").status, 200);
  const RespostaTeste r = c.EnviarBruto("HELLO THERE\r\n\r\n");
  EXPECT_EQ(r.status, 400);
  EXPECT_TRUE(c.FechadaPeloServidor());
  EXPECT_EQ(ClienteTeste(Porta()).Enviar("GET", "/ok").status, 200);
}

TEST_F(ServidorHttpTest, AnIdleKeepAliveClientDoesNotHoldTheOnlyWorker) {
  Iniciar(TrabalhoEsperaMuito());
  ClienteTeste ocioso(Porta());
  ASSERT_EQ(ocioso.Enviar("GET", "/a").status, 200);
  // The one worker waits for the idle client's next request; another
  // client's request takes it from there.
  ClienteTeste outro(Porta());
  EXPECT_EQ(outro.Enviar("GET", "/b").corpo, "GET /b [] 127.0.0.1 ");
  EXPECT_EQ(outro.Enviar("GET", "/c").corpo, "GET /c [] 127.0.0.1 ");
  // And the idle connection, back with the I/O threads, is served again.
  EXPECT_EQ(ocioso.Enviar("GET", "/d").corpo, "GET /d [] 127.0.0.1 ");
}

TEST_F(ServidorHttpTest, AReplyLargerThanTheSocketTakesGoesOutWholeAndTheConnectionGoesOn) {
  Iniciar(TrabalhoEsperaMuito());
  ClienteTeste c(Porta());
  const RespostaTeste grande = c.Enviar("GET", "/grande");
  EXPECT_EQ(grande.status, 200);
  EXPECT_TRUE(grande.corpo == CorpoGrande()) << grande.corpo.size();
  EXPECT_EQ(c.Enviar("GET", "/depois").corpo, "GET /depois [] 127.0.0.1 ");
}

TEST_F(ServidorHttpTest, StopClosesAConnectionWhoseWorkerWaitsForItsNextRequest) {
  Iniciar(TrabalhoEsperaMuito());
  ClienteTeste c(Porta());
  ASSERT_EQ(c.Enviar("GET", "/a").status, 200);
  servidor_->Parar();
  EXPECT_TRUE(c.EsperarFechamento(teste::kEsperaGenerosa));
  EXPECT_FALSE(servidor_->Ativo());
}

using teste::CertificadoTeste;

TEST_F(ServidorHttpTest, TlsServesFromTls12OnAndRefusesOlderClients) {
  const CertificadoTeste cert;
  ConfiguracaoHttp config;
  config.certificado = cert.certificado.string();
  config.chave = cert.chave.string();
  Iniciar(config);

  ClienteTeste c(Porta(), ClienteTeste::Tls::Sim);
  EXPECT_EQ(c.Enviar("GET", "/seguro").corpo, "GET /seguro [] 127.0.0.1 ");
  EXPECT_EQ(c.Enviar("GET", "/de-novo").status, 200);

  ClienteTeste antigo(Porta(), ClienteTeste::Tls::SimAteTls11);
  EXPECT_ANY_THROW(antigo.Conectar());
  ClienteTeste simples(Porta());
  EXPECT_ANY_THROW(simples.Enviar("GET", "/sem-tls", {}, {}, 5s));
  EXPECT_EQ(ClienteTeste(Porta(), ClienteTeste::Tls::Sim).Enviar("GET", "/ok").status, 200);
}

TEST_F(ServidorHttpTest, AMissingCertificateStopsTheStartWithItsReason) {
  ConfiguracaoHttp config;
  config.endereco = "127.0.0.1";
  config.porta = 0;
  config.certificado = "/nao/existe/cert.pem";
  config.chave = "/nao/existe/key.pem";
  ServidorHttp servidor(config, Eco);
  try {
    servidor.Iniciar();
    FAIL() << "started without a certificate";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("certificado HTTPS"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(servidor.Ativo());
}

TEST_F(ServidorHttpTest, APortInUseStopsTheStart) {
  Iniciar();
  ConfiguracaoHttp config;
  config.endereco = "127.0.0.1";
  config.porta = Porta();
  ServidorHttp outro(config, Eco);
  EXPECT_THROW(outro.Iniciar(), std::runtime_error);
}

}  // namespace
}  // namespace kvt::server::http
