// The catalogue through the generic data API over HTTP: a new product is
// linked to every price table and to each company's default sub-stock and
// gets its codes; a new price table receives every product; the selling
// prices of the tables in force on the server's business clock.

#include <gtest/gtest.h>

#include "commerce/tests/comercio_teste.h"
#include "core/db/connection.h"
#include "core/types/date_time.h"
#include "server/http/despachante_rest.h"

namespace kvt::commerce::testes {
namespace {

using nlohmann::json;

// Tabela creates a price table through the server, Preco alters one product's link to it, and
// Venda reads the resulting price back. The link row has to exist before Preco runs, because an
// UPDATE that matches nothing changes nothing and reports no error.
class ProdutosTest : public ComercioServidorTeste {
 protected:
  int Tabela(const std::string& nome, const json& campos) {
    json c = {{"NCHEMPRESA", empresa_}, {"TDESCRICAO", nome}, {"DDATA_HORA_INICIO_VIGENCIA", "01/01/2020"}};
    // The caller's fields replace defaults of the same name, which is how a test moves the start
    // of validity to 2100. An empty {} argument arrives as a JSON null, not an object, and update
    // would throw on it.
    if (campos.is_object()) c.update(campos);
    return Inserir("TBD_TabelasPrecos", c);
  }
  // The product's link row of a table, changed by SQL as a price screen would.
  void Preco(int produto, int tabela, const std::string& atribuicoes) {
    Executar("UPDATE TTABELA_PRECO_PRODUTO SET " + atribuicoes + " WHERE NCHPRODUTO = " + std::to_string(produto) +
             " AND NCHTABELA_PRECO = " + std::to_string(tabela));
  }
  // The view's row of the product in the table, if the table is in force.
  std::vector<nlohmann::ordered_json> Venda(int produto, int tabela) {
    std::vector<nlohmann::ordered_json> linhas;
    // The query filters by product alone, so rows of other price tables come back too and are
    // dropped here. An empty result therefore means that the view leaves this table out for the
    // product.
    for (auto& l : Linhas("TBD_TabelaPrecoProduto.SQLPrecosVendaProduto", {{"PRODUTO", produto}})) {
      if (l["NCHTABELA_PRECO"] == tabela) linhas.push_back(l);
    }
    return linhas;
  }
};

TEST_F(ProdutosTest, ANewProductIsLinkedToEveryTableAndTheDefaultSubStockAndGetsItsCodes) {
  // A second company without stock settings, and the first one's default
  // sub-stock.
  Executar("INSERT INTO TEMPRESAS (TDESCRICAO) VALUES ('Filial')");
  // The settings row may or may not be there already, so it is inserted only when absent; the
  // UPDATE below then has a row to change in both cases.
  if (Inteiro("SELECT COUNT(*) FROM TCONFIGESTOQUE WHERE NCHEMPRESA = " + std::to_string(empresa_)) == 0) {
    Executar("INSERT INTO TCONFIGESTOQUE (NCHEMPRESA) VALUES (" + std::to_string(empresa_) + ")");
  }
  Executar("UPDATE TCONFIGESTOQUE SET NCHSUBESTOQUE_PADRAO = " + std::to_string(deposito_) +
           " WHERE NCHEMPRESA = " + std::to_string(empresa_));
  Tabela("Atacado", {{"NTIPO_LUCRO", 1}, {"NLUCRO", 20.0}, {"NTIPO_DESCONTO", 2}, {"NDESCONTO", 2.5}});
  Tabela("Promoção", {});

  const int produto = NovoProduto("Caneta", {{"TCODIGO_PRODUTO", "ABC-123"}});
  const auto links = ctx().Conexao().Query(
      "SELECT T.TDESCRICAO, P.NTIPO_LUCRO, P.NLUCRO, P.NTIPO_DESCONTO, P.NDESCONTO, P.NVALOR_COMPRA\r\n"
      "  FROM TTABELA_PRECO_PRODUTO P JOIN TTABELAS_PRECO T ON T.CHAVE = P.NCHTABELA_PRECO\r\n"
      " WHERE P.NCHPRODUTO = " +
      std::to_string(produto) + " ORDER BY T.TDESCRICAO");
  // Three links: the two tables created above and the one the fixture already had. The check is
  // fatal because the reads below index into the rows.
  ASSERT_EQ(links.RecordCount(), 3u);
  EXPECT_EQ(links.AsText(0, 0), "Atacado");
  EXPECT_EQ(links.AsInteger(0, 1), 1);
  EXPECT_DOUBLE_EQ(links.AsReal(0, 2), 20.0);
  EXPECT_EQ(links.AsInteger(0, 3), 2);
  EXPECT_DOUBLE_EQ(links.AsReal(0, 4), 2.5);  // a fraction of a percent survives
  EXPECT_DOUBLE_EQ(links.AsReal(0, 5), 0.0);
  const auto subestoques =
      ctx().Conexao().Query("SELECT NCHSUBESTOQUE, NCHUNIDADE_MEDIDA FROM TPRODUTOS_SUBESTOQUES WHERE NCHPRODUTO = " +
                            std::to_string(produto));
  // One row although there are two companies: the second has no default sub-stock, so it adds
  // none.
  ASSERT_EQ(subestoques.RecordCount(), 1u);
  EXPECT_EQ(subestoques.AsInteger(0, 0), deposito_);
  EXPECT_EQ(subestoques.AsInteger(0, 1), unidade_);

  const auto codigos = Linhas("TBD_Produtos.SQLCodigoDescricaoProduto", {{"PRODUTO", produto}});
  ASSERT_EQ(codigos.size(), 1u);
  EXPECT_EQ(codigos[0]["TCODIGO_PRODUTO"], "ABC-123");
  // The barcode comes from the digits of the product code: "ABC-123" leaves 123, padded with zeros
  // to eight places.
  EXPECT_EQ(codigos[0]["TCODIGO_BARRAS"], "00000123");
  // Without any code: the key, and the key padded to 8 as barcode.
  const int semCodigo = NovoProduto("Lápis");
  // A key of 57 would be looked up as "00000057". The padding count is unsigned, so this
  // expression holds for keys of up to eight digits.
  EXPECT_EQ(Linhas("TBD_Produtos.SQLLocalizaProdutoPorCodigoBarras",
                   {{"CODIGO_BARRAS",
                     std::string(8 - std::to_string(semCodigo).size(), '0') + std::to_string(semCodigo)}})[0]["CHAVE"],
            semCodigo);
  // An update that clears the barcode gets it back from the code.
  const kvt::teste::RespostaRest r = rest().Chamar(
      "TServerMethods", "UpdateAtualizarDados", {std::to_string(produto)},
      json::array({json{{"ClasseServidor", "TBD_Produtos"}}, json{{"TCODIGO_BARRAS", json::array({"", 1, 60})}}})
          .dump());
  EXPECT_EQ(r.status, 200) << r.corpo;
  // The update sent only an empty barcode, so the value is derived again from the stored product
  // code, as on insertion.
  EXPECT_EQ(Linhas("TBD_Produtos.SQLCodigoDescricaoProduto", {{"PRODUTO", produto}})[0]["TCODIGO_BARRAS"], "00000123");
}

// A null, a zero and an absent shop table must all get the same message. The row counts then show
// that the refusal left neither a product nor a link behind.
TEST_F(ProdutosTest, AProductWithoutItsShopTableIsRefusedWhole) {
  // Counted beforehand and compared at the end, so the test does not depend on how many products
  // the fixture created.
  const int antes = static_cast<int>(Inteiro("SELECT COUNT(*) FROM TPRODUTOS"));
  for (const json& tabela : {json(nullptr), json(0)}) {
    const kvt::teste::RespostaRest r =
        TentarInserir("TBD_Produtos", {{"TDESCRICAO", "Sem tabela"}, {"NCHTABELA_PRECO_LOJA", tabela}});
    EXPECT_EQ(r.status, 500) << r.corpo;
    EXPECT_EQ(r.Erro(), "A tabela de preço vigente (loja) não foi informada.");
  }
  const kvt::teste::RespostaRest semCampo = TentarInserir("TBD_Produtos", {{"TDESCRICAO", "Sem tabela"}});
  EXPECT_EQ(semCampo.Erro(), "A tabela de preço vigente (loja) não foi informada.");
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TPRODUTOS"), antes);
  // Looks for links whose product does not exist, the trace an insertion would leave if its links
  // were kept and its product undone.
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TTABELA_PRECO_PRODUTO WHERE NCHPRODUTO NOT IN (SELECT CHAVE FROM TPRODUTOS)"),
            0);
}

// The reverse order of the first test: here the product exists before the table, so creating the
// table has to add the link.
TEST_F(ProdutosTest, ANewTableReceivesEveryProductWithItsMargin) {
  const int produto = NovoProduto("Caderno");
  const int tabela = Tabela("Margem", {{"NTIPO_LUCRO", 0}, {"NLUCRO", 30.0}});
  EXPECT_EQ(Inteiro("SELECT NTIPO_LUCRO FROM TTABELA_PRECO_PRODUTO WHERE NCHTABELA_PRECO = " + std::to_string(tabela) +
                    " AND NCHPRODUTO = " + std::to_string(produto)),
            0);
  // The purchase price is the base of this margin: 10 plus 30% gives 13, and with no discount the
  // total is 13 as well.
  Preco(produto, tabela, "NVALOR_COMPRA = 10");
  const auto venda = Venda(produto, tabela);
  ASSERT_EQ(venda.size(), 1u);
  EXPECT_NEAR(venda[0]["VALOR_VENDA"].get<double>(), 13.0, 1e-9);
  EXPECT_NEAR(venda[0]["PERC_LUCRO"].get<double>(), 30.0, 1e-9);
  EXPECT_NEAR(venda[0]["VALOR_TOTAL"].get<double>(), 13.0, 1e-9);
}

TEST_F(ProdutosTest, TheViewPricesEachMarginAndDiscountKind) {
  // tabela holds the fields that override Tabela's defaults, link is the SET text handed to Preco,
  // and the numbers are what the view must answer.
  struct Caso {
    const char* nome;
    json tabela;
    std::string link;
    double venda, desconto, percDesconto, percLucro, total;
  };
  // Worked through: a discount of 5 on 50 is 10%, leaving 45, and 50 over a cost of 25 is a 100%
  // margin. With the link's discount kind 0, 2.5 is a percentage, so 40 loses 1. In the third case
  // the margin applies to the cost of 20, not the purchase price of 10: 20 plus 50% is 30, less
  // 10% is 27. In the fourth, link kind 9 falls back to the table's kind 0, so 100 plus 10% is
  // 110.
  const Caso casos[] = {
      {"discount set per product",
       {{"NTIPO_DESCONTO", 2}},
       "NTIPO_LUCRO = 2, NVALOR_VENDA_MANUAL = 50, NVALOR_CUSTO = 25, NTIPO_DESCONTO = 2, NDESCONTO = 5",
       50,
       5,
       10,
       100,
       45},
      {"percent per product keeps its fraction",
       {{"NTIPO_DESCONTO", 2}},
       "NTIPO_LUCRO = 2, NVALOR_VENDA_MANUAL = 40, NVALOR_CUSTO = 20, NTIPO_DESCONTO = 0, NDESCONTO = 2.5",
       40,
       1,
       2.5,
       100,
       39},
      {"table's margin on the cost and table's discount",
       {{"NLUCRO", 50.0}, {"NDESCONTO", 10.0}},
       "NTIPO_LUCRO = 1, NVALOR_CUSTO = 20, NVALOR_COMPRA = 10",
       30,
       3,
       10,
       50,
       27},
      {"product's margin under the table's kind",
       {{"NTIPO_LUCRO", 0}},
       "NTIPO_LUCRO = 9, NLUCRO = 10, NVALOR_COMPRA = 100",
       110,
       0,
       0,
       10,
       110},
      // A manual price without purchase or cost: no base, margin shown as 0.
      {"manual price without base", {}, "NTIPO_LUCRO = 2, NVALOR_VENDA_MANUAL = 8", 8, 0, 0, 0, 8},
  };
  int n = 0;
  for (const Caso& c : casos) {
    // Each case gets its own table and product, so no link or price carries over from the case
    // before.
    const int tabela = Tabela("Caso " + std::to_string(++n), c.tabela);
    const int produto = NovoProduto(std::string("Produto ") + c.nome);
    Preco(produto, tabela, c.link);
    const auto venda = Venda(produto, tabela);
    // Fatal, because venda[0] below needs a row; this also ends the remaining cases.
    ASSERT_EQ(venda.size(), 1u) << c.nome;
    const auto& v = venda[0];
    EXPECT_NEAR(v["VALOR_VENDA"].get<double>(), c.venda, 1e-9) << c.nome;
    EXPECT_NEAR(v["VALOR_DESCONTO"].get<double>(), c.desconto, 1e-9) << c.nome;
    EXPECT_NEAR(v["PERC_DECONTO"].get<double>(), c.percDesconto, 1e-9) << c.nome;
    EXPECT_NEAR(v["PERC_LUCRO"].get<double>(), c.percLucro, 1e-9) << c.nome;
    EXPECT_NEAR(v["VALOR_TOTAL"].get<double>(), c.total, 1e-9) << c.nome;
  }
}

TEST_F(ProdutosTest, AnExpiredTableStaysInTheViewOnlyAsTheCompanysDefault) {
  const int produto = NovoProduto("Borracha");
  // The end date goes together with the flag that switches its control on. The test sets no clock,
  // so it relies on 2021 being past and 2100 still ahead.
  const json vencida = {{"LCONTROLAR_FIM_VIGENCIA", 1}, {"DDATA_HORA_FIM_VIGENCIA", "01/01/2021"}};
  const int padrao = Tabela("Vencida padrão", vencida);
  const int outra = Tabela("Vencida", vencida);
  const int futura = Tabela("Futura", {{"DDATA_HORA_INICIO_VIGENCIA", "01/01/2100"}});
  if (Inteiro("SELECT COUNT(*) FROM TCONFIGVENDAS WHERE NCHEMPRESA = " + std::to_string(empresa_)) == 0) {
    Executar("INSERT INTO TCONFIGVENDAS (NCHEMPRESA) VALUES (" + std::to_string(empresa_) + ")");
  }
  // The first two tables expire on the same date and differ only in this setting, so it alone
  // explains why one stays visible and the other does not.
  Executar("UPDATE TCONFIGVENDAS SET NCHTABELA_PRECO_PADRAO = " + std::to_string(padrao) +
           " WHERE NCHEMPRESA = " + std::to_string(empresa_));
  EXPECT_EQ(Venda(produto, padrao).size(), 1u);
  EXPECT_TRUE(Venda(produto, outra).empty());
  EXPECT_TRUE(Venda(produto, futura).empty());
  EXPECT_EQ(Venda(produto, tabela_).size(), 1u);
}

// A table is in force by the server's business clock, never by the
// database's own: on a machine in UTC that one runs three hours ahead of
// Brazil. The dispatcher's clock stands for the business clock here.
TEST_F(ProdutosTest, TablesAreInForceByTheServersClock) {
  const int produto = NovoProduto("Apontador");
  // One table ends where 2021 begins and the other starts at 10:00 on the first day of 2100, so
  // between the two dates neither is in force.
  const int anterior = Tabela("Até 2021", {{"LCONTROLAR_FIM_VIGENCIA", 1}, {"DDATA_HORA_FIM_VIGENCIA", "01/01/2021"}});
  const int seguinte = Tabela("Desde 2100 às 10h", {{"DDATA_HORA_INICIO_VIGENCIA", "01/01/2100 10:00:00"}});
  struct Caso {
    const char* quando;
    core::DateTime agora;
    bool anteriorVale, seguinteVale;
  };
  // The pair at 09:59 and 10:00 fixes the start to the minute and as inclusive. A comparison by
  // date alone would already show the table at 09:59.
  const Caso casos[] = {
      {"2020-06-01 12:00", core::DateTime::FromParts({2020, 6, 1}, {12, 0}), true, false},
      {"2020-12-31 23:59", core::DateTime::FromParts({2020, 12, 31}, {23, 59}), true, false},
      {"2100-01-01 09:59", core::DateTime::FromParts({2100, 1, 1}, {9, 59}), false, false},
      {"2100-01-01 10:00", core::DateTime::FromParts({2100, 1, 1}, {10, 0}), false, true},
  };
  // A stored report script that reads the view runs by the same clock.
  const std::string naView = "SELECT CHAVE FROM VTABELA_PRECO_PRODUTO WHERE NCHPRODUTO = " + std::to_string(produto) +
                             " AND NCHTABELA_PRECO = " + std::to_string(seguinte);
  // The query text is pasted between single quotes, so naView must not contain a quote of its own;
  // it holds only names and numeric keys.
  Executar("INSERT INTO TSCRIPTSSQL (TDESCRICAO, MQUERY, LATIVO) VALUES ('Preços', '" + naView + "', 'T')");
  const int script = static_cast<int>(Inteiro("SELECT MAX(CHAVE) FROM TSCRIPTSSQL"));
  for (const Caso& c : casos) {
    // The clock is set before the requests of each case, and the lambda keeps its own copy of the
    // moment, so it does not refer to the loop variable.
    despachante().DefinirRelogio([agora = c.agora] { return agora; });
    const std::string quando = c.quando;
    EXPECT_EQ(Venda(produto, anterior).size(), c.anteriorVale ? 1u : 0u) << quando;
    EXPECT_EQ(Venda(produto, seguinte).size(), c.seguinteVale ? 1u : 0u) << quando;
    // The price view, the report and the stored script are each asked at the same moment, so one
    // that used a different clock would disagree at the 2100 boundary.
    EXPECT_EQ(Linhas("TBD_TabelaPrecoProduto.SQLRelatorioTabelaPrecoProduto", {{"TABELA_PRECO", seguinte}}).empty(),
              !c.seguinteVale)
        << quando;
    EXPECT_EQ(Linhas("TBD_ScriptSQL.SQLScript", {{"SCRIPT", script}}).size(), c.seguinteVale ? 1u : 0u) << quando;
  }
  // Takes the fixed clock away again. The reads below go straight to the connection and get their
  // moment from a session variable.
  despachante().DefinirRelogio({});

  // Read directly, the view answers by the moment the session names, and
  // without one it refuses instead of taking the database's own clock.
  core::db::Connection& conexao = ctx().Conexao();
  // This read must come before the loop below sets KVT_AGORA on the same connection. The exception
  // is the expected outcome, and its text has to name the variable, so that an unrelated SQL error
  // does not pass for the refusal.
  try {
    conexao.Query(naView);
    ADD_FAILURE() << "the view answered without a moment";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("KVT_AGORA"), std::string::npos) << e.what();
  }
  for (const auto& [momento, linhas] : {std::pair{"2100-01-01 09:59:00", 0u}, std::pair{"2100-01-01 10:00:00", 1u}}) {
    // In Firebird a USER_SESSION variable lasts as long as the connection, so the value set here
    // is still there for the query that follows, and the second pass overwrites the first.
    conexao.Query(std::string("SELECT RDB$SET_CONTEXT('USER_SESSION', 'KVT_AGORA', '") + momento +
                  "') FROM RDB$DATABASE");
    EXPECT_EQ(conexao.Query(naView).RecordCount(), linhas) << momento;
  }
  // Setting the variable to NULL removes it, so later queries on this connection do not go on
  // reading the view as of 2100.
  conexao.Query("SELECT RDB$SET_CONTEXT('USER_SESSION', 'KVT_AGORA', NULL) FROM RDB$DATABASE");
}

}  // namespace
}  // namespace kvt::commerce::testes
