// Average consumption per vehicle and fuel, as the refuelling report reads
// it through GetDados: only refuellings with a neighbour on each side
// count, the extremes of the running average and the outliers are left
// out, a refuelling without a unit still counts, and a vehicle with no
// working days gives no daily figure rather than an error.

#include <gtest/gtest.h>

#include "fleet/tests/frota_teste.h"

namespace kvt::fleet::testes {
namespace {

class AbastecimentoFrotaTest : public FrotaServidorTeste {};

TEST_F(AbastecimentoFrotaTest, TheAverageKeepsTheRefuellingsBetweenNeighboursWithoutExtremes) {
  if (Inteiro("SELECT COUNT(*) FROM TTABELAS_FIXAS WHERE TTABELA = 'TTiposCombustiveis' AND IINDICE_ITEM = 1") == 0) {
    Executar(
        "INSERT INTO TTABELAS_FIXAS (TTABELA, TITEM_TABELA, IINDICE_ITEM, TDESCRICAO) "
        "VALUES ('TTiposCombustiveis', 'tcGasolina', 1, 'Gasolina')");
  }
  // A single refuelling of another vehicle, without odometer or unit.
  Inserir("TBD_AbastecimentoFrota", {{"NCHVEICULO", NovoVeiculo("Sem uso")},
                                     {"NTIPO_COMBUSTIVEL", 1},
                                     {"DDATA_HORA", "01/03/2025"},
                                     {"NVALOR", 1.0}});
  Executar("INSERT INTO TUNIDADES_MEDIDA (TDESCRICAO, TUNIDADE) VALUES ('Litro', 'L')");
  const int unidade = static_cast<int>(Inteiro("SELECT MAX(CHAVE) FROM TUNIDADES_MEDIDA"));
  const int carro = NovoVeiculo("Sedan");
  // Kilometres per litre bought at each refuelling with both neighbours:
  // 10, 13, 9, 11, 12. The running averages' extremes (10 and 11.5) drop
  // the first two; 9, 11 and 12 remain.
  const int kms[] = {900, 1000, 1100, 1230, 1320, 1430, 1550};
  for (int i = 0; i < 7; ++i) {
    nlohmann::json campos = {{"NCHVEICULO", carro},     {"NTIPO_COMBUSTIVEL", 1},
                             {"NKM", kms[i]},           {"DDATA_HORA", "1" + std::to_string(i) + "/03/2025"},
                             {"NQTD_ABASTECIDA", 10.0}, {"NVALOR", 50.0}};
    if (i != 3) campos["NCHUNIDADE_MEDIDA"] = unidade;
    Inserir("TBD_AbastecimentoFrota", campos);
  }
  // Two refuellings alone: neither has both neighbours.
  const int outro = NovoVeiculo("Moto");
  for (const int km : {100, 300}) {
    Inserir("TBD_AbastecimentoFrota", {{"NCHVEICULO", outro},
                                       {"NTIPO_COMBUSTIVEL", 1},
                                       {"NKM", km},
                                       {"DDATA_HORA", "12/03/2025"},
                                       {"NQTD_ABASTECIDA", 10.0},
                                       {"NVALOR", 50.0}});
  }
  const auto linhas = Linhas("TBD_AbastecimentoFrota.SQLMediaConsumoPorVeiculo",
                             {{"VEICULO", 0}, {"DATA_INICIAL", "01/03/2025"}, {"DATA_FINAL", "31/03/2025"}});
  ASSERT_EQ(linhas.size(), 1u);
  const auto& l = linhas[0];
  EXPECT_EQ(l["NCHVEICULO"], carro);
  EXPECT_EQ(l["TIPO_COMBUSTIVEL"], "Gasolina");
  EXPECT_NEAR(l["MEDIA_POR_UNIDADE"].get<double>(), 32.0 / 3.0, 1e-9);
  EXPECT_DOUBLE_EQ(l["QTD_ABASTECIDA_TOTAL"].get<double>(), 50.0);
  EXPECT_DOUBLE_EQ(l["VALOR_TOTAL"].get<double>(), 250.0);
  EXPECT_EQ(l["UNIDADE"], "L");
  EXPECT_TRUE(l["MEDIA_KM_POR_DIA"].is_null()) << l.dump();
  EXPECT_TRUE(l["MEDIA_CONSUMO_DIARIO"].is_null()) << l.dump();
}

}  // namespace
}  // namespace kvt::fleet::testes
