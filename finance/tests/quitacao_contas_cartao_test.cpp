// The batch that settles card receivables of fleet postings, over HTTP:
// which receivables it takes, the card instalment each becomes, and an
// account that fails leaving the others settled.

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "core/enums/tipos.h"
#include "core/types/date_time.h"
#include "finance/origins/origens_documento.h"
#include "finance/tests/pagamento_teste.h"

namespace kvt::finance::testes {
namespace {

using kvt::teste::RespostaRest;

class QuitacaoContasCartaoTest : public PagamentoTeste {
 protected:
  void SetUp() override {
    PagamentoTeste::SetUp();
    // The fleet postings the receivables came from, by start date.
    ServicosFrota frota;
    frota.InicioLancamentoFrota = [this](core::RequestContext&, int lancamento) -> std::optional<core::DateTime> {
      const auto it = inicios_.find(lancamento);
      if (it == inicios_.end()) return std::nullopt;
      return it->second;
    };
    Origens().RegistrarFrota(std::move(frota));
    // Settling a trip's receivable keeps the trip flagged as posted.
    ManipuladorOrigem viagens;
    viagens.MarcarLancado = [](core::RequestContext&, int, bool) { return true; };
    Origens().Registrar(core::tdUtilizacaoFrota, std::move(viagens));
    inicios_ = {{500, core::DateTime::FromDate(2020, 3, 10)},
                {501, core::DateTime::FromDate(2016, 7, 31)},
                {502, core::DateTime::FromDate(2016, 8, 1)}};
    credito_ = TipoPagamento(1, 2);
    debito_ = TipoPagamento(1, 2);
    // Credit: the first option (one instalment) costs 2.5 %, the second 3 %.
    const int visa =
        banco().Inserir("TOPERADORAS_CARTAO", "TDESCRICAO, LATIVO, LDEBITO, NDIAPAGAMENTO, NCHTIPO_PAGAMENTO",
                        "'Crédito', 1, 0, 30, " + N(credito_));
    banco().Inserir("TPARCELAS_OPERADORA_CARTAO", "NCHOPERADORA_CARTAO, NTAXA_OPERADORA, NTAXA_JUROS",
                    N(visa) + ", 2.5, 0");
    banco().Inserir("TPARCELAS_OPERADORA_CARTAO", "NCHOPERADORA_CARTAO, NTAXA_OPERADORA, NTAXA_JUROS",
                    N(visa) + ", 3, 0");
    banco().Inserir("TOPERADORAS_CARTAO",
                    "TDESCRICAO, LATIVO, LDEBITO, NDIAPAGAMENTO, NTAXA_DEBITO_OPERADORA, NCHTIPO_PAGAMENTO",
                    "'Débito', 1, 1, 1, 1.2, " + N(debito_));
  }

  // An open receivable of one instalment of the posting, paid by the type.
  int Receber(int lancamento, int tipoPagamento, const std::string& valor, int parcelas = 1) {
    const int conta = Conta(1, valor, 3, lancamento);
    banco().Executar("UPDATE TCONTASRECEBER SET NTIPOCOBRANCA = " + N(tipoPagamento) +
                     ", NCONTABANCARIA = " + N(c_.contaBancaria) + ", NQTDPARCELA = " + N(parcelas) +
                     ", DTCOMPETENCIA = '2026-03-02' WHERE CHAVE = " + N(conta));
    return conta;
  }

  RespostaRest Quitar() { return rest().Chamar("TdmServerFinanceiro", "QuitarContasCartao", {}); }

  std::string Cartao(int conta) {
    return banco().Texto(
        "SELECT C.NPARCELAS || '|' || C.NPARCELA || '|' || CAST(C.NVALORPARCELA AS NUMERIC(18,2)) || '|' ||"
        " CAST(C.DTPREVISTADEBITO AS DATE) || '|' || C.LEFETIVADO || '|' || C.NTIPO || '|' ||"
        " CAST(C.NTAXA_OPERADORA AS NUMERIC(18,2)) || '|' || C.NCHEMPRESA"
        " FROM TPAGAMENTOSCARTAO C JOIN TPAGAMENTOSRECEBIDOS P ON P.CHAVE = C.NCHPAGAMENTO"
        " WHERE P.NCONTA = " +
        N(conta));
  }
  std::int64_t Pagamentos(int conta) {
    return banco().Inteiro("SELECT COUNT(*) FROM TPAGAMENTOSRECEBIDOS WHERE NCONTA = " + N(conta));
  }

  std::map<int, core::DateTime> inicios_;
  int credito_ = 0, debito_ = 0;
};

TEST_F(QuitacaoContasCartaoTest, SettlesOnlyOpenSingleCardReceivablesOfFleetPostingsSinceAugust2016) {
  const int credito = Receber(500, credito_, "150");
  const int debito = Receber(502, debito_, "80.40");
  const int antiga = Receber(501, credito_, "90");              // posting before August 2016
  const int semLancamento = Receber(999, credito_, "70");       // no such posting
  const int duasParcelas = Receber(500, credito_, "60", 2);     // more than one instalment
  const int dinheiro = Receber(500, c_.dinheiroReceber, "50");  // not a card
  const int outraOrigem = Conta(1, "40", 1, 500);

  const RespostaRest r = Quitar();
  ASSERT_EQ(r.status, 200) << r.corpo;

  EXPECT_EQ(Inteiro(1, credito, "NSTATUS"), 2);
  EXPECT_EQ(Inteiro(1, credito, "NCONTAPAGAMENTO"), credito);
  EXPECT_EQ(Centavos(1, credito, "NVALORPAGO"), 15000);
  // One instalment due 30 days after the competence, at the one-instalment
  // option's fee, in the receivable's company.
  EXPECT_EQ(Cartao(credito), "1|1|150.00|2026-04-01|F|1|2.50|" + N(c_.empresa));
  EXPECT_EQ(Cartao(debito), "1|1|80.40|2026-03-03|F|1|1.20|" + N(c_.empresa));
  for (const int aberta : {antiga, semLancamento, duasParcelas, dinheiro, outraOrigem}) {
    EXPECT_EQ(Inteiro(1, aberta, "NSTATUS"), 1) << aberta;
    EXPECT_EQ(Pagamentos(aberta), 0) << aberta;
  }

  // A second run finds nothing more to do.
  const RespostaRest again = Quitar();
  ASSERT_EQ(again.status, 200) << again.corpo;
  EXPECT_EQ(Pagamentos(credito), 1);
}

TEST_F(QuitacaoContasCartaoTest, AnAccountThatFailsIsNamedAndLeavesNoRowWhileTheOthersAreSettled) {
  const int antes = Receber(500, credito_, "100");
  const int falha = Receber(500, credito_, "13.13");
  const int depois = Receber(502, debito_, "20");
  // The card operator's side refuses the instalment of that one value.
  banco().Executar("CREATE EXCEPTION EX_CARTAO_RECUSADO 'parcela recusada'");
  banco().Executar(
      "CREATE TRIGGER TG_TESTE_RECUSA_CARTAO FOR TPAGAMENTOSCARTAO BEFORE INSERT AS BEGIN"
      " IF (NEW.NVALORPARCELA = 13.13) THEN EXCEPTION EX_CARTAO_RECUSADO; END");

  const RespostaRest r = Quitar();
  EXPECT_NE(r.status, 200);
  EXPECT_NE(r.corpo.find("nº " + N(falha)), std::string::npos) << r.corpo;

  EXPECT_EQ(Inteiro(1, antes, "NSTATUS"), 2);
  EXPECT_EQ(Inteiro(1, depois, "NSTATUS"), 2);
  EXPECT_EQ(Inteiro(1, falha, "NSTATUS"), 1);
  EXPECT_EQ(Pagamentos(falha), 0);
  EXPECT_EQ(Inteiro(1, falha, "NCONTAPAGAMENTO"), 0);

  // Nothing else stays behind: the failed one is tried again next time.
  banco().Executar("DROP TRIGGER TG_TESTE_RECUSA_CARTAO");
  const RespostaRest again = Quitar();
  ASSERT_EQ(again.status, 200) << again.corpo;
  EXPECT_EQ(Inteiro(1, falha, "NSTATUS"), 2);
  EXPECT_EQ(Pagamentos(antes), 1);
}

TEST_F(QuitacaoContasCartaoTest, WithoutTheFleetNothingIsSettled) {
  Origens().RegistrarFrota({});
  const int conta = Receber(500, credito_, "150");
  const RespostaRest r = Quitar();
  ASSERT_EQ(r.status, 200) << r.corpo;
  EXPECT_EQ(Inteiro(1, conta, "NSTATUS"), 1);
}

}  // namespace
}  // namespace kvt::finance::testes
