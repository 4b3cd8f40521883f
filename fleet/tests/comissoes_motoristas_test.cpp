// Driver commissions by discount range, read through GetDados: the range
// that holds a posting's discount (both ends included, the larger
// percentage where ranges overlap), postings paid by voucher counted in
// the month of their earliest voucher payment, and the fees of a
// condition document subtracted once even when it is linked to the trip
// and to the posting.

#include <gtest/gtest.h>

#include <map>

#include "fleet/tests/frota_teste.h"

namespace kvt::fleet::testes {
namespace {

class ComissoesMotoristasTest : public FrotaServidorTeste {};

TEST_F(ComissoesMotoristasTest, EachPostingTakesItsRangeAndVouchersTheirEarliestPayment) {
  const int esquema = InserirLinha("TCOMISSAO_FAIXA_DESCONTO", "TDESCRICAO", "'Motoristas'");
  const std::string e = std::to_string(esquema);
  InserirLinha("TFAIXAS_DESCONTO_COMISSAO",
               "NCHCOMISSAO_FAIXA_DESCONTO, NPERCENTUAL_DE, NPERCENTUAL_ATE, NPERCENTUAL_COMISSAO", e + ", 0, 10, 5");
  InserirLinha("TFAIXAS_DESCONTO_COMISSAO",
               "NCHCOMISSAO_FAIXA_DESCONTO, NPERCENTUAL_DE, NPERCENTUAL_ATE, NPERCENTUAL_COMISSAO", e + ", 10, 20, 3");
  InserirLinha("TFAIXAS_DESCONTO_COMISSAO",
               "NCHCOMISSAO_FAIXA_DESCONTO, NPERCENTUAL_DE, NPERCENTUAL_ATE, NPERCENTUAL_COMISSAO", e + ", 5, 15, 4");
  const int cargo = InserirLinha("TCARGOS_FUNCIONARIOS", "TDESCRICAO, NTIPOCOMISSAO", "'Motorista', 9");
  InserirLinha("TCOMISSOES_CARGOS", "NCHCARGO_FUNCIONARIO, NTIPOCOMISSAO, NCHCOMISSAO_FAIXA_DESCONTO",
               std::to_string(cargo) + ", 9, " + e);
  const int motorista =
      InserirLinha("TENTIDADES", "TDESCRICAO, NCHCARGO_FUNCIONARIO", "'Motorista', " + std::to_string(cargo));
  const std::string m = std::to_string(motorista);
  const auto lancamento = [&](const char* data, int desconto) {
    return InserirLinha("TLANCAMENTO_FROTA",
                        "NCHFUNCIONARIO, TDESCRICAO, DDATA_INICIAL, NVALOR, NPERCENTUAL_DESCONTO, LLANCADO_FINANCEIRO",
                        m + ", 'Motorista', '" + data + "', 100, " + std::to_string(desconto) + ", 'T'");
  };
  const int noLimite = lancamento("03.03.2025", 10);
  const int semFaixa = lancamento("04.03.2025", 25);
  const int porVoucher = lancamento("20.02.2025", 0);
  // The voucher trip's condition, linked to the trip and to its posting.
  const int viagem = InserirLinha("TVIAGENS_PLANILHA_VIAGEM", "NCHPLANILHA_VIAGEM, NCHFUNCIONARIO, NCHLANCAMENTO_FROTA",
                                  std::to_string(planilha_) + ", " + m + ", " + std::to_string(porVoucher));
  const int voucher = InserirLinha("TTIPOSPAGAMENTO", "TDESCRICAO, NTIPO, NMODALIDADE, NQTD_DIAS_PAG_RECEB_VOUCHER",
                                   "'Voucher', 1, 6, 0");
  const int documento = InserirLinha("TCONDICAO_PAGAMENTO_DOCUMENTO", "NVALORTOTAL", "100");
  const std::string d = std::to_string(documento);
  for (const char* vencimento : {"20.03.2025", "05.03.2025"}) {
    InserirLinha("TPARCELAS_COND_PAGAMENTO_DOC",
                 "NCHCOND_PAGAMENTO_DOC, NCHTIPO_PAGAMENTO, NVALORTOTAL, NVALOR_TAXA_OP_CARTAO, NVALOR_TAXA_TIPO_PAG, "
                 "DDATA_VENCIMENTO",
                 d + ", " + std::to_string(voucher) + ", 50, 1, 2, '" + vencimento + "'");
  }
  InserirLinha("TVINCULO_DOC_COND_PAG_DOC", "NCHCOND_PAGAMENTO_DOC, NORIGEM_DOCUMENTO, NDOCUMENTO",
               d + ", 16, " + std::to_string(viagem));
  InserirLinha("TVINCULO_DOC_COND_PAG_DOC", "NCHCOND_PAGAMENTO_DOC, NORIGEM_DOCUMENTO, NDOCUMENTO",
               d + ", 3, " + std::to_string(porVoucher));

  const nlohmann::json marco = {{"DATA_INI", "01/03/2025"}, {"DATA_FIM", "31/03/2025"}};
  std::map<int, nlohmann::ordered_json> porChave;
  for (const auto& linha : Linhas("TBD_ComissaoFaixaDesconto.SQLRelatorioComissaoMotoristasDetalhado", marco)) {
    porChave[linha["CHAVE"].get<int>()] = linha;
  }
  ASSERT_EQ(porChave.size(), 3u);
  EXPECT_DOUBLE_EQ(porChave[noLimite]["PERC_COMISSAO"].get<double>(), 5.0);
  EXPECT_EQ(porChave[noLimite]["E_VOUCHER"], 0);
  EXPECT_DOUBLE_EQ(porChave[semFaixa]["PERC_COMISSAO"].get<double>(), 0.0);
  EXPECT_EQ(porChave[semFaixa]["FAIXA_DESCONTO"], "(Nenhuma)");
  EXPECT_EQ(porChave[porVoucher]["E_VOUCHER"], 1);
  EXPECT_DOUBLE_EQ(porChave[porVoucher]["VALOR_BASE"].get<double>(), 94.0);
  EXPECT_EQ(porChave[porVoucher]["DT_COMPETENCIA"], "05/03/2025");

  // February holds neither the postings of March nor the voucher trip.
  EXPECT_TRUE(Linhas("TBD_ComissaoFaixaDesconto.SQLRelatorioComissaoMotoristasDetalhado",
                     {{"DATA_INI", "01/02/2025"}, {"DATA_FIM", "28/02/2025"}})
                  .empty());
  // The summary: 5% of 100, nothing, and 5% of the voucher trip's 94 (no discount).
  double comissao = 0;
  for (const auto& linha : Linhas("TBD_ComissaoFaixaDesconto.SQLRelatorioComissaoMotoristas", marco)) {
    comissao += linha["VALOR_COMISSAO"].get<double>();
  }
  EXPECT_DOUBLE_EQ(comissao, 5.0 + 94.0 * 5.0 / 100.0);
}

}  // namespace
}  // namespace kvt::fleet::testes
