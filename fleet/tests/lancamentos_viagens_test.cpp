// Posting a package's expenses and loose revenues into finance, flagging
// the sale-side documents whose accounts the clients made, and undoing each
// through finance, over loopback HTTP: the flag, the recomputed condition
// and the accounts go together or not at all.

#include <gtest/gtest.h>

#include "core/enums/tipos.h"
#include "fleet/tests/viagens_teste.h"

namespace kvt::fleet::testes {
namespace {

using nlohmann::json;

// Adds to the package fixture the two reads that the tests repeat after each call: the posted flag
// of a document, and the message of a refused method.
class LancamentosViagensTest : public ViagensTeste {
 protected:
  // The column is a parameter because expenses and revenues use LLANCADA while the sale-side
  // documents use LLANCADO. A NULL flag counts as 0, so a row that was never flagged reads the
  // same as one that was undone.
  int Flag(const char* tabela, const char* coluna, int chave) {
    return static_cast<int>(
        Inteiro(std::string("SELECT COALESCE(") + coluna + ", 0) FROM " + tabela + " WHERE CHAVE = " + Texto(chave)));
  }
  // For methods that take just the document's key and are expected to refuse. A success answers
  // the array [true], on which nlohmann's value() throws, so an unexpected success stops the test
  // instead of passing as an empty message.
  std::string Erro(const std::string& metodo, int chave) {
    return Viagens(metodo, {Texto(chave)}).json.value("erro", "");
  }
};

// Walks one expense through its whole life: refused without a condition, posted, refused a second
// time, traced back from its account and undone. Each step relies on the state left by the one
// before, so their order matters.
TEST_F(LancamentosViagensTest, AnExpenseOfADollarPackageIsPostedAtItsQuoteAndUndone) {
  const int pacote = Pacote("Disney", dolar_, 1000);
  const int fornecedor = Pessoa("Hotel Orlando");
  const int despesa = Inserir("TBD_DespesasPacoteViagem", {{"NCHPACOTE_VIAGEM", pacote},
                                                           {"NCHMOEDA", dolar_},
                                                           {"NVALOR", 100.0},
                                                           {"NCHFORNECEDOR", fornecedor},
                                                           {"DDATA_COTACAO", "05/03/2025 14:30:00"},
                                                           {"TDESCRICAO", "Diárias"}});
  // This has to run before Condicao below links a condition to the expense; afterwards the same
  // call succeeds.
  EXPECT_EQ(Erro("UpdateLancarDespesaPacoteViagem", despesa), "A condição de pagamento não foi informada");
  // The condition starts at 400, while 100 dollars at 5 are 500 reais. The difference is what
  // makes the recomputation visible: a posting that kept the old total would give 40000 cents
  // below, not 50000.
  const int condicao = Condicao(core::tdDespesaPacoteViagem, despesa, "400", 2);

  EXPECT_EQ(Sucesso("UpdateLancarDespesaPacoteViagem", {Texto(despesa)}), true);
  const std::string contas = " FROM TCONTASPAGAR WHERE NTIPODOCORIGEM = 20 AND NDOCORIGEM = " + Texto(despesa);
  // The condition was recomputed to the value in reais before the payables
  // were made from it.
  EXPECT_EQ(Inteiro("SELECT CAST(NVALORTOTAL * 100 AS INTEGER) FROM TCONDICAO_PAGAMENTO_DOCUMENTO WHERE CHAVE = " +
                    Texto(condicao)),
            50000);
  EXPECT_EQ(Inteiro("SELECT CAST(SUM(NVALOR) * 100 AS INTEGER)" + contas), 50000);
  // Both instalments carry the supplier and take their accrual date from DDATA_COTACAO without its
  // time, so 05/03/2025 14:30 becomes 2025-03-05.
  EXPECT_EQ(Inteiro("SELECT COUNT(*)" + contas + " AND NCHENTIDADE = " + Texto(fornecedor) +
                    " AND DTCOMPETENCIA = '2025-03-05'"),
            2);
  EXPECT_EQ(Flag("TDESPESAS_PACOTE_VIAGEM", "LLANCADA", despesa), 1);
  // The list gives the value in reais, 100 x 5 = 500, and shows its own label in TDESCRICAO rather
  // than the expense's text "Diárias".
  const auto lista = Linhas("TBD_DespesasPacoteViagem.SQLListaDespesas", {{"PACOTE", pacote}});
  ASSERT_EQ(lista.size(), 1u);
  EXPECT_EQ(lista[0]["TDESCRICAO"], "(Custo não previsto)");
  EXPECT_DOUBLE_EQ(lista[0]["VALOR_ATUAL"], 500.0);
  EXPECT_EQ(lista[0]["LANCADA"], "Sim");
  EXPECT_EQ(Erro("UpdateLancarDespesaPacoteViagem", despesa),
            "A despesa Nº " + Texto(despesa) + " já está lançada no financeiro.");

  // Finance shows the package as the parent of the expense's account.
  const int conta = static_cast<int>(Inteiro("SELECT MIN(CHAVE)" + contas));
  // The first argument is the kind of account, 2 for a payable; the second is the account's key.
  const kvt::teste::RespostaRest origem =
      rest().Chamar("TdmServerFinanceiro", "DocumentosOrigemConta", {"2", Texto(conta)});
  ASSERT_EQ(origem.status, 200) << origem.corpo;
  ASSERT_EQ(origem.json.size(), 1u) << origem.corpo;
  // The answer is nested from the outside in: the package is the outer document, and the expense
  // that made the account sits under FILHO.
  EXPECT_EQ(origem.json[0]["TIPO_ORIGEM"], core::tdPacoteViagem);
  EXPECT_EQ(origem.json[0]["DOCUMENTO_ORIGEM"], pacote);
  EXPECT_EQ(origem.json[0]["FILHO"]["DOCUMENTO_ORIGEM"], despesa);

  // The undo goes through the package method, which must both remove the two payables and turn the
  // flag back; the two checks below cover one half each.
  EXPECT_EQ(Sucesso("UpdateEstornarLancamentoDespesaPacoteViagem", {Texto(despesa)}), true);
  EXPECT_EQ(Inteiro("SELECT COUNT(*)" + contas), 0);
  EXPECT_EQ(Flag("TDESPESAS_PACOTE_VIAGEM", "LLANCADA", despesa), 0);
}

// 34.15604 dollars at 5 are 170.7802 reais: posted as 170.78, in three
// instalments of whole cents, the remainder on the last.
TEST_F(LancamentosViagensTest, AConvertedAmountIsPostedInCentsThatSumToItsTotal) {
  const int pacote = Pacote("Disney", dolar_, 1000);
  const int fornecedor = Pessoa("Hotel Orlando");
  const int despesa = Inserir("TBD_DespesasPacoteViagem", {{"NCHPACOTE_VIAGEM", pacote},
                                                           {"NCHMOEDA", dolar_},
                                                           {"NVALOR", 34.15604},
                                                           {"NCHFORNECEDOR", fornecedor},
                                                           {"DDATA_COTACAO", "05/03/2025"},
                                                           {"TDESCRICAO", "Traslado"}});
  // The starting 150 is again not the posted value; what matters here is the split into three
  // instalments.
  Condicao(core::tdDespesaPacoteViagem, despesa, "150", 3);
  EXPECT_EQ(Sucesso("UpdateLancarDespesaPacoteViagem", {Texto(despesa)}), true);
  core::db::RowSet contas = ctx().Conexao().Query(
      "SELECT LIST(CAST(NVALOR * 10000 AS BIGINT), ' ') FROM (SELECT NVALOR FROM TCONTASPAGAR WHERE NTIPODOCORIGEM = "
      "20 AND NDOCORIGEM = " +
      Texto(despesa) + " ORDER BY NPARCELA)");
  // Multiplying by 10000 keeps two digits below the cent, so a stored fraction of a cent would
  // show up. The values are 56.93 + 56.93 + 56.92 = 170.78, and the inner ORDER BY puts the
  // smaller one last.
  EXPECT_EQ(contas.AsText(std::size_t{0}), "569300 569300 569200");
}

// A document in a currency without a quote at its date is not posted at
// 1:1; one in the company's own currency needs no quote.
TEST_F(LancamentosViagensTest, AnAmountWithoutAQuoteAtItsDateIsRefusedAndOneInTheDefaultCurrencyNeedsNone) {
  const int pacote = Pacote("Londres", dolar_, 1000);
  // The pound is created here and gets no quote in this test, so no date can find one for it.
  const int libra = Inserir("TBD_Moedas", {{"TDESCRICAO", "Libra"}, {"TSIMBOLO", "£"}, {"LATIVA", 1}});
  const int pagador = Pessoa("Agência");
  // Each call makes a new revenue of 100 with its own condition. No case can then be refused for a
  // missing condition or for a posting made by an earlier case.
  const auto receita = [&](int moeda, const char* data) {
    const int chave = Inserir("TBD_ReceitasAvulsasPacoteViagem", {{"NCHPACOTE_VIAGEM", pacote},
                                                                  {"NCHMOEDA", moeda},
                                                                  {"NVALOR", 100.0},
                                                                  {"NCHENTIDADE", pagador},
                                                                  {"DDATA_COTACAO", data},
                                                                  {"TDESCRICAO", "Bônus"}});
    Condicao(core::tdReceitasAvulsasPacoteViagem, chave, "100");
    return chave;
  };
  struct Caso {
    const char* nome;
    int moeda;
    const char* data;
    std::string erro;
  };
  // The dollar case does have a quote, but a later one: the search goes back from the document's
  // date and never forward. An empty `erro` marks the case that must post.
  const Caso casos[] = {
      {"libra sem cotação", libra, "05/03/2025",
       "Não há cotação da moeda Libra para a moeda padrão da empresa em 05/03/2025 ou antes; cadastre a cotação "
       "antes de lançar."},
      {"dólar antes da primeira cotação", dolar_, "28/02/2025",
       "Não há cotação da moeda Dólar para a moeda padrão da empresa em 28/02/2025 ou antes; cadastre a cotação "
       "antes de lançar."},
      {"real, a moeda da empresa", 1, "05/03/2025", ""},
  };
  const std::string contas = "SELECT COUNT(*) FROM TCONTASRECEBER WHERE NTIPODOCORIGEM = 25";
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    const int chave = receita(c.moeda, c.data);
    // The count covers every receivable of origin 25, including those of earlier cases, so each
    // case is judged by its difference from this number.
    const std::int64_t antes = Inteiro(contas);
    const kvt::teste::RespostaRest r = Viagens("UpdateLancarReceitaAvulsaPacoteViagem", {Texto(chave)});
    if (c.erro.empty()) {
      EXPECT_EQ(r.corpo, "[true]");
      EXPECT_EQ(Inteiro(contas), antes + 1);
      continue;
    }
    EXPECT_EQ(r.Erro(), c.erro);
    // A refusal has to leave both sides alone: no new receivable, and the revenue still not
    // flagged.
    EXPECT_EQ(Inteiro(contas), antes);
    EXPECT_EQ(Flag("TRECEITAS_AV_PACOTE_VIAGEM", "LLANCADA", chave), 0);
  }
}

// A company made after the schema step gets the default currency on its
// financial settings row, however the row is written.
TEST_F(LancamentosViagensTest, ANewCompanysFinancialSettingsGetTheDefaultCurrency) {
  Executar("INSERT INTO TEMPRESAS (TDESCRICAO) VALUES ('Nova')");
  const std::string nova = Texto(static_cast<int>(Inteiro("SELECT MAX(CHAVE) FROM TEMPRESAS")));
  Executar("INSERT INTO TCONFIGFINANCEIRO (NCHEMPRESA) VALUES (" + nova + ")");
  // The INSERT names just the company and calls no server method, so the 1 read here was filled in
  // by the database itself.
  EXPECT_EQ(Inteiro("SELECT NCHMOEDA_PADRAO FROM TCONFIGFINANCEIRO WHERE NCHEMPRESA = " + nova), 1);
  // A currency given is kept.
  Executar("UPDATE TCONFIGFINANCEIRO SET NCHMOEDA_PADRAO = " + Texto(dolar_) + " WHERE NCHEMPRESA = " + nova);
  EXPECT_EQ(Inteiro("SELECT NCHMOEDA_PADRAO FROM TCONFIGFINANCEIRO WHERE NCHEMPRESA = " + nova), dolar_);
}

// A company without its financial settings row (a fresh database until the
// daily check makes it) has the default currency 1: a dollar expense with a
// quote posts at it. A row whose currency is blank is named as the cause,
// not the quote that is there.
TEST_F(LancamentosViagensTest, ACompanyWithoutFinancialSettingsHasTheDefaultCurrencyOne) {
  const int pacote = Pacote("Nova York", dolar_, 1000);
  const int fornecedor = Pessoa("Hotel Manhattan");
  // Used twice, once for each state of the settings row. The condition of 100 differs from the
  // converted 500, so the first posting also has to recompute it.
  const auto despesa = [&] {
    const int chave = Inserir("TBD_DespesasPacoteViagem", {{"NCHPACOTE_VIAGEM", pacote},
                                                           {"NCHMOEDA", dolar_},
                                                           {"NVALOR", 100.0},
                                                           {"NCHFORNECEDOR", fornecedor},
                                                           {"DDATA_COTACAO", "05/03/2025 14:30:00"},
                                                           {"TDESCRICAO", "Diárias"}});
    Condicao(core::tdDespesaPacoteViagem, chave, "100", 1);
    return chave;
  };
  const std::string empresa = Texto(empresa_);
  Executar("DELETE FROM TCONFIGFINANCEIRO WHERE NCHEMPRESA = " + empresa);
  // The query must still return one row once the settings row is gone, with currency 1 in place of
  // the missing value.
  const auto padrao = Linhas("TBD_Moedas.SQLMoedaPadraoEmpresa", {{"EMPRESA", empresa_}});
  ASSERT_EQ(padrao.size(), 1u);
  EXPECT_EQ(padrao[0]["NCHMOEDA_PADRAO"], 1);

  const int semLinha = despesa();
  // With currency 1 assumed, the dollar quote applies as usual: 100 x 5 = 500 reais, or 50000
  // cents.
  EXPECT_EQ(Sucesso("UpdateLancarDespesaPacoteViagem", {Texto(semLinha)}), true);
  EXPECT_EQ(Inteiro("SELECT CAST(SUM(NVALOR) * 100 AS INTEGER) FROM TCONTASPAGAR WHERE NTIPODOCORIGEM = 20 AND "
                    "NDOCORIGEM = " + Texto(semLinha)),
            50000);

  // The blank currency takes two statements, because an INSERT that leaves the column out gets the
  // default 1, as the previous test shows. The UPDATE then sets it to NULL.
  Executar("INSERT INTO TCONFIGFINANCEIRO (NCHEMPRESA) VALUES (" + empresa + ")");
  Executar("UPDATE TCONFIGFINANCEIRO SET NCHMOEDA_PADRAO = NULL WHERE NCHEMPRESA = " + empresa);
  const int semMoeda = despesa();
  EXPECT_EQ(Erro("UpdateLancarDespesaPacoteViagem", semMoeda),
            "A empresa nº " + empresa +
                " não tem moeda padrão nas configurações financeiras; informe-a antes de lançar.");
  // The expense was complete and its quote exists, so the flag and the payables must stay
  // untouched for the settings alone.
  EXPECT_EQ(Flag("TDESPESAS_PACOTE_VIAGEM", "LLANCADA", semMoeda), 0);
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TCONTASPAGAR WHERE NTIPODOCORIGEM = 20 AND NDOCORIGEM = " +
                    Texto(semMoeda)),
            0);
}

TEST_F(LancamentosViagensTest, ARevenueWhoseConditionAlreadyMatchesKeepsItAndAPayerMustExist) {
  const int pacote = Pacote("Europa", euro_, 900);
  const int pagador = Pessoa("Agência");
  const int receita = Inserir("TBD_ReceitasAvulsasPacoteViagem", {{"NCHPACOTE_VIAGEM", pacote},
                                                                  {"NCHMOEDA", euro_},
                                                                  {"NVALOR", 50.0},
                                                                  {"NCHENTIDADE", pagador},
                                                                  {"DDATA_COTACAO", "05/03/2025"},
                                                                  {"TDESCRICAO", "Bônus"}});
  // The half cent in 200.005 is a marker. A recomputed condition would be written in whole cents,
  // so finding it intact after the posting proves that a total this close counts as equal and is
  // left alone.
  const int condicao = Condicao(core::tdReceitasAvulsasPacoteViagem, receita, "200.005");
  const std::string parcelas =
      "SELECT CAST(SUM(NVALORTOTAL) * 1000 AS INTEGER) FROM TPARCELAS_COND_PAGAMENTO_DOC WHERE NCHCOND_PAGAMENTO_DOC "
      "= " +
      Texto(condicao);
  EXPECT_EQ(Sucesso("UpdateLancarReceitaAvulsaPacoteViagem", {Texto(receita)}), true);
  // Read in thousandths, because in cents the marker would be lost: 200.005 x 1000 = 200005.
  EXPECT_EQ(Inteiro(parcelas), 200005);
  EXPECT_EQ(Flag("TRECEITAS_AV_PACOTE_VIAGEM", "LLANCADA", receita), 1);
  EXPECT_EQ(Linhas("TBD_ReceitasAvulsasPacoteViagem.SQLListaReceitas", {{"PACOTE", pacote}})[0]["LANCADA"], "Sim");
  // The undo also prepares the last part of the test: with the flag back at 0, the final check can
  // tell that the refused posting did not set it.
  EXPECT_EQ(Sucesso("UpdateEstornarLancamentoReceitaAvulsaPacoteViagem", {Texto(receita)}), true);
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TCONTASRECEBER WHERE NTIPODOCORIGEM = 25"), 0);

  // A payer that does not exist refuses the posting and leaves the flag.
  Executar("UPDATE TRECEITAS_AV_PACOTE_VIAGEM SET NCHENTIDADE = 987654 WHERE CHAVE = " + Texto(receita));
  EXPECT_EQ(Erro("UpdateLancarReceitaAvulsaPacoteViagem", receita), "A pessoa nº 987654 não foi encontrada.");
  EXPECT_EQ(Flag("TRECEITAS_AV_PACOTE_VIAGEM", "LLANCADA", receita), 0);
}

// The sale-side methods differ from the expense and revenue ones: they set a flag and make no
// account. The test covers a paid supplement, a refund without an account, and two documents whose
// accounts are still open.
TEST_F(LancamentosViagensTest, SaleDocumentsAreFlaggedAndUndoneOnlyWhileTheirAccountsAreOpen) {
  const int pacote = Pacote("Serra", 1, 1000);
  const int venda = Venda(pacote, Pessoa("Iara"), 1, 1000);
  const int suplemento = Inserir("TBD_ItensVendasPacotesViagens", {{"NCHVENDA_PACOTE_VIAGEM", venda},
                                                                   {"TDESCRICAO", "Quarto single"},
                                                                   {"NCHMOEDA", 1},
                                                                   {"NVALOR", 100.0},
                                                                   {"LSUPLEMENTO", 1}});
  // Finance makes the receivable first, and the call after it just marks the supplement as posted.
  // The account's key is kept so that it can be paid further down.
  const int contaSuplemento = Lancar(core::tdItemVendaPacoteViagem, suplemento, 1, "100.00");
  EXPECT_EQ(Sucesso("UpdateLancarItemVendaPacoteViagem", {Texto(suplemento)}), true);
  const std::string lancado = "O suplemento Nº " + Texto(suplemento) + " está lançado; desfaça o lançamento antes.";
  // Once flagged, the supplement can be neither changed nor removed, and both answer with the same
  // sentence. This call does not use Erro because it also passes the new value, 90.
  EXPECT_EQ(Viagens("UpdateAlterarItemVendaPacoteItem", {Texto(suplemento), "90"}).json.value("erro", ""), lancado);
  EXPECT_EQ(Erro("UpdateRemoverItemVendaPacoteItem", suplemento), lancado);
  // A paid supplement cannot be undone: the flag stays.
  Quitar(1, contaSuplemento, 100, "2025-03-10");
  // The receivable of 100 was paid in full just above, so finance refuses the undo, and the flag
  // must not be turned back without it.
  EXPECT_EQ(Erro("UpdateEstornarLancamentoItemVendaPacoteViagem", suplemento),
            "O lançamento não pode ser desfeito, pois a conta está 'Quitada'.");
  EXPECT_EQ(Flag("TITENS_VENDA_PACOTE_VIAGEM", "LLANCADO", suplemento), 1);

  // A refund only flagged has no payable to undo.
  const int reembolso = Inserir("TBD_ReembolsoVendaPacoteViagem", {{"NCHVENDA_PACOTE_VIAGEM", venda},
                                                                   {"TDESCRICAO", "Desistência"},
                                                                   {"NCHMOEDA", 1},
                                                                   {"NVALOR", 50.0},
                                                                   {"DDATA_COTACAO", "05/03/2025"}});
  // No account is made for this refund, yet flagging it succeeds. The undo then finds nothing in
  // finance and is refused, which leaves the flag at 1 rather than clearing it.
  EXPECT_EQ(Sucesso("UpdateLancarReembolsoVendaPacoteViagem", {Texto(reembolso)}), true);
  EXPECT_EQ(Erro("UpdateEstornarLancamentoReembolsoVendaPacoteViagem", reembolso),
            "O documento não está lançado no financeiro.");
  EXPECT_EQ(Flag("TREEMBOLSO_VENDA_PACOTE_VIAGEM", "LLANCADO", reembolso), 1);

  // An extra and a commission with open receivables are undone whole; the
  // commission's flag is turned back by finance itself.
  const int extra = Inserir("TBD_ExtrasVendaPacoteViagem", {{"NCHVENDA_PACOTE_VIAGEM", venda},
                                                            {"TDESCRICAO", "Traslado"},
                                                            {"NCHMOEDA", 1},
                                                            {"NVALOR", 30.0},
                                                            {"DDATA_COTACAO", "05/03/2025"}});
  const int comissao = Inserir("TBD_ComissoesVendaPacoteViagem", {{"NCHVENDA_PACOTE_VIAGEM", venda},
                                                                  {"NCHTERCEIRO", Pessoa("Operadora")},
                                                                  {"TDESCRICAO", "Comissão"},
                                                                  {"NVALOR", 40.0},
                                                                  {"DDATA_LANCAMENTO", "05/03/2025"}});
  // One row for each kind of document, with its pair of methods and the table that holds its flag,
  // so both go through the same steps.
  struct Caso {
    int origem;
    int chave;
    const char* lancar;
    const char* estornar;
    const char* tabela;
  };
  const Caso casos[] = {
      {core::tdExtraVendaPacoteViagem, extra, "UpdateLancarExtraVendaPacoteViagem",
       "UpdateEstornarLancamentoExtraVendaPacoteViagem", "TEXTRA_VENDA_PACOTE_VIAGEM"},
      {core::tdComissoesRecebidasTerceirosVendaPacoteViagem, comissao,
       "UpdateLancarComissaoRecebidaTerceiroVendaPacoteViagem",
       "UpdateEstornarLancamentoComissaoRecebidaTerceiroVendaPacoteViagem", "TCOMISSOES_VENDA_PACOTE_VIAGEM"},
  };
  for (const Caso& c : casos) {
    // Both accounts are made with 30.00, although the commission's own value is 40.00; the
    // flagging is expected to succeed all the same.
    Lancar(c.origem, c.chave, 1, "30.00");
    EXPECT_EQ(Sucesso(c.lancar, {Texto(c.chave)}), true) << c.lancar;
    EXPECT_EQ(Flag(c.tabela, "LLANCADO", c.chave), 1) << c.lancar;
    EXPECT_EQ(Sucesso(c.estornar, {Texto(c.chave)}), true) << c.estornar;
    // After the undo the flag and the receivable must both be gone. Counting by origin alone is
    // enough, since each case has its own origin and one document.
    EXPECT_EQ(Flag(c.tabela, "LLANCADO", c.chave), 0) << c.estornar;
    EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TCONTASRECEBER WHERE NTIPODOCORIGEM = " + Texto(c.origem)), 0);
  }
  // A key with no row is refused with a message naming the kind of document and the number, rather
  // than answered as a success that changed nothing.
  EXPECT_EQ(Erro("UpdateLancarExtraVendaPacoteViagem", 987654), "O extra da venda nº 987654 não foi encontrado.");
}

}  // namespace
}  // namespace kvt::fleet::testes
