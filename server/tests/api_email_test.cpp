// Testing an e-mail account over HTTP: the account made through the
// generic API, the message sent to a local SMTP server. A password goes
// only where it was given and only over TLS (but to this machine), and a
// failed test answers alike whatever the state of the account's port.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <string>

#include "core/mail/email.h"
#include "core/text/format.h"
#include "server/tests/api_teste.h"
#include "testing/certificado_teste.h"
#include "testing/log_teste.h"
#include "testing/rede.h"
#include "testing/servidor_smtp_local.h"
#include "testing/usuarios_teste.h"

namespace kvt::server::testes {
namespace {

using nlohmann::ordered_json;
using teste::ServidorSmtpLocal;

class ApiEmailTest : public ApiTest {
 protected:
  // The whole time a test may take: every failed test answers after it.
  static constexpr long kPrazoMs = 3000;

  void SetUp() override {
    ApiTest::SetUp();
    core::DefinirConfiguracaoEmail({false, "", certificado_.certificado.string(), kPrazoMs});
    pool().Acquire()->Execute(teste::SqlInserirUsuario("comum", "CHAVE, LATIVO", "20, 'T'"));
    DefinirSenha(20, "senha-comum");
  }
  void TearDown() override {
    core::DefinirConfiguracaoEmail({});
    ApiTest::TearDown();
  }
  // An account as an operator makes it, through the generic API.
  int NovaConta(std::uint16_t porta) {
    const ordered_json campos = {
        {"TDESCRICAO", {"Comercial", 1, 40}},        {"TEMAIL", {"comercial@kvt.test", 1, 100}},
        {"TSERVIDOR_SMTP", {"127.0.0.1", 1, 100}},   {"NPORTA", {std::to_string(porta), 0, 0}},
        {"TNOME_USUARIO", {ServidorSmtpLocal::kUsuario, 1, 100}}, {"TSENHA_USUARIO", {ServidorSmtpLocal::kSenha, 1, 255}},
        {"LSSL", {"1", 0, 0}},                       {"NTIPO_TLS", {"2", 0, 0}},
        {"LEXIGIR_LOGON_SPA", {"1", 0, 0}}};
    return std::stoi(Chamar(VerboHttp::Put, "InserirDados", {}, Delta("TBD_ContasEMail", campos)).substr(1));
  }
  std::string Testar(const std::string& chave, const std::string& destino) {
    return rest().Get("TdmServerEmail", "TestarEmail", {chave, destino}).CorpoOuErro();
  }
  // An ordinary user's update of the account's fields.
  std::string AtualizarComoComum(int chave, const ordered_json& campos) {
    teste::ClienteRest comum(Porta(), "comum", "senha-comum");
    return comum.Enviar("POST", "TServerMethods", "AtualizarDados", {std::to_string(chave)},
                        Delta("TBD_ContasEMail", campos)).CorpoOuErro();
  }
  bool SenhaApagada(int chave) {
    return Contar("SELECT COUNT(*) FROM TCONTAS_EMAIL WHERE TSENHA_USUARIO IS NULL AND CHAVE = " +
                  std::to_string(chave)) == 1;
  }

  teste::CertificadoTeste certificado_;
};

TEST_F(ApiEmailTest, AnAccountMadeByAClientSendsItsTestMessage) {
  ServidorSmtpLocal smtp(ServidorSmtpLocal::Modo::STARTTLS, &certificado_);
  const int chave = NovaConta(smtp.Porta());
  const teste::LinhasNovasDoLog log;
  EXPECT_EQ(Testar(std::to_string(chave), "ana@kvt.test"), "[true]");
  const auto recebidas = smtp.Recebidas();
  ASSERT_EQ(recebidas.size(), 1u);
  EXPECT_TRUE(recebidas[0].tls);
  EXPECT_EQ(recebidas[0].login, ServidorSmtpLocal::kUsuario);
  EXPECT_NE(recebidas[0].texto.find("Subject: Teste de e-mail - Comercial\r\n"), std::string::npos);
  EXPECT_EQ(teste::ParteDecodificada(recebidas[0].texto, "text/plain; charset=UTF-8"),
            "Teste de envio de e-mail da conta Comercial");
  EXPECT_EQ(log.Contar(R"(E-mail "Teste de e-mail - Comercial" enviado de "comercial@kvt.test" para "ana@kvt.test".)"),
            1);
  EXPECT_EQ(log.Contar(ServidorSmtpLocal::kSenha), 0);
}

TEST_F(ApiEmailTest, AnUnknownAccountOrAFailedSendAnswersFalse) {
  const int fechada = NovaConta(teste::PortaLivre());
  const teste::LinhasNovasDoLog log;
  EXPECT_EQ(Testar("0", "ana@kvt.test"), "[false]");
  EXPECT_EQ(Testar("9999", "ana@kvt.test"), "[false]");
  EXPECT_EQ(Testar(std::to_string(fechada), "ana@kvt.test"), "[false]");
  EXPECT_EQ(log.Contar("ErroConexao: "), 1);
  EXPECT_EQ(rest().Get("TdmServerEmail", "TestarEmail", {"um", "ana@kvt.test"}).status, 500);
}

TEST_F(ApiEmailTest, AnOrdinaryUserWhoRedirectsTheAccountGetsNoPasswordSent) {
  ServidorSmtpLocal guardado(ServidorSmtpLocal::Modo::STARTTLS, &certificado_);
  ServidorSmtpLocal outro(ServidorSmtpLocal::Modo::Simples);
  const int chave = NovaConta(guardado.Porta());
  // Another port, plain SMTP, no password field: where the password would go changed.
  EXPECT_EQ(AtualizarComoComum(chave, {{"NPORTA", {std::to_string(outro.Porta()), 0, 0}},
                                       {"LSSL", {"0", 0, 0}},
                                       {"NTIPO_TLS", {"0", 0, 0}}}),
            "[true]");
  EXPECT_TRUE(SenhaApagada(chave));
  const teste::LinhasNovasDoLog log;
  teste::ClienteRest comum(Porta(), "comum", "senha-comum");
  EXPECT_EQ(comum.Get("TdmServerEmail", "TestarEmail", {std::to_string(chave), "ana@kvt.test"}).CorpoOuErro(),
            "[false]");
  EXPECT_TRUE(outro.Recebidas().empty());
  EXPECT_EQ(log.Contar(core::Format("Teste da conta de e-mail %d (127.0.0.1, porta %d) para ana@kvt.test pedido "
                                    "pelo usuário comum (IP 127.0.0.1).",
                                    static_cast<long long>(chave), static_cast<long long>(outro.Porta()))),
            1);
  EXPECT_EQ(log.Contar(ServidorSmtpLocal::kSenha), 0);
}

TEST_F(ApiEmailTest, APasswordGoesOverPlainSmtpToThisMachineOnly) {
  ServidorSmtpLocal smtp(ServidorSmtpLocal::Modo::Simples);
  const int chave = NovaConta(smtp.Porta());
  const auto semTls = [&](const std::string& host) {
    return Chamar(VerboHttp::Post, "AtualizarDados", {std::to_string(chave)},
                  Delta("TBD_ContasEMail", {{"TSERVIDOR_SMTP", {host, 1, 100}},
                                            {"TSENHA_USUARIO", {ServidorSmtpLocal::kSenha, 1, 255}},
                                            {"LSSL", {"0", 0, 0}},
                                            {"NTIPO_TLS", {"0", 0, 0}}}));
  };
  ASSERT_EQ(semTls("localhost"), "[true]");
  EXPECT_EQ(Testar(std::to_string(chave), "ana@kvt.test"), "[true]");
  ASSERT_EQ(smtp.Recebidas().size(), 1u);
  EXPECT_EQ(smtp.Recebidas()[0].login, ServidorSmtpLocal::kUsuario);

  // An address of another machine (a documentation network that routes
  // nowhere): refused before any connection.
  ASSERT_EQ(semTls("192.0.2.1"), "[true]");
  const teste::LinhasNovasDoLog log;
  EXPECT_EQ(Testar(std::to_string(chave), "ana@kvt.test"), "[false]");
  EXPECT_EQ(log.Contar("ErroTLS: A conta exige login, e a senha só é enviada por TLS"), 1);
  EXPECT_EQ(log.Contar("ErroConexao"), 0);
}

// A socket that accepts connections and never says a word.
class PortaMuda {
 public:
  PortaMuda() : socket_(teste::EscutarLoopback(porta_)) {}
  ~PortaMuda() { ::close(socket_); }
  PortaMuda(const PortaMuda&) = delete;
  PortaMuda& operator=(const PortaMuda&) = delete;
  std::uint16_t Porta() const { return porta_; }

 private:
  std::uint16_t porta_ = 0;
  int socket_;
};

TEST_F(ApiEmailTest, AFailedTestAnswersAlikeWhateverThePortsState) {
  const PortaMuda muda;
  const std::uint16_t portas[] = {teste::PortaLivre(), muda.Porta(), Porta() /* speaks HTTP */};
  for (const std::uint16_t porta : portas) {
    SCOPED_TRACE(porta);
    const int chave = NovaConta(porta);
    const auto inicio = std::chrono::steady_clock::now();
    EXPECT_EQ(Testar(std::to_string(chave), "ana@kvt.test"), "[false]");
    // Never sooner than the whole time of a test, a closed port included.
    EXPECT_GE(std::chrono::steady_clock::now() - inicio, std::chrono::milliseconds(kPrazoMs));
  }
}

}  // namespace
}  // namespace kvt::server::testes
