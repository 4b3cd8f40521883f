// Goods receipts over HTTP: the generic writes keep every discount and
// total derived; TdmServerRecebimentoProdutos applies discounts, deletes
// items, links the payment condition and finishes a receipt into stock and
// prices, once, all or nothing.

#include <gtest/gtest.h>

#include "commerce/tests/comercio_teste.h"
#include "testing/rest/cliente_rest.h"
#include "testing/rest/dados_genericos_rest.h"

namespace kvt::commerce::testes {
namespace {

using nlohmann::json;

// Exercises goods receipts from entry to finish through HTTP calls, and reads the results back
// from the API and from the tables. The fixture holds two products and short helpers: receipts and
// items are created by generic inserts, then discounted, recalculated, deleted or finished by the
// receipt module, and each stored row is read afresh for checking. Finishing is the turning point:
// it moves stock and writes prices, and afterwards the receipt's lines, discounts and condition
// are closed. Direct SQL is used where a test needs a state that the API would not produce.
class RecebimentosTest : public ComercioServidorTeste {
 protected:
  void SetUp() override {
    ComercioServidorTeste::SetUp();
    parafuso_ = NovoProduto("Parafuso", {{"TCODIGO_PRODUTO", "PAR"}});
    porca_ = NovoProduto("Porca", {{"TCODIGO_PRODUTO", "POR"}});
  }

  // The fields come by value, so the caller's object is not touched. The description and date are
  // set last and replace any that were passed; later checks rely on both, in the stock report and
  // in the movement's date. No supplier key is set unless the caller gives one.
  int NovoRecebimento(json campos = json::object()) {
    campos["TDESCRICAO"] = "Fornecedor Ltda";
    campos["DDHRECEBIMENTO"] = "10/03/2025";
    return Inserir("TBD_RecebimentoProdutos", campos);
  }

  // The product code is chosen between the two fixture products: anything that is not parafuso_
  // gets "POR". A third product therefore needs its own insert, as the grid test does. The goods
  // go to loja_ unless the caller names another sub-stock.
  int NovoItem(int recebimento, int produto, double quantidade, double unitario, json campos = json::object()) {
    campos["NCHRECEBIMENTO_PRODUTOS"] = recebimento;
    campos["NCHPRODUTO"] = produto;
    campos["TCODIGO_PRODUTO"] = produto == parafuso_ ? "PAR" : "POR";
    campos["NCHUNIDADE_MEDIDA"] = unidade_;
    campos["NQUANTIDADE"] = quantidade;
    campos["NVALOR_UNITARIO"] = unitario;
    if (!campos.contains("NCHSUBESTOQUE")) campos["NCHSUBESTOQUE"] = loja_;
    return Inserir("TBD_ItensRecebimentoProdutos", campos);
  }

  // Returns a null JSON when there is no such row, which lets tests check existence with
  // is_null(). The row is a copy, so it has to be read again after a write.
  nlohmann::ordered_json Linha(const std::string& tabela, int chave) {
    const auto rows = Linhas(tabela + ".SQLCadastro", {{"CHAVE", chave}});
    return rows.empty() ? nlohmann::ordered_json() : rows[0];
  }
  // A stored NULL reads as 0.0, so an expected 0.0 does not tell the two apart. The field must
  // exist in the row, because [] on a const object cannot add it. This overload hides the base
  // class's Real(sql), which is why that one is called with its class name.
  double Real(const nlohmann::ordered_json& linha, const char* campo) {
    return linha[campo].is_null() ? 0.0 : linha[campo].get<double>();
  }

  kvt::teste::RespostaRest Modulo(const std::string& metodo, std::vector<std::string> argumentos) {
    return rest().Chamar("TdmServerRecebimentoProdutos", metodo, argumentos);
  }

  // Reads the product's purchase price from the price table. The query filters by product alone,
  // so it counts on a single price row for it.
  double Compra(int produto) {
    return ComercioServidorTeste::Real("SELECT NVALOR_COMPRA FROM TTABELA_PRECO_PRODUTO WHERE NCHPRODUTO = " +
                                       std::to_string(produto));
  }
  // Counts the movements of the whole table, so tests compare a count taken before with one taken
  // after.
  std::int64_t Movimentos() { return Inteiro("SELECT COUNT(*) FROM TMOVIMENTACOES_ESTOQUES"); }

  int parafuso_ = 0;
  int porca_ = 0;
};

TEST_F(RecebimentosTest, DiscountsAndTotalsFollowEveryWrite) {
  const int r = NovoRecebimento();
  // 10 x 5.00 with 5.00 off; 2 x 50.00 with 10 % off.
  const int a = NovoItem(r, parafuso_, 10, 5.0, {{"NVALOR_DESCONTO", 5.0}});
  // The two items enter their discount from opposite sides, one as a value and one as a
  // percentage, and the server has to derive the other. 5.00 of 50.00 gives 10 %, and 10 % of
  // 100.00 gives 10.00.
  const int b = NovoItem(r, porca_, 2, 50.0, {{"NPERC_DESCONTO", 10.0}});
  nlohmann::ordered_json ia = Linha("TBD_ItensRecebimentoProdutos", a);
  EXPECT_DOUBLE_EQ(Real(ia, "NPERC_DESCONTO"), 10.0);
  nlohmann::ordered_json ib = Linha("TBD_ItensRecebimentoProdutos", b);
  EXPECT_DOUBLE_EQ(Real(ib, "NVALOR_DESCONTO"), 10.0);

  // 10 % on the whole: 13.50 of the items' net 135.
  ASSERT_EQ(kvt::teste::AtualizarRest(rest(), "TBD_RecebimentoProdutos", r, {{"NPERC_DESCONTO", 10.0}}).status, 200);
  nlohmann::ordered_json h = Linha("TBD_RecebimentoProdutos", r);
  // Gross 50 + 100 = 150, less item discounts of 5 + 10 = 15, leaves 135. The receipt's 10 %
  // applies to that net, not to the 150, so it is 13.50 and the total 121.50.
  EXPECT_DOUBLE_EQ(Real(h, "NVALOR_RECEBIMENTO"), 150.0);
  EXPECT_DOUBLE_EQ(Real(h, "NVALOR_DESCONTO_PRODUTOS"), 15.0);
  EXPECT_DOUBLE_EQ(Real(h, "NVALOR_DESCONTO"), 13.5);
  EXPECT_DOUBLE_EQ(Real(h, "NVALOR_TOTAL"), 121.5);
  // 1 records that the percentage was the side last entered; a value that came last is recorded as
  // 2, as the item shows further down.
  EXPECT_EQ(h["NTIPO_ALTERACAO_DESCONTO"], 1);
  ia = Linha("TBD_ItensRecebimentoProdutos", a);
  // The receipt's discount is spread by each item's net value: 13.50 x 45 / 135 = 4.50 falls to
  // the screws, leaving 45 - 4.50 = 40.50.
  EXPECT_DOUBLE_EQ(Real(ia, "NVALOR_DESCONTO_RECEBIMENTO"), 4.5);
  EXPECT_DOUBLE_EQ(Real(ia, "NVALOR_TOTAL"), 40.5);

  // The value entered through the module: 27 on 135 is 10 %.
  kvt::teste::RespostaRest resposta = Modulo("AplicarDescontoRecebimento", {std::to_string(r), "1", "27"});
  ASSERT_EQ(resposta.status, 200) << resposta.corpo;
  EXPECT_EQ(resposta.json, json::array({true}));
  h = Linha("TBD_RecebimentoProdutos", r);
  // The base is still the items' net: 27 / 135 = 20 %, and 135 - 27 = 108.
  EXPECT_DOUBLE_EQ(Real(h, "NPERC_DESCONTO"), 20.0);
  EXPECT_DOUBLE_EQ(Real(h, "NVALOR_TOTAL"), 108.0);

  // An item's percentage entered again derives its value; after a change of
  // quantity the value, derived last, is what stays.
  ASSERT_EQ(kvt::teste::AtualizarRest(rest(), "TBD_ItensRecebimentoProdutos", b, {{"NPERC_DESCONTO", 10.0}}).status,
            200);
  EXPECT_EQ(Linha("TBD_ItensRecebimentoProdutos", b)["NTIPO_ALTERACAO_DESCONTO"], 1);
  ASSERT_EQ(kvt::teste::AtualizarRest(rest(), "TBD_ItensRecebimentoProdutos", b, {{"NQUANTIDADE", 4.0}}).status, 200);
  ib = Linha("TBD_ItensRecebimentoProdutos", b);
  // With the percentage marked as the entered side, 4 x 50 = 200 at 10 % gives 20.00. That
  // derivation turns the mark to 2, so the next change of quantity starts from the value.
  EXPECT_DOUBLE_EQ(Real(ib, "NVALOR_DESCONTO"), 20.0);
  EXPECT_EQ(ib["NTIPO_ALTERACAO_DESCONTO"], 2);
  ASSERT_EQ(kvt::teste::AtualizarRest(rest(), "TBD_ItensRecebimentoProdutos", b, {{"NQUANTIDADE", 8.0}}).status, 200);
  ib = Linha("TBD_ItensRecebimentoProdutos", b);
  // Now the 20.00 stays and the percentage follows: 20 of 8 x 50 = 400 is 5 %. The same kind of
  // update gives a different result from the one before because of the stored mark.
  EXPECT_DOUBLE_EQ(Real(ib, "NVALOR_DESCONTO"), 20.0);
  EXPECT_DOUBLE_EQ(Real(ib, "NPERC_DESCONTO"), 5.0);

  // Deleting an item recomputes the header; one with grid rows stays.
  const int grade = Inserir("TBD_GradeProdutos", {{"TDESCRICAO", "P"}});
  Inserir("TBD_GradeItensRecebimento",
          {{"NCHGRADE_PRODUTOS", grade}, {"NCHITEM_RECEBIMENTO", b}, {"NQUANTIDADE", 1.0}});
  resposta = Modulo("ExcluirItemRecebimento", {std::to_string(b)});
  // A refusal because of grid rows is an ordinary answer of false, unlike the 500 given for an
  // unknown or finished receipt.
  EXPECT_EQ(resposta.json, json::array({false})) << resposta.corpo;
  EXPECT_FALSE(Linha("TBD_ItensRecebimentoProdutos", b).is_null());
  resposta = Modulo("ExcluirItemRecebimento", {std::to_string(a)});
  EXPECT_EQ(resposta.json, json::array({true})) << resposta.corpo;
  h = Linha("TBD_RecebimentoProdutos", r);
  // What remains is the nuts' line, 8 x 50 = 400.
  EXPECT_DOUBLE_EQ(Real(h, "NVALOR_RECEBIMENTO"), 400.0);

  // A recalculation on request puts back totals that a direct write broke.
  Executar("UPDATE TRECEBIMENTO_PRODUTOS SET NVALOR_TOTAL = 0 WHERE CHAVE = " + std::to_string(r));
  resposta = Modulo("RecalcularTotaisRecebimento", {std::to_string(r)});
  EXPECT_EQ(resposta.json, json::array({true})) << resposta.corpo;
  h = Linha("TBD_RecebimentoProdutos", r);
  // The header's discount is read back from the same row, so the check is on how the fields fit
  // together: gross 400, less the item's 20, less that discount.
  EXPECT_DOUBLE_EQ(Real(h, "NVALOR_TOTAL"), 400.0 - 20.0 - Real(h, "NVALOR_DESCONTO"));
  // Rules out the 0 written above, which the previous equation would accept if the discount came
  // to 380.
  EXPECT_GT(Real(h, "NVALOR_TOTAL"), 0.0);
}

TEST_F(RecebimentosTest, BadDiscountsAndUnknownReceiptsAreRefused) {
  const int r = NovoRecebimento();
  // 2 x 10.00 makes 20.00 the highest value discount that this receipt can take.
  NovoItem(r, parafuso_, 2, 10.0);
  struct Caso {
    const char* nome;
    std::vector<std::string> argumentos;
    int status;
    std::string corpo;  // the error, or the JSON answer
  };
  // The second argument selects the kind: 0 is a percentage, 1 a value, and 2 and 4 are refused.
  // The amounts are text with a decimal comma, and 20,01 is one cent above the items' 20,00, just
  // past the limit.
  const Caso casos[] = {
      {"kind 2", {std::to_string(r), "2", "5"}, 500, "Tipo de desconto inválido."},
      {"kind 4", {std::to_string(r), "4", "5"}, 500, "Tipo de desconto inválido."},
      {"250 %", {std::to_string(r), "0", "250"}, 500, "O percentual de desconto deve estar entre 0 e 100."},
      {"-50 %", {std::to_string(r), "0", "-50"}, 500, "O percentual de desconto deve estar entre 0 e 100."},
      {"value above the items",
       {std::to_string(r), "1", "20,01"},
       500,
       "O valor do desconto (20,01) não pode ser maior que o valor a que se aplica (20,00)."},
      {"negative value", {std::to_string(r), "1", "-1"}, 500, "O valor do desconto não pode ser negativo(a)."},
      {"text amount", {std::to_string(r), "0", "muito"}, 500, ""},
      {"text key", {"abc", "0", "5"}, 500, ""},
      {"no receipt", {"999999", "0", "5"}, 500, "Recebimento de produtos Nº 999999 não encontrado."},
  };
  for (const Caso& c : casos) {
    const kvt::teste::RespostaRest resposta = Modulo("AplicarDescontoRecebimento", c.argumentos);
    EXPECT_EQ(resposta.status, c.status) << c.nome << ": " << resposta.corpo;
    // An empty text means that the sentence is not compared. The two cases with unreadable text
    // check the status alone.
    if (c.status == 500 && !c.corpo.empty()) {
      EXPECT_EQ(resposta.Erro(), c.corpo) << c.nome;
    }
    if (c.status == 200) {
      EXPECT_EQ(resposta.json.dump(), c.corpo) << c.nome;
    }
  }
  // None of the refused calls may have left a discount behind. This holds for a stored NULL too,
  // as Real() reads it as 0.
  EXPECT_DOUBLE_EQ(Real(Linha("TBD_RecebimentoProdutos", r), "NVALOR_DESCONTO"), 0.0);
  EXPECT_EQ(Modulo("ExcluirItemRecebimento", {"999999"}).Erro(),
            "Item de recebimento de produtos Nº 999999 não encontrado.");
  EXPECT_EQ(Modulo("VincularCondicaoPagamento", {"999999", "0"}).Erro(),
            "Recebimento de produtos Nº 999999 não encontrado.");
}

// Receipts typed by hand carry no invoice number: a supplier has as many
// as the shop makes. Only a receipt of the same supplier's invoice (number,
// model and series) is refused.
TEST_F(RecebimentosTest, ASupplierHasManyManualReceiptsAndEachInvoiceOnce) {
  const int fornecedor = Inserir("TBD_CadastroEntidade", {{"TDESCRICAO", "Fornecedor Ltda"}});
  // Three in a row, because a uniqueness rule that treated missing invoice numbers as equal would
  // refuse the second one.
  for (int vez = 0; vez < 3; ++vez) {
    const kvt::teste::RespostaRest manual = TentarInserir(
        "TBD_RecebimentoProdutos",
        {{"NCHFORNECEDOR", fornecedor}, {"TDESCRICAO", "Fornecedor Ltda"}, {"DDHRECEBIMENTO", "10/03/2025"}});
    EXPECT_EQ(manual.status, 200) << vez << ": " << manual.corpo;
  }
  const json nota = {{"NCHFORNECEDOR", fornecedor}, {"TDESCRICAO", "Fornecedor Ltda"}, {"DDHRECEBIMENTO", "10/03/2025"},
                     {"NNUMERO_NOTA_FISCAL", 10},   {"NMODELO_NOTA_FISCAL", 55},       {"NSERIE_NOTA_FISCAL", 1}};
  EXPECT_EQ(TentarInserir("TBD_RecebimentoProdutos", nota).status, 200);
  json outraSerie = nota;
  // The supplier, number and model stay the same, so this shows that the series alone makes it
  // another invoice.
  outraSerie["NSERIE_NOTA_FISCAL"] = 2;
  EXPECT_EQ(TentarInserir("TBD_RecebimentoProdutos", outraSerie).status, 200);
  // Counted after the accepted inserts and right before the repeated one, so that a row stored
  // despite the error would show.
  const std::int64_t antes = Inteiro("SELECT COUNT(*) FROM TRECEBIMENTO_PRODUTOS");
  const kvt::teste::RespostaRest repetida = TentarInserir("TBD_RecebimentoProdutos", nota);
  EXPECT_NE(repetida.status, 200) << repetida.corpo;
  EXPECT_FALSE(repetida.Erro().empty()) << repetida.corpo;
  kvt::teste::ExpectSemTextoDoMotor(repetida);
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TRECEBIMENTO_PRODUTOS"), antes);
}

TEST_F(RecebimentosTest, AFinishedReceiptIsInStockAndPricesAndStaysAsItWas) {
  // The condition gets a fixed key by direct insert, so that the checks before and after the
  // finish can name it.
  Executar("INSERT INTO TCONDICAO_PAGAMENTO_DOCUMENTO (CHAVE, NVALORTOTAL) VALUES (9001, 40.5)");
  // The receipt's discount is given while it has no items yet. It must still reach the items added
  // next, as the unit costs below show.
  const int r = NovoRecebimento({{"NPERC_DESCONTO", 10.0}});
  const int a = NovoItem(r, parafuso_, 10, 5.0, {{"NVALOR_DESCONTO", 5.0}});
  // The nuts go to another sub-stock than the screws, which proves that stock is placed by each
  // item's own sub-stock.
  const int b = NovoItem(r, porca_, 2, 50.0, {{"NPERC_DESCONTO", 10.0}, {"NCHSUBESTOQUE", deposito_}});
  // Linked before the finish, since a finished receipt refuses a change of condition.
  kvt::teste::RespostaRest resposta = Modulo("VincularCondicaoPagamento", {std::to_string(r), "9001"});
  EXPECT_EQ(resposta.json, json::array({true})) << resposta.corpo;
  EXPECT_EQ(Linha("TBD_RecebimentoProdutos", r)["NCHCOND_PAGAMENTO_DOC"], 9001);

  resposta = Modulo("FinalizarRecebimento", {std::to_string(r)});
  ASSERT_EQ(resposta.status, 200) << resposta.corpo;
  EXPECT_EQ(resposta.json, json::array({true}));
  EXPECT_EQ(Linha("TBD_RecebimentoProdutos", r)["LRECEBIMENTO_FINALIZADO"], 1);
  EXPECT_DOUBLE_EQ(Saldo(parafuso_, loja_), 10.0);
  EXPECT_DOUBLE_EQ(Saldo(porca_, deposito_), 2.0);
  // The unit cost carries the item's discount and its share of the
  // receipt's: 5.00 - 0.50 - 0.45.
  EXPECT_NEAR(Compra(parafuso_), 4.05, 1e-9);
  EXPECT_NEAR(ComercioServidorTeste::Real("SELECT NVALOR_CUSTO FROM TTABELA_PRECO_PRODUTO WHERE NCHPRODUTO = " +
                                          std::to_string(parafuso_)),
              4.05, 1e-9);
  // The same rule as for the screws: 50.00 less 10 % is 45.00, less the receipt's 10 % of that,
  // 4.50, is 40.50.
  EXPECT_NEAR(Compra(porca_), 40.5, 1e-9);
  // The time of entry is cast to a date, so the check depends on the receipt's day and not on an
  // hour.
  const auto movimento = ctx().Conexao().Query(
      "SELECT NTIPO_DOCUMENTO, NCHITEM_DOCUMENTO, CAST(DHMOVIMENTACAO_FISCAL AS DATE) FROM TMOVIMENTACOES_ESTOQUES "
      "WHERE NCHPRODUTO = " +
      std::to_string(parafuso_));
  ASSERT_EQ(movimento.RecordCount(), 1u);
  EXPECT_EQ(movimento.AsInteger(0, 0), 14);
  // The movement points to the receipt's item, not to the receipt, and below it carries the
  // receipt's own date instead of the day of the run.
  EXPECT_EQ(movimento.AsInteger(0, 1), a);
  EXPECT_EQ(movimento.AsText(0, 2), "10/03/2025");

  // The stock report names the latest supplier.
  const auto relatorio = Linhas("TBD_ProdutosSubestoques.SQLRelatorioEstoqueProdutos", {{"TABELA_PRECO", tabela_}});
  ASSERT_EQ(relatorio.size(), 2u);
  // The receipt was given no supplier key, so the name expected here is the one entered as its
  // description.
  EXPECT_EQ(relatorio[0]["FORNECEDOR"], "Fornecedor Ltda");
  EXPECT_EQ(relatorio[0]["TDESCRICAO"], "Parafuso");
  EXPECT_DOUBLE_EQ(relatorio[0]["QTD"].get<double>(), 10.0);
  EXPECT_EQ(relatorio[1]["TDESCRICAO"], "Porca");

  // Nothing of it changes any more: not its lines, discounts, condition,
  // nor a second entry into stock. Its description still may.
  const std::int64_t movimentos = Movimentos();
  const std::string fechado = "O recebimento nº " + std::to_string(r) + " já foi finalizado e não pode ser alterado.";
  struct Caso {
    const char* nome;
    kvt::teste::RespostaRest resposta;
    std::string erro;
  };
  // Each entry holds a response already received: the nine attempts are made in the order written,
  // before the first is checked. An attempt that got through could therefore affect the ones after
  // it.
  const Caso casos[] = {
      {"finish again", Modulo("FinalizarRecebimento", {std::to_string(r)}), "O recebimento já foi finalizado."},
      {"discount", Modulo("AplicarDescontoRecebimento", {std::to_string(r), "0", "50"}), fechado},
      {"condition", Modulo("VincularCondicaoPagamento", {std::to_string(r), "0"}), fechado},
      {"delete item", Modulo("ExcluirItemRecebimento", {std::to_string(b)}), fechado},
      {"item update", kvt::teste::AtualizarRest(rest(), "TBD_ItensRecebimentoProdutos", a, {{"NQUANTIDADE", 99.0}}),
       fechado},
      {"new item",
       TentarInserir("TBD_ItensRecebimentoProdutos", {{"NCHRECEBIMENTO_PRODUTOS", r},
                                                      {"NCHPRODUTO", parafuso_},
                                                      {"NCHUNIDADE_MEDIDA", unidade_},
                                                      {"NQUANTIDADE", 1.0}}),
       fechado},
      {"reopen", kvt::teste::AtualizarRest(rest(), "TBD_RecebimentoProdutos", r, {{"LRECEBIMENTO_FINALIZADO", 0}}),
       "O campo LRECEBIMENTO_FINALIZADO da tabela TRECEBIMENTO_PRODUTOS só é alterado pelo método "
       "FinalizarRecebimento; "
       "deixe-o fora da alteração ou envie o valor gravado."},
      {"generic item delete",
       rest().Chamar("TServerMethods", "CancelExcluirDados", {"TBD_ItensRecebimentoProdutos", std::to_string(a)}),
       fechado},
      {"generic receipt delete",
       rest().Chamar("TServerMethods", "CancelExcluirDados", {"TBD_RecebimentoProdutos", std::to_string(r)}), fechado},
  };
  for (const Caso& c : casos) {
    EXPECT_EQ(c.resposta.status, 500) << c.nome << ": " << c.resposta.corpo;
    EXPECT_EQ(c.resposta.Erro(), c.erro) << c.nome;
  }
  EXPECT_EQ(Movimentos(), movimentos);
  EXPECT_DOUBLE_EQ(Saldo(parafuso_, loja_), 10.0);
  // The attempts sent 50 % for the discount, 0 for the condition and 99 for the quantity. The
  // values from before the finish must still stand.
  const nlohmann::ordered_json h = Linha("TBD_RecebimentoProdutos", r);
  EXPECT_DOUBLE_EQ(Real(h, "NPERC_DESCONTO"), 10.0);
  EXPECT_EQ(h["NCHCOND_PAGAMENTO_DOC"], 9001);
  EXPECT_DOUBLE_EQ(Real(Linha("TBD_ItensRecebimentoProdutos", a), "NQUANTIDADE"), 10.0);
  EXPECT_EQ(kvt::teste::AtualizarRest(rest(), "TBD_RecebimentoProdutos", r, {{"TDESCRICAO", "Outro nome"}}).status,
            200);
}

TEST_F(RecebimentosTest, AFinishThatCannotPlaceEveryItemLeavesNothing) {
  // Lines stored behind the API's back (or before quantities were checked
  // on every write): the finish refuses them all the same.
  struct Caso {
    const char* nome;
    // A piece of SQL that goes after SET, so a case can put any column of the line into a bad
    // state.
    std::string alteracao;
    std::string erro;
  };
  const Caso casos[] = {
      {"quantity 0", "NQUANTIDADE = 0", "A quantidade do produto POR no recebimento deve ser maior que zero."},
      {"negative quantity", "NQUANTIDADE = -1", "A quantidade do produto POR no recebimento deve ser maior que zero."},
      {"no sub-stock", "NCHSUBESTOQUE = NULL", "O subestoque 0 não foi encontrado."},
  };
  for (const Caso& c : casos) {
    // A new receipt for each case keeps the bad line of one from deciding the result of the next.
    const int r = NovoRecebimento();
    // The good line is stored ahead of the bad one. Its stock entry and its price are what must
    // not survive when the other line is refused.
    NovoItem(r, parafuso_, 10, 5.0);
    const int ruim = NovoItem(r, porca_, 1, 8.0);
    // The item is inserted with valid values first and then altered directly, which bypasses the
    // checks made on API writes.
    Executar("UPDATE TITENS_RECEBIMENTO_PRODUTOS SET " + c.alteracao + " WHERE CHAVE = " + std::to_string(ruim));
    const std::int64_t movimentos = Movimentos();
    const kvt::teste::RespostaRest resposta = Modulo("FinalizarRecebimento", {std::to_string(r)});
    EXPECT_EQ(resposta.status, 500) << c.nome << ": " << resposta.corpo;
    EXPECT_EQ(resposta.Erro(), c.erro) << c.nome;
    EXPECT_EQ(Movimentos(), movimentos) << c.nome;
    // The price is still zero in each round because none of the finishes succeeds, so the cases
    // can share the product.
    EXPECT_DOUBLE_EQ(Compra(parafuso_), 0.0) << c.nome;
    // The mark must still be NULL, as it was before the call, and not merely 0.
    EXPECT_TRUE(Linha("TBD_RecebimentoProdutos", r)["LRECEBIMENTO_FINALIZADO"].is_null()) << c.nome;
  }
  const kvt::teste::RespostaRest nenhum = Modulo("FinalizarRecebimento", {"999999"});
  EXPECT_EQ(nenhum.status, 500);
  EXPECT_EQ(nenhum.Erro(), "O recebimento nº 999999 não foi encontrado.");
  // A receipt without items only becomes finished.
  const int vazio = NovoRecebimento();
  EXPECT_EQ(Modulo("FinalizarRecebimento", {std::to_string(vazio)}).json, json::array({true}));
  EXPECT_EQ(Linha("TBD_RecebimentoProdutos", vazio)["LRECEBIMENTO_FINALIZADO"], 1);
}

TEST_F(RecebimentosTest, AGridProductReceivedAddsItsGridQuantities) {
  const int grade = NovoProduto("Camiseta", {{"LCONTROLA_GRADE", 1}, {"TCODIGO_PRODUTO", "CAM"}});
  const int p = Inserir("TBD_GradeProdutos", {{"TDESCRICAO", "P"}});
  const int r = NovoRecebimento();
  // Written out in full because NovoItem() would give this product the code "POR".
  const int item = Inserir("TBD_ItensRecebimentoProdutos", {{"NCHRECEBIMENTO_PRODUTOS", r},
                                                            {"NCHPRODUTO", grade},
                                                            {"TCODIGO_PRODUTO", "CAM"},
                                                            {"NCHUNIDADE_MEDIDA", unidade_},
                                                            {"NCHSUBESTOQUE", loja_},
                                                            {"NQUANTIDADE", 3.0},
                                                            {"NVALOR_UNITARIO", 20.0}});
  // The grid row accounts for the item's whole quantity: 3 pieces, all in size P.
  Inserir("TBD_GradeItensRecebimento", {{"NCHGRADE_PRODUTOS", p}, {"NCHITEM_RECEBIMENTO", item}, {"NQUANTIDADE", 3.0}});
  const auto grades =
      Linhas("TBD_GradeItensRecebimento.SQLVisualizacaoGradeItemRecebimento", {{"ITEM_RECEBIMENTO", item}});
  ASSERT_EQ(grades.size(), 1u);
  EXPECT_EQ(grades[0]["CHAVE_GRADE"], p);
  ASSERT_EQ(Modulo("FinalizarRecebimento", {std::to_string(r)}).json, json::array({true}));
  // The received 3 must arrive in the product's grid stock, which started without any. The query
  // filters by product alone, and that is enough because a single grid is used.
  EXPECT_DOUBLE_EQ(ComercioServidorTeste::Real("SELECT NQUANTIDADE FROM TVINCULO_GRADE_PRODUTO WHERE NCHPRODUTO = " +
                                               std::to_string(grade)),
                   3.0);
  // Its grid rows are closed with it.
  const kvt::teste::RespostaRest r2 = TentarInserir(
      "TBD_GradeItensRecebimento", {{"NCHGRADE_PRODUTOS", p}, {"NCHITEM_RECEBIMENTO", item}, {"NQUANTIDADE", 1.0}});
  EXPECT_EQ(r2.status, 500) << r2.corpo;
}

// The lists and searches of receipts run as the clients call them: the
// default search leaves finished receipts out.
TEST_F(RecebimentosTest, ListsAndSearchesRun) {
  // The invoice's number, model and series are set here for the count at the end of the test,
  // which looks for 77, 55 and 1.
  const int aberto =
      NovoRecebimento({{"NNUMERO_NOTA_FISCAL", 77}, {"NMODELO_NOTA_FISCAL", 55}, {"NSERIE_NOTA_FISCAL", 1}});
  const int item = NovoItem(aberto, parafuso_, 2, 3.0);
  // Having no items, this receipt can be finished without touching stock, and it later serves as
  // the empty case for the totals.
  const int fechado = NovoRecebimento();
  ASSERT_EQ(Modulo("FinalizarRecebimento", {std::to_string(fechado)}).json, json::array({true}));
  const auto chaves = [](const std::vector<nlohmann::ordered_json>& linhas) {
    std::vector<int> c;
    for (const auto& l : linhas) c.push_back(l["CHAVE"].get<int>());
    return c;
  };
  EXPECT_EQ(chaves(Linhas("TBD_RecebimentoProdutos.SQLPesquisa")), std::vector<int>{aberto});
  // Whatever its name suggests, passing 1 in NAO_FINALIZADOS widens the search: both the open and
  // the finished receipt come back.
  EXPECT_EQ(chaves(Linhas("TBD_RecebimentoProdutos.SQLPesquisa", {{"NAO_FINALIZADOS", 1}})).size(), 2u);
  EXPECT_EQ(chaves(Linhas("TBD_ItensRecebimentoProdutos.SQLPesquisa", {{"RECEBIMENTO", aberto}})),
            std::vector<int>{item});
  // This query goes by the item's key, so with key 0 the receipt's own item is not returned even
  // though the receipt matches.
  EXPECT_EQ(chaves(Linhas("TBD_ItensRecebimentoProdutos.SQLCadastro", {{"CHAVE", 0}, {"RECEBIMENTO", aberto}})).size(),
            0u);
  const auto lista = Linhas("TBD_ItensRecebimentoProdutos.SQLListaItensRecebimento", {{"RECEBIMENTO", aberto}});
  ASSERT_EQ(lista.size(), 1u);
  EXPECT_DOUBLE_EQ(lista[0]["SUBTOTAL"].get<double>(), 6.0);
  const auto totais = Linhas("TBD_ItensRecebimentoProdutos.SQLValoresTotaisItens", {{"RECEBIMENTO", fechado}});
  ASSERT_EQ(totais.size(), 1u);
  // A sum over no items is NULL in SQL, not 0, and it still comes as one row. Callers have to
  // expect the null.
  EXPECT_TRUE(totais[0]["SOMA_VALOR_ITENS"].is_null());
  // The supplier's invoice counts as received only for that supplier.
  Executar("INSERT INTO TENTIDADES (CHAVE, TDESCRICAO, TCPF_CNPJ) VALUES (9001, 'Fornecedor Ltda', '11222333000181')");
  const int fornecedor = 9001;
  // The supplier is attached after the searches above, as the receipt was created without one and
  // the invoice count depends on it.
  ASSERT_EQ(
      kvt::teste::AtualizarRest(rest(), "TBD_RecebimentoProdutos", aberto, {{"NCHFORNECEDOR", fornecedor}}).status,
      200);
  // Takes the first column of the first row, whatever the query calls it. Without a row the result
  // is a null JSON, which equals neither 1 nor 0, so a missing answer does not pass for a count of
  // zero.
  const auto contagem = [&](const char* cnpj) {
    const auto rows = Linhas("TBD_RecebimentoProdutos.SQLNotaFiscalJaCadastrada",
                             {{"NUMERO_NF", 77}, {"MODELO", 55}, {"SERIE", 1}, {"CNPJ", cnpj}});
    return rows.empty() ? json() : json(rows[0].begin().value());
  };
  EXPECT_EQ(contagem("11222333000181"), 1);
  EXPECT_EQ(contagem("99888777000166"), 0);
}

}  // namespace
}  // namespace kvt::commerce::testes
