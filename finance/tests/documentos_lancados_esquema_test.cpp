// The rule of one posting per document, across an upgrade: a database of
// the release before it that holds an order posted twice (its instalments
// repeated), a receipt posted once and loose accounts without a document
// upgrades to the end; every account stays, each posted document gets its
// one row, the doubled order is listed for the operator, and the index that
// guards new postings is there.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/db/connection.h"
#include "testing/test_database.h"

namespace kvt::finance::testes {
namespace {

class DocumentosLancadosEsquemaTest : public kvt::teste::AtualizacaoTest {};

TEST_F(DocumentosLancadosEsquemaTest, AnUpgradeKeepsEveryAccountAndListsTheDocumentsPostedTwice) {
  auto conexao = pool().Acquire();
  ASSERT_NO_FATAL_FAILURE(AtualizarAntesDe(*conexao, "tdocumentos_lancados"));
  conexao->StartTransaction();
  const auto conta = [&](const char* tabela, int origem, int documento, int parcela) {
    conexao->Execute(std::string("INSERT INTO ") + tabela +
                     " (TDESCRICAO, NVALOR, NVALORTOTAL, NSTATUS, NPARCELA, NQTDPARCELA, NTIPODOCORIGEM, NDOCORIGEM,"
                     " DTVENCIMENTO) VALUES ('Conta', 23, 23, 1, " +
                     std::to_string(parcela) + ", 2, " + std::to_string(origem) + ", " + std::to_string(documento) +
                     ", '2025-03-10')");
    return conexao->ScalarInteger(std::string("SELECT MAX(CHAVE) FROM ") + tabela);
  };
  std::string pedido;
  for (const int parcela : {1, 2, 1, 2}) {
    pedido += (pedido.empty() ? "" : ", ") + std::to_string(conta("TCONTASRECEBER", 12, 2, parcela));
  }
  conta("TCONTASPAGAR", 14, 5, 1);
  conta("TCONTASPAGAR", 14, 5, 2);
  conta("TCONTASRECEBER", 1, 0, 1);
  conta("TCONTASRECEBER", 1, 0, 1);
  conexao->Commit();

  ASSERT_NO_FATAL_FAILURE(AtualizarAteOFim(*conexao));
  EXPECT_EQ(conexao->ScalarInteger("SELECT COUNT(*) FROM TCONTASRECEBER"), 6);
  EXPECT_EQ(conexao->ScalarInteger("SELECT COUNT(*) FROM TCONTASPAGAR"), 2);
  EXPECT_EQ(conexao->ScalarText("SELECT LIST(NTIPOCONTA || ':' || NTIPODOCORIGEM || ':' || NDOCORIGEM, ' ') FROM "
                                "(SELECT * FROM TDOCUMENTOS_LANCADOS ORDER BY NTIPOCONTA)"),
            "1:12:2 2:14:5");
  EXPECT_EQ(conexao->ScalarText("SELECT LIST(TVALOR || '=' || TCHAVES, ' ') FROM TREPETIDOS_ATUALIZACAO"
                                " WHERE TINDICE = 'IDOCUMENTOS_LANCADOS'"),
            "1:12:2=" + pedido);
  EXPECT_EQ(
      conexao->ScalarInteger(
          "SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'IDOCUMENTOS_LANCADOS' AND RDB$UNIQUE_FLAG = 1"),
      1);
}

}  // namespace
}  // namespace kvt::finance::testes
