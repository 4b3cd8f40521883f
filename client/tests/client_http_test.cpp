// The library's HTTP client against a local server with a plain handler
// (the real listener): credentials, verbs and bodies, one kept-alive connection, error
// replies, and TLS whose peer is verified unless switched off.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "client/http/cliente_http.h"
#include "testing/certificado_teste.h"
#include "testing/espera.h"
#include "testing/rest/servidor_local.h"

namespace kvt::client {
namespace {

namespace srv = kvt::server::http;

using Certificado = kvt::teste::CertificadoTeste;

// Echoes what arrived; "/erro" answers 500 with the error body.
class ClienteHttpTest : public ::testing::Test {
 protected:
  // Starts the server and then copies its port into the settings, so a test must call this before
  // it builds a client. A null certificate means plain HTTP. Replies other than "/erro" give the
  // method and the body's byte count: a PUT of "[1,2]" answers "PUT 5".
  void Iniciar(const Certificado* tls = nullptr) {
    servidor_ = std::make_unique<kvt::teste::ServidorLocal>([](const srv::RequisicaoHttp& r) {
      srv::RespostaHttp resposta;
      resposta.tipoConteudo = srv::kTipoJson;
      if (r.alvo == "/erro") {
        resposta.status = 500;
        resposta.corpo = R"({"erro":"Falhou 'aqui'."})";
      } else {
        resposta.corpo = "[\"" + r.metodo + " " + std::to_string(r.corpo.size()) + "\"]";
      }
      return resposta;
    }, tls);
    configuracao_.host = "127.0.0.1";
    configuracao_.porta = servidor_->Porta();
    configuracao_.usuario = "ana";
    // The colon is deliberate input: Basic credentials are split at the first colon, so a password
    // may contain one.
    configuracao_.senha = "s:e";
    configuracao_.timeoutLeituraMs = std::chrono::milliseconds(kvt::teste::kEsperaGenerosa).count();
  }

  ConfiguracaoHttp configuracao_;
  // Owned by the fixture, so it outlives the clients, which are locals of the test bodies.
  std::unique_ptr<kvt::teste::ServidorLocal> servidor_;
};

TEST_F(ClienteHttpTest, VerbsBodiesAndCredentialsOnOneConnection) {
  Iniciar();
  ClienteHttp http(configuracao_);
  const std::string url = http.Base() + "/kvt/rest/x";
  EXPECT_EQ(http.Requisitar(Verbo::Get, url).corpo, "[\"GET 0\"]");
  EXPECT_EQ(http.Requisitar(Verbo::Put, url, "[1,2]").corpo, "[\"PUT 5\"]");
  EXPECT_EQ(http.Requisitar(Verbo::Post, url, "").corpo, "[\"POST 0\"]");
  EXPECT_EQ(http.Requisitar(Verbo::Delete, url).corpo, "[\"DELETE 0\"]");
  EXPECT_EQ(servidor_->ConexoesAbertas(), 1u);  // kept alive between requests
  const std::vector<srv::RequisicaoHttp> recebidas = servidor_->Recebidas();
  // Stops the test here on a wrong count, because the lines below index into the vector. Requests
  // are listed in order of arrival, which makes element 1 the PUT.
  ASSERT_EQ(recebidas.size(), 4u);
  EXPECT_EQ(recebidas[0].autorizacao, "Basic YW5hOnM6ZQ==");
  EXPECT_EQ(recebidas[1].corpo, "[1,2]");
}

TEST_F(ClienteHttpTest, ErrorRepliesCarryTheServersMessage) {
  Iniciar();
  ClienteHttp http(configuracao_);
  // Caught by hand instead of with EXPECT_THROW, because the status, the message and the raw body
  // are each checked.
  try {
    http.Requisitar(Verbo::Get, http.Base() + "/erro");
    FAIL() << "an error status must raise";
  } catch (const ErroProtocoloHttp& e) {
    EXPECT_EQ(e.Status(), 500);
    EXPECT_STREQ(e.what(), "Falhou 'aqui'.");
    EXPECT_EQ(e.Corpo(), R"({"erro":"Falhou 'aqui'."})");
  }
  // The client goes on after an error reply.
  EXPECT_EQ(http.Requisitar(Verbo::Get, http.Base() + "/ok").status, 200);
  ConfiguracaoHttp fechado = configuracao_;
  // Once the server has stopped, nothing answers on the port, so the failure is one of connection
  // and not an error status.
  servidor_->Parar();
  EXPECT_THROW(ClienteHttp(fechado).Requisitar(Verbo::Get, http.Base() + "/ok"), ErroConexaoHttp);
}

TEST_F(ClienteHttpTest, TlsPeerIsVerifiedUnlessSwitchedOff) {
  const Certificado certificado;
  Iniciar(&certificado);
  configuracao_.tls = true;
  const std::string caminho = "/kvt/rest/x";

  // The client keeps its own copy of the settings, so each case below starts from a fresh copy and
  // changes one thing.
  ClienteHttp semConfianca(configuracao_);  // the system's CAs do not know the server
  EXPECT_THROW(semConfianca.Requisitar(Verbo::Get, semConfianca.Base() + caminho), ErroConexaoHttp);

  ConfiguracaoHttp comCa = configuracao_;
  comCa.arquivoCa = certificado.certificado.string();
  ClienteHttp confiavel(comCa);
  EXPECT_EQ(confiavel.Base().substr(0, 8), "https://");
  EXPECT_EQ(confiavel.Requisitar(Verbo::Get, confiavel.Base() + caminho).corpo, "[\"GET 0\"]");

  // Here the CA is accepted and the same server is reached; what fails is the match between host
  // name and certificate.
  ConfiguracaoHttp outroNome = comCa;
  outroNome.host = "localhost";  // the certificate names 127.0.0.1 only
  EXPECT_THROW(ClienteHttp(outroNome).Requisitar(Verbo::Get, ClienteHttp(outroNome).Base() + caminho),
               ErroConexaoHttp);

  // Copied from the settings without the CA file, which failed in the first case, so success here
  // comes from the switch alone.
  ConfiguracaoHttp semVerificar = configuracao_;
  semVerificar.verificarTls = false;
  ClienteHttp aberto(semVerificar);
  EXPECT_EQ(aberto.Requisitar(Verbo::Get, aberto.Base() + caminho).status, 200);
}

}  // namespace
}  // namespace kvt::client
