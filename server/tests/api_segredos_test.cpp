// Sealed secrets through the generic API over HTTP: what a client writes
// is stored sealed, never read back, never audited; an empty value keeps
// the stored one unless the write changes where the secret goes.
#include <gtest/gtest.h>

#include <string>

#include "core/mail/contas_email.h"
#include "core/security/segredos_selados.h"
#include "server/tests/api_teste.h"
#include "testing/contexto.h"

namespace kvt::server::testes {
namespace {

using nlohmann::ordered_json;

// Creates mail accounts through the API, changes them with further writes and looks at the
// password from two sides: the column's raw text, read by SQL, and the text the table class opens
// from it. Comparing raw texts shows whether the stored value was touched, and comparing opened
// ones shows which password is in force. Each test starts from NovaConta, whose field values are
// the baseline that later writes repeat or change.
class ApiSegredosTest : public ApiTest {
 protected:
  static constexpr const char* kHost = "smtp.kvt.test";
  std::string Texto(const std::string& sql) { return pool().Acquire()->ScalarText(sql); }
  std::string SenhaGuardada(int chave) {
    return Texto("SELECT TSENHA_USUARIO FROM TCONTAS_EMAIL WHERE CHAVE = " + std::to_string(chave));
  }
  // The password as the sender opens it.
  std::string SenhaAberta(int chave) {
    // The table is opened on a reference to this context, so the context stays in a local until
    // the password has been read.
    auto contexto = teste::ContextoDoPool(pool());
    return core::AbrirTabela<core::TBD_ContasEMail>(*contexto, chave)->SenhaUsuario();
  }
  int NovaConta(const std::string& senha) {
    const ordered_json campos = {{"TDESCRICAO", {"Comercial", 1, 40}},       {"TEMAIL", {"c@kvt.test", 1, 100}},
                                 {"TSENHA_USUARIO", {senha, 1, 255}},         {"TSERVIDOR_SMTP", {kHost, 1, 100}},
                                 {"NPORTA", {"587", 0, 0}},                   {"TNOME_USUARIO", {"c@kvt.test", 1, 100}},
                                 {"LSSL", {"1", 0, 0}},                       {"NTIPO_TLS", {"2", 0, 0}},
                                 {"LEXIGIR_LOGON_SPA", {"1", 0, 0}}};
    // The reply looks like "[12]": substr(1) leaves "12]" and stoi stops at the bracket, giving
    // 12. Without a number after the bracket stoi throws and the test ends here.
    return std::stoi(Chamar(VerboHttp::Put, "InserirDados", {}, Delta("TBD_ContasEMail", campos)).substr(1));
  }
};

TEST_F(ApiSegredosTest, AWrittenPasswordIsStoredSealedAndNeverShown) {
  const std::string senha = "s3nh@ do SMTP";
  const int chave = NovaConta(senha);
  const std::string guardada = SenhaGuardada(chave);
  EXPECT_TRUE(core::ESegredoSelado(guardada)) << guardada;
  EXPECT_EQ(guardada.find(senha), std::string::npos);
  EXPECT_EQ(SenhaAberta(chave), senha);

  // For key 12 the pieces join into [{"CHAVE":["12",0,0]}].
  const std::string lida = GetDados("TBD_ContasEMail.SQLCadastro", R"([{"CHAVE":[")" + std::to_string(chave) +
                                                                      R"(",0,0]}])");
  // Shows first that the row came back; the two absence checks after it would also pass on an
  // empty result.
  EXPECT_NE(lida.find("Comercial"), std::string::npos);
  EXPECT_EQ(lida.find("TSENHA_USUARIO"), std::string::npos) << lida;
  EXPECT_EQ(lida.find(core::kPrefixoSelado), std::string::npos) << lida;
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM TDETALHES_AUDITORIA WHERE TDESCRICAO = 'TSENHA_USUARIO'"), 0);
  // The text searched for is the start of the password written above, so an audit detail that
  // quoted the whole password would match too.
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM TAUDITORIAGERAL WHERE MDETALHES CONTAINING 's3nh@'"), 0);

  // Saving the row as read (password empty) keeps it; a new one is sealed anew.
  const auto atualizar = [&](const std::string& valor) {
    // The description changes along with the password field. It has no part in where the password
    // goes, so an empty password sent with it must not clear the stored one.
    return Chamar(VerboHttp::Post, "AtualizarDados", {std::to_string(chave)},
                  Delta("TBD_ContasEMail", {{"TSENHA_USUARIO", {valor, 1, 255}}, {"TDESCRICAO", {"Vendas", 1, 40}}}));
  };
  EXPECT_EQ(atualizar(""), "[true]");
  // Compared as stored, not as opened: keeping the password means leaving the same sealed text in
  // the column.
  EXPECT_EQ(SenhaGuardada(chave), guardada);
  EXPECT_EQ(atualizar("nova"), "[true]");
  EXPECT_NE(SenhaGuardada(chave), guardada);
  EXPECT_EQ(SenhaAberta(chave), "nova");
}

TEST_F(ApiSegredosTest, ChangingWhereThePasswordGoesClearsItUnlessTheSameWriteSetsANewOne) {
  struct Caso {
    std::string campo;
    ordered_json valor;
    bool apaga;
  };
  // Each case sends one field against the values NovaConta wrote. Port 2525 or null differs from
  // 587 and clears the password; the host with a trailing space counts as the same host and keeps
  // it.
  const Caso casos[] = {
      {"TSERVIDOR_SMTP", {"outro.kvt.test", 1, 100}, true},
      {"NPORTA", {"2525", 0, 0}, true},
      {"TNOME_USUARIO", {"outro@kvt.test", 1, 100}, true},
      {"LSSL", {"0", 0, 0}, true},
      {"NTIPO_TLS", {"0", 0, 0}, true},
      {"LEXIGIR_LOGON_SPA", {"0", 0, 0}, true},
      {"NPORTA", {nullptr, 0, 0}, true},
      // The row saved as it was read: nothing that decides where it goes changed.
      {"TSERVIDOR_SMTP", {std::string(kHost) + " ", 1, 100}, false},
      {"NPORTA", {"587", 0, 0}, false},
      {"TDESCRICAO", {"Vendas", 1, 40}, false},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.campo + " " + caso.valor.dump());
    // A new account for each case, because the case before may have cleared the password and
    // changed the destination.
    const int chave = NovaConta("antiga");
    // Left empty, then null: neither keeps a password whose destination changed.
    for (const ordered_json& senha : {ordered_json(""), ordered_json()}) {
      const ordered_json campos = {{caso.campo, caso.valor}, {"TSENHA_USUARIO", {senha, 1, 255}}};
      EXPECT_EQ(Chamar(VerboHttp::Post, "AtualizarDados", {std::to_string(chave)}, Delta("TBD_ContasEMail", campos)),
                "[true]");
    }
    // Checked after both writes, so where the password is kept, neither the empty text nor the
    // null may have wiped it.
    EXPECT_EQ(SenhaAberta(chave), caso.apaga ? "" : "antiga");
    // A cleared password is a NULL column, which the opened text alone, being empty, would not
    // prove.
    EXPECT_EQ(Contar("SELECT COUNT(*) FROM TCONTAS_EMAIL WHERE TSENHA_USUARIO IS NULL AND CHAVE = " +
                     std::to_string(chave)),
              caso.apaga ? 1 : 0);
  }
  // A new password in the same write goes with the new destination.
  const int chave = NovaConta("antiga");
  EXPECT_EQ(Chamar(VerboHttp::Post, "AtualizarDados", {std::to_string(chave)},
                   Delta("TBD_ContasEMail", {{"TSERVIDOR_SMTP", {"outro.kvt.test", 1, 100}},
                                             {"TSENHA_USUARIO", {"nova", 1, 255}}})),
            "[true]");
  EXPECT_EQ(SenhaAberta(chave), "nova");
}

TEST_F(ApiSegredosTest, APasswordTooLongOrNotATextWritesNothing) {
  const int chave = NovaConta("antiga");
  const std::string guardada = SenhaGuardada(chave);
  struct Caso {
    ordered_json valor;
    std::string mensagem;
  };
  // The first value is one character over the limit of 255; the others are an array and a number,
  // refused for their type even though the array holds a text.
  const Caso casos[] = {
      {std::string(256, 'x'), "aceita no máximo 255 caracteres"},
      {ordered_json::array({"x"}), "deve ser enviado como texto"},
      {12345, "deve ser enviado como texto"},
  };
  // Counted after NovaConta, so the account that the updates aim at is already included.
  const auto contas = Contar("SELECT COUNT(*) FROM TCONTAS_EMAIL");
  for (const Caso& caso : casos) {
    const ordered_json campos = {{"TSENHA_USUARIO", {caso.valor, 1, 255}}};
    // Matching the reason shows that the write was refused because of the password and not because
    // the other account fields are absent.
    EXPECT_NE(Erro(VerboHttp::Put, "InserirDados", {}, Delta("TBD_ContasEMail", campos)).find(caso.mensagem),
              std::string::npos);
    EXPECT_NE(Erro(VerboHttp::Post, "AtualizarDados", {std::to_string(chave)}, Delta("TBD_ContasEMail", campos))
                  .find(caso.mensagem),
              std::string::npos);
  }
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM TCONTAS_EMAIL"), contas);
  EXPECT_EQ(SenhaGuardada(chave), guardada);
}

}  // namespace
}  // namespace kvt::server::testes
