// Travel packages over loopback HTTP: quotes and the conversion by the quote
// of the moment, a package with its items, guides and forecast, a sale with
// companions and supplements, a balance transfer between currencies, and
// the module's copies, changes and removals.

#include <gtest/gtest.h>

#include "core/db/connection_pool.h"
#include "fleet/tests/viagens_teste.h"
#include "testing/espera.h"
#include "testing/linhas_teste.h"

namespace kvt::fleet::testes {
namespace {

using nlohmann::json;

// Calls the server's data classes and package methods and checks what they answer, going to the
// tables by SQL where a state has to be set up or confirmed. The class adds nothing of its own:
// the helpers and the currencies dolar_ and euro_ come from ViagensTeste. The expected amounts
// rest on quotes of 5.0 for the dollar and 4.0 for the euro in currency 1, so other quotes in the
// base would change them. An insert gives back a key that later calls take, so the steps inside a
// test depend on their order.
class PacotesViagensTest : public ViagensTeste {};

// Works on top of the dollar quote of 01/03/2025 that the base class already stored at 5.0. The
// later steps depend on the earlier ones: the search table at the end expects the quote inserted
// and changed in between.
TEST_F(PacotesViagensTest, AQuoteIsUniquePerPairAndMomentPositiveAndFoundAtItsMoment) {
  // Same pair and moment as the stored quote but another value, 5.5 against 5.0: the refusal shows
  // that the value does not count towards being equal.
  const json dolarAgora = {
      {"DDATA_HORA_COTACAO", "01/03/2025"}, {"NCHMOEDA_BASE", dolar_}, {"NCHMOEDA_COTACAO", 1}, {"NVALOR", 5.5}};
  const kvt::teste::RespostaRest duplicada = TentarInserir("TBD_CotacoesMoedas", dolarAgora);
  EXPECT_EQ(duplicada.status, 500);
  EXPECT_EQ(duplicada.json.value("erro", ""), "Já existe uma cotação igual a essa cadastrada.");
  // Moved to a free day, so that the duplicate check has nothing to object to and the refusal can
  // come from the zero value alone.
  json zero = dolarAgora;
  zero["DDATA_HORA_COTACAO"] = "02/03/2025";
  zero["NVALOR"] = 0.0;
  EXPECT_EQ(TentarInserir("TBD_CotacoesMoedas", zero).json.value("erro", ""),
            "O valor da cotação deve ser maior que zero.");

  // A second quote in the middle of a day, so that the searches below can fall one second before
  // it and exactly on it.
  const int seguinte = Inserir("TBD_CotacoesMoedas", {{"DDATA_HORA_COTACAO", "10/03/2025 12:00:00"},
                                                      {"NCHMOEDA_BASE", dolar_},
                                                      {"NCHMOEDA_COTACAO", 1},
                                                      {"NVALOR", 6.0}});
  // Changing only the value of a stored quote is not a duplicate of itself;
  // moving it onto another quote's moment is.
  EXPECT_EQ(Atualizar("TBD_CotacoesMoedas", seguinte, {{"NVALOR", 6.25}}).status, 200);
  // The refused move must leave the quote at noon of 10/03/2025: the search table below still
  // finds it there, with the 6.25 of the change before.
  EXPECT_EQ(Atualizar("TBD_CotacoesMoedas", seguinte, {{"DDATA_HORA_COTACAO", "01/03/2025"}}).json.value("erro", ""),
            "Já existe uma cotação igual a essa cadastrada.");

  // One search and the NVALOR it must give; a null valor means that no quote applies.
  struct Caso {
    int base;
    int cotacao;
    const char* momento;
    json valor;
  };
  // A quote holds from its own moment until the next one of the same pair: at 11:59:59 the 5.0 of
  // 01/03 still counts, one second later the 6.25 does. The last row asks for currency 1 in
  // dollars, which has no stored quote, and gets null although the opposite direction has one.
  const Caso casos[] = {
      {dolar_, 1, "28/02/2025 23:59:59", nullptr},  // before the first quote: one row of nulls
      {dolar_, 1, "01/03/2025", 5.0},               // the exact moment of a quote
      {dolar_, 1, "10/03/2025 11:59:59", 5.0},
      {dolar_, 1, "10/03/2025 12:00:00", 6.25},
      {1, dolar_, "15/03/2025", nullptr},  // never inverted
  };
  for (const Caso& c : casos) {
    const auto linhas =
        Linhas("TBD_CotacoesMoedas.SQLCotacaoMoeda",
               {{"MOEDA_BASE", c.base}, {"MOEDA_COTACAO", c.cotacao}, {"DATA_HORA_COTACAO", c.momento}});
    // One row is expected even when no quote is found, so a caller reads nulls instead of meeting
    // an empty result. The assertion also guards the linhas[0] below.
    ASSERT_EQ(linhas.size(), 1u) << c.momento;
    EXPECT_EQ(linhas[0]["NVALOR"], c.valor) << c.momento;
    if (c.valor.is_null()) {
      EXPECT_TRUE(linhas[0]["FATOR"].is_null());
    } else {
      // FATOR is the inverse of the quote: 5.0 gives 0.2 and 6.25 gives 0.16. The tolerance
      // absorbs the rounding of the division.
      EXPECT_NEAR(linhas[0]["FATOR"].get<double>(), 1 / c.valor.get<double>(), 1e-12);
    }
  }
}

// Two clients saving the same quote at once: both pass the check, and the
// second's insert waits on the first's uncommitted row. Once the first
// commits, the second gets the system's message, not the engine's.
TEST_F(PacotesViagensTest, TheLoserOfTwoSimultaneousEqualQuotesGetsTheSystemsMessage) {
  // Has to name the same pair and moment as the SQL insert below, written there as '2025-03-20
  // 09:30:00'. If one of them differed, the two rows would not collide and the client would not
  // wait.
  const json quote = {{"DDATA_HORA_COTACAO", "20/03/2025 09:30:00"},
                      {"NCHMOEDA_BASE", dolar_},
                      {"NCHMOEDA_COTACAO", 1},
                      {"NVALOR", 5.7}};
  // A connection of its own keeps this transaction open, with its row uncommitted, while the
  // server handles the second client on another one.
  core::db::ConnectionLease primeiro = pool().Acquire();
  primeiro->StartTransaction();
  // The key comes from the generator, so the two inserts cannot clash on CHAVE, just on the quote
  // itself.
  primeiro->Execute(
      "INSERT INTO TCOTACOES_MOEDAS (CHAVE, DDATA_HORA_COTACAO, NCHMOEDA_BASE, NCHMOEDA_COTACAO, NVALOR) VALUES "
      "(GEN_ID(GNCOTACOES_MOEDAS, 1), '2025-03-20 09:30:00', " +
      Texto(dolar_) + ", 1, 5.7)");

  // Written by the client's thread and read after Juntar. Like primeiro, it is declared before
  // cliente and so destroyed after it, which keeps both alive for as long as the thread's object
  // exists.
  kvt::teste::RespostaRest segundo;
  // Left early, the test lets the row go before it waits for the client.
  kvt::teste::LinhasTeste cliente([&] { primeiro->Commit(); });
  cliente.Iniciar([&] { segundo = TentarInserir("TBD_CotacoesMoedas", quote); });
  // The server's check or insert is running, held by the first client's row.
  const bool esperando = kvt::teste::EsperarAte([&] {
    // Looks for a statement in execution (MON$STATE = 1) that names the quotes table. The query's
    // own text contains that name too, so without leaving out CURRENT_CONNECTION it would count
    // itself and the wait would end at once.
    return Inteiro(
               "SELECT COUNT(*) FROM MON$STATEMENTS WHERE MON$STATE = 1 AND MON$ATTACHMENT_ID <> "
               "CURRENT_CONNECTION AND MON$SQL_TEXT CONTAINING ' TCOTACOES_MOEDAS'") > 0;
  });
  // The row is released and the client joined before esperando is asserted, so a wait that timed
  // out still ends in order.
  primeiro->Commit();
  cliente.Juntar();
  // Without a client seen waiting, the message below would prove little: it could come from the
  // plain check finding a quote already committed.
  ASSERT_TRUE(esperando);
  EXPECT_EQ(segundo.status, 500) << segundo.corpo;
  EXPECT_EQ(segundo.json.value("erro", ""), "Já existe uma cotação igual a essa cadastrada.");
}

// Follows one dollar package through its values, items, guides and cost forecast. With the dollar
// at 5.0 the package of 1000 is worth 5000, while the one in currency 1 keeps its 700.
TEST_F(PacotesViagensTest, APackageInDollarsCopiesItsItemsAndTakesItsGuidesAllOrNothing) {
  const int pacote = Pacote("Disney", dolar_, 1000);
  const int emReais = Pacote("Serra", 1, 700);
  EXPECT_DOUBLE_EQ(Linhas("TBD_PacotesViagens.SQLValorAtualPacote", {{"PACOTE", pacote}})[0]["VALOR_ATUAL"], 5000.0);
  EXPECT_DOUBLE_EQ(Linhas("TBD_PacotesViagens.SQLValorAtualPacote", {{"PACOTE", emReais}})[0]["VALOR_ATUAL"], 700.0);

  const int ingresso = Inserir("TBD_ItensPacotesViagens",
                               {{"TDESCRICAO", "Ingresso"}, {"NCHMOEDA", dolar_}, {"NVALOR", 10.0}, {"LATIVO", 1}});
  const int seguro =
      Inserir("TBD_ItensPacotesViagens", {{"TDESCRICAO", "Seguro"}, {"NCHMOEDA", 1}, {"NVALOR", 20.0}, {"LATIVO", 1}});
  // The last argument is the optional mark. The calls return the keys of the package's own copies,
  // and the later changes and removals take those, not the keys of the items they were copied
  // from.
  const int itemIngresso = Sucesso("UpdateAdicionarItemPacoteViagem", {Texto(pacote), Texto(ingresso), "true"});
  const int itemSeguro = Sucesso("UpdateAdicionarItemPacoteViagem", {Texto(pacote), Texto(seguro), "false"});
  ASSERT_GT(itemIngresso, 0);
  ASSERT_GT(itemSeguro, 0);
  // Reads the list again at each call, so the same lambda shows the state before and after the
  // changes. The ticket of 10 dollars appears as 50.
  auto opcionais = [&] {
    std::vector<std::pair<std::string, double>> r;
    for (const auto& l : Linhas("TBD_PacotesViagensItens.SQLPacoteItens", {{"PACOTE", pacote}})) {
      r.emplace_back(l["TDESCRICAO"].get<std::string>(), l["VALOR_ATUAL"].get<double>());
    }
    return r;
  };
  // A copy not optional is not offered to sales.
  EXPECT_EQ(opcionais(), (std::vector<std::pair<std::string, double>>{{"Ingresso", 50.0}}));
  // Makes the insurance optional, which brings it into the list read below. The values that follow
  // are sent as text with a decimal comma.
  EXPECT_EQ(Sucesso("UpdatePacoteItemOpcional", {Texto(itemSeguro), "true"}), true);
  EXPECT_EQ(Sucesso("UpdateAlterarPacoteItem", {Texto(itemSeguro), "35,5"}), true);
  // Stored in whole cents.
  EXPECT_EQ(Sucesso("UpdateAlterarPacoteItem", {Texto(itemSeguro), "35,504"}), true);
  EXPECT_EQ(Sucesso("UpdateRemoverPacoteItem", {Texto(itemIngresso)}), true);
  // This single reading confirms three steps: the insurance became optional, 35,504 was stored as
  // 35.5, and the removed ticket is gone.
  EXPECT_EQ(opcionais(), (std::vector<std::pair<std::string, double>>{{"Seguro", 35.5}}));
  const kvt::teste::RespostaRest semPacote =
      Viagens("UpdateAdicionarItemPacoteViagem", {"987654", Texto(ingresso), "true"});
  EXPECT_EQ(semPacote.json.value("erro", ""), "O pacote de viagem nº 987654 não foi encontrado.");

  std::vector<int> guias;
  for (const char* nome : {"Ana", "Bia", "Caio"}) guias.push_back(Inserir("TBD_GuiasViagem", {{"TDESCRICAO", nome}}));
  // The guide keys travel as a JSON array in the request's body, apart from the package's key in
  // the parameters.
  const std::string lista = json(guias).dump();
  // A list with a key that is not a number, or a guide that cannot be
  // saved, leaves nothing behind; an empty list adds nothing.
  const kvt::teste::RespostaRest invalida =
      Viagens("UpdateAdicionarGuiasPacoteViagem", {Texto(pacote)}, json::array({guias[0], "x1"}).dump());
  EXPECT_EQ(invalida.status, 500);
  EXPECT_EQ(invalida.json.value("erro", ""), "A chave de guia de viagem \"x1\" não é um número inteiro.");
  // An empty list is no error: the call succeeds and answers false.
  EXPECT_EQ(Sucesso("UpdateAdicionarGuiasPacoteViagem", {Texto(pacote)}, "[]"), false);
  // The refused list had a good key before "x1", so a count of 0 shows that the first guide was
  // not kept either.
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TGUIAS_PACOTES_VIAGENS"), 0);
  EXPECT_EQ(Sucesso("UpdateAdicionarGuiasPacoteViagem", {Texto(pacote)}, lista), true);
  std::vector<int> naLista;
  for (const auto& l : Linhas("TBD_GuiasPacotesViagens.SQLListaGuias", {{"PACOTE_VIAGEM", pacote}})) {
    naLista.push_back(l["NCHGUIA_VIAGEM"].get<int>());
  }
  EXPECT_EQ(naLista, guias);
  // With a package given, the search offers the guides not yet in it, none here as the three were
  // added; with 0 it leaves none out.
  EXPECT_TRUE(Linhas("TBD_GuiasViagem.SQLPesquisa", {{"PACOTE_VIAGEM", pacote}}).empty());
  EXPECT_EQ(Linhas("TBD_GuiasViagem.SQLPesquisa", {{"PACOTE_VIAGEM", 0}}).size(), guias.size());

  // The forecast per person divides by the forecast clients; none for 0.
  const int custo = Inserir("TBD_Custos", {{"TDESCRICAO", "Hotel"}, {"LATIVO", "T"}});
  // 200 dollars at 5.0 make a forecast of 1000.
  Inserir("TBD_PrevisaoCustosPacoteViagem", {{"NCHPACOTE_VIAGEM", pacote},
                                             {"NCHCUSTO", custo},
                                             {"TDESCRICAO", "Hotel"},
                                             {"NCHMOEDA", dolar_},
                                             {"NVALOR", 200.0},
                                             {"NVALOR_COTACAO_PREVISAO", 5.0}});
  // Both sides are json values so that a number and a null fit the same pair. With 4 clients the
  // share is 1000 / 4 = 250; with 0 it is null instead of a division by zero, and the total stays
  // 1000.
  for (const auto& [clientes, porPessoa] : {std::pair{json(0), json(nullptr)}, std::pair{json(4), json(250.0)}}) {
    Executar("UPDATE TPACOTES_VIAGENS SET NPREVISAO_QTD_CLIENTES = " + clientes.dump() +
             " WHERE CHAVE = " + Texto(pacote));
    const auto previsao = Linhas("TBD_PrevisaoCustosPacoteViagem.SQLListaPrevisaoCustos", {{"PACOTE", pacote}});
    ASSERT_EQ(previsao.size(), 1u);
    EXPECT_DOUBLE_EQ(previsao[0]["VALOR_ATUAL"], 1000.0);
    EXPECT_EQ(previsao[0]["VALOR_ATUAL_PESSOA"], porPessoa) << clientes;
  }
}

// The sale is searched by its own key and must come back once for the buyer and once for each
// companion.
TEST_F(PacotesViagensTest, ASaleWithTwoCompanionsIsFoundUnderEachPersonAndCopiesItsSupplement) {
  const int pacote = Pacote("Europa", euro_, 900);
  const int cliente = Pessoa("Carla");
  const int venda = Venda(pacote, cliente, euro_, 900);
  std::vector<int> pessoas = {cliente};
  for (const char* nome : {"Davi", "Eva"}) {
    const int pessoa = Pessoa(nome);
    pessoas.push_back(pessoa);
    EXPECT_GT(Sucesso("UpdateAdicionarAcompanhanteVendaPacoteViagem", {Texto(venda), Texto(pessoa)}).get<int>(), 0);
  }
  std::vector<int> encontradas;
  for (const auto& l : Linhas("TBD_VendasPacotesViagens.SQLPesquisa", {{"PESQUISA", "CHAVE = " + Texto(venda)}})) {
    encontradas.push_back(l["NCHCLIENTE"].get<int>());
  }
  // The rows' order does not matter here, so the found keys are sorted. The expected list is not,
  // and relies on keys that grow in the order the people were created.
  std::sort(encontradas.begin(), encontradas.end());
  EXPECT_EQ(encontradas, pessoas);
  std::vector<std::string> nomes;
  for (const auto& l : Linhas("TBD_AcompanhantesPacotesViagem.SQLListaACompanhantes", {{"VENDA_PACOTE", venda}})) {
    nomes.push_back(l["TDESCRICAO"]);
  }
  EXPECT_EQ(nomes, (std::vector<std::string>{"Davi", "Eva"}));
  EXPECT_EQ(Viagens("UpdateAdicionarAcompanhanteVendaPacoteViagem", {Texto(venda), "987654"}).json.value("erro", ""),
            "A pessoa nº 987654 não foi encontrada.");

  const int item = Inserir("TBD_PacotesViagensItens", {{"NCHPACOTE_VIAGEM", pacote},
                                                       {"TDESCRICAO", "Passeio"},
                                                       {"NCHMOEDA", euro_},
                                                       {"NVALOR", 30.0},
                                                       {"LOPCIONAL", 1}});
  // Returns the key of the sale's copy of the item, which the change and the removal below take.
  const int suplemento = Sucesso("UpdateAdicionarItemVendaPacoteViagem", {Texto(venda), Texto(item)});
  ASSERT_GT(suplemento, 0);
  // Without a receivable the supplement converts at the package's end of
  // validity.
  const auto itens = Linhas("TBD_ItensVendasPacotesViagens.SQLItensVendaPacote", {{"VENDA_PACOTE", venda}});
  ASSERT_EQ(itens.size(), 1u);
  EXPECT_EQ(itens[0]["TDESCRICAO"], "Passeio");
  // 30 euros at 4.0 make 120.
  EXPECT_DOUBLE_EQ(itens[0]["VALOR_ATUAL"], 120.0);
  EXPECT_EQ(itens[0]["LANCADO"], "Não");
  EXPECT_EQ(Sucesso("UpdateAlterarItemVendaPacoteItem", {Texto(suplemento), "40"}), true);
  const auto valorAtual = [&] {
    return Linhas("TBD_ItensVendasPacotesViagens.SQLItensVendaPacote", {{"VENDA_PACOTE", venda}})[0]["VALOR_ATUAL"]
        .get<double>();
  };
  // Kept from the server instead of written as a number, so the check below says just that 40,004
  // is stored the same as 40.
  const double de40 = valorAtual();
  // Stored in whole cents.
  EXPECT_EQ(Sucesso("UpdateAlterarItemVendaPacoteItem", {Texto(suplemento), "40,004"}), true);
  EXPECT_DOUBLE_EQ(valorAtual(), de40);
  EXPECT_EQ(Sucesso("UpdateRemoverItemVendaPacoteItem", {Texto(suplemento)}), true);
  EXPECT_TRUE(Linhas("TBD_ItensVendasPacotesViagens.SQLItensVendaPacote", {{"VENDA_PACOTE", venda}}).empty());

  // Deleting the sale takes its companions with it.
  EXPECT_EQ(Excluir("TBD_VendasPacotesViagens", venda).status, 200);
  // Counts the whole table, which works because no other sale in this test has companions.
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TACOMPANHANTES_PAC_VIAGEM"), 0);
}

// 100 dollars at 5.0 are 500 in currency 1, and 500 at 4.0 for the euro are 125. The destination's
// balance falls from 900 to 775 and the origin's rises from 800 to 925.
TEST_F(PacotesViagensTest, ATransferOfDollarsIntoAEuroSaleShowsOnBothStatementsUntilRemoved) {
  const int pacote = Pacote("Europa", euro_, 900);
  const int origem = Venda(pacote, Pessoa("Fabio"), dolar_, 800);
  const int destino = Venda(pacote, Pessoa("Gil"), euro_, 900);
  const int transferencia = Inserir("TBD_TransferenciasSaldoVendaPacote", {{"NCHVENDA_PACOTE_VIAGEM_ORIGEM", origem},
                                                                           {"NCHVENDA_PACOTE_VIAGEM_DESTINO", destino},
                                                                           {"NCHMOEDA_ORIGEM", dolar_},
                                                                           {"NCHMOEDA_DESTINO", euro_},
                                                                           {"DDATA_COTACAO", "05/03/2025"},
                                                                           {"DDATA_HORA_TRANSFERENCIA", "06/03/2025"},
                                                                           {"NVALOR", 100.0}});
  // sinal turns the shared amounts positive for the sale that receives and negative for the one
  // that gives.
  struct Caso {
    int venda;
    double sinal;
    double saldo;
    const char* descricao;
  };
  for (const Caso& c : {Caso{destino, 1, 775, "Valor transferido da venda "},
                        Caso{origem, -1, 925, "Valor transferido para a venda "}}) {
    // The key passed as PACOTE_VIAGEM is the sale's. The transfer is the one row expected, as
    // neither sale has any payment.
    const auto linhas = Linhas("TBD_VendasPacotesViagens.SQLFinanceiroCliente", {{"PACOTE_VIAGEM", c.venda}});
    ASSERT_EQ(linhas.size(), 1u);
    const auto& l = linhas[0];
    EXPECT_EQ(l["NTIPODOCORIGEM"], 34);
    // Each statement names the sale on the other side of the transfer.
    EXPECT_EQ(l["TDESCRICAO"], c.descricao + Texto(c.venda == destino ? origem : destino));
    EXPECT_DOUBLE_EQ(l["NVALORPAGO"], 500 * c.sinal);
    EXPECT_DOUBLE_EQ(l["VALOR_ABATIDO_PACOTE"], 125 * c.sinal);
    EXPECT_DOUBLE_EQ(l["COTACAO"], 4.0);
    EXPECT_DOUBLE_EQ(l["SALDO"], c.saldo);
  }
  EXPECT_EQ(Sucesso("UpdateRemoverTransferenciaVendaPacote", {Texto(transferencia)}), true);
  EXPECT_TRUE(Linhas("TBD_VendasPacotesViagens.SQLFinanceiroCliente", {{"PACOTE_VIAGEM", destino}}).empty());
}

}  // namespace
}  // namespace kvt::fleet::testes
