// The rule of one receipt per supplier's invoice, across an upgrade: a
// database of the release before it that already holds several receipts
// of one supplier without an invoice number, and two that share one,
// upgrades to the end; its receipts stay as they were, and the rule is
// left out where the data breaks it (the README says how an operator
// finds and settles those).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/db/connection.h"
#include "testing/test_database.h"

namespace kvt::commerce::testes {
namespace {

class RecebimentosEsquemaTest : public kvt::teste::AtualizacaoTest {
 protected:
  static std::int64_t Indices(core::db::Connection& c, const std::string& nome) {
    return c.ScalarInteger("SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME = '" + nome + "'");
  }
};

TEST_F(RecebimentosEsquemaTest, AnUpgradeKeepsManualReceiptsAndLeavesDuplicatesForTheOperator) {
  auto conexao = pool().Acquire();
  ASSERT_NO_FATAL_FAILURE(AtualizarAntesDe(*conexao, "irecebimento_nota_fornecedor"));
  conexao->StartTransaction();
  conexao->Execute("INSERT INTO TENTIDADES (TDESCRICAO) VALUES ('Fornecedor')");
  const std::string fornecedor = std::to_string(conexao->ScalarInteger("SELECT MAX(CHAVE) FROM TENTIDADES"));
  for (const char* nota : {"NULL", "NULL", "NULL", "10", "10"}) {
    conexao->Execute("INSERT INTO TRECEBIMENTO_PRODUTOS (NCHFORNECEDOR, TDESCRICAO, NNUMERO_NOTA_FISCAL, "
                     "NMODELO_NOTA_FISCAL, NSERIE_NOTA_FISCAL) VALUES (" +
                     fornecedor + ", 'Fornecedor', " + nota + ", 55, 1)");
  }
  conexao->Commit();

  ASSERT_NO_FATAL_FAILURE(AtualizarAteOFim(*conexao));
  EXPECT_EQ(conexao->ScalarInteger("SELECT COUNT(*) FROM TRECEBIMENTO_PRODUTOS"), 5);
  EXPECT_EQ(Indices(*conexao, "IRECEBIMENTO_NOTA_FORNECEDOR"), 0);
  EXPECT_EQ(Indices(*conexao, "IRECEBIMENTO_NOTA_NUMERO"), 0);
}

}  // namespace
}  // namespace kvt::commerce::testes
