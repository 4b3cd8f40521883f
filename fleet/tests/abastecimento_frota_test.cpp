// Average consumption per vehicle and fuel, as the refuelling report reads
// it through GetDados: only refuellings with a neighbour on each side
// count, the extremes of the running average and the outliers are left
// out, a refuelling without a unit still counts, and a vehicle with no
// working days gives no daily figure rather than an error.

#include <gtest/gtest.h>

#include <string_view>

#include "core/fixed_tables/recarga.h"
#include "core/fixed_tables/tabelas_fixas_sistema.h"
#include "core/fixed_tables/versao_tabelas_fixas.h"
#include "fleet/tests/frota_teste.h"

namespace kvt::fleet::testes {
namespace {

class AbastecimentoFrotaTest : public FrotaServidorTeste {
 protected:
  kvt::teste::RespostaRest Abastecer(int veiculo, int km, const std::string& data) {
    return TentarInserir("TBD_AbastecimentoFrota", {{"NCHVEICULO", veiculo},
                                                     {"NTIPO_COMBUSTIVEL", 1},
                                                     {"NKM", km},
                                                     {"DDATA_HORA", data},
                                                     {"NQTD_ABASTECIDA", 10.0},
                                                     {"NVALOR", 50.0}});
  }
};

// What the start does on a database just made: the fixed tables written,
// so that the fuel list and the refuelling reads answer at once; the next
// start with the same enumerations leaves them alone, a changed one
// rewrites them. The registry holds core's enumerations; the other areas'
// are empty here.
TEST_F(AbastecimentoFrotaTest, TheFixedTablesAreWrittenOnAFreshDatabaseAndAgainOnlyWhenTheyChange) {
  core::RegistroTabelasFixas registro;
  core::RegistrarTabelasFixasSistema(registro);
  for (const std::string_view nome : core::OrdemRecargaTabelasFixas()) {
    if (!registro.Encontrar(nome)) registro.Adicionar({{nome, {}}, {}});
  }
  const std::string gasolina =
      "SELECT COUNT(*) FROM TTABELAS_FIXAS WHERE TTABELA = 'TTiposCombustiveis' AND TDESCRICAO = 'Gasolina'";
  ASSERT_TRUE(core::AtualizarTabelasFixasSeMudaram(ctx().Conexao(), registro));
  const auto combustiveis = Linhas("TBD_AbastecimentoFrota.SQLListaCombustiveis", nlohmann::json::object());
  ASSERT_EQ(combustiveis.size(), 6u);
  EXPECT_EQ(combustiveis[1]["TDESCRICAO"], "Gasolina");
  const int carro = NovoVeiculo("Sedan");
  ASSERT_EQ(Abastecer(carro, 1000, "10/03/2025 08:00:00").status, 200);
  const auto lidos = Linhas("TBD_AbastecimentoFrota.SQLAbastecimentosVeiculo",
                            {{"VEICULO", carro}, {"DATA_INICIAL", "01/03/2025"}, {"DATA_FINAL", "31/03/2025"}});
  ASSERT_EQ(lidos.size(), 1u);
  EXPECT_EQ(lidos[0]["TDESCRICAO"], "Gasolina");

  Executar("DELETE FROM TTABELAS_FIXAS WHERE TTABELA = 'TTiposCombustiveis' AND TDESCRICAO = 'Gasolina'");
  EXPECT_FALSE(core::AtualizarTabelasFixasSeMudaram(ctx().Conexao(), registro));
  EXPECT_EQ(Inteiro(gasolina), 0);
  Executar("UPDATE TVERSAO_TABELAS_FIXAS SET TASSINATURA = 'anterior'");
  EXPECT_TRUE(core::AtualizarTabelasFixasSeMudaram(ctx().Conexao(), registro));
  EXPECT_EQ(Inteiro(gasolina), 1);
}

// An odometer reading below one the vehicle already had at an earlier
// refuelling is refused, not sorted into the averages; a reading entered
// late, between its neighbours, is kept.
TEST_F(AbastecimentoFrotaTest, AReadingBelowTheVehiclesLastOdometerIsRefused) {
  const int carro = NovoVeiculo("Sedan");
  ASSERT_EQ(Abastecer(carro, 1000, "10/03/2025 08:00:00").status, 200);
  ASSERT_EQ(Abastecer(carro, 1500, "12/03/2025 08:00:00").status, 200);
  const std::string contar = "SELECT COUNT(*) FROM TABASTECIMENTO_FROTA WHERE NCHVEICULO = " + std::to_string(carro);

  const kvt::teste::RespostaRest recusa = Abastecer(carro, 1200, "13/03/2025 08:00:00");
  EXPECT_EQ(recusa.status, 500);
  const std::string esperado =
      "O KM do abastecimento (1200) é menor que o KM de um abastecimento anterior do veículo (1500, em 12/03/2025";
  EXPECT_EQ(recusa.Erro().substr(0, esperado.size()), esperado);
  kvt::teste::ExpectSemTextoDoMotor(recusa);
  EXPECT_EQ(Inteiro(contar), 2);

  const kvt::teste::RespostaRest atrasado = Abastecer(carro, 1200, "11/03/2025 08:00:00");
  ASSERT_EQ(atrasado.status, 200) << atrasado.corpo;
  const int chave = atrasado.json[0].get<int>();
  EXPECT_EQ(Inteiro(contar), 3);
  // Lowering a stored reading below an earlier one is refused the same way.
  const kvt::teste::RespostaRest baixado = Atualizar("TBD_AbastecimentoFrota", chave, {{"NKM", 900}});
  EXPECT_EQ(baixado.status, 500);
  EXPECT_EQ(Inteiro("SELECT NKM FROM TABASTECIMENTO_FROTA WHERE CHAVE = " + std::to_string(chave)), 1200);
}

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
