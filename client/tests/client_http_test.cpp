// The library's HTTP client against the real listener with a plain
// handler: credentials, verbs and bodies, one kept-alive connection, error
// replies, and TLS whose peer is verified unless switched off.

#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "client/http/cliente_http.h"
#include "server/http/servidor_http.h"

namespace kvt::client {
namespace {

namespace srv = kvt::server::http;

// A self-signed certificate for 127.0.0.1 and its key, as PEM files.
struct Certificado {
  std::filesystem::path pasta, certificado, chave;

  Certificado() {
    pasta = std::filesystem::temp_directory_path() / ("kvt-cliente-tls-" + std::to_string(::getpid()));
    std::filesystem::create_directories(pasta);
    certificado = pasta / "cert.pem";
    chave = pasta / "key.pem";
    EVP_PKEY* k = EVP_EC_gen("P-256");
    X509* x = X509_new();
    X509_set_version(x, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x), 7);
    X509_gmtime_adj(X509_getm_notBefore(x), -60);
    X509_gmtime_adj(X509_getm_notAfter(x), 3600);
    X509_set_pubkey(x, k);
    X509_NAME* nome = X509_get_subject_name(x);
    X509_NAME_add_entry_by_txt(nome, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    X509_set_issuer_name(x, nome);
    X509V3_CTX v3;
    X509V3_set_ctx_nodb(&v3);
    X509V3_set_ctx(&v3, x, x, nullptr, nullptr, 0);
    for (const auto& [nid, valor] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1"},
                                     std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
      X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &v3, nid, valor);
      X509_add_ext(x, ext, -1);
      X509_EXTENSION_free(ext);
    }
    X509_sign(x, k, EVP_sha256());
    FILE* f = std::fopen(certificado.c_str(), "w");
    PEM_write_X509(f, x);
    std::fclose(f);
    f = std::fopen(chave.c_str(), "w");
    PEM_write_PrivateKey(f, k, nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(f);
    X509_free(x);
    EVP_PKEY_free(k);
  }
  ~Certificado() { std::filesystem::remove_all(pasta); }
};

// Echoes what arrived; "/erro" answers 500 with the error body.
class ClienteHttpTest : public ::testing::Test {
 protected:
  void Iniciar(const Certificado* tls = nullptr) {
    srv::ConfiguracaoHttp config;
    config.endereco = "127.0.0.1";
    config.porta = 0;
    if (tls) {
      config.certificado = tls->certificado.string();
      config.chave = tls->chave.string();
    }
    servidor_ = std::make_unique<srv::ServidorHttp>(config, [this](const srv::RequisicaoHttp& r) {
      {
        std::lock_guard lock(mutex_);
        recebidas_.push_back(r);
      }
      srv::RespostaHttp resposta;
      resposta.tipoConteudo = srv::kTipoJson;
      if (r.alvo == "/erro") {
        resposta.status = 500;
        resposta.corpo = R"({"erro":"Falhou 'aqui'."})";
      } else {
        resposta.corpo = "[\"" + r.metodo + " " + std::to_string(r.corpo.size()) + "\"]";
      }
      return resposta;
    });
    servidor_->Iniciar();
    configuracao_.host = "127.0.0.1";
    configuracao_.porta = servidor_->Porta();
    configuracao_.usuario = "ana";
    configuracao_.senha = "s:e";
    configuracao_.timeoutLeituraMs = 5000;
  }

  ConfiguracaoHttp configuracao_;
  std::mutex mutex_;
  std::vector<srv::RequisicaoHttp> recebidas_;
  std::unique_ptr<srv::ServidorHttp> servidor_;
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
  std::lock_guard lock(mutex_);
  ASSERT_EQ(recebidas_.size(), 4u);
  EXPECT_EQ(recebidas_[0].autorizacao, "Basic YW5hOnM6ZQ==");
  EXPECT_EQ(recebidas_[1].corpo, "[1,2]");
}

TEST_F(ClienteHttpTest, ErrorRepliesCarryTheServersMessage) {
  Iniciar();
  ClienteHttp http(configuracao_);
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
  servidor_->Parar();
  EXPECT_THROW(ClienteHttp(fechado).Requisitar(Verbo::Get, http.Base() + "/ok"), ErroConexaoHttp);
}

TEST_F(ClienteHttpTest, TlsPeerIsVerifiedUnlessSwitchedOff) {
  const Certificado certificado;
  Iniciar(&certificado);
  configuracao_.tls = true;
  const std::string caminho = "/kvt/rest/x";

  ClienteHttp semConfianca(configuracao_);  // the system's CAs do not know the server
  EXPECT_THROW(semConfianca.Requisitar(Verbo::Get, semConfianca.Base() + caminho), ErroConexaoHttp);

  ConfiguracaoHttp comCa = configuracao_;
  comCa.arquivoCa = certificado.certificado.string();
  ClienteHttp confiavel(comCa);
  EXPECT_EQ(confiavel.Base().substr(0, 8), "https://");
  EXPECT_EQ(confiavel.Requisitar(Verbo::Get, confiavel.Base() + caminho).corpo, "[\"GET 0\"]");

  ConfiguracaoHttp outroNome = comCa;
  outroNome.host = "localhost";  // the certificate names 127.0.0.1 only
  EXPECT_THROW(ClienteHttp(outroNome).Requisitar(Verbo::Get, ClienteHttp(outroNome).Base() + caminho),
               ErroConexaoHttp);

  ConfiguracaoHttp semVerificar = configuracao_;
  semVerificar.verificarTls = false;
  ClienteHttp aberto(semVerificar);
  EXPECT_EQ(aberto.Requisitar(Verbo::Get, aberto.Base() + caminho).status, 200);
}

}  // namespace
}  // namespace kvt::client
