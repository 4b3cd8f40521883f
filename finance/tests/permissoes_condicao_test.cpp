// The permission groups and users a payment condition is restricted to,
// written and deleted through the generic data API over HTTP.

#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "finance/tests/financeiro_teste.h"
#include "testing/rest/cliente_rest.h"
#include "testing/usuarios_teste.h"

namespace kvt::finance::testes {
namespace {

// Needs no payment helpers, so it builds directly on the server fixture and creates its own
// conditions, groups and users.
class PermissoesCondicaoTest : public FinanceiroServidorTeste {};

// Uses two conditions that share one group, so that deleting one condition can be told apart from
// deleting the group.
TEST_F(PermissoesCondicaoTest, AConditionsPermissionsGoWithTheCondition) {
  const int condicao = banco().Inserir("TCONDICOES_PAGAMENTO", "TDESCRICAO, LAVISTA, LATIVO", "'30/60', 0, 1");
  const int outra = banco().Inserir("TCONDICOES_PAGAMENTO", "TDESCRICAO, LAVISTA, LATIVO", "'À vista', 1, 1");
  const int grupo = banco().Inserir("TGRUPOSPERMISSOES", "TDESCRICAO", "'Vendas'");
  const int usuario = static_cast<int>(banco().Inteiro("SELECT MIN(CHAVE) FROM TUSUARIOS"));
  // A row names either a group or a user; the first condition gets one of each, the second only
  // the group.
  for (const nlohmann::json& linha : {nlohmann::json{{"NCHCONDICAO_PAGAMENTO", condicao}, {"NCHGRUPOPERMISSOES", grupo}},
                                      nlohmann::json{{"NCHCONDICAO_PAGAMENTO", condicao}, {"NCHUSUARIO", usuario}},
                                      nlohmann::json{{"NCHCONDICAO_PAGAMENTO", outra}, {"NCHGRUPOPERMISSOES", grupo}}}) {
    const kvt::teste::RespostaRest r = Inserir("TBD_PermissoesCondicaoPagamento", linha);
    ASSERT_EQ(r.status, 200) << r.corpo;
  }
  // Each entry reads condition:group:user, with '-' for a column left NULL.
  EXPECT_EQ(banco().Texto("SELECT LIST(NCHCONDICAO_PAGAMENTO || ':' || COALESCE(NCHGRUPOPERMISSOES, '-') || ':' || "
                          "COALESCE(NCHUSUARIO, '-'), ' ') FROM (SELECT * FROM TPERMISSOES_COND_PAGAMENTO ORDER BY "
                          "CHAVE)"),
            std::to_string(condicao) + ":" + std::to_string(grupo) + ":- " + std::to_string(condicao) + ":-:" +
                std::to_string(usuario) + " " + std::to_string(outra) + ":" + std::to_string(grupo) + ":-");

  // A restriction of a condition that does not exist is refused.
  const kvt::teste::RespostaRest orfa =
      Inserir("TBD_PermissoesCondicaoPagamento", {{"NCHCONDICAO_PAGAMENTO", 999999}, {"NCHGRUPOPERMISSOES", grupo}});
  EXPECT_EQ(orfa.status, 500) << orfa.corpo;
  // The count stays at the three rows inserted above, so the refused row was not stored.
  EXPECT_EQ(banco().Inteiro("SELECT COUNT(*) FROM TPERMISSOES_COND_PAGAMENTO"), 3);

  // Deleting the condition takes its restrictions and leaves the others'.
  const kvt::teste::RespostaRest excluida =
      rest().Chamar("TServerMethods", "CancelExcluirDados", {"TBD_CondicoesPagamento", std::to_string(condicao)});
  ASSERT_EQ(excluida.status, 200) << excluida.corpo;
  EXPECT_EQ(banco().Texto("SELECT LIST(NCHCONDICAO_PAGAMENTO) FROM TPERMISSOES_COND_PAGAMENTO"), std::to_string(outra));
  // So does deleting the group.
  banco().Executar("DELETE FROM TGRUPOSPERMISSOES WHERE CHAVE = " + std::to_string(grupo));
  // The remaining row belonged to the other condition, so it went because of its group and not its
  // condition.
  EXPECT_EQ(banco().Inteiro("SELECT COUNT(*) FROM TPERMISSOES_COND_PAGAMENTO"), 0);
}

// Who may use a condition is a right: an ordinary user neither restricts
// nor frees a condition, the master does.
TEST_F(PermissoesCondicaoTest, OnlyTheMasterOrAFullControlGroupWritesAConditionsPermissions) {
  const int condicao = banco().Inserir("TCONDICOES_PAGAMENTO", "TDESCRICAO, LAVISTA, LATIVO", "'30/60', 0, 1");
  // LCONTROLE_TOTAL 'F' is what makes the user an ordinary one; a group with full control would be
  // allowed to write.
  const int grupo = banco().Inserir("TGRUPOSPERMISSOES", "TDESCRICAO, LCONTROLE_TOTAL", "'Vendas', 'F'");
  const int usuario = 9020;
  // Gives the user name as a list of columns and a list of matching values, which are placed in
  // the INSERT below.
  const kvt::teste::ColunasNomeUsuario nome = kvt::teste::NomeUsuarioEmColunas("comum");
  banco().Inserir("TUSUARIOS", "CHAVE, " + nome.colunas + ", LATIVO, NCHGRUPOPERMISSOES",
                  std::to_string(usuario) + ", " + nome.valores + ", 'T', " + std::to_string(grupo));
  // The user needs a password before logging in over HTTP as a client of its own.
  DefinirSenha(usuario, "senha-comum");
  const nlohmann::json linha{{"NCHCONDICAO_PAGAMENTO", condicao}, {"NCHUSUARIO", usuario}};
  // The fixture's own client inserts the row first, which proves that the data is valid and leaves
  // a row for the ordinary user to try to delete.
  const kvt::teste::RespostaRest mestre = Inserir("TBD_PermissoesCondicaoPagamento", linha);
  ASSERT_EQ(mestre.status, 200) << mestre.corpo;
  // The insert answers an array whose first element is the new key, used below as the delete's
  // parameter.
  const std::string chave = nlohmann::json::parse(mestre.corpo)[0].dump();

  kvt::teste::ClienteRest comum(Porta(), "comum", "senha-comum");
  // The insert is spelled out because it must go through the other client: first the server class,
  // then the row, each column as an array that starts with its value in text.
  const std::string delta =
      nlohmann::json::array({{{"ClasseServidor", "TBD_PermissoesCondicaoPagamento"}},
                             {{"NCHCONDICAO_PAGAMENTO", {std::to_string(condicao), 0, 0}},
                              {"NCHUSUARIO", {std::to_string(usuario), 0, 0}}}})
          .dump();
  // Both calls run before the first check. Insert and delete take different routes and must be
  // refused with the same message.
  for (const kvt::teste::RespostaRest& r :
       {comum.Chamar("TServerMethods", "AcceptInserirDados", {}, delta),
        comum.Chamar("TServerMethods", "CancelExcluirDados", {"TBD_PermissoesCondicaoPagamento", chave})}) {
    EXPECT_EQ(r.status, 500) << r.corpo;
    EXPECT_EQ(r.Erro(),
              "Somente o usuário mestre ou um usuário de grupo com controle total pode alterar a tabela "
              "TPERMISSOES_COND_PAGAMENTO.");
  }
  // The master's row is still the only one.
  EXPECT_EQ(banco().Inteiro("SELECT COUNT(*) FROM TPERMISSOES_COND_PAGAMENTO"), 1);
}

}  // namespace
}  // namespace kvt::finance::testes
