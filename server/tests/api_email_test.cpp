// Testing an e-mail account over HTTP: the account made through the
// generic API, the message sent to a local SMTP server.
#include <gtest/gtest.h>

#include <string>

#include "core/mail/email.h"
#include "server/tests/api_teste.h"
#include "testing/certificado_teste.h"
#include "testing/log_teste.h"
#include "testing/rede.h"
#include "testing/servidor_smtp_local.h"

namespace kvt::server::testes {
namespace {

using nlohmann::ordered_json;
using teste::ServidorSmtpLocal;

class ApiEmailTest : public ApiTest {
 protected:
  void SetUp() override {
    ApiTest::SetUp();
    core::DefinirConfiguracaoEmail({false, "", certificado_.certificado.string()});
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

}  // namespace
}  // namespace kvt::server::testes
