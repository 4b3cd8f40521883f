// One user per name, whatever its case and trailing blanks, over HTTP: the
// generic insert and the rename by generic update refuse a second with a
// sentence naming the user who has the name, two inserts of one new name
// released together leave one user, and the schema step that adds the rule
// lists the names an older database already repeats instead of failing.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "core/schema/schema_scripts.h"
#include "testing/rest/cliente_rest.h"
#include "testing/rest/corrida_rest.h"
#include "testing/rest/dados_genericos_rest.h"
#include "testing/rest/servidor_real.h"

namespace kvt::server {
namespace {

using teste::RespostaRest;

constexpr int kRodadasNomeUnico = 30;
constexpr const char* kSenhaAdministrador = "senha do administrador";

class UsuarioNomeUnicoTest : public teste::TesteServidorReal {
 protected:
  void SetUp() override {
    TesteServidorReal::SetUp();
    CriarUsuarioComum("ana");
    CriarUsuarioComum("comum");
    Executar("INSERT INTO TGRUPOSPERMISSOES (TDESCRICAO, LCONTROLE_TOTAL) VALUES ('Total', 'T')");
    Executar(
        "INSERT INTO TUSUARIOS (TDESCRICAO, LATIVO, NCHGRUPOPERMISSOES) "
        "SELECT 'admin', 'T', MAX(CHAVE) FROM TGRUPOSPERMISSOES");
    DefinirSenha(Chave("admin"), kSenhaAdministrador);
  }

  void Executar(const std::string& sql) { pool().Acquire()->Execute(sql); }
  std::int64_t Inteiro(const std::string& sql) { return pool().Acquire()->ScalarInteger(sql); }
  int Chave(const std::string& nome) {
    return static_cast<int>(Inteiro("SELECT CHAVE FROM TUSUARIOS WHERE TDESCRICAO = '" + nome + "'"));
  }
  // Users whose name is `nome` once case and trailing blanks are left aside.
  std::int64_t ComONome(const std::string& nome) {
    return Inteiro("SELECT COUNT(*) FROM TUSUARIOS WHERE UPPER(TRIM(TRAILING FROM TDESCRICAO)) = UPPER('" + nome +
                   "')");
  }
  RespostaRest InserirUsuario(teste::ClienteRest& cliente, const std::string& nome) {
    return teste::InserirRest(cliente, "TBD_Usuario", {{"TDESCRICAO", nome}, {"LATIVO", "T"}});
  }
  // The refusal of a name `dono` (key `chave`) has.
  static std::string Recusa(const std::string& nome, const std::string& dono, int chave) {
    return "O nome " + nome + " já é do usuário " + dono + " (código " + std::to_string(chave) +
           "): dois usuários não podem ter o mesmo nome, nem com outras maiúsculas ou espaços no fim.";
  }
};

TEST_F(UsuarioNomeUnicoTest, ANameInAnotherCaseOrWithTrailingBlanksIsTheSameUser) {
  const int ana = Chave("ana");
  const int comum = Chave("comum");
  for (const char* nome : {"ana", "ANA", "Ana", "ana ", "aNA   "}) {
    SCOPED_TRACE(std::string("[") + nome + "]");
    const RespostaRest inserido = InserirUsuario(rest(), nome);
    EXPECT_EQ(inserido.status, 500);
    EXPECT_EQ(inserido.Erro(), Recusa(nome, "ana", ana));
    teste::ExpectSemTextoDoMotor(inserido);
    // Another user renamed to it.
    const RespostaRest renomeado = teste::AtualizarRest(rest(), "TBD_Usuario", comum, {{"TDESCRICAO", nome}});
    EXPECT_EQ(renomeado.status, 500);
    EXPECT_EQ(renomeado.Erro(), Recusa(nome, "ana", ana));
    teste::ExpectSemTextoDoMotor(renomeado);
    EXPECT_EQ(ComONome("ana"), 1);
    EXPECT_EQ(ComONome("comum"), 1);
  }
  // The user herself may spell her name otherwise; a new name is free.
  EXPECT_EQ(teste::AtualizarRest(rest(), "TBD_Usuario", ana, {{"TDESCRICAO", "Ana"}}).status, 200);
  EXPECT_EQ(InserirUsuario(rest(), "Anabela").status, 200);
}

// Two or eight clients insert one new name, each spelling it its own way,
// released together: one user results, the others are told who has it. An
// ordinary user may write no user at all.
TEST_F(UsuarioNomeUnicoTest, InsertsOfOneNewNameReleasedTogetherLeaveOneUser) {
  struct Quem {
    std::string usuario;
    std::string senha;
    bool escreveUsuarios;
  };
  const Quem quem[] = {
      {kUsuario, kSenha, true},
      {"admin", kSenhaAdministrador, true},
      {"comum", kSenhaUsuarioComum, false},
  };
  int serie = 0;
  for (const int clientes : {2, 8}) {
    for (const Quem& q : quem) {
      SCOPED_TRACE(q.usuario + ", " + std::to_string(clientes) + " clients");
      const auto nomeDaRodada = [&] { return "novo" + std::to_string(serie); };
      teste::CorridaRest(
          Porta(), q.usuario, q.senha, clientes, kRodadasNomeUnico, [&](int) { ++serie; },
          [&](int cliente, int) {
            // novoN, NOVON , novoN  , ...
            std::string nome = cliente % 2 == 0 ? nomeDaRodada() : "NOVO" + std::to_string(serie);
            nome.append(static_cast<std::size_t>(cliente / 2), ' ');
            return teste::ChamadaCorrida{"TServerMethods",
                                         "AcceptInserirDados",
                                         {},
                                         teste::DeltaRest("TBD_Usuario", {{"TDESCRICAO", nome}, {"LATIVO", "T"}})};
          },
          [&](int rodada, const std::vector<RespostaRest>& respostas) {
            SCOPED_TRACE(rodada);
            EXPECT_EQ(ComONome(nomeDaRodada()), q.escreveUsuarios ? 1 : 0);
            EXPECT_EQ(teste::ContarStatus(respostas, 200), q.escreveUsuarios ? 1 : 0);
            for (const RespostaRest& r : respostas) {
              teste::ExpectSemTextoDoMotor(r);
              if (r.status == 200) continue;
              EXPECT_EQ(r.status, 500);
              const std::string esperado =
                  q.escreveUsuarios ? " já é do usuário " : "Somente o usuário mestre ou um usuário de grupo";
              EXPECT_NE(r.Erro().find(esperado), std::string::npos) << r.Erro();
            }
          });
    }
  }
}

// Run again on a database that already holds one name twice, the step
// lists them for the operator and keeps both, without the index; the doors
// still refuse a third. Once settled, the same step creates the index.
TEST_F(UsuarioNomeUnicoTest, TheSchemaStepListsRepeatedNamesInsteadOfFailing) {
  std::string_view passo;
  for (const core::SchemaScript& s : core::SchemaScripts()) {
    if (s.fileName.find("iusuarios_nome_unico") != std::string_view::npos) passo = s.sql;
  }
  ASSERT_FALSE(passo.empty());
  const std::string indice = "SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'IUSUARIOS_NOME_UNICO'";
  ASSERT_EQ(Inteiro(indice), 1);
  Executar("DROP INDEX IUSUARIOS_NOME_UNICO");
  Executar("INSERT INTO TUSUARIOS (TDESCRICAO, LATIVO) VALUES ('bia', 'T')");
  Executar("INSERT INTO TUSUARIOS (TDESCRICAO, LATIVO) VALUES ('BIA ', 'T')");
  Executar(std::string(passo));
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TREPETIDOS_ATUALIZACAO WHERE TINDICE = 'IUSUARIOS_NOME_UNICO' "
                    "AND TVALOR = 'BIA'"),
            1);
  EXPECT_EQ(Inteiro(indice), 0);
  EXPECT_EQ(ComONome("bia"), 2);

  const RespostaRest terceiro = InserirUsuario(rest(), "Bia");
  EXPECT_EQ(terceiro.Erro(), Recusa("Bia", "bia", Chave("bia")));
  EXPECT_EQ(ComONome("bia"), 2);

  Executar("UPDATE TUSUARIOS SET TDESCRICAO = 'beatriz' WHERE TDESCRICAO = 'BIA '");
  Executar(std::string(passo));
  EXPECT_EQ(Inteiro(indice), 1);
}

}  // namespace
}  // namespace kvt::server
