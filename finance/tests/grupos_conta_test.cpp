// Account groups written through the generic update: a group never hangs
// below itself or one of its subgroups.

#include <gtest/gtest.h>

#include "finance/tests/financeiro_teste.h"

namespace kvt::finance::testes {
namespace {

class GruposContaTest : public FinanceiroServidorTeste {};

// Builds the chain raiz, filho, neto plus a separate root, outro, then moves raiz by HTTP and
// reads the outcome straight from the table.
TEST_F(GruposContaTest, AGroupCannotBecomeItsOwnAncestor) {
  const int raiz = banco().Inserir("TGRUPOCONTA", "TCODIGO, TDESCRICAO, NTIPO, LATIVO", "'1', 'Despesas', 2, 'T'");
  const int filho = banco().Inserir("TGRUPOCONTA", "TCODIGO, TDESCRICAO, NTIPO, LATIVO, NCHGRUPOCONTAPAI",
                                    "'1.1', 'Frota', 2, 'T', " + std::to_string(raiz));
  const int neto = banco().Inserir("TGRUPOCONTA", "TCODIGO, TDESCRICAO, NTIPO, LATIVO, NCHGRUPOCONTAPAI",
                                   "'1.1.1', 'Pneus', 2, 'T', " + std::to_string(filho));
  const int outro = banco().Inserir("TGRUPOCONTA", "TCODIGO, TDESCRICAO, NTIPO, LATIVO", "'2', 'Pessoal', 2, 'T'");
  // The three parents cover the group itself, a direct child and a grandchild; a check of only one
  // level would let neto through.
  for (const int novoPai : {raiz, filho, neto}) {
    const kvt::teste::RespostaRest r = Atualizar("TBD_GrupoConta", raiz, {{"NCHGRUPOCONTAPAI", novoPai}});
    EXPECT_EQ(r.status, 500) << novoPai;
    EXPECT_EQ(r.json.value("erro", ""),
              "Um grupo de contas não pode ser subordinado a si mesmo nem a um de seus subgrupos.");
  }
  // Only raiz and outro have no parent, so a count of 2 shows that the refused updates left raiz a
  // root.
  EXPECT_EQ(banco().Inteiro("SELECT COUNT(*) FROM TGRUPOCONTA WHERE NCHGRUPOCONTAPAI IS NULL"), 2);
  // outro lies outside raiz's subtree, so this move closes no cycle and must pass.
  EXPECT_EQ(Atualizar("TBD_GrupoConta", raiz, {{"NCHGRUPOCONTAPAI", outro}}).status, 200);
  // An update that leaves the parent column out must still be accepted for a group deep in the
  // tree.
  EXPECT_EQ(Atualizar("TBD_GrupoConta", neto, {{"TDESCRICAO", "Pneus e câmaras"}}).status, 200);
  EXPECT_EQ(banco().Inteiro("SELECT NCHGRUPOCONTAPAI FROM TGRUPOCONTA WHERE CHAVE = " + std::to_string(raiz)), outro);
}

}  // namespace
}  // namespace kvt::finance::testes
