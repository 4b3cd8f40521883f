// Who may change logins and rights through the generic API, and how a
// password changes: over real HTTP, as an ordinary user, a user of a
// full-control group and the master user.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/security/criptografia.h"
#include "core/system_tables/usuario.h"
#include "core/tables/base_tabelas_bd.h"
#include "core/tables/registro_tabelas.h"
#include "server/http/despachante_rest.h"
#include "server/tests/api_teste.h"
#include "testing/rest/cliente_http_teste.h"
#include "testing/usuarios_teste.h"

namespace kvt::server::testes {
namespace {

using nlohmann::ordered_json;
using teste::ClienteRest;
using teste::RespostaRest;

// Commands that write the users' table, as a class of some area might hold.
class TBD_TesteAcessos : public core::TBaseTabelasBD {
 public:
  // A GetDados call names a statement by this text, a dot and the name given to Sql at
  // registration, as in TBD_TesteAcessos.SQLMudarGrupo. A change here has to be repeated in those
  // calls and in kNaoExecutada.
  static constexpr const char* kNome = "TBD_TesteAcessos";
  static constexpr const char* kTabela = "TTESTE_ACESSOS";
  explicit TBD_TesteAcessos(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela) {}
  std::string SQLDesativar() { return "UPDATE TUSUARIOS SET LATIVO = 'F' WHERE CHAVE = :CHAVE"; }
  std::string SQLMudarGrupo() { return "UPDATE TUSUARIOS SET NCHGRUPOPERMISSOES = :GRUPO WHERE CHAVE = :CHAVE"; }
};

// SetUp calls this before each test, but the initialiser of a static local runs once in the
// process, so the class is registered by the first test alone and the later calls do nothing.
void RegistrarTabelaAcessos() {
  static const bool feito = [] {
    core::Tabelas()
        .Registrar<TBD_TesteAcessos>()
        .Sql("SQLDesativar", &TBD_TesteAcessos::SQLDesativar)
        .Sql("SQLMudarGrupo", &TBD_TesteAcessos::SQLMudarGrupo);
    return true;
  }();
  (void)feito;
}

constexpr const char* kNaoExecutada =
    "A instrução TBD_TesteAcessos.SQLDesativar não está entre as que os clientes executam.";

// The array of one object that GetDados takes as its second segment, with members named as the
// parameters of the statement: {{"CHAVE", {"20", 0, 0}}} becomes [{"CHAVE":["20",0,0]}]. The
// three-item lists stay arrays; a list of pairs that each start with a text becomes an object.
std::string Parametros(const ordered_json& parametros) { return ordered_json::array({parametros}).dump(); }

std::string Digest(const std::string& senha) { return core::TCriptografia().Criptografar(senha); }

// The body of a password change. NovaSenha holds the new password; SenhaAtual goes with it when a
// user changes his own and is left out when the master sets another user's.
std::string Senhas(const ordered_json& senhas) { return senhas.dump(); }

// One call of TServerMethods by its declared name.
struct Chamada {
  std::string metodo;
  // Path arguments in the order the method declares them. What is written or set travels in
  // `corpo`, which stays empty for calls such as CancelExcluirDados and GetDados.
  std::vector<std::string> segmentos;
  std::string corpo;
};

// Adds two accounts to the server and the built-in users of ApiTest: "comum" in a group without
// full control and "admin" in a group with it. Tests act as one of them through Cliente, or as the
// master through rest(), and compare Acessos() before and after to show that a refused call wrote
// nothing.
class ApiAcessosTest : public ApiTest {
 protected:
  // The tests also write these keys as literals in SQL, path segments and deltas ("10", "11",
  // "20", "21"), so a new number here must be changed there too.
  static constexpr int kGrupoComum = 10;
  static constexpr int kGrupoTotal = 11;
  static constexpr int kComum = 20;
  static constexpr int kAdministrador = 21;

  // The base set-up goes first because the inserts use its pool, and the groups go in before the
  // users whose rows name them.
  void SetUp() override {
    ApiTest::SetUp();
    RegistrarTabelaAcessos();
    RegistrarEmpresaTeste();
    Executar("INSERT INTO TGRUPOSPERMISSOES (CHAVE, TDESCRICAO, LCONTROLE_TOTAL) VALUES (10, 'Comum', 'F')");
    Executar("INSERT INTO TGRUPOSPERMISSOES (CHAVE, TDESCRICAO, LCONTROLE_TOTAL) VALUES (11, 'Total', 'T')");
    CriarUsuario(kComum, "comum", kGrupoComum);
    CriarUsuario(kAdministrador, "admin", kGrupoTotal);
  }

  // Goes straight to the database, past the HTTP rules under test, so that a test can prepare what
  // those rules refuse to write, such as a stored TSENHA_CERTIFICADO.
  void Executar(const std::string& sql) { pool().Acquire()->Execute(sql); }
  // The password is "senha-" and the name, set by key once the row exists. Cliente(nome) and the
  // last test build it by the same rule, so the three must change together.
  void CriarUsuario(int chave, const std::string& nome, int grupo) {
    Executar(teste::SqlInserirUsuario(nome, "CHAVE, LATIVO, NCHGRUPOPERMISSOES",
                                      std::to_string(chave) + ", 'T', " + std::to_string(grupo)));
    DefinirSenha(chave, "senha-" + nome);
  }
  std::unique_ptr<ClienteRest> Cliente(const std::string& nome, const std::string& senha) {
    return std::make_unique<ClienteRest>(Porta(), nome, senha);
  }
  std::unique_ptr<ClienteRest> Cliente(const std::string& nome) { return Cliente(nome, "senha-" + nome); }
  static RespostaRest Chamar(ClienteRest& cliente, const Chamada& c) {
    return cliente.Chamar("TServerMethods", c.metodo, c.segmentos, c.corpo);
  }
  std::string Texto(const std::string& sql) { return pool().Acquire()->ScalarText(sql); }
  // Every row of the tables that decide logins and rights, as one text.
  std::string Acessos() {
    // COALESCE matters here: joining a NULL makes the whole line NULL, and LIST leaves NULLs out,
    // so a user without a group or an access key would vanish from the snapshot. The audit table
    // adds only its row count, enough to show a refused call that still left an audit entry.
    return Texto(
        "SELECT LIST(L, '|') FROM (SELECT CHAVE || ';' || COALESCE(TDESCRICAO, '') || ';' || COALESCE(TCHAVEACESSO, "
        "'') || ';' || COALESCE(LATIVO, '') || ';' || COALESCE(NCHGRUPOPERMISSOES, '') L FROM TUSUARIOS "
        "UNION ALL SELECT 'G' || CHAVE || ';' || COALESCE(LCONTROLE_TOTAL, '') FROM TGRUPOSPERMISSOES "
        "UNION ALL SELECT 'F' || CHAVE FROM TPERMISSOES_FROTA "
        "UNION ALL SELECT 'A' || COUNT(*) FROM TAUDITORIAGERAL)");
  }
  // A new client for each try, so the answer depends on this name and password and not on a
  // session opened by an earlier call.
  bool EntraCom(const std::string& nome, const std::string& senha) {
    return Chamar(*Cliente(nome, senha), {"UpdateAuth", {}, {}}).status == 200;
  }
};

TEST_F(ApiAcessosTest, AnOrdinaryUserTakesNoAccountAndGivesHimselfNoRight) {
  const std::string comum = std::to_string(kComum);
  const Chamada chamadas[] = {
      // the master's access key set to the digest of a password of his choice
      {"UpdateAtualizarDados", {"1"}, Delta("TBD_Usuario", {{"TCHAVEACESSO", {Digest("minha"), 1, 255}}})},
      {"UpdateAtualizarDados", {comum}, Delta("TBD_Usuario", {{"TCHAVEACESSO", {Digest("minha"), 1, 255}}})},
      {"UpdateAlterarSenha", {"Tolvin"}, Senhas({{"NovaSenha", "minha"}})},
      // full control for his own group, or himself in the full-control group
      {"UpdateAtualizarDados", {"10"}, Delta("TBD_GruposPermissoes", {{"LCONTROLE_TOTAL", {"T", 1, 1}}})},
      {"UpdateAtualizarDados", {comum}, Delta("TBD_Usuario", {{"NCHGRUPOPERMISSOES", {"11", 0, 0}}})},
      {"AcceptInserirDados",
       {},
       Delta("TBD_PermissoesFrota", {{"NCHGRUPOPERMISSOES", {"10", 0, 0}}, {"LFROTA_ACESSAR", {"1", 0, 0}}})},
      {"AcceptInserirDados", {}, Delta("TBD_Usuario", {{"TDESCRICAO", {"intruso", 1, 20}}, {"LATIVO", {"T", 1, 1}}})},
      {"GetDados",
       {"TBD_TesteAcessos.SQLMudarGrupo", Parametros({{"GRUPO", {"11", 0, 0}}, {"CHAVE", {comum, 0, 0}}}), "True", "0",
        "False"},
       {}},
      // the built-in accounts and the groups taken away
      {"CancelExcluirDados", {"TBD_Usuario", "-1"}, {}},
      {"CancelExcluirDados", {"TBD_Usuario", "1"}, {}},
      {"CancelExcluirDados", {"TBD_GruposPermissoes", "11"}, {}},
  };
  const std::string antes = Acessos();
  auto cliente = Cliente("comum");
  // The refusals have different texts, so only the status and the presence of a message are
  // checked here. The snapshot compared after the loop shows that no call wrote something before
  // it failed.
  for (const Chamada& c : chamadas) {
    const RespostaRest r = Chamar(*cliente, c);
    EXPECT_EQ(r.status, 500) << c.metodo << " " << c.corpo << " " << r.corpo;
    EXPECT_FALSE(r.Erro().empty()) << c.metodo << " " << c.corpo;
  }
  EXPECT_EQ(Acessos(), antes);
  EXPECT_TRUE(EntraCom(kUsuario, kSenha));
  EXPECT_FALSE(EntraCom(kUsuario, "minha"));
  EXPECT_EQ(Chamar(*cliente, {"UpdateAuth", {}, {}}).corpo, "[true]");  // and the server goes on serving
}

TEST_F(ApiAcessosTest, UsersAndRightsAreWrittenByTheMasterAndFullControlGroupsOnly) {
  struct Caso {
    std::string usuario;
    std::string senha;
    bool administra;
  };
  const Caso casos[] = {{"comum", "senha-comum", false}, {"admin", "senha-admin", true}, {kUsuario, kSenha, true}};
  for (const Caso& c : casos) {
    auto cliente = Cliente(c.usuario, c.senha);
    const RespostaRest grupo = Chamar(
        *cliente,
        {"AcceptInserirDados", {}, Delta("TBD_GruposPermissoes", {{"TDESCRICAO", {"de " + c.usuario, 1, 250}}})});
    // Compares two booleans, so it fails both when "comum" is let through and when "admin" or the
    // master is refused.
    EXPECT_EQ(grupo.status == 200, c.administra) << c.usuario << " " << grupo.corpo;
    const RespostaRest desativar = Chamar(
        *cliente, {"GetDados",
                   {"TBD_TesteAcessos.SQLDesativar", Parametros({{"CHAVE", {"20", 0, 0}}}), "True", "0", "False"},
                   {}});
    // No statement clients execute writes users, so no caller runs one that does.
    EXPECT_EQ(desativar.Erro(), kNaoExecutada) << c.usuario << " " << desativar.corpo;
    // User 20 is "comum" himself. Setting him active again keeps one caller's failed check from
    // spoiling the next caller's turn.
    Executar("UPDATE TUSUARIOS SET LATIVO = 'T' WHERE CHAVE = 20");
    // Business tables stay open to every caller.
    const RespostaRest empresa = Chamar(
        *cliente,
        {"AcceptInserirDados", {}, Delta("TBD_EmpresaTeste", {{"TDESCRICAO", {"Empresa " + c.usuario, 1, 80}}})});
    EXPECT_EQ(empresa.status, 200) << c.usuario << " " << empresa.corpo;
  }
  // Of the three callers, two may add a group ("admin" and the master) and three may add a
  // company. The prefix "de " keeps the set-up's groups 'Comum' and 'Total' out of the count.
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM TGRUPOSPERMISSOES WHERE TDESCRICAO STARTING WITH 'de '"), 2);
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM TEMPRESAS WHERE TDESCRICAO STARTING WITH 'Empresa '"), 3);
}

TEST_F(ApiAcessosTest, TheBuiltInAccountsAreNeverDeletedNorDeactivated) {
  const auto desativar = [](const char* chave) {
    return Chamada{"GetDados",
                   {"TBD_TesteAcessos.SQLDesativar", Parametros({{"CHAVE", {chave, 0, 0}}}), "True", "0", "False"},
                   {}};
  };
  // Deactivating covers a null LATIVO as well as 'F', and moving key 1 to 500 is refused like a
  // deletion, since the account would no longer be found under its key.
  const Chamada chamadas[] = {
      {"CancelExcluirDados", {"TBD_Usuario", "1"}, {}},
      {"CancelExcluirDados", {"TBD_Usuario", "-1"}, {}},
      {"UpdateAtualizarDados", {"1"}, Delta("TBD_Usuario", {{"LATIVO", {"F", 1, 1}}})},
      {"UpdateAtualizarDados", {"-1"}, Delta("TBD_Usuario", {{"LATIVO", {nullptr, 1, 1}}})},
      {"UpdateAtualizarDados", {"1"}, Delta("TBD_Usuario", {{"CHAVE", {"500", 0, 0}}})},
  };
  const std::string antes = Acessos();
  for (const Chamada& c : chamadas) {
    const RespostaRest r = Chamar(rest(), c);  // as the master user himself
    EXPECT_EQ(r.Erro(), "O usuário mestre e o usuário de serviço não podem ser excluídos nem desativados.")
        << c.metodo << " " << c.corpo << " " << r.corpo;
  }
  EXPECT_EQ(Acessos(), antes);
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM TUSUARIOS WHERE CHAVE IN (1, -1) AND LATIVO = 'T'"), 2);
  // A command that would is refused before it runs, whichever account it names.
  for (const char* chave : {"1", "-1", "20"}) EXPECT_EQ(Chamar(rest(), desativar(chave)).Erro(), kNaoExecutada);
  EXPECT_EQ(Acessos(), antes);
  // Other users still can be.
  EXPECT_EQ(Chamar(rest(), {"UpdateAtualizarDados", {"20"}, Delta("TBD_Usuario", {{"LATIVO", {"F", 1, 1}}})}).corpo,
            "[true]");
  EXPECT_EQ(Chamar(rest(), {"CancelExcluirDados", {"TBD_Usuario", "21"}, {}}).corpo, "[true]");
}

TEST_F(ApiAcessosTest, DependantsOfARecordAreUsersAndRightsToo) {
  // Users that belong to a group depend on it; the master is one of them.
  Executar(
      "ALTER TABLE TUSUARIOS ADD CONSTRAINT FK_TESTE_USUARIO_GRUPO FOREIGN KEY (NCHGRUPOPERMISSOES) "
      "REFERENCES TGRUPOSPERMISSOES (CHAVE)");
  // Puts the master in group 10 beside "comum", so that deleting the group with its dependants
  // reaches a built-in account. The snapshot is taken after this, as the change belongs to the
  // starting state.
  Executar("UPDATE TUSUARIOS SET NCHGRUPOPERMISSOES = 10 WHERE CHAVE = 1");
  const std::string antes = Acessos();
  auto comum = Cliente("comum");
  for (const std::vector<std::string>& recusada :
       {std::vector<std::string>{"TGRUPOSPERMISSOES", "11", "true", "0"}, {"TGRUPOSPERMISSOES", "10", "false", "11"}}) {
    EXPECT_NE(Chamar(*comum, {"ControlarExclusao", recusada, {}}).Erro().find("controle total"), std::string::npos)
        << recusada[1];
  }
  EXPECT_EQ(Chamar(rest(), {"ControlarExclusao", {"TGRUPOSPERMISSOES", "10", "true", "0"}, {}}).Erro(),
            "O registro 1 da tabela TUSUARIOS não pode ser excluído: O usuário mestre e o usuário de serviço não "
            "podem ser excluídos nem desativados.");
  // Group 10 also holds user 20. The equal snapshot shows that the refusal over user 1 left that
  // user and the group in place, not half of the deletion done.
  EXPECT_EQ(Acessos(), antes);
  // The only user in group 11 is 21, who is not built in, so the same call goes through and takes
  // him with the group.
  EXPECT_EQ(Chamar(rest(), {"ControlarExclusao", {"TGRUPOSPERMISSOES", "11", "true", "0"}, {}}).corpo, "[true]");
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM TUSUARIOS WHERE CHAVE = 21"), 0);
}

TEST_F(ApiAcessosTest, SecretColumnsAreNeverWrittenByTheGenericWrites) {
  Executar("UPDATE TEMPRESAS SET TSENHA_CERTIFICADO = 'guardada' WHERE CHAVE = 1");
  struct Caso {
    std::string classe;
    std::string chave;
    std::string campo;
    std::string valor;
  };
  // The lower-case name shows that a column is recognised as secret in any case. The calls are
  // made as the master, so full rights do not lift the rule.
  const Caso casos[] = {
      {"TBD_Usuario", "20", "TCHAVEACESSO", Digest("minha")},
      {"TBD_Usuario", "20", "tchaveacesso", Digest("minha")},
      {"TBD_EmpresaTeste", "1", "TSENHA_CERTIFICADO", "outra"},
  };
  const std::string usuarios = Acessos();
  for (const Caso& c : casos) {
    // An ordinary column travels with the secret one. The refusal has to stop the whole write, so
    // the checks after the loop find no new description on a user and no second company.
    const ordered_json campos = {{c.campo, {c.valor, 1, 255}}, {"TDESCRICAO", {"nova", 1, 20}}};
    for (const Chamada& chamada : {Chamada{"AcceptInserirDados", {}, Delta(c.classe, campos)},
                                   Chamada{"UpdateAtualizarDados", {c.chave}, Delta(c.classe, campos)}}) {
      const RespostaRest r = Chamar(rest(), chamada);
      EXPECT_NE(r.Erro().find("é secreto e não pode ser gravado"), std::string::npos)
          << chamada.metodo << " " << c.campo << " " << r.corpo;
    }
  }
  EXPECT_EQ(Acessos(), usuarios);
  EXPECT_EQ(Texto("SELECT TSENHA_CERTIFICADO FROM TEMPRESAS WHERE CHAVE = 1"), "guardada");
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM TEMPRESAS"), 1);

  // A client saving a row it read sends the secret empty: the stored one stays.
  const std::string vazia =
      Delta("TBD_EmpresaTeste", {{"TSENHA_CERTIFICADO", {"", 1, 40}}, {"TTELEFONE", {"1", 1, 20}}});
  EXPECT_EQ(Chamar(rest(), {"UpdateAtualizarDados", {"1"}, vazia}).corpo, "[true]");
  // The two columns are read joined: "guardada" was kept although the delta sent it empty, and "1"
  // is the telephone saved by the same call. Their sum, "guardada1", proves both at once.
  EXPECT_EQ(Texto("SELECT TSENHA_CERTIFICADO || TTELEFONE FROM TEMPRESAS WHERE CHAVE = 1"), "guardada1");
}

TEST_F(ApiAcessosTest, AClientCreatesAUserAndTheMasterGivesItsPassword) {
  const RespostaRest novo = Chamar(
      rest(),
      {"AcceptInserirDados", {}, Delta("TBD_Usuario", {{"TDESCRICAO", {"nova", 1, 20}}, {"LATIVO", {"T", 1, 1}}})});
  ASSERT_EQ(novo.status, 200) << novo.corpo;
  const int chave = novo.json[0].get<int>();
  // A user created without a password has no way in, not even with an empty one, until the master
  // sets it.
  EXPECT_FALSE(EntraCom("nova", ""));

  EXPECT_EQ(Chamar(rest(), {"UpdateAlterarSenha", {"nova"}, Senhas({{"NovaSenha", "Primeira 1"}})}).corpo, "[true]");
  EXPECT_TRUE(EntraCom("nova", "Primeira 1"));
  const std::string guardada = Texto("SELECT TCHAVEACESSO FROM TUSUARIOS WHERE CHAVE = " + std::to_string(chave));
  EXPECT_TRUE(core::EHashChaveAcesso(guardada));
  // The change is audited; the value is not.
  const std::string onde = " WHERE TTABELA = 'TUSUARIOS' AND NTIPOLOG = 3 AND NCHAVETABELA = " + std::to_string(chave);
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM TAUDITORIAGERAL" + onde), 1);
  EXPECT_EQ(
      Contar("SELECT COUNT(*) FROM TDETALHES_AUDITORIA D JOIN TAUDITORIAGERAL A ON A.CHAVE = D.NCHAUDITORIAGERAL" +
             onde),
      0);
}

TEST_F(ApiAcessosTest, AUserChangesHisOwnPasswordWithTheCurrentOneAndHisOtherSessionsEnd) {
  http::Sessoes& sessoes = despachante().SessoesAbertas();
  // Opened directly in the running server's own session list, this stands for the same user logged
  // in elsewhere. A failed change must leave it open and a successful one must end it.
  const std::string outroLugar = sessoes.Abrir(kComum, "comum", "10.0.0.9", "senha-comum").id;

  auto cliente = Cliente("comum");
  const RespostaRest errada =
      Chamar(*cliente, {"UpdateAlterarSenha", {"comum"}, Senhas({{"SenhaAtual", "outra"}, {"NovaSenha", "nova"}})});
  EXPECT_EQ(errada.Erro(), "A senha atual não confere.");
  EXPECT_TRUE(sessoes.Usar(outroLugar).has_value());

  // Sent raw to see the session this request runs in.
  teste::ClienteTeste http(Porta());
  // The path says AlterarSenha without the Update prefix that the other calls use, because the
  // request is built by hand and sent as a POST.
  const teste::RespostaTeste certa =
      http.Enviar("POST", ClienteRest::Caminho("TServerMethods", "AlterarSenha", {"comum"}),
                  {{"Authorization", teste::Basic("comum", "senha-comum")}, {"Content-Type", "application/json"}},
                  Senhas({{"SenhaAtual", "senha-comum"}, {"NovaSenha", "nova"}}));
  ASSERT_EQ(certa.corpo, "[true]");
  EXPECT_FALSE(sessoes.Usar(outroLugar).has_value());
  // rfind with position 0 tests only the start of the header. It is an ASSERT because the session
  // id is then taken from this same reply.
  ASSERT_EQ(certa.Cabecalho("pragma").rfind("dssession=", 0), 0u) << certa.Cabecalho("pragma");
  const std::string sessao = teste::SessaoDe(certa);
  EXPECT_TRUE(sessoes.Usar(sessao).has_value());  // the caller's own stays

  EXPECT_FALSE(EntraCom("comum", "senha-comum"));
  EXPECT_TRUE(EntraCom("comum", "nova"));
}

TEST_F(ApiAcessosTest, OnlyTheMasterChangesAnotherUsersPasswordAndItEndsThatUsersSessions) {
  http::Sessoes& sessoes = despachante().SessoesAbertas();
  const std::string sessaoAdmin = sessoes.Abrir(kAdministrador, "admin", "10.0.0.9", "senha-admin").id;
  struct Caso {
    std::string chamador;
    std::string alvo;
    std::string corpo;
    std::string erro;
  };
  const std::string soMestre = "Somente o usuário mestre pode alterar a senha de outro usuário.";
  // A caller who is not the master gets the same refusal for "ninguem" as for a real user, so the
  // reply does not tell which names exist. The master must still give his current password to
  // change his own, 256 characters is one past the limit, and the number 12 is refused, not turned
  // into text.
  const Caso recusados[] = {
      {"comum", "admin", Senhas({{"SenhaAtual", "senha-comum"}, {"NovaSenha", "x"}}), soMestre},
      {"admin", "comum", Senhas({{"NovaSenha", "x"}}), soMestre},
      {"admin", "ninguem", Senhas({{"NovaSenha", "x"}}), soMestre},
      {kUsuario, "ninguem", Senhas({{"NovaSenha", "x"}}), "O usuário ninguem não existe."},
      {kUsuario, "Volmar", Senhas({{"NovaSenha", "x"}}), "O usuário de serviço não entra com senha."},
      {kUsuario, "admin", Senhas({{"NovaSenha", ""}}), "A nova senha deve ter de 1 a 255 caracteres."},
      {kUsuario, "admin", Senhas({{"NovaSenha", std::string(256, 'a')}}),
       "A nova senha deve ter de 1 a 255 caracteres."},
      {kUsuario, "admin", Senhas({{"NovaSenha", 12}}), "O valor de NovaSenha deve ser um texto."},
      {kUsuario, kUsuario, Senhas({{"NovaSenha", "x"}}), "A senha atual não confere."},
  };
  const std::string antes = Acessos();
  for (const Caso& c : recusados) {
    auto cliente = Cliente(c.chamador, c.chamador == kUsuario ? kSenha : "senha-" + c.chamador);
    const RespostaRest r = Chamar(*cliente, {"UpdateAlterarSenha", {c.alvo}, c.corpo});
    EXPECT_EQ(r.status, 500) << c.chamador << " " << c.alvo << " " << c.corpo;
    EXPECT_EQ(r.Erro(), c.erro) << c.chamador << " " << c.alvo << " " << c.corpo;
  }
  EXPECT_EQ(Acessos(), antes);
  // Several of the refused calls were aimed at "admin", yet his session is still open: only a
  // change that succeeds ends sessions.
  EXPECT_TRUE(sessoes.Usar(sessaoAdmin).has_value());

  EXPECT_EQ(Chamar(rest(), {"UpdateAlterarSenha", {"admin"}, Senhas({{"NovaSenha", "dada pelo mestre"}})}).corpo,
            "[true]");
  EXPECT_FALSE(sessoes.Usar(sessaoAdmin).has_value());
  EXPECT_FALSE(EntraCom("admin", "senha-admin"));
  EXPECT_TRUE(EntraCom("admin", "dada pelo mestre"));
}

}  // namespace
}  // namespace kvt::server::testes
