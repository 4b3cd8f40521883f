// A vehicle's maintenance is posted to finance once: its payable posted, a
// second posting over HTTP is refused naming it, and once finance undoes the
// posting (which turns the maintenance back to not posted) it posts again.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/enums/tipos.h"
#include "fleet/tests/frota_teste.h"

namespace kvt::fleet::testes {
namespace {

using kvt::teste::RespostaRest;

class ManutencaoLancadaTest : public FrotaServidorTeste {
 protected:
  void SetUp() override {
    FrotaServidorTeste::SetUp();
    oficina_ = NovoMotorista("Oficina");
    condicao_ = CondicaoAPagar("260");
  }

  RespostaRest Lancar(int manutencao) {
    return rest().Chamar("TdmServerFinanceiro", "LancarDocumentoFinanceiro",
                         {N(empresa_), N(condicao_), "2", N(core::tdManutencaoFrota), N(manutencao), N(oficina_), "0",
                          "0", "10/03/2025", "260"});
  }
  std::int64_t Pagar(int manutencao, const char* funcao) {
    return Inteiro(std::string("SELECT ") + funcao +
                   " FROM TCONTASPAGAR WHERE NTIPODOCORIGEM = 8 AND NDOCORIGEM = " + N(manutencao));
  }

  int oficina_ = 0, condicao_ = 0;
};

TEST_F(ManutencaoLancadaTest, AMaintenanceIsPostedOnceUntilItsPostingIsUndone) {
  const int manutencao =
      InserirLinha("TMANUTENCOES_FROTA", "NCHVEICULO, LLANCADO_FINANCEIRO", N(NovoVeiculo("Van 1")) + ", 1");
  ASSERT_EQ(Lancar(manutencao).CorpoOuErro(), "[true]");
  ASSERT_EQ(Pagar(manutencao, "COUNT(*)"), 1);

  const RespostaRest segunda = Lancar(manutencao);
  EXPECT_EQ(segunda.status, 500);
  EXPECT_EQ(segunda.Erro(), "A manutenção da frota " + N(manutencao) + " já foi lançada no financeiro (conta a pagar " +
                                std::to_string(Pagar(manutencao, "MIN(CHAVE)")) +
                                "); desfaça o lançamento antes de lançá-la de novo.");
  EXPECT_EQ(Pagar(manutencao, "COUNT(*)"), 1);

  const RespostaRest desfeito = rest().Chamar("TdmServerFinanceiro", "DesfazerLancamentoFinanceiro",
                                              {N(core::tdManutencaoFrota), N(manutencao), "2", "true"});
  ASSERT_EQ(desfeito.CorpoOuErro(), "[true]");
  EXPECT_EQ(Inteiro("SELECT LLANCADO_FINANCEIRO FROM TMANUTENCOES_FROTA WHERE CHAVE = " + N(manutencao)), 0);
  EXPECT_EQ(Pagar(manutencao, "COUNT(*)"), 0);
  EXPECT_EQ(Lancar(manutencao).CorpoOuErro(), "[true]");
  EXPECT_EQ(Pagar(manutencao, "COUNT(*)"), 1);
}

}  // namespace
}  // namespace kvt::fleet::testes
