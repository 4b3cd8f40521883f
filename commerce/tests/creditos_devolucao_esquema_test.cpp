// Credits stored before a return's credit came from its sale, across an
// upgrade: a database of the release before it holding a finished return
// priced by the client above what its sale charged upgrades to the end;
// that return is listed for the operator, with what it stored and what
// the sale charged, and no credit is rewritten. Returns within their sale,
// open ones and those of no sale are not listed.

#include <gtest/gtest.h>

#include <string>

#include "core/db/connection.h"
#include "testing/test_database.h"

namespace kvt::commerce::testes {
namespace {

class CreditosDevolucaoEsquemaTest : public kvt::teste::AtualizacaoTest {
 protected:
  static std::string Inserir(core::db::Connection& c, const std::string& tabela, const std::string& colunas,
                             const std::string& valores) {
    c.Execute("INSERT INTO " + tabela + " (" + colunas + ") VALUES (" + valores + ")");
    return std::to_string(c.ScalarInteger("SELECT MAX(CHAVE) FROM " + tabela));
  }
};

TEST_F(CreditosDevolucaoEsquemaTest, AnUpgradeListsTheReturnsThatCreditMoreThanTheirSaleAndKeepsThem) {
  auto c = pool().Acquire();
  ASSERT_NO_FATAL_FAILURE(AtualizarAntesDe(*c, "creditos_devolucao_acima_da_venda"));
  c->StartTransaction();
  const std::string cliente = Inserir(*c, "TENTIDADES", "TDESCRICAO", "'Cliente'");
  const std::string produto = Inserir(*c, "TPRODUTOS", "TDESCRICAO", "'Caneca'");
  const std::string unidade = Inserir(*c, "TUNIDADES_MEDIDA", "TDESCRICAO, TUNIDADE", "'Unidade', 'UN'");
  const std::string estoque = Inserir(*c, "TESTOQUES", "TDESCRICAO", "'Principal'");
  const std::string loja =
      Inserir(*c, "TSUBESTOQUES", "TDESCRICAO, NCHESTOQUE, NCHUNIDADE_MEDIDA_PADRAO, NMETODO_MOVIMENTACAO_PADRAO",
              "'Loja', " + estoque + ", " + unidade + ", 0");
  const std::string pedido = Inserir(*c, "TPEDIDO_VENDA", "NCHCLIENTE, NVALOR_VENDA, NVALOR_TOTAL, LVENDA_FINALIZADA",
                                     cliente + ", 42.07, 42.07, 1");
  const std::string item =
      Inserir(*c, "TITENS_PEDIDO_VENDA", "NCHPEDIDO_VENDA, NCHPRODUTO, NCHUNIDADE_MEDIDA, NQUANTIDADE, NVALOR_TOTAL",
              pedido + ", " + produto + ", " + unidade + ", 4, 42.07");
  // A return of `quantidade` of the sale's line (of no sale when `venda` is
  // false) whose line stored `total`.
  const auto devolucao = [&](bool finalizada, bool venda, double quantidade, double total) {
    const std::string chave =
        Inserir(*c, "TDEVOLUCOES", "NCHCLIENTE, NTIPODOCORIGEM, NDOCORIGEM, LDEVOLUCAO_FINALIZADA",
                cliente + ", " + (venda ? "12, " + pedido : "NULL, NULL") + ", " + (finalizada ? "1" : "0"));
    Inserir(*c, "TITENS_DEVOLUCAO",
            "NCHDEVOLUCAO, NCHPRODUTO, NCHITEM_DOCORIGEM, NQUANTIDADE, NVALOR_UNITARIO_VENDA, NVALOR_TOTAL, "
            "NCHSUBESTOQUE",
            chave + ", " + produto + ", " + (venda ? item : "NULL") + ", " + std::to_string(quantidade) + ", " +
                std::to_string(total / quantidade) + ", " + std::to_string(total) + ", " + loja);
    return chave;
  };
  const std::string acima = devolucao(true, true, 4, 51.96);
  devolucao(true, true, 1, 42.07 / 4);  // within its sale, to the fraction of a cent
  devolucao(false, true, 4, 60);        // open: its credit is computed when it finishes
  devolucao(true, false, 2, 30);        // of no sale
  c->Commit();

  ASSERT_NO_FATAL_FAILURE(AtualizarAteOFim(*c));
  EXPECT_EQ(c->ScalarText("SELECT LIST(TTABELA || ' ' || TVALOR || ' = ' || TCHAVES, '; ') FROM TREPETIDOS_ATUALIZACAO"
                          " WHERE TINDICE = 'CREDITO_DEVOLUCAO_ATE_A_VENDA'"),
            "TDEVOLUCOES crédito 51,96 acima do vendido 42,07 = " + acima);
  EXPECT_DOUBLE_EQ(c->ScalarReal("SELECT NVALOR_TOTAL FROM TITENS_DEVOLUCAO WHERE NCHDEVOLUCAO = " + acima), 51.96);
}

}  // namespace
}  // namespace kvt::commerce::testes
