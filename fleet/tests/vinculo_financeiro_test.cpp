// What finance calls back into the fleet, driven over HTTP through
// finance's own methods: undoing a fleet posting or a trip's receivable
// frees the trips and deletes the posting (not while a commission closing
// holds it), the posted flags of maintenance, fines and refuellings are
// reset, a cash payment lands in the cashier's open box and leaves with
// its payment unless the box is closed, and the card batch settles the
// card receivables of fleet postings.

#include <gtest/gtest.h>

#include <string>

#include "core/context/request_context.h"
#include "core/json/dataset_json.h"
#include "core/types/regional.h"
#include "fleet/tests/frota_teste.h"

namespace kvt::fleet::testes {
namespace {

using kvt::teste::RespostaRest;

// Fixture that writes fleet rows and finance accounts straight into the database, so that a test
// needs the server only for the finance call it checks. An account is tied to its document by
// NTIPODOCORIGEM and NDOCORIGEM. The origins used here are 3 for a fleet posting, 16 for a trip, 8
// for maintenance, 17 for a fine and 26 for a refuelling.
class VinculoFinanceiroTest : public FrotaServidorTeste {
 protected:
  // The client is made with NovoMotorista as well; its key serves as NCHENTIDADE of the accounts
  // and NCHCLIENTE of the postings.
  void SetUp() override {
    FrotaServidorTeste::SetUp();
    cliente_ = NovoMotorista("Cliente");
    veiculo_ = NovoVeiculo("Van 1");
    motorista_ = NovoMotorista("Motorista");
  }

  // The account type is the same number throughout: 1 for receivables, 2 for payables, here, in
  // NTIPOCONTA and in the calls to finance.
  static const char* Ledger(int tipo) { return tipo == 1 ? "TCONTASRECEBER" : "TCONTASPAGAR"; }
  // An open account of the origin document, instalment `parcela` of `parcelas`.
  // The posting register holds the document, as a posting leaves it.
  int Conta(int tipo, const std::string& valor, int origem, int documento, int parcela = 1, int parcelas = 1) {
    // Matching on all three columns lets a document with several instalments call Conta once per
    // instalment and still keep a single register row.
    Executar("UPDATE OR INSERT INTO TDOCUMENTOS_LANCADOS (NTIPOCONTA, NTIPODOCORIGEM, NDOCORIGEM) VALUES (" + N(tipo) +
             ", " + N(origem) + ", " + N(documento) + ") MATCHING (NTIPOCONTA, NTIPODOCORIGEM, NDOCORIGEM)");
    // NSTATUS 1 is the open state the tests later compare with. The value is also the total, since
    // interest, discount and additions are zero.
    return InserirLinha(Ledger(tipo),
                        "TDESCRICAO, NVALOR, NJUROS, NDESCONTO, NACRESCIMOS, NVALORTOTAL, NSTATUS, NPARCELA, "
                        "NQTDPARCELA, NCHENTIDADE, NCHEMPRESA, NTIPODOCORIGEM, NDOCORIGEM, DTVENCIMENTO, "
                        "NRETENCAO_IMPOSTOS",
                        "'Conta', " + valor + ", 0, 0, 0, " + valor + ", 1, " + N(parcela) + ", " + N(parcelas) + ", " +
                            N(cliente_) + ", " + N(empresa_) + ", " + N(origem) + ", " + N(documento) +
                            ", CURRENT_DATE, 0");
  }
  // MAX over no rows is null, which COALESCE turns into -1, so a deleted account can be told from
  // an open one (1) and a settled one (2).
  std::int64_t StatusConta(int tipo, int conta) {
    return Inteiro(std::string("SELECT COALESCE(MAX(NSTATUS), -1) FROM ") + Ledger(tipo) +
                   " WHERE CHAVE = " + N(conta));
  }
  // A fleet posting of the vehicle and driver, posted to finance.
  int Lancamento(const std::string& inicio) {
    // The posting starts and ends on the same day and is worth 80. The posted flag is the text 'T'
    // in this table, whereas maintenance and refuelling rows below hold 1.
    return InserirLinha("TLANCAMENTO_FROTA",
                        "NCHFUNCIONARIO, TDESCRICAO, NCHVEICULO, DDATA_INICIAL, DDATA_FINAL, NVALOR, "
                        "LLANCADO_FINANCEIRO, NCHCLIENTE",
                        N(motorista_) + ", 'Motorista', " + N(veiculo_) + ", '" + inicio + "', '" + inicio +
                            "', 80, 'T', " + N(cliente_));
  }
  bool LancamentoExiste(int lancamento) {
    return Inteiro("SELECT COUNT(*) FROM TLANCAMENTO_FROTA WHERE CHAVE = " + N(lancamento)) != 0;
  }
  // A trip of the sheet verified into the posting.
  int ViagemConferida(int lancamento, double hora) {
    // The trip is created first and then marked as finished, verified and belonging to the
    // posting, which is the state an undo has to reverse.
    const int viagem = NovaViagem(veiculo_, motorista_, 80, hora);
    Executar("UPDATE TVIAGENS_PLANILHA_VIAGEM SET LTERMINOU_VIAGEM = 1, LCONFERIDA = 1, NCHLANCAMENTO_FROTA = " +
             N(lancamento) +
             " WHERE CHAVE = " + N(viagem));
    return viagem;
  }
  // "verified:posting" of the trip.
  std::string EstadoViagem(int viagem) {
    // A trip verified into posting 12 reads "1:12". A freed trip reads "0:0" whether the undo left
    // nulls or zeros, because both columns go through COALESCE.
    core::db::RowSet r = ctx().Conexao().Query(
        "SELECT COALESCE(LCONFERIDA, 0) || ':' || COALESCE(NCHLANCAMENTO_FROTA, 0) FROM TVIAGENS_PLANILHA_VIAGEM "
        "WHERE CHAVE = " +
        N(viagem));
    r.First();
    return r.AsText(std::size_t{0});
  }
  // A commission closing of the driver that holds the document.
  void FecharComissao(int origem, int documento) {
    // The detail row is what names the held document, by origin and key. The tests lift the hold
    // by deleting the details alone, leaving the closing itself in place.
    const int fechamento = InserirLinha("TFECHAMENTO_COMISSAO", "NCHENTIDADE", N(motorista_));
    InserirLinha("TDETALHES_COMISSAO", "NCHFECHAMENTO_COMISSAO, NORIGEM_DOCUMENTO, NCHAVE_DOCUMENTO",
                 N(fechamento) + ", " + N(origem) + ", " + N(documento));
  }

  RespostaRest Desfazer(int origem, int documento, int tipoConta) {
    return rest().Chamar("TdmServerFinanceiro", "DesfazerLancamentoFinanceiro",
                         {N(origem), N(documento), N(tipoConta), "true"});
  }

  // The main bank account and a payment type of it.
  int ContaBancaria() {
    const int banco = InserirLinha("TBANCOS", "TCODIGOBANCO, TDESCRICAO", "'001', 'Banco do Brasil'");
    return InserirLinha("TCONTABANCARIA", "TDESCRICAO, TAGENCIA, TCC, LATIVA, NBANCO, NCHEQUEESPECIAL",
                        "'Principal', '0001', '12345-6', 'T', " + N(banco) + ", 500");
  }
  // The tests pass modalidade 0 for cash and 2 for credit card.
  int TipoPagamento(int contaBancaria, int modalidade) {
    return InserirLinha("TTIPOSPAGAMENTO", "TDESCRICAO, NTIPO, NMODALIDADE, NCONTABANCARIA, LATIVO",
                        "'Tipo', 1, " + N(modalidade) + ", " + N(contaBancaria) + ", 1");
  }

  int cliente_ = 0, veiculo_ = 0, motorista_ = 0;
};

constexpr const char* kComissaoFechada =
    "O lançamento faz parte de um fechamento de comissão. Não será possível desfazer o mesmo.";

// The same undo is sent twice, first while a commission closing holds the posting and then after
// the hold is lifted, so the closing is the only thing that differs between refusal and success.
TEST_F(VinculoFinanceiroTest, UndoingAFleetPostingFreesItsTripsAndDeletesItUnlessACommissionHoldsIt) {
  const int lancamento = Lancamento("2025-03-10");
  const int ida = ViagemConferida(lancamento, 0.40);
  const int volta = ViagemConferida(lancamento, 0.60);
  // Two instalments: the posting is undone once per account.
  const int primeira = Conta(1, "40", 3, lancamento, 1, 2);
  const int segunda = Conta(1, "40", 3, lancamento, 2, 2);
  const std::string conferida = "1:" + N(lancamento);

  FecharComissao(3, lancamento);
  const RespostaRest recusado = Desfazer(3, lancamento, 1);
  EXPECT_EQ(recusado.status, 500);
  EXPECT_EQ(recusado.json.value("erro", ""), kComissaoFechada);
  // A refused undo must change nothing: the trip stays verified, the posting stays and the account
  // is still open.
  EXPECT_EQ(EstadoViagem(ida), conferida);
  EXPECT_TRUE(LancamentoExiste(lancamento));
  EXPECT_EQ(StatusConta(1, primeira), 1);

  Executar("DELETE FROM TDETALHES_COMISSAO");
  const RespostaRest r = Desfazer(3, lancamento, 1);
  ASSERT_EQ(r.status, 200) << r.corpo;
  EXPECT_EQ(r.json, nlohmann::json::array({true}));
  EXPECT_EQ(EstadoViagem(ida), "0:0");
  EXPECT_EQ(EstadoViagem(volta), "0:0");
  EXPECT_FALSE(LancamentoExiste(lancamento));
  // One call removes the accounts of both instalments, not just the first; -1 means the row is
  // gone.
  EXPECT_EQ(StatusConta(1, primeira), -1);
  EXPECT_EQ(StatusConta(1, segunda), -1);
}

TEST_F(VinculoFinanceiroTest, UndoingATripsReceivableFreesTheTripAndDeletesItsPosting) {
  const int lancamento = Lancamento("2025-03-10");
  const int viagem = ViagemConferida(lancamento, 0.40);
  const int conta = Conta(1, "80", 16, viagem);

  // The closing holds the posting (origin 3) while the undo names the trip (origin 16), so the
  // refusal has to be found by way of the trip's posting.
  FecharComissao(3, lancamento);
  const RespostaRest recusado = Desfazer(16, viagem, 1);
  EXPECT_EQ(recusado.status, 500);
  EXPECT_EQ(recusado.json.value("erro", ""), kComissaoFechada);
  EXPECT_EQ(EstadoViagem(viagem), "1:" + N(lancamento));

  Executar("DELETE FROM TDETALHES_COMISSAO");
  const RespostaRest r = Desfazer(16, viagem, 1);
  ASSERT_EQ(r.status, 200) << r.corpo;
  // Undoing the trip's account also undoes the verification: the trip lets go of its posting and
  // the posting is deleted.
  EXPECT_EQ(EstadoViagem(viagem), "0:0");
  EXPECT_FALSE(LancamentoExiste(lancamento));
  EXPECT_EQ(StatusConta(1, conta), -1);
}

TEST_F(VinculoFinanceiroTest, UndoingAPayableResetsThePostedFlagOfItsDocument) {
  // Each case carries its own table and flag column because the names differ: the flag of a fine
  // is LLANCADA_FINANCEIRO, the other two use LLANCADO_FINANCEIRO. The values are strings built at
  // run time since they contain keys made in SetUp.
  struct Caso {
    int origem;
    const char* tabela;
    const char* flag;
    std::string colunas;
    std::string valores;
  } casos[] = {
      {8, "TMANUTENCOES_FROTA", "LLANCADO_FINANCEIRO", "NCHVEICULO, LLANCADO_FINANCEIRO", N(veiculo_) + ", 1"},
      {17, "TMULTAS", "LLANCADA_FINANCEIRO", "NCHENTIDADE, TDESCRICAO, LLANCADA_FINANCEIRO",
       N(motorista_) + ", 'Excesso de velocidade', 1"},
      {26, "TABASTECIMENTO_FROTA", "LLANCADO_FINANCEIRO",
       "NCHVEICULO, NTIPO_COMBUSTIVEL, DDATA_HORA, NVALOR, LLANCADO_FINANCEIRO",
       N(veiculo_) + ", 1, '2025-03-10 08:00', 250, 1"},
  };
  // Every document is inserted with its flag at 1, so reading 0 afterwards proves the reset. The
  // table name goes into the messages to tell which case failed; a status other than 200 ends the
  // test and skips the cases after it.
  for (const Caso& c : casos) {
    const int documento = InserirLinha(c.tabela, c.colunas, c.valores);
    const int conta = Conta(2, "50", c.origem, documento);
    const RespostaRest r = Desfazer(c.origem, documento, 2);
    ASSERT_EQ(r.status, 200) << c.tabela << ": " << r.corpo;
    EXPECT_EQ(Inteiro(std::string("SELECT ") + c.flag + " FROM " + c.tabela + " WHERE CHAVE = " + N(documento)), 0)
        << c.tabela;
    EXPECT_EQ(StatusConta(2, conta), -1) << c.tabela;
  }
}

TEST_F(VinculoFinanceiroTest, ACashPaymentGoesToTheCashiersOpenBoxAndLeavesWithItsPaymentWhileTheBoxIsOpen) {
  const int caixa = NovoMotorista("Caixa");
  // Ties the user to the cashier, the same employee the box below is opened for. That shared key
  // is what links a payment made by this user to the box.
  Executar("UPDATE TUSUARIOS SET NCHFUNCIONARIO = " + N(caixa) + " WHERE TDESCRICAO = 'Tolvin'");
  const int auxiliar = Inserir("TBD_AuxiliaresPlanilhaViagem", {{"TDESCRICAO", "Caixa da manhã"},
                                                                {"NCHPLANILHA_VIAGEM", planilha_},
                                                                {"NCHFUNCIONARIO", caixa},
                                                                {"NHORA_ENTRADA", 0.25}});
  const int dinheiro = TipoPagamento(ContaBancaria(), 0);
  // Origin 1 with document 0 is no fleet document, so the movement expected below comes from the
  // cash payment and not from where the account originated.
  const int conta = Conta(1, "70", 1, 0);

  // A dataset travels as an array whose first element describes the columns and whose second holds
  // the rows; here one row pays 70 with the cash type.
  const nlohmann::ordered_json pagamentos = nlohmann::ordered_json::array(
      {{{"TIPO_PAGAMENTO", {0, 0}}, {"VALOR", {2, 0}}, {"CHAVE_PAGAMENTO", {0, 0}}}, {{dinheiro, 70.0, 0}}});
  // The way of paying has to be recorded before EfetuarPagamento settles the account. Both calls
  // are asserted, since nothing after them makes sense without a payment.
  const RespostaRest parcelas = rest().Chamar("TdmServerFinanceiro", "UpdateCriarParcelasPagamento",
                                              {"1", N(conta), "0", "true"}, pagamentos.dump());
  ASSERT_EQ(parcelas.status, 200) << parcelas.corpo;
  const std::string hoje = core::Regional().FormatDate(ctx().Agora());
  const RespostaRest pago = rest().Chamar("TdmServerFinanceiro", "EfetuarPagamento",
                                          {"1", N(conta), hoje, "", N(conta), "70", "70", "0", "0", "false", "0", "0"});
  ASSERT_EQ(pago.status, 200) << pago.corpo;
  ASSERT_EQ(StatusConta(1, conta), 2);

  // One movement of a receivable received in cash, in the cashier's box.
  const std::string movimento =
      "SELECT LIST(NCHPLANILHA_VIAGEM || ':' || NCHAUXILIAR_PLANILHA_VIAGEM || ':' || "
      "NTIPO || ':' || CAST(NVALOR AS INTEGER) || ':' || NCHENTIDADE) "
      "FROM TMOV_CAIXA_PLANILHA_VIAGEM WHERE NTIPODOCORIGEM = 31 AND NDOCORIGEM = " +
      N(conta);
  // With sheet 5, box 9 and client 12 this is "5:9:1:70:12". LIST joins all rows found for the
  // account with commas, so a duplicate movement would also break the comparison.
  const std::string esperado = N(planilha_) + ":" + N(auxiliar) + ":1:70:" + N(cliente_);
  // Queries again at each call, so the same check serves after the payment, after the refusal and
  // after the undo. With no movement left LIST is null and the text is expected to be empty.
  const auto texto = [&] {
    core::db::RowSet r = ctx().Conexao().Query(movimento);
    r.First();
    return r.AsText(std::size_t{0});
  };
  EXPECT_EQ(texto(), esperado);
  // The refusal message quotes the movement's key, so it is read before the undo is tried.
  const int chaveMovimento =
      static_cast<int>(Inteiro("SELECT MAX(CHAVE) FROM TMOV_CAIXA_PLANILHA_VIAGEM WHERE NDOCORIGEM = " + N(conta)));

  // A closed box keeps its movements, and the payment stays whole.
  Executar("UPDATE TAUXILIARES_PLANILHA_VIAGEM SET LCAIXA_FECHADO = 1 WHERE CHAVE = " + N(auxiliar));
  const RespostaRest recusado = rest().Chamar("TdmServerFinanceiro", "DesfazerPagamento", {"1", N(conta)});
  EXPECT_EQ(recusado.status, 500);
  EXPECT_EQ(recusado.json.value("erro", ""), "Não é possível excluir a movimentação de caixa (" + N(chaveMovimento) +
                                                 ") porque ela pertence a uma planilha (" + N(planilha_) +
                                                 ") com caixa já fechado.");
  // The refusal must not leave half an undo: the movement is still in the box and the account
  // still settled.
  EXPECT_EQ(texto(), esperado);
  EXPECT_EQ(StatusConta(1, conta), 2);

  Executar("UPDATE TAUXILIARES_PLANILHA_VIAGEM SET LCAIXA_FECHADO = 0 WHERE CHAVE = " + N(auxiliar));
  // The same call goes through once the box is open again. It takes the movement out and returns
  // the account to status 1, open.
  const RespostaRest desfeito = rest().Chamar("TdmServerFinanceiro", "DesfazerPagamento", {"1", N(conta)});
  ASSERT_EQ(desfeito.status, 200) << desfeito.corpo;
  EXPECT_EQ(texto(), "");
  EXPECT_EQ(StatusConta(1, conta), 1);
}

// Three receivables that differ only in their posting go through one run of the batch: a recent
// posting, one from before August 2016 and one that does not exist.
TEST_F(VinculoFinanceiroTest, TheCardBatchSettlesTheCardReceivablesOfFleetPostingsSinceAugust2016) {
  const int contaBancaria = ContaBancaria();
  const int credito = TipoPagamento(contaBancaria, 2);
  // The card operator is tied to the credit payment type, and its instalment row gives the rates,
  // 2.5 for the operator and no interest.
  const int operadora =
      InserirLinha("TOPERADORAS_CARTAO", "TDESCRICAO, LATIVO, LDEBITO, NDIAPAGAMENTO, NCHTIPO_PAGAMENTO",
                   "'Crédito', 1, 0, 30, " + N(credito));
  InserirLinha("TPARCELAS_OPERADORA_CARTAO", "NCHOPERADORA_CARTAO, NTAXA_OPERADORA, NTAXA_JUROS",
               N(operadora) + ", 2.5, 0");
  // Conta sets no charge type, bank account or accrual date, so they are added here to make the
  // account a card receivable. All accounts get the same accrual date, which leaves the posting's
  // own date as the difference.
  const auto receber = [&](int lancamento) {
    const int conta = Conta(1, "150", 3, lancamento);
    Executar("UPDATE TCONTASRECEBER SET NTIPOCOBRANCA = " + N(credito) + ", NCONTABANCARIA = " + N(contaBancaria) +
             ", DTCOMPETENCIA = '2025-03-10' WHERE CHAVE = " + N(conta));
    return conta;
  };
  const int atual = receber(Lancamento("2025-03-10"));
  // The last day before the cut-off, so the boundary itself is tested.
  const int antiga = receber(Lancamento("2016-07-31"));
  // No posting has this key; the account claims origin 3 but its document cannot be found.
  const int semLancamento = receber(999999);

  const RespostaRest r = rest().Chamar("TdmServerFinanceiro", "QuitarContasCartao", {});
  ASSERT_EQ(r.status, 200) << r.corpo;
  // Only the receivable of the recent posting is settled; the other two stay open.
  EXPECT_EQ(StatusConta(1, atual), 2);
  EXPECT_EQ(StatusConta(1, antiga), 1);
  EXPECT_EQ(StatusConta(1, semLancamento), 1);
}

// The client sends a posting with its condition: the fleet writes the
// posting (stamped and flagged as posted) and finance posts and settles it.
TEST_F(VinculoFinanceiroTest, APostingCreatedWithItsConditionIsPostedAndSettledToItsClient) {
  const int dinheiro = TipoPagamento(ContaBancaria(), 0);
  // Runs a query and gives the row in the dataset form the client sends, parsed again so that it
  // can be changed and nested in the request.
  const auto dataset = [&](const std::string& select) {
    core::db::RowSet linhas = ctx().Conexao().Query(select);
    return nlohmann::ordered_json::parse(core::KVTClientDataSetToJson(linhas));
  };
  // The row as the client's screen holds it: the table's columns, no key.
  const int modelo = Lancamento("2025-03-10");
  nlohmann::ordered_json lancamento = dataset("SELECT * FROM TLANCAMENTO_FROTA WHERE CHAVE = " + N(modelo));
  // Index 1 is the rows, then come the first row and its first column, the key. Null marks the
  // posting as new, leaving the server to give it a key.
  lancamento[1][0][0] = nullptr;
  Executar("DELETE FROM TLANCAMENTO_FROTA WHERE CHAVE = " + N(modelo));
  // RDB$DATABASE is Firebird's system table with a single row, so a select of constants yields
  // exactly one record. The casts matter because the column types of the dataset come from the
  // query.
  const nlohmann::ordered_json condicao = dataset(
      "SELECT CAST(NULL AS INTEGER) NCHCONDICAO_PAGAMENTO, 0 LAVISTA, 1 NTIPO_CONDICAO, 1 NQTD_PARCELAS,"
      " CAST(80 AS DOUBLE PRECISION) NVALOR, CAST(0 AS DOUBLE PRECISION) NJUROS, CAST(0 AS DOUBLE PRECISION) "
      "NACRESCIMOS, CAST(0 AS DOUBLE PRECISION) NDESCONTO, CAST(80 AS DOUBLE PRECISION) NVALORTOTAL FROM RDB$DATABASE");
  // The single instalment carries the whole 80, equal to the condition's total and to the
  // posting's value.
  const nlohmann::ordered_json parcelas = dataset(
      "SELECT 0 CHAVE, 1 NPARCELA, CAST(80 AS DOUBLE PRECISION) NVALOR, CAST(0 AS DOUBLE PRECISION) NJUROS,"
      " CAST(0 AS DOUBLE PRECISION) NACRESCIMOS, CAST(0 AS DOUBLE PRECISION) NDESCONTO,"
      " CAST(80 AS DOUBLE PRECISION) NVALORTOTAL, CAST('2025-03-10' AS TIMESTAMP) DDATA_VENCIMENTO, " +
      N(dinheiro) + " NCHTIPO_PAGAMENTO, CAST('' AS VARCHAR(20)) TNUMERO_VOUCHER FROM RDB$DATABASE");
  // The instalment is paid in cash, so the card and cheque entries hold null.
  const nlohmann::ordered_json documentos = nlohmann::ordered_json::array({{{"LANCAMENTO", lancamento},
                                                                            {"CONDICAO", condicao},
                                                                            {"PARCELAS", parcelas},
                                                                            {"CARTOES", {nullptr}},
                                                                            {"CHEQUES", {nullptr}}}});
  const RespostaRest r =
      rest().Chamar("TdmServerFinanceiro", "UpdateInserirLancarEQuitarDocumentos", {"3"}, documentos.dump());
  ASSERT_EQ(r.status, 200) << r.corpo;
  EXPECT_EQ(r.json, nlohmann::json::array({true}));

  const int criado = static_cast<int>(Inteiro("SELECT MAX(CHAVE) FROM TLANCAMENTO_FROTA"));
  // Makes sure the server gave a new key and the row found is not the template's.
  ASSERT_NE(criado, modelo);
  // Counts 1 only if the posting is both flagged and stamped. Lancamento does not fill
  // DDATAHORA_LANCAMENTO, so the template brings no stamp of its own.
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TLANCAMENTO_FROTA WHERE LLANCADO_FINANCEIRO = 'T' AND "
                    "DDATAHORA_LANCAMENTO IS NOT NULL AND CHAVE = " +
                    N(criado)),
            1);
  const int conta = static_cast<int>(
      Inteiro("SELECT MAX(CHAVE) FROM TCONTASRECEBER WHERE NTIPODOCORIGEM = 3 AND NDOCORIGEM = " + N(criado)));
  EXPECT_EQ(StatusConta(1, conta), 2);
  // The account goes to the posting's client and not to its driver. The company is checked too
  // because the posting sent by the test was created without naming one.
  EXPECT_EQ(Inteiro("SELECT NCHENTIDADE FROM TCONTASRECEBER WHERE CHAVE = " + N(conta)), cliente_);
  EXPECT_EQ(Inteiro("SELECT NCHEMPRESA FROM TCONTASRECEBER WHERE CHAVE = " + N(conta)), empresa_);
}

}  // namespace
}  // namespace kvt::fleet::testes
