// One-character flags across an upgrade: rows a database holds in another
// spelling of a flag (S/N, 1/0, lower case) are stored as "T" or "F", as
// every write door stores them now and the server's statements compare
// them; what spells no flag, and the users' flags, stay as they were.

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string>
#include <utility>

#include "core/db/connection.h"
#include "testing/test_database.h"

namespace kvt::finance::testes {
namespace {

class LogicosTextoEsquemaTest : public kvt::teste::AtualizacaoTest {};

TEST_F(LogicosTextoEsquemaTest, AnUpgradeStoresEveryFlagSpellingAsTOrF) {
  auto conexao = pool().Acquire();
  ASSERT_NO_FATAL_FAILURE(AtualizarAntesDe(*conexao, "logicos_texto_uma_grafia"));
  const std::pair<const char*, const char*> casos[] = {
      {"'T'", "T"}, {"'t'", "T"}, {"'S'", "T"}, {"'s'", "T"}, {"'1'", "T"}, {"'F'", "F"},  {"'f'", "F"},
      {"'N'", "F"}, {"'n'", "F"}, {"'0'", "F"}, {"''", ""},   {"'x'", "x"}, {"NULL", "-"},
  };
  conexao->StartTransaction();
  for (const auto& [gravado, esperado] : casos) {
    conexao->Execute(std::string("INSERT INTO TCENTROCUSTO (TDESCRICAO, LATIVO) VALUES ('lido:") + esperado + "', " +
                     gravado + ")");
    conexao->Execute(std::string("INSERT INTO TMOVIMENTACAOBANCARIA (TDESCRICAO, LESTORNO) VALUES ('lido:") + esperado +
                     "', " + gravado + ")");
  }
  conexao->Execute("UPDATE TUSUARIOS SET LATIVO = 's' WHERE CHAVE = -1");
  conexao->Commit();

  ASSERT_NO_FATAL_FAILURE(AtualizarAteOFim(*conexao));
  for (const auto& [tabela, coluna] :
       {std::pair<std::string, std::string>{"TCENTROCUSTO", "LATIVO"}, {"TMOVIMENTACAOBANCARIA", "LESTORNO"}}) {
    SCOPED_TRACE(tabela);
    // Each row's description names what its flag should now hold.
    const std::string lido = "'lido:' || COALESCE(" + coluna + ", '-')";
    const std::string nossas = " FROM " + tabela + " WHERE TDESCRICAO STARTING WITH 'lido:'";
    EXPECT_EQ(conexao->ScalarInteger("SELECT COUNT(*)" + nossas), static_cast<std::int64_t>(std::size(casos)));
    EXPECT_EQ(conexao->ScalarInteger("SELECT COUNT(*)" + nossas + " AND TDESCRICAO IS DISTINCT FROM " + lido), 0)
        << conexao->ScalarText("SELECT LIST(TDESCRICAO || '=' || " + lido + ", ' ')" + nossas);
  }
  // A user's flag too: the rights statements compare it as log-in reads it.
  EXPECT_EQ(conexao->ScalarText("SELECT LATIVO FROM TUSUARIOS WHERE CHAVE = -1"), "T");
}

}  // namespace
}  // namespace kvt::finance::testes
