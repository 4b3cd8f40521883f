// The cash statement of a trip sheet and of one of its boxes, read through
// GetDados: stored movements signed by direction, the trip cash not yet
// stored, and the opening cash, which counts even before anyone is named
// as having counted it.

#include <gtest/gtest.h>

#include "fleet/tests/frota_teste.h"

namespace kvt::fleet::testes {
namespace {

class CaixaPlanilhaTest : public FrotaServidorTeste {};

TEST_F(CaixaPlanilhaTest, TheStatementSignsMovementsAndAddsTripCashAndTheOpening) {
  const int caixa = NovoMotorista("Caixa");
  const int motorista = NovoMotorista("Motorista");
  const int veiculo = NovoVeiculo("Carro");
  const int auxiliar = Inserir("TBD_AuxiliaresPlanilhaViagem", {{"NCHPLANILHA_VIAGEM", planilha_},
                                                                {"NCHFUNCIONARIO", caixa},
                                                                {"TDESCRICAO", "Caixa"},
                                                                {"NHORA_ENTRADA", 0.25},
                                                                {"NVALOR_CAIXA_INICIAL", 10.0}});
  const int sangria = Inserir("TBD_JustificativasCaixa", {{"TDESCRICAO", "Troco"}, {"LSANGRIA", 1}});
  const int suprimento =
      Inserir("TBD_JustificativasCaixa",
              {{"TDESCRICAO", "Adiantamento"}, {"LSUPRIMENTO", 1}, {"LINFORMAR_DATA_REFERENCIA", 1}});
  // A withdrawal of 50 that names nobody, and a supply of 20 for a day.
  Inserir("TBD_MovimentacoesCaixaPlanilhaViagem", {{"NCHPLANILHA_VIAGEM", planilha_},
                                                   {"DDATA_HORA_MOVIMENTACAO", "10/03/2025 09:00:00"},
                                                   {"NTIPODOCORIGEM", 28},
                                                   {"NTIPO", 2},
                                                   {"NVALOR", 50.0},
                                                   {"NCHJUSTIFICATIVA_CAIXA", sangria},
                                                   {"NCHAUXILIAR_PLANILHA_VIAGEM", auxiliar}});
  Inserir("TBD_MovimentacoesCaixaPlanilhaViagem", {{"NCHPLANILHA_VIAGEM", planilha_},
                                                   {"DDATA_HORA_MOVIMENTACAO", "10/03/2025 10:00:00"},
                                                   {"NTIPODOCORIGEM", 29},
                                                   {"NTIPO", 1},
                                                   {"NVALOR", 20.0},
                                                   {"NCHJUSTIFICATIVA_CAIXA", suprimento},
                                                   {"NCHENTIDADE", motorista},
                                                   {"NCHAUXILIAR_PLANILHA_VIAGEM", auxiliar},
                                                   {"DDATA_REFERENCIA", "05/03/2024"}});
  const int viagem = NovaViagem(veiculo, motorista, 80, 0.45);
  ASSERT_EQ(Atualizar("TBD_ViagensPlanilhaViagem", viagem,
                      {{"NVALOR_RECEBIDO_CAIXA", 30.0}, {"NCHAUXILIAR_PLANILHA_VIAGEM", auxiliar}})
                .status,
            200);

  const auto saldo = [this](int caixaAuxiliar) {
    const auto linhas = Linhas("TBD_MovimentacoesCaixaPlanilhaViagem.SQLGetSaldoCaixaAtual",
                               {{"PLANILHA", planilha_}, {"AUXILIAR_PLANILHA", caixaAuxiliar}});
    return linhas.size() == 1 ? linhas[0]["NVALOR"].get<double>() : -1.0;
  };
  // Sheet: opening 100 - 50 + 20 + 30; the box: its own opening 10 instead.
  EXPECT_DOUBLE_EQ(saldo(-1), 100.0);
  EXPECT_DOUBLE_EQ(saldo(auxiliar), 10.0);

  const auto extrato = Linhas("TBD_MovimentacoesCaixaPlanilhaViagem.SQLGetMovimentacoesCaixa",
                              {{"PLANILHA", planilha_}, {"AUXILIAR_PLANILHA", -1}});
  std::vector<std::string> descricoes;
  std::vector<double> valores;
  for (const auto& linha : extrato) {
    descricoes.push_back(linha["TDESCRICAO"].is_string() ? linha["TDESCRICAO"].get<std::string>() : "");
    valores.push_back(linha["NVALOR"].get<double>());
  }
  EXPECT_EQ(valores, (std::vector<double>{100.0, -50.0, 20.0, 30.0}));
  EXPECT_EQ(descricoes[2], "Adiantamento (Referente a 5/3/2024)");
  EXPECT_EQ(descricoes[3], "Aeroporto");
}

// DELETE /kvt/rest/TdmServerFrota/MovimentacaoCaixaPlanilha/<type>/<document>
// removes the stored movements of that origin document; none of a closed
// box goes.
TEST_F(CaixaPlanilhaTest, TheCashMovementsOfADocumentAreDeletedByTheirRoute) {
  const auto movimento = [this](int documento) {
    return Inserir("TBD_MovimentacoesCaixaPlanilhaViagem", {{"NCHPLANILHA_VIAGEM", planilha_},
                                                            {"DDATA_HORA_MOVIMENTACAO", "10/03/2025 09:00:00"},
                                                            {"NTIPODOCORIGEM", 4},
                                                            {"NDOCORIGEM", documento},
                                                            {"NTIPO", 1},
                                                            {"NVALOR", 25.0}});
  };
  movimento(901);
  movimento(901);
  movimento(902);
  const auto restantes = [this] {
    return Inteiro("SELECT SUM(NDOCORIGEM) FROM TMOV_CAIXA_PLANILHA_VIAGEM WHERE NTIPODOCORIGEM = 4");
  };
  const kvt::teste::RespostaRest r = rest().Delete("TdmServerFrota", "MovimentacaoCaixaPlanilha", {"4", "901"});
  ASSERT_EQ(r.status, 200) << r.corpo;
  EXPECT_EQ(r.corpo, "[true]");
  EXPECT_EQ(restantes(), 902);

  Executar("UPDATE TPLANILHAS_VIAGENS SET LCAIXA_FECHADO = 1 WHERE CHAVE = " + std::to_string(planilha_));
  const kvt::teste::RespostaRest fechado =
      rest().Chamar("TdmServerFrota", "CancelMovimentacaoCaixaPlanilha", {"4", "902"});
  EXPECT_EQ(fechado.status, 500);
  EXPECT_NE(fechado.Erro().find("com caixa já fechado"), std::string::npos) << fechado.corpo;
  EXPECT_EQ(restantes(), 902);
}

}  // namespace
}  // namespace kvt::fleet::testes
