// The rule of one receipt per supplier's invoice, across an upgrade: a
// database of the release before it that already holds several receipts
// of one supplier without an invoice number, and two that share one,
// upgrades to the end; its receipts stay as they were, and the rule is
// left out where the data breaks it (the README says how an operator
// finds and settles those).

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/db/connection.h"
#include "core/progress/progresso.h"
#include "core/schema/atualizador.h"
#include "core/schema/schema_scripts.h"
#include "testing/test_database.h"

namespace kvt::commerce::testes {
namespace {

class RecebimentosEsquemaTest : public kvt::teste::DatabaseTest {
 protected:
  kvt::teste::TestSchema Schema() const override {
    return {"vazio", [](core::db::Connection&) {}};
  }

  // The scripts before the first one that touches the receipts' rule.
  static std::vector<core::SchemaScript> AntesDaRegra() {
    const std::vector<core::SchemaScript>& todos = core::SchemaScripts();
    const auto regra = std::find_if(todos.begin(), todos.end(), [](const core::SchemaScript& s) {
      return s.fileName.find("irecebimento_nota_fornecedor") != std::string_view::npos;
    });
    return {todos.begin(), regra};
  }

  static std::int64_t Indices(core::db::Connection& c, const std::string& nome) {
    return c.ScalarInteger("SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME = '" + nome + "'");
  }
};

TEST_F(RecebimentosEsquemaTest, AnUpgradeKeepsManualReceiptsAndLeavesDuplicatesForTheOperator) {
  auto conexao = pool().Acquire();
  core::Progresso progresso;
  const core::ResultadoAtualizacao antes = core::AtualizarBancoDados(*conexao, "e", progresso, AntesDaRegra());
  ASSERT_TRUE(antes.sucesso) << antes.erro;
  conexao->StartTransaction();
  conexao->Execute("INSERT INTO TENTIDADES (TDESCRICAO) VALUES ('Fornecedor')");
  const std::string fornecedor = std::to_string(conexao->ScalarInteger("SELECT MAX(CHAVE) FROM TENTIDADES"));
  for (const char* nota : {"NULL", "NULL", "NULL", "10", "10"}) {
    conexao->Execute("INSERT INTO TRECEBIMENTO_PRODUTOS (NCHFORNECEDOR, TDESCRICAO, NNUMERO_NOTA_FISCAL, "
                     "NMODELO_NOTA_FISCAL, NSERIE_NOTA_FISCAL) VALUES (" +
                     fornecedor + ", 'Fornecedor', " + nota + ", 55, 1)");
  }
  conexao->Commit();

  const core::ResultadoAtualizacao depois = core::AtualizarBancoDados(*conexao, "e", progresso);
  ASSERT_TRUE(depois.sucesso) << depois.erro;
  EXPECT_EQ(depois.versaoFinal, static_cast<int>(core::SchemaScripts().size()));
  EXPECT_EQ(conexao->ScalarInteger("SELECT COUNT(*) FROM TRECEBIMENTO_PRODUTOS"), 5);
  EXPECT_EQ(Indices(*conexao, "IRECEBIMENTO_NOTA_FORNECEDOR"), 0);
  EXPECT_EQ(Indices(*conexao, "IRECEBIMENTO_NOTA_NUMERO"), 0);
}

}  // namespace
}  // namespace kvt::commerce::testes
