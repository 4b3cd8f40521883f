// A refuelling posted into finance as a payable to its station and that
// posting undone, over HTTP: the condition brought to the refuelling's
// amount first (not for a difference under a cent), a second posting
// refused, and a refused step leaving nothing written.

#include <gtest/gtest.h>

#include <string>

#include "fleet/tests/frota_teste.h"

namespace kvt::fleet::testes {
namespace {

using kvt::teste::RespostaRest;

// Posts and reverses one refuelling of 250 and compares what the server answers with what the
// database then holds. SetUp inserts the rows that refuelling needs, but no payment condition, so
// Condicao has to run before a Lancar that is meant to succeed. Lancar and Estornar make the calls
// under test over REST, while Lancado, Contas and Parcelas read the flag, the payables and the
// instalments back with plain SQL, independent of the server's answer. The member keys tie these
// steps to the same rows.
class ServerAbastecimentosTest : public FrotaServidorTeste {
 protected:
  void SetUp() override {
    FrotaServidorTeste::SetUp();
    // The inserts follow their references: the station needs the group's key, and the refuelling
    // needs those of the vehicle and the station.
    grupo_ = InserirLinha("TGRUPOCONTA", "TDESCRICAO", "'Combustível'");
    posto_ = InserirLinha("TENTIDADES", "TDESCRICAO, NCHGRUPO_CONTA_DEBITO", "'Posto Central', " + N(grupo_));
    veiculo_ = NovoVeiculo("Van 1");
    tipo_ = InserirLinha("TTIPOSPAGAMENTO", "TDESCRICAO, NTIPO, NMODALIDADE, LATIVO", "'Boleto', 2, 3, 1");
    // The amount 250 is what a condition gets compared with, and the day 2025-03-10 comes back as
    // the competence of the payables.
    abastecimento_ = InserirLinha("TABASTECIMENTO_FROTA",
                                  "NCHVEICULO, NCHPOSTO_ABASTECIMENTO, NTIPO_COMBUSTIVEL, DDATA_HORA, NVALOR, "
                                  "NQTD_ABASTECIDA",
                                  N(veiculo_) + ", " + N(posto_) + ", 1, '2025-03-10 08:30', 250, 50");
  }

  // The refuelling's condition of two instalments of those values.
  int Condicao(const std::string& primeira, const std::string& segunda) {
    // The values stay text and the database does the sum: "125.005" and "125" give (125.005 +
    // 125), with no rounding through a double.
    const std::string total = "(" + primeira + " + " + segunda + ")";
    const int documento = InserirLinha("TCONDICAO_PAGAMENTO_DOCUMENTO",
                                       "NQTD_PARCELAS, NVALOR, NJUROS, NACRESCIMOS, NDESCONTO, NVALORTOTAL",
                                       "2, " + total + ", 0, 0, 0, " + total);
    int numero = 0;
    for (const std::string& valor : {primeira, segunda}) {
      ++numero;
      // The due month is built from one digit after "2025-0": instalment 1 falls on 2025-04-10 and
      // instalment 2 on 2025-05-10.
      InserirLinha("TPARCELAS_COND_PAGAMENTO_DOC",
                   "NCHCOND_PAGAMENTO_DOC, NPARCELA, NVALOR, NJUROS, NACRESCIMOS, NDESCONTO, NVALORTOTAL, "
                   "DDATA_VENCIMENTO, NCHTIPO_PAGAMENTO",
                   N(documento) + ", " + N(numero) + ", " + valor + ", 0, 0, 0, " + valor + ", '2025-0" +
                       N(3 + numero) + "-10', " + N(tipo_));
    }
    // This link is what makes the condition the refuelling's. Its 26 is the same origin number
    // that Contas filters the payables by, so the two have to stay in step.
    InserirLinha("TVINCULO_DOC_COND_PAG_DOC", "NCHCOND_PAGAMENTO_DOC, NORIGEM_DOCUMENTO, NDOCUMENTO",
                 N(documento) + ", 26, " + N(abastecimento_));
    return documento;
  }

  RespostaRest Lancar(int abastecimento) {
    return rest().Chamar("TdmServerAbastecimentosFrota", "UpdateLancaFinanceiroAbastecimentoFrota", {N(abastecimento)});
  }
  RespostaRest Estornar(int abastecimento) {
    return rest().Chamar("TdmServerAbastecimentosFrota", "UpdateEstornaLancamentoFinanceiroAbastecimentoFrota",
                         {N(abastecimento)});
  }

  // SetUp doesn't write the flag, so COALESCE lets a NULL count as not posted.
  std::int64_t Lancado() {
    return Inteiro("SELECT COALESCE(LLANCADO_FINANCEIRO, 0) FROM TABASTECIMENTO_FROTA WHERE CHAVE = " +
                   N(abastecimento_));
  }
  // The refuelling's payables: instalment, total, payee, group, company,
  // competence.
  std::string Contas() {
    // Everything is folded into one string, such as "1:125.00:...", so a single comparison covers
    // the number of payables and their contents. The inner ORDER BY fixes the sequence, and the
    // casts fix two decimals and drop the time of day. With no payables the test expects an empty
    // string.
    core::db::RowSet r = ctx().Conexao().Query(
        "SELECT LIST(NPARCELA || ':' || CAST(NVALORTOTAL AS NUMERIC(18,2)) || ':' || NCHENTIDADE || ':' || "
        "NGRUPOCONTA || ':' || NCHEMPRESA || ':' || CAST(DTCOMPETENCIA AS DATE), ',') FROM "
        "(SELECT * FROM TCONTASPAGAR WHERE NTIPODOCORIGEM = 26 AND NDOCORIGEM = " +
        N(abastecimento_) + " ORDER BY NPARCELA)");
    r.First();
    return r.AsText(std::size_t{0});
  }
  std::string Parcelas(int documento) {
    // Three decimals are kept here, because with two the half cent in 125.005 would be rounded out
    // of sight.
    core::db::RowSet r = ctx().Conexao().Query(
        "SELECT LIST(CAST(NVALORTOTAL AS NUMERIC(18,3)), ',') FROM (SELECT * FROM TPARCELAS_COND_PAGAMENTO_DOC "
        "WHERE NCHCOND_PAGAMENTO_DOC = " +
        N(documento) + " ORDER BY NPARCELA)");
    r.First();
    return r.AsText(std::size_t{0});
  }

  int grupo_ = 0, posto_ = 0, veiculo_ = 0, tipo_ = 0, abastecimento_ = 0;
};

TEST_F(ServerAbastecimentosTest, PostedAsAPayableToTheStationOnceAndReversed) {
  // SetUp leaves the refuelling without a condition, so the first posting has to fail and leave
  // the flag at 0.
  const RespostaRest semCondicao = Lancar(abastecimento_);
  EXPECT_EQ(semCondicao.status, 500);
  EXPECT_EQ(semCondicao.json.value("erro", ""), "A condição de pagamento não foi informada");
  EXPECT_EQ(Lancado(), 0);

  // A condition agreed for 200 is brought to the refuelling's 250.
  const int condicao = Condicao("100", "100");
  // Both halves of the 200 grow alike, from 100 to 125, and the stored instalments change along
  // with the payables.
  const RespostaRest r = Lancar(abastecimento_);
  ASSERT_EQ(r.status, 200) << r.corpo;
  EXPECT_EQ(r.json, nlohmann::json::array({true}));
  EXPECT_EQ(Lancado(), 1);
  const std::string contas = "1:125.00:" + N(posto_) + ":" + N(grupo_) + ":" + N(empresa_) +
                             ":2025-03-10,2:125.00:" + N(posto_) + ":" + N(grupo_) + ":" + N(empresa_) + ":2025-03-10";
  EXPECT_EQ(Contas(), contas);
  EXPECT_EQ(Parcelas(condicao), "125.000,125.000");

  const RespostaRest deNovo = Lancar(abastecimento_);
  EXPECT_EQ(deNovo.status, 500);
  EXPECT_EQ(deNovo.json.value("erro", ""),
            "O abastecimento Nº " + N(abastecimento_) + " já está lançado no financeiro.");
  // The payables are compared again, since a refusal that had still added rows would show only
  // here.
  EXPECT_EQ(Contas(), contas);

  const RespostaRest estorno = Estornar(abastecimento_);
  ASSERT_EQ(estorno.status, 200) << estorno.corpo;
  EXPECT_EQ(estorno.json, nlohmann::json::array({true}));
  EXPECT_EQ(Lancado(), 0);
  EXPECT_EQ(Contas(), "");

  // Nothing posted any more: refused, and the flag written on the way is
  // rolled back with it.
  Executar("UPDATE TABASTECIMENTO_FROTA SET LLANCADO_FINANCEIRO = 1 WHERE CHAVE = " + N(abastecimento_));
  const RespostaRest semContas = Estornar(abastecimento_);
  EXPECT_EQ(semContas.status, 500);
  EXPECT_EQ(semContas.json.value("erro", ""), "O documento não está lançado no financeiro.");
  EXPECT_EQ(Lancado(), 1);

  // Only one refuelling is inserted, so a key 1000 higher matches none.
  const RespostaRest desconhecido = Estornar(abastecimento_ + 1000);
  EXPECT_EQ(desconhecido.status, 500);
  EXPECT_EQ(desconhecido.json.value("erro", ""),
            "O abastecimento Nº " + N(abastecimento_ + 1000) + " não foi encontrado.");
}

TEST_F(ServerAbastecimentosTest, AConditionWithinACentOfTheAmountIsKeptAsItIs) {
  // The sum is 250.005 against 250, a difference of half a cent. Any adjustment would change the
  // 125.005, which is why the instalments are read back and not just the status.
  const int condicao = Condicao("125.005", "125");
  const RespostaRest r = Lancar(abastecimento_);
  ASSERT_EQ(r.status, 200) << r.corpo;
  EXPECT_EQ(Parcelas(condicao), "125.005,125.000");
}

}  // namespace
}  // namespace kvt::fleet::testes
