// The sender against a real local SMTP server (aiosmtpd) in each TLS mode.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/mail/email.h"
#include "testing/certificado_teste.h"
#include "testing/rede.h"
#include "testing/servidor_smtp_local.h"

namespace kvt::core {
namespace {

using teste::ServidorSmtpLocal;

// Owns the certificate shared by the local servers and the sender, and the log that the last send
// filled. The sender's configuration is set by a free function and outlives a test, so it is set
// before each test and cleared after it.
class EmailEnvioTest : public ::testing::Test {
 protected:
  // The third field is the certificate file the sender will accept; without it the TLS cases fail
  // in the handshake. The first two, test database off and no test address, leave recipients as
  // given.
  void SetUp() override { DefinirConfiguracaoEmail({false, "", certificado_.certificado.string()}); }
  void TearDown() override { DefinirConfiguracaoEmail({}); }

  // Sends with the account's login, as the notices and the account test do.
  bool Enviar(std::uint16_t porta, bool ssl, int tls, bool login, const std::string& destino,
              const std::string& corpo = "Olá", const std::vector<std::string>* anexos = nullptr,
              const std::string& senha = ServidorSmtpLocal::kSenha) {
    // Emptied before each send, so log_.back() and the exact comparisons of the whole log speak of
    // the last send alone.
    log_.clear();
    return TEmail::EnviarEmail("127.0.0.1", porta, ServidorSmtpLocal::kUsuario, senha, "frota@kvt.test",
                               "Frota KVT", destino, "Aviso de manutenção", corpo, anexos, ssl, tls, false, &log_,
                               login);
  }

  teste::CertificadoTeste certificado_;
  std::vector<std::string> log_;
};

TEST_F(EmailEnvioTest, EachTlsModeDeliversAndNeverLogsInBeforeTls) {
  struct Caso {
    ServidorSmtpLocal::Modo servidor;
    bool ssl;
    int tls;
    bool login;
    bool entregue;
    bool cifrada;
  };
  using M = ServidorSmtpLocal::Modo;
  // Mode 0 sends in the clear even with ssl true. Mode 2 insists on STARTTLS and fails on a plain
  // server even without a login. Mode 3 takes STARTTLS when it is offered and otherwise goes on
  // unencrypted, but not with a login: on the plain server {true, 3, false} delivers and {true, 3,
  // true} is refused. The first row shows that a login in the clear does pass when ssl is false
  // and the mode is 0.
  const Caso casos[] = {
      {M::Simples, false, 0, true, true, false},   {M::Simples, true, 0, false, true, false},
      {M::TLS, true, 1, true, true, true},         {M::STARTTLS, true, 2, true, true, true},
      {M::STARTTLS, true, 3, true, true, true},    {M::Simples, true, 3, false, true, false},
      {M::Simples, true, 3, true, false, false},   {M::Simples, true, 2, false, false, false},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(testing::Message() << "modo " << c.tls << " login " << c.login);
    // A new server for each case, so its list of received messages starts empty and the size below
    // is 0 or 1.
    ServidorSmtpLocal smtp(c.servidor, &certificado_);
    EXPECT_EQ(Enviar(smtp.Porta(), c.ssl, c.tls, c.login, "ana@kvt.test"), c.entregue);
    const auto recebidas = smtp.Recebidas();
    ASSERT_EQ(recebidas.size(), c.entregue ? 1u : 0u);
    if (!c.entregue) {
      // rfind with position 0 can match just at the start, so a result of 0 means that the line
      // begins with this prefix; the rest of the line varies with the failure.
      EXPECT_EQ(log_.back().rfind("ErroTLS: ", 0), 0u) << log_.back();
      continue;
    }
    EXPECT_EQ(recebidas[0].tls, c.cifrada);
    // The server's own record of who logged in, empty when nobody did, so a login sent against the
    // flag would show here.
    EXPECT_EQ(recebidas[0].login, c.login ? ServidorSmtpLocal::kUsuario : "");
    // A delivery logs exactly these two lines, with no trace of the login or the TLS mode.
    EXPECT_EQ(log_, (std::vector<std::string>{
                        R"(Preparando envio de e-mail "Aviso de manutenção" de "frota@kvt.test" para "ana@kvt.test".)",
                        R"(E-mail "Aviso de manutenção" enviado de "frota@kvt.test" para "ana@kvt.test".)"}));
  }
}

TEST_F(EmailEnvioTest, TheMessageCarriesItsHeadersBodyAndAttachmentsInOrder) {
  ServidorSmtpLocal smtp;
  const std::filesystem::path pasta = std::filesystem::temp_directory_path() / "kvt-anexos-email";
  std::filesystem::create_directories(pasta);
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
  // before the sender opens it.
  std::ofstream(pasta / "a.txt") << "primeiro";
  std::ofstream(pasta / "b.csv") << "segundo";
  const std::vector<std::string> anexos = {(pasta / "a.txt").string(), (pasta / "b.csv").string()};
  ASSERT_TRUE(Enviar(smtp.Porta(), false, 0, false, " ana@kvt.test; bia@kvt.test ,caio@kvt.test",
                     "<html><b>Olá</b></html>", &anexos));
  ASSERT_TRUE(Enviar(smtp.Porta(), false, 0, false, "ana@kvt.test", "Linha 1\r\nLinha 2 <b>"));
  const auto recebidas = smtp.Recebidas();
  ASSERT_EQ(recebidas.size(), 2u);
  EXPECT_EQ(recebidas[0].para, (std::vector<std::string>{"ana@kvt.test", "bia@kvt.test", "caio@kvt.test"}));
  const std::string& html = recebidas[0].texto;
  EXPECT_NE(html.find("From: \"Frota KVT\" <frota@kvt.test>\r\n"), std::string::npos) << html;
  EXPECT_NE(html.find("Reply-To: <frota@kvt.test>\r\n"), std::string::npos);
  // The subject has letters outside ASCII, so it travels as a base64 encoded word marked UTF-8 and
  // cannot be searched for as plain text.
  EXPECT_NE(html.find("Subject: =?UTF-8?B?"), std::string::npos);
  EXPECT_NE(html.find("Date: "), std::string::npos);
  // The leading line break proves that the header starts a line of its own and is not part of
  // another value.
  EXPECT_NE(html.find("\r\nMessage-ID: <"), std::string::npos);
  EXPECT_EQ(teste::ParteDecodificada(html, "text/html; charset=UTF-8"), "<html><b>Olá</b></html>");
  EXPECT_LT(html.find("filename=\"a.txt\""), html.find("filename=\"b.csv\""));
  EXPECT_EQ(teste::ParteDecodificada(html, "application/octet-stream; name=\"b.csv\""), "segundo");
  // Searches the whole message, attachments included: an HTML body gets no plain text twin, and
  // a.txt is not labelled text/plain either.
  EXPECT_EQ(html.find("text/plain"), std::string::npos);
  // A "<b>" inside ordinary text does not turn the body into HTML, and the line break comes
  // through unchanged.
  EXPECT_EQ(teste::ParteDecodificada(recebidas[1].texto, "text/plain; charset=UTF-8"), "Linha 1\r\nLinha 2 <b>");
  std::filesystem::remove_all(pasta);
}

TEST_F(EmailEnvioTest, FailuresAreReportedByStepAndNeverRaise) {
  ServidorSmtpLocal smtp;
  // A port on which nothing listens, for the sends that must fail to connect or must not try.
  const std::uint16_t fechada = teste::PortaLivre();
  const std::vector<std::string> semArquivo = {"/nao/existe.pdf"};
  struct Caso {
    std::string nome;
    // Kept as a function so that the send runs inside the loop; run while the table is built, each
    // send would clear the log of the one before.
    std::function<bool()> enviar;
    std::vector<std::string> inicios;  // of the lines after "Preparando ..."
  };
  // A refused connection logs two lines, the connection error and then the send error; the other
  // failures stop at one. Mode 2 demands STARTTLS even with ssl false, hence the TLS error from a
  // plain server. The address with a line break must fail as a whole and not add a Bcc header.
  const Caso casos[] = {
      {"porta fechada", [&] { return Enviar(fechada, false, 0, false, "ana@kvt.test"); },
       {"ErroConexao: ", "ErroEnvio: "}},
      {"sem SSL", [&] { return Enviar(smtp.Porta(), false, 2, false, "ana@kvt.test"); }, {"ErroTLS: "}},
      {"senha errada", [&] { return Enviar(smtp.Porta(), false, 0, true, "ana@kvt.test", "x", nullptr, "outra"); },
       {"ErroLogin: "}},
      {"recusado", [&] { return Enviar(smtp.Porta(), false, 0, false, "ana@recusado.test"); }, {"ErroEnvio: "}},
      {"quebra de linha", [&] { return Enviar(smtp.Porta(), false, 0, false, "ana@kvt.test\r\nBcc: x@y.test"); },
       {"ErroEnvio: "}},
      {"sem arroba", [&] { return Enviar(smtp.Porta(), false, 0, false, "ana"); }, {"ErroEnvio: "}},
      {"anexo", [&] { return Enviar(smtp.Porta(), false, 0, false, "ana@kvt.test", "x", &semArquivo); },
       {"ErroAnexo: "}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    EXPECT_FALSE(c.enviar());
    // One more than the expected prefixes, for the opening line: the closed port gives 2 + 1 = 3.
    // It asserts because the loop below indexes the log.
    ASSERT_EQ(log_.size(), c.inicios.size() + 1) << testing::PrintToString(log_);
    EXPECT_EQ(log_[0].rfind("Preparando envio de e-mail ", 0), 0u);
    for (std::size_t i = 0; i < c.inicios.size(); ++i) EXPECT_EQ(log_[i + 1].rfind(c.inicios[i], 0), 0u) << log_[i + 1];
  }
  // The server was running for the whole table, so an empty list shows that no failed case
  // delivered a message after all.
  EXPECT_TRUE(smtp.Recebidas().empty());

  // A destination of blanks only: one line, no connection.
  EXPECT_FALSE(Enviar(fechada, false, 0, false, " \t "));
  // The closed port makes an attempt visible: trying to connect would have added an ErroConexao
  // line to this log.
  EXPECT_EQ(log_, std::vector<std::string>{R"(E-mail "Aviso de manutenção" de "frota@kvt.test" não foi enviado )"
                                           R"(porque o destinatário não foi informado.)"});
  // The system's store does not trust the test certificate.
  DefinirConfiguracaoEmail({});
  ServidorSmtpLocal tls(ServidorSmtpLocal::Modo::TLS, &certificado_);
  EXPECT_FALSE(Enviar(tls.Porta(), true, 1, false, "ana@kvt.test"));
  EXPECT_EQ(log_.back().rfind("ErroTLS: ", 0), 0u) << log_.back();
}

TEST_F(EmailEnvioTest, OnATestDatabaseEveryMessageGoesToTheTestAddress) {
  ServidorSmtpLocal smtp;
  // Replaces what SetUp configured: true marks a test database and the address next to it receives
  // the mail in place of the real recipient.
  DefinirConfiguracaoEmail({true, "teste@kvt.test", ""});
  ASSERT_TRUE(Enviar(smtp.Porta(), false, 0, false, "cliente@fora.test"));
  // The log names the address the message really went to, not the one the caller asked for.
  EXPECT_EQ(log_.back(), R"(E-mail "Aviso de manutenção" enviado de "frota@kvt.test" para "teste@kvt.test".)");
  ASSERT_EQ(smtp.Recebidas().size(), 1u);
  EXPECT_EQ(smtp.Recebidas()[0].para, std::vector<std::string>{"teste@kvt.test"});

  // Without a test address the send fails; it must not fall back to the customer's address.
  DefinirConfiguracaoEmail({true, "", ""});
  EXPECT_FALSE(Enviar(smtp.Porta(), false, 0, false, "cliente@fora.test"));
  EXPECT_EQ(log_.back().rfind("ErroEnvio: ", 0), 0u);
  // Still the one message from the first send.
  EXPECT_EQ(smtp.Recebidas().size(), 1u);
}

}  // namespace
}  // namespace kvt::core
