// The package cash reports and the sales payment reports over loopback
// HTTP: which rows count, on which side and with which sign, how a company
// merges its non-excursion packages, how the package list is read, what
// the reserve keeps, and each payment's share of its account.

#include <algorithm>
#include <map>

#include <gtest/gtest.h>

#include "core/enums/tipos.h"
#include "fleet/tests/viagens_teste.h"

namespace kvt::fleet::testes {
namespace {

using nlohmann::json;
using Linha = nlohmann::ordered_json;

// Drives the package cash and sales payment reports with small, hand-computed books. The fixture's
// helpers build the money side: a receivable or payable is launched against a document and then
// settled, a transfer moves balance between two sales, and a payment row records what was received
// for an account. A test creates packages and sales first, hangs accounts on their keys, then runs
// the named queries and compares sides, signs and totals. Rows the service methods are not used
// for, such as settings, payments and cheques, go in by direct SQL. Accounts must exist before
// their payments, since a payment carries the account's key.
class RelatoriosPacotesTest : public ViagensTeste {
 protected:
  // A receivable made through finance and settled; its key.
  int Recebido(int origem, int documento, double valor, const std::string& data) {
    // The side is 1 for a receivable and 2 for a payable, and Lancar and Quitar must be given the
    // same one, or the settlement would look for the key among the other side's accounts.
    const int conta = Lancar(origem, documento, 1, std::to_string(valor));
    Quitar(1, conta, valor, data);
    return conta;
  }
  // Same steps as Recebido on side 2. The amount stays positive here; the reports are what turn it
  // negative.
  int Pago(int origem, int documento, double valor, const std::string& data) {
    const int conta = Lancar(origem, documento, 2, std::to_string(valor));
    Quitar(2, conta, valor, data);
    return conta;
  }
  int Transferir(int origem, int destino, double valor, const std::string& quando) {
    // Both sides use currency 1, and the quotation date equals the transfer's moment, so the value
    // enters the two sales' balances without conversion.
    return Inserir("TBD_TransferenciasSaldoVendaPacote", {{"NCHVENDA_PACOTE_VIAGEM_ORIGEM", origem},
                                                          {"NCHVENDA_PACOTE_VIAGEM_DESTINO", destino},
                                                          {"NCHMOEDA_ORIGEM", 1},
                                                          {"NCHMOEDA_DESTINO", 1},
                                                          {"DDATA_COTACAO", quando},
                                                          {"DDATA_HORA_TRANSFERENCIA", quando},
                                                          {"NVALOR", valor}});
  }
  // A payment received for the account's settlement.
  int Pagamento(int conta, double valor, bool cheque) {
    // NTIPOCONTA 1 matches the receivable side used by Recebido, so the account passed in must
    // come from there. The payment's value is free to differ from the account's, which the share
    // test relies on.
    Executar("INSERT INTO TPAGAMENTOSRECEBIDOS (NCONTA, NTIPOCONTA, NTIPOPAGAMENTO, NVALOR, LCHEQUE) VALUES (" +
             Texto(conta) + ", 1, " + Texto(tipoReceber_) + ", " + std::to_string(valor) + ", '" +
             (cheque ? "T" : "F") + "')");
    // The highest key is that of the row just inserted, as the test writes its payments one after
    // another. The cheque row needs it to point at its payment.
    return static_cast<int>(Inteiro("SELECT MAX(CHAVE) FROM TPAGAMENTOSRECEBIDOS"));
  }
  static double Soma(const std::vector<Linha>& linhas, const char* coluna) {
    double s = 0;
    for (const Linha& l : linhas) s += l[coluna].get<double>();
    return s;
  }
};

TEST_F(RelatoriosPacotesTest, CashShowsSettledAccountsAndTransfersWithTheirSidesAndSigns) {
  // Turns on the merging of non-excursion packages, names the merged group and sets a 10% reserve.
  // MATCHING on the company updates its settings row if there is one, so the test does not depend
  // on whether the fixture made it.
  Executar(
      "UPDATE OR INSERT INTO TCONFIGVIAGENS (NCHEMPRESA, LREL_CAIXAS_AGRUPAR_NAO_EXC, TNOME_AGRUPAMENTO_NAO_EXC, "
      "NPERC_RESERVA_VENDAS_PACOTES) VALUES (" +
      Texto(empresa_) + ", 1, 'Diversos', 10) MATCHING (NCHEMPRESA)");
  const int a = Pacote("Serra", 1, 1000);
  const int b = Pacote("Praia", 1, 1000);
  // The last argument makes this package an excursion. It therefore keeps its own key and name in
  // the reports, while the two packages above fall into the merged group.
  const int c = Pacote("Romaria", 1, 1000, 1);
  const int cliente = Pessoa("Joana");
  // This buyer's key is kept because the same person is the supplier of the expense below, which
  // lets the client's statement be tested from both sides.
  const int vendaA = Venda(a, cliente, 1, 1000);
  const int outraA = Venda(a, Pessoa("Lia"), 1, 1000);
  const int vendaB = Venda(b, Pessoa("Mara"), 1, 1000);
  const int vendaC = Venda(c, Pessoa("Nina"), 1, 1000);

  Recebido(core::tdVendaPacoteViagem, vendaA, 300, "2025-03-10 09:00:00");
  Lancar(core::tdVendaPacoteViagem, outraA, 1, "100.00");  // open: not cash
  // The refund is a document of its own, and the payable is launched against its key, not against
  // the sale's. The report has to go from the refund back to the sale to find the package.
  const int reembolso = Inserir("TBD_ReembolsoVendaPacoteViagem", {{"NCHVENDA_PACOTE_VIAGEM", vendaA},
                                                                   {"TDESCRICAO", "Devolução"},
                                                                   {"NCHMOEDA", 1},
                                                                   {"NVALOR", 50.0},
                                                                   {"DDATA_COTACAO", "11/03/2025"}});
  Pago(core::tdReembolsosVendasPacoteViagem, reembolso, 50, "2025-03-11 09:00:00");
  const int despesa = Inserir("TBD_DespesasPacoteViagem", {{"NCHPACOTE_VIAGEM", a},
                                                           {"NCHMOEDA", 1},
                                                           {"NVALOR", 80.0},
                                                           {"NCHFORNECEDOR", cliente},
                                                           {"DDATA_COTACAO", "12/03/2025"}});
  Pago(core::tdDespesaPacoteViagem, despesa, 80, "2025-03-12 09:00:00");
  // This transfer leaves the package, so package a sees just the outgoing 100. In the merged
  // group, which also holds package b, the outgoing and incoming sides cancel out.
  Transferir(vendaA, vendaB, 100, "13/03/2025 10:00:00");
  // Origin and destination are both sales of package a, so its cash has to show the transfer
  // twice, as -30 and +30, with no effect on the balance.
  Transferir(vendaA, outraA, 30, "13/03/2025 11:00:00");
  // The excursion's receivable was paid by a cheque not yet cleared.
  const int contaC = Recebido(core::tdVendaPacoteViagem, vendaC, 200, "2025-03-14 18:00:00");
  // The cheque is tied to the payment and not to the account: Pagamento runs first, inside the
  // expression, and its key goes into NCHPAGAMENTO.
  Executar("INSERT INTO TCHEQUES (NTIPO, NCHPAGAMENTO, NSTATUS, TNUMEROCHEQUE) VALUES (2, " +
           Texto(Pagamento(contaC, 200, true)) + ", 1, '000123')");

  const auto caixa = Linhas("TBD_PacotesViagens.SQLCaixaPacote", {{"PACOTE", a}});
  // Grouping by origin type gives pairs of side and signed value, so a row on the wrong side and a
  // row with the wrong sign both fail the comparison.
  std::map<int, std::vector<std::pair<int, double>>> porOrigem;
  for (const Linha& l : caixa) {
    porOrigem[l["NTIPODOCORIGEM"].get<int>()].emplace_back(l["TIPO_CONTA"].get<int>(), l["NVALORPAGO"].get<double>());
  }
  using Lados = std::vector<std::pair<int, double>>;
  // A single pair proves that the open receivable of 100 on the other sale stayed out.
  EXPECT_EQ(porOrigem[core::tdVendaPacoteViagem], (Lados{{1, 300}}));
  // In the package's cash the refund is a negative amount on the revenue side, so it lowers the
  // revenue total and does not raise the expenses. The client's statement further down places the
  // same refund on side 2.
  EXPECT_EQ(porOrigem[core::tdReembolsosVendasPacoteViagem], (Lados{{1, -50}}));
  EXPECT_EQ(porOrigem[core::tdDespesaPacoteViagem], (Lados{{2, -80}}));
  Lados transferencias = porOrigem[core::tdTransferenciaSaldoVendaPacoteViagem];
  // Sorting makes the comparison independent of the order in which the query returns the
  // transfers. Pairs compare by side and then by value, which gives -100, -30, 30.
  std::sort(transferencias.begin(), transferencias.end());
  EXPECT_EQ(transferencias, (Lados{{2, -100}, {2, -30}, {2, 30}}));
  // Stops here on an empty result, since taking the first or last element of an empty vector is
  // undefined behaviour.
  ASSERT_FALSE(caixa.empty());
  // Revenue is 300 received less the 50 refunded.
  EXPECT_DOUBLE_EQ(caixa[0]["TOTAL_RECEITAS"], 250.0);
  // Expenses are -80 - 100 - 30 + 30 = -180: incoming transfers are counted on the expense side
  // too, with a positive sign.
  EXPECT_DOUBLE_EQ(caixa[0]["TOTAL_DESPESAS"], -180.0);
  EXPECT_DOUBLE_EQ(caixa[0]["SALDO_TOTAL"], 70.0);
  // SALDO runs from row to row, so on the last row it must meet the total, 250 - 180 = 70.
  EXPECT_DOUBLE_EQ(caixa.back()["SALDO"], 70.0);

  // The buyer's own statement in the package: the refund stands on the
  // expense side, and what the person was paid as a supplier counts too.
  std::map<int, std::vector<std::pair<int, double>>> doCliente;
  const auto extrato = Linhas("TBD_PacotesViagens.SQLFinanceiroClientePacotes", {{"PACOTE", a}, {"CLIENTE", cliente}});
  for (const Linha& l : extrato) {
    doCliente[l["NTIPODOCORIGEM"].get<int>()].emplace_back(l["TIPO_CONTA"].get<int>(), l["NVALORPAGO"].get<double>());
    // The buyer was sold a place with no companions added, so the count must be zero on the
    // expense row as well, which has no sale behind it.
    EXPECT_EQ(l["QTD_ACOMPANHANTES"], 0);
  }
  // The whole map is compared, so a row of any further origin would fail. The two transfers made
  // from this person's sale are thus shown not to appear in the statement.
  EXPECT_EQ(doCliente, (std::map<int, Lados>{{core::tdVendaPacoteViagem, {{1, 300}}},
                                             {core::tdReembolsosVendasPacoteViagem, {{2, -50}}},
                                             {core::tdDespesaPacoteViagem, {{2, -80}}}}));
  ASSERT_FALSE(extrato.empty());
  // 300 - 50 - 80 = 170, the transfers playing no part.
  EXPECT_DOUBLE_EQ(extrato.back()["SALDO"], 170.0);
  std::map<int, double> pacotesCliente;
  for (const Linha& l : Linhas("TBD_PacotesViagens.SQLPacotesCliente", {{"CLIENTE", cliente}})) {
    // A row may come without a paid value, and reading null as a double would throw. The values
    // are added up per document because one sale can bring several rows.
    if (!l["NVALORPAGO"].is_null()) pacotesCliente[l["DOCUMENTO"].get<int>()] += l["NVALORPAGO"].get<double>();
  }
  // The expense paid to the person belongs to none of their sales and comes under document 0. The
  // sale shows its full 300, so the refund is not deducted in this query.
  EXPECT_EQ(pacotesCliente, (std::map<int, double>{{0, -80.0}, {vendaA, 300.0}}));

  // By period, whole days: the last day's evening counts. The merged group
  // holds both non-excursions, each row naming its package.
  const auto periodo =
      Linhas("TBD_PacotesViagens.SQLCaixasPacotesPorData", {{"DATA_DE", "01/03/2025"}, {"DATA_ATE", "14/03/2025"}});
  std::map<int, std::pair<std::string, double>> grupos;
  bool nomeiaPacote = false;
  for (const Linha& l : periodo) {
    // Assignment keeps the last row of each group, which is enough for the name and the package
    // total. The merged group has the key 0.
    grupos[l["CHAVE_PACOTE"].get<int>()] = {l["DESCRICAO_PACOTE"].get<std::string>(),
                                            l["SALDO_TOTAL_PACOTE"].get<double>()};
    nomeiaPacote = nomeiaPacote || l["TDESCRICAO"] == "Pacote (Serra)";
  }
  EXPECT_TRUE(nomeiaPacote);
  // The merged balance is 300 - 50 - 80 = 170: the 100 moved from a to b is inside the group and
  // cancels. The excursion stands alone with its 200, received although the cheque has not
  // cleared.
  EXPECT_EQ(grupos, (std::map<int, std::pair<std::string, double>>{{0, {"Diversos", 170.0}},
                                                                   {c, {Texto(c) + " - Romaria", 200.0}}}));
  // The grand total adds the two groups, 170 + 200.
  EXPECT_DOUBLE_EQ(periodo.back()["SALDO_TOTAL"], 370.0);
  for (const Linha& l :
       Linhas("TBD_PacotesViagens.SQLCaixasPacotesPorData", {{"DATA_DE", "01/03/2025"}, {"DATA_ATE", "13/03/2025"}})) {
    // The excursion's money came in on the 14th at 18:00, so a period ending on the 13th must
    // leave the package out altogether.
    EXPECT_NE(l["CHAVE_PACOTE"], c);
  }

  // The package list: a text of keys takes exactly those packages, whatever
  // the flags; the integer 0 selects by the flags; anything else is refused.
  auto pacotesDe = [&](const json& lista, int apenasExcursoes) {
    std::vector<int> chaves;
    for (const Linha& l : Linhas("TBD_PacotesViagens.SQLCaixasPacotesPorPacotes",
                                 {{"PACOTES_VIAGEM", lista}, {"APENAS_EXCURSOES", apenasExcursoes}})) {
      chaves.push_back(l["CHAVE_PACOTE"].get<int>());
    }
    // unique drops neighbouring repeats and nothing else. If a package's rows were split by
    // another package's, its key would remain twice and the comparisons below would fail.
    chaves.erase(std::unique(chaves.begin(), chaves.end()), chaves.end());
    return chaves;
  };
  // Package a is asked for by its own key but answers as group 0, because the merging applies
  // after the selection.
  EXPECT_EQ(pacotesDe(Texto(a) + "," + Texto(c), 0), (std::vector<int>{0, c}));
  // Package b is not an excursion, yet it comes back with the excursions-only flag set: a text
  // list overrules the flag.
  EXPECT_EQ(pacotesDe(Texto(b), 1), (std::vector<int>{0}));
  // With the integer 0 the flag decides, and just the excursion is left.
  EXPECT_EQ(pacotesDe(0, 1), (std::vector<int>{c}));
  EXPECT_TRUE(pacotesDe("", 0).empty());
  const kvt::teste::RespostaRest injecao =
      Dados("TBD_PacotesViagens.SQLCaixasPacotesPorPacotes", {{"PACOTES_VIAGEM", "1) OR (1 = 1"}});
  // Text that is more than a list of keys ends the call with status 500, and the error has to name
  // the parameter so that the caller can find the cause.
  EXPECT_EQ(injecao.status, 500);
  EXPECT_NE(injecao.json.value("erro", "").find("PACOTES_VIAGEM"), std::string::npos) << injecao.corpo;

  // The reserve: the excursion with an uncleared cheque keeps its whole
  // balance; the merged group may move its cash net of 10% of its sales.
  std::map<int, std::pair<double, double>> reserva;
  for (const Linha& l : Linhas("TBD_PacotesViagens.SQLRelatorioReservaFinanceiraDosPacotes", {{"PACOTES_VIAGEM", 0}})) {
    reserva[l["CHAVE_PACOTE"].get<int>()] = {l["VALOR_TRANSFERIDO_PACOTE"].get<double>(),
                                             l["SALDO_TOTAL_PACOTE"].get<double>()};
  }
  // The merged group's cash is 170, and 10% of the 300 received is 30, so 140 may be moved and 0
  // stays as balance. The excursion moves nothing and keeps 200.
  EXPECT_EQ(reserva, (std::map<int, std::pair<double, double>>{{0, {300 - 30 - 50 - 80, 0.0}}, {c, {0.0, 200.0}}}));
}

TEST_F(RelatoriosPacotesTest, EachPaymentTakesItsShareOfTheAccountAndTheBalanceFollowsIt) {
  const int pacote = Pacote("Serra", 1, 1000);
  const int venda = Venda(pacote, Pessoa("Olga"), 1, 1000);
  // Two companions join the first sale, which makes three people there. With the second sale's
  // buyer the package has the four that QTD_PESSOAS must show.
  for (const char* nome : {"Paulo", "Rita"}) {
    Sucesso("UpdateAdicionarAcompanhanteVendaPacoteViagem", {Texto(venda), Texto(Pessoa(nome))});
  }
  const int outra = Venda(pacote, Pessoa("Sara"), 1, 500);
  const int cancelada = Venda(pacote, Pessoa("Teo"), 1, 500);
  // Cancelled by direct SQL before the companion is added, so the sale holds two people who must
  // not be counted. Counting them would give 6 instead of 4.
  Executar("UPDATE TVENDAS_PACOTES_VIAGENS SET LVENDA_CANCELADA = 1 WHERE CHAVE = " + Texto(cancelada));
  Sucesso("UpdateAdicionarAcompanhanteVendaPacoteViagem", {Texto(cancelada), Texto(Pessoa("Ugo"))});

  const int comDesconto = Recebido(core::tdVendaPacoteViagem, venda, 600, "2025-03-10");
  // The discount is written after the settlement, so the account stays settled at 600 while the
  // sale's balance has to take off both amounts.
  Executar("UPDATE TCONTASRECEBER SET NDESCONTO = 50 WHERE CHAVE = " + Texto(comDesconto));
  Pagamento(comDesconto, 600, false);
  const int emDuas = Recebido(core::tdVendaPacoteViagem, outra, 300, "2025-03-11");
  // The payments of 50 and 100 deliberately do not add up to the settled 300. Shares and raw
  // values then differ, and a report that showed the payment itself would fail.
  Pagamento(emDuas, 50, false);
  Pagamento(emDuas, 100, false);
  Lancar(core::tdVendaPacoteViagem, cancelada, 1, "500.00");  // no payment: no row

  // The four reports select by package, sale date, payment date and a text list of packages. In
  // this data all of them reach the same sales, so one set of expectations serves them all.
  const std::vector<std::pair<const char*, json>> relatorios = {
      {"TBD_VendasPacotesViagens.SQLRelatorioVendasPacotes", {{"PACOTE_VIAGEM", pacote}}},
      {"TBD_VendasPacotesViagens.SQLRelatorioVendasPacotesPorData",
       {{"DATA_VENDA_DE", "05/03/2025"}, {"DATA_VENDA_ATE", "05/03/2025"}}},
      {"TBD_VendasPacotesViagens.SQLRelatorioVendasPacotesPorPagamento",
       {{"DATA_PAGAMENTO_DE", "10/03/2025"}, {"DATA_PAGAMENTO_ATE", "11/03/2025"}}},
      {"TBD_VendasPacotesViagens.SQLRelatorioVendasPorPacotes", {{"PACOTES_VIAGEM", Texto(pacote)}}},
  };
  for (const auto& [relatorio, parametros] : relatorios) {
    std::map<int, std::vector<std::pair<double, double>>> porVenda;
    for (const Linha& l : Linhas(relatorio, parametros)) {
      porVenda[l["CHAVE"].get<int>()].emplace_back(l["NVALORPAGO"].get<double>(), l["SALDO"].get<double>());
      // The head count is that of the whole package and is repeated on the rows of both sales.
      EXPECT_EQ(l["QTD_PESSOAS"], 4) << relatorio;
      // rfind with position 0 can match just at the start, so this requires the client text to
      // begin with the client's key and a dash.
      EXPECT_EQ(l["CLIENTE"].get<std::string>().rfind(l["NCHCLIENTE"].dump() + " - ", 0), 0u);
    }
    // The order of an account's payments is not part of the expectation. Sorting by value puts the
    // smaller share first for the indexed checks below.
    std::sort(porVenda[outra].begin(), porVenda[outra].end());
    using Pares = std::vector<std::pair<double, double>>;
    // The one payment covers the whole account and takes all 600. The balance is 1000 - 600 - 50
    // of discount = 350.
    EXPECT_EQ(porVenda[venda], (Pares{{600, 350}})) << relatorio;
    // The size is asserted before the indexing that follows, which would otherwise read past the
    // end.
    ASSERT_EQ(porVenda[outra].size(), 2u) << relatorio;
    // The payments total 150 against 300 settled, so 50 takes 50/150 of it, which is 100.
    EXPECT_DOUBLE_EQ(porVenda[outra][0].first, 100) << relatorio;
    // The other payment takes 100/150 of the 300, which is 200; together the shares give back the
    // settled amount.
    EXPECT_DOUBLE_EQ(porVenda[outra][1].first, 200) << relatorio;
    // count is used because the map's index operator would create the entry it is looking for.
    EXPECT_EQ(porVenda.count(cancelada), 0u) << relatorio;
  }
}

// Every other SQL text of the travel tables prepares and runs on the real
// schema with the parameters its clients send.
TEST_F(RelatoriosPacotesTest, EveryOtherTravelQueryRunsWithItsClientsParameters) {
  const int pacote = Pacote("Serra", 1, 1000);
  const int venda = Venda(pacote, Pessoa("Vera"), 1, 1000);
  // Parameter names must match those in the SQL texts. The fixed keys of 1 need not belong to a
  // row made here, since the loop checks that a query runs and not what it returns.
  const std::vector<std::pair<std::string, json>> consultas = {
      {"TBD_Moedas.SQLPesquisa", json::object()},
      {"TBD_Moedas.SQLListaMoedas", json::object()},
      {"TBD_Moedas.SQLMoedaPadraoEmpresa", {{"EMPRESA", empresa_}}},
      {"TBD_CotacoesMoedas.SQLPesquisa", json::object()},
      {"TBD_CotacoesMoedas.SQLCotacaoAtual", {{"MOEDA_BASE", dolar_}, {"MOEDA_COTACAO", 1}}},
      {"TBD_Custos.SQLPesquisa", json::object()},
      {"TBD_Custos.SQLDescricaoCusto", {{"CUSTO", 1}}},
      {"TBD_PrevisaoCustosPacoteViagem.SQLPesquisa", {{"PACOTE", pacote}}},
      {"TBD_PrevisaoCustosPacoteViagem.SQLCadastro", {{"PACOTE", pacote}}},
      {"TBD_ModelosContrato.SQLPesquisa", json::object()},
      {"TBD_ModelosContrato.SQLVariaveisEmpresa", {{"EMPRESA", empresa_}}},
      {"TBD_PacotesViagens.SQLPesquisa", json::object()},
      {"TBD_PacotesViagens.SQLDescricaoPacote", {{"PACOTE_VIAGEM", pacote}}},
      {"TBD_PacotesViagens.SQLExcursaoReligiosa", {{"PACOTE", pacote}}},
      {"TBD_ItensPacotesViagens.SQLPesquisa", json::object()},
      {"TBD_PacotesViagensItens.SQLPesquisa", {{"PACOTE", pacote}}},
      {"TBD_PacotesViagensItens.SQLCadastro", {{"PACOTE", pacote}}},
      {"TBD_GuiasPacotesViagens.SQLPesquisa", json::object()},
      {"TBD_GuiasPacotesViagens.SQLCadastro", {{"PACOTE", pacote}}},
      {"TBD_DespesasPacoteViagem.SQLPesquisa", {{"PACOTE", pacote}}},
      {"TBD_DespesasPacoteViagem.SQLCadastro", {{"PACOTE", pacote}}},
      {"TBD_DespesasPacoteViagem.SQLPacoteViagemOrigem", {{"DESPESA_PACOTE", 1}}},
      {"TBD_ReceitasAvulsasPacoteViagem.SQLPesquisa", {{"PACOTE", pacote}}},
      {"TBD_ReceitasAvulsasPacoteViagem.SQLCadastro", {{"PACOTE", pacote}}},
      {"TBD_VendasPacotesViagens.SQLClienteVenda", {{"VENDA_PACOTE", venda}}},
      {"TBD_ItensVendasPacotesViagens.SQLPesquisa", json::object()},
      {"TBD_ItensVendasPacotesViagens.SQLCadastro", {{"VENDA_PACOTE", venda}}},
      {"TBD_ExtrasVendaPacoteViagem.SQLPesquisa", {{"VENDA_PACOTE", venda}}},
      {"TBD_ExtrasVendaPacoteViagem.SQLCadastro", {{"VENDA_PACOTE", venda}}},
      {"TBD_ExtrasVendaPacoteViagem.SQLExtrasVendaPacoteViagem", {{"VENDA_PACOTE", venda}}},
      {"TBD_ReembolsoVendaPacoteViagem.SQLPesquisa", {{"VENDA_PACOTE", venda}}},
      {"TBD_ReembolsoVendaPacoteViagem.SQLCadastro", {{"VENDA_PACOTE", venda}}},
      {"TBD_ReembolsoVendaPacoteViagem.SQLListaReembolso", {{"VENDA_PACOTE", venda}}},
      {"TBD_ReembolsoVendaPacoteViagem.SQLValorAtualReembolso", {{"REEMBOLSO", 1}}},
      {"TBD_ComissoesVendaPacoteViagem.SQLComissoesVendaPacoteViagem", {{"VENDA_PACOTE", venda}}},
  };
  for (const auto& [consulta, parametros] : consultas) {
    const kvt::teste::RespostaRest r = Dados(consulta, parametros);
    // The query's name and the reply go into the message, as the loop does not stop at the first
    // failure and several queries may fail in one run.
    EXPECT_EQ(r.status, 200) << consulta << ": " << r.corpo;
  }
  // One of the queries is checked by value too, against the buyer stored in the sale's own row.
  EXPECT_EQ(Linhas("TBD_VendasPacotesViagens.SQLClienteVenda", {{"VENDA_PACOTE", venda}})[0]["NCHCLIENTE"],
            Inteiro("SELECT NCHCLIENTE FROM TVENDAS_PACOTES_VIAGENS WHERE CHAVE = " + Texto(venda)));
}

}  // namespace
}  // namespace kvt::fleet::testes
