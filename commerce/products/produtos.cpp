/*
 * Builds the queries on products, groups, brands, grids and price tables, and keeps products
 * linked to sub-stocks and price tables as they are written. RegistrarProdutos gives the registry
 * both the query methods, under text names, and the write hooks. A new product is checked for its
 * store price table, then linked to the companies' default sub-stocks and to every price table,
 * and last gets its missing codes; a new price table is linked to every product, so either side
 * may be created first. The query methods prepare ParametrosSql() as they build their text, so the
 * text and those parameters belong together.
 */
#include "commerce/products/produtos.h"

#include <nlohmann/json.hpp>

#include "commerce/gravacao_comercio.h"
#include "commerce/products/codigos_produto.h"
#include "commerce/products/precos_vigentes.h"
#include "commerce/stock/estoques.h"
#include "core/context/request_context.h"
#include "core/errors/excecoes_web_service.h"
#include "core/json/parametros_json.h"
#include "core/params/parametros_sql.h"
#include "core/sql/montagem_sql.h"
#include "core/tables/registro_tabelas.h"
#include "core/tables/sql_nomeado.h"

namespace kvt::commerce {

using core::RedefinirInteiros;

std::string TBD_Produtos::SQLPesquisa() {
  // The mere presence of INATIVOS lifts the restriction, whatever its value: INATIVOS = 0 still
  // brings inactive products.
  const bool inativos = ParametrosSql().FindParam("INATIVOS") != nullptr;
  std::string sql = "SELECT CHAVE, TCODIGO_PRODUTO, TCODIGO_BARRAS, TDESCRICAO \r\n  FROM TPRODUTOS\r\n" +
                    MontarFiltroPesquisa().ComWhere();
  // Added through the helper because the filter may or may not have produced a WHERE already. A
  // NULL LATIVO counts as inactive.
  if (!inativos) core::AdicionarCondicaoSQL(sql, "COALESCE(LATIVO, 0) = 1");
  return sql;
}

std::string TBD_Produtos::SQLListaProdutos() { return "SELECT CHAVE, TDESCRICAO FROM TPRODUTOS ORDER BY TDESCRICAO"; }

std::string TBD_Produtos::SQLCodigoDescricaoProduto() {
  RedefinirInteiros(ParametrosSql(), {"PRODUTO"});
  return "SELECT CHAVE, TCODIGO_PRODUTO, TCODIGO_BARRAS, TDESCRICAO FROM TPRODUTOS WHERE CHAVE = :PRODUTO";
}

std::string TBD_Produtos::SQLLocalizaProdutoPorCodigo() {
  return "SELECT CHAVE, TDESCRICAO FROM TPRODUTOS WHERE TCODIGO_PRODUTO = :CODIGO";
}

std::string TBD_Produtos::SQLLocalizaProdutoPorCodigoBarras() {
  return "SELECT CHAVE, TDESCRICAO FROM TPRODUTOS WHERE TCODIGO_BARRAS = :CODIGO_BARRAS";
}

std::string TBD_Produtos::SQLLocalizaProdutoPorDescricao() {
  return "SELECT CHAVE FROM TPRODUTOS WHERE UPPER(TDESCRICAO) = UPPER(:DESCRICAO)";
}

// QTD_ESTOQUE is the number of labels still to print: the balance less the labels already printed.
// With a balance of 10, 3 printed on entries and 2 beyond them it is 5; with a balance of 4 and
// the same labels it is 0.00, never negative. NULL marks a product with no movement in the
// sub-stock and no label printed outside the entries. The join on prices is an inner one, so a
// product without a price in force in TABELA_PRECO is left out.
std::string TBD_Produtos::SQLEtiquetaProdutos() {
  RedefinirInteiros(ParametrosSql(), {"SUBESTOQUE", "TABELA_PRECO"});
  const std::string precos = PrecosVigentes(ParametrosSql(), Contexto().Agora());
  // Q: the sub-stock's balance; E: the labels printed on its entries and
  // beyond them.
  return "SELECT P.CHAVE, P.TCODIGO_BARRAS, P.TDESCRICAO_ETIQUETA,\r\n"
         "       CASE WHEN COALESCE(M.Q, 0) > COALESCE(M.E, 0) + COALESCE(P.NQTD_ETIQUETA_IMPRESSA, 0)\r\n"
         "            THEN COALESCE(M.Q, 0) - COALESCE(M.E, 0) - COALESCE(P.NQTD_ETIQUETA_IMPRESSA, 0)\r\n"
         "            WHEN M.NCHPRODUTO IS NULL AND COALESCE(P.NQTD_ETIQUETA_IMPRESSA, 0) = 0 THEN NULL\r\n"
         "            ELSE 0.00 END QTD_ESTOQUE,\r\n"
         "       TP.VALOR_TOTAL\r\n"
         "  FROM TPRODUTOS P\r\n"
         "  JOIN " +
         precos +
         " TP ON TP.NCHPRODUTO = P.CHAVE AND TP.NCHTABELA_PRECO = :TABELA_PRECO\r\n"
         "  LEFT JOIN (SELECT ME.NCHPRODUTO, SUM(ME.NQUANTIDADE) Q, SUM(ME.NQTD_ETIQUETA_IMPRESSA) E\r\n"
         "               FROM TMOVIMENTACOES_ESTOQUES ME\r\n"
         "              WHERE ME.NCHSUBESTOQUE = :SUBESTOQUE\r\n"
         "              GROUP BY ME.NCHPRODUTO) M ON M.NCHPRODUTO = P.CHAVE\r\n"
         " WHERE COALESCE(P.LFORA_LINHA, 0) = 0\r\n"
         " ORDER BY P.TCODIGO_BARRAS";
}

// Lists the product's stock movements whose quantity exceeds the labels printed for them, oldest
// first: 10 units with 4 labels appear, 10 with 10 do not.
std::string TBD_Produtos::SQLEtiquetasNaoImpressas() {
  core::Parametros& p = ParametrosSql();
  RedefinirInteiros(p, {"PRODUTO", "SUBESTOQUE"});
  // A missing or NULL sub-stock becomes 0, which the query's first test takes as every sub-stock.
  if (!p.FindParam("SUBESTOQUE") || p.ParamByName("SUBESTOQUE").IsNull()) p.ParamByName("SUBESTOQUE").SetInteger(0);
  // The query names the sub-stock twice under two parameters, so the copy must follow the default
  // above; otherwise the two could disagree.
  p.ParamByName("AUX_SUBESTOQUE") = p.ParamByName("SUBESTOQUE").value;
  return "SELECT ME.CHAVE, COALESCE(ME.NQTD_ETIQUETA_IMPRESSA, 0) NQTD_ETIQUETA_IMPRESSA, ME.NQUANTIDADE\r\n"
         "  FROM TMOVIMENTACOES_ESTOQUES ME\r\n"
         " WHERE ME.NCHPRODUTO = :PRODUTO AND (:SUBESTOQUE = 0 OR ME.NCHSUBESTOQUE = :AUX_SUBESTOQUE)\r\n"
         "   AND ME.NQUANTIDADE > COALESCE(ME.NQTD_ETIQUETA_IMPRESSA, 0)\r\n"
         " ORDER BY ME.DHMOVIMENTACAO_FISCAL";
}

std::string TBD_GruposProdutos::SQLListaGruposProdutos() {
  // Groups without a parent answer PAI 0 instead of NULL, so a tree can be built from 0 downwards.
  // An active group may still name a parent that is inactive and so absent from the list.
  return "SELECT CHAVE, TDESCRICAO DESCRICAO, COALESCE(NCHGRUPO_PRODUTO_PAI, 0) PAI FROM TGRUPOS_PRODUTOS\r\n"
         " WHERE COALESCE(LATIVO, 0) = 1\r\n"
         " ORDER BY TDESCRICAO";
}

std::string TBD_GruposProdutos::SQLPesquisaGruposProdutos() {
  // The group table is joined to itself, so a bare column name would be ambiguous; the alias has
  // to be set before MontarFiltroPesquisa builds the filter.
  DefinirAliasTabela("GP");
  return "SELECT GP.CHAVE, GP.TDESCRICAO, PAI.TDESCRICAO DESCRICAO_PAI FROM TGRUPOS_PRODUTOS GP\r\n"
         "  LEFT JOIN TGRUPOS_PRODUTOS PAI ON PAI.CHAVE = GP.NCHGRUPO_PRODUTO_PAI\r\n" +
         MontarFiltroPesquisa().ComWhere() + "\r\n ORDER BY GP.TDESCRICAO ASC";
}

std::string TBD_Marcas::SQLListaMarcas() { return "SELECT M.CHAVE, M.TDESCRICAO FROM TMARCAS M ORDER BY M.TDESCRICAO"; }

std::string TBD_GradeProdutos::SQLListarGradesProdutos() {
  return "SELECT CHAVE, TDESCRICAO FROM TGRADE_PRODUTOS ORDER BY TDESCRICAO";
}

std::string TBD_VinculoGradeProduto::SQLExisteVinculo() {
  RedefinirInteiros(ParametrosSql(), {"GRADE", "PRODUTO"});
  return "SELECT V.CHAVE FROM TVINCULO_GRADE_PRODUTO V WHERE V.NCHGRADE_PRODUTOS = :GRADE AND V.NCHPRODUTO = :PRODUTO";
}

std::string TBD_VinculoGradeProduto::SQLVisualizacaoGradeProduto() {
  RedefinirInteiros(ParametrosSql(), {"PRODUTO"});
  return "SELECT G.CHAVE CHAVE_GRADE, V.CHAVE, G.TDESCRICAO, V.NQUANTIDADE FROM TVINCULO_GRADE_PRODUTO V\r\n"
         "  JOIN TGRADE_PRODUTOS G ON G.CHAVE = V.NCHGRADE_PRODUTOS\r\n"
         " WHERE V.NCHPRODUTO = :PRODUTO\r\n"
         " ORDER BY G.TDESCRICAO";
}

std::string TBD_TabelasPrecos::SQLListaTabelasPreco() {
  return "SELECT CHAVE, TDESCRICAO FROM TTABELAS_PRECO ORDER BY TDESCRICAO";
}

std::string TBD_TabelaPrecoProduto::SQLPrecosVendaProduto() {
  core::Parametros& p = ParametrosSql();
  RedefinirInteiros(p, {"TABELA_PRECO_PRODUTO", "PRODUTO"});
  // Only the presence of TABELA_PRECO_PRODUTO matters, and it wins over PRODUTO when both come. If
  // it is present but NULL, the query matches no row rather than falling back to the product.
  const bool umPreco = p.FindParam("TABELA_PRECO_PRODUTO") != nullptr;
  // Both forms see only prices in force, so even a price asked for by its own key is not found
  // once its table has ended, unless that is the default table.
  const std::string precos = PrecosVigentes(p, Contexto().Agora());
  if (umPreco) return "SELECT TP.* FROM " + precos + " TP WHERE TP.CHAVE = :TABELA_PRECO_PRODUTO";
  return "SELECT TP.* FROM " + precos + " TP WHERE TP.NCHPRODUTO = :PRODUTO ORDER BY TP.TDESCRICAO";
}

// A table that has ended or not yet started gives an empty report, unless it is the default one.
std::string TBD_TabelaPrecoProduto::SQLRelatorioTabelaPrecoProduto() {
  RedefinirInteiros(ParametrosSql(), {"TABELA_PRECO"});
  return "SELECT P.TCODIGO_PRODUTO, P.TDESCRICAO DESCRICAO_PRODUTO, TP.TDESCRICAO, TP.NVALOR_COMPRA,\r\n"
         "       TP.PERC_LUCRO_REAL, TP.VALOR_VENDA\r\n"
         "  FROM " +
         PrecosVigentes(ParametrosSql(), Contexto().Agora()) +
         " TP\r\n"
         "  JOIN TPRODUTOS P ON P.CHAVE = TP.NCHPRODUTO\r\n"
         " WHERE TP.NCHTABELA_PRECO = :TABELA_PRECO\r\n"
         " ORDER BY P.TDESCRICAO";
}

namespace {

// The price row of a product in a table, with the table's margin and
// discount.
bool VincularTabelaPreco(core::RequestContext& ctx, int produto, const core::TKVTClientDataSet& tabela) {
  TBD_TabelaPrecoProduto link(ctx);
  // Key 0 starts a new row, so Gravar inserts a link. Nothing here looks for an existing link of
  // the same pair; the callers run only after an insert, when one side is new.
  link.Carregar(0);
  link.SetProduto(produto);
  // Reads the row `tabela` stands on, so the caller must have it positioned on the wanted price
  // table.
  link.SetTabelaPreco(tabela.GetInt("CHAVE"));
  link.SetValorCompra(0);
  link.SetValorCusto(0);
  link.SetValorCustoMedio(0);
  // Margin and discount are written into the link itself, each with its type, since the number
  // means nothing without it.
  link.SetTipoLucro(tabela.GetInt("NTIPO_LUCRO"));
  link.SetLucro(tabela.GetExt("NLUCRO"));
  link.SetTipoDesconto(tabela.GetInt("NTIPO_DESCONTO"));
  link.SetDesconto(tabela.GetExt("NDESCONTO"));
  link.SetValorVendaManual(0);
  // False means the link was not stored; both callers turn it into an exception.
  return link.Gravar();
}

// Shared by both hooks so that VincularTabelaPreco finds every column it reads. It must stay
// without WHERE or ORDER BY, because TabelaPrecoDepoisInsert appends its own WHERE.
constexpr const char* kTabelasPreco =
    "SELECT CHAVE, TDESCRICAO, NTIPO_LUCRO, NLUCRO, NTIPO_DESCONTO, NDESCONTO FROM TTABELAS_PRECO";

// `p` may be null for a query without parameters.
core::TKVTClientDataSet Consultar(core::RequestContext& ctx, const std::string& sql, const core::Parametros* p) {
  return core::TKVTClientDataSet(ctx.Conexao().Query(sql, p));
}

// The product code and barcode, completed where one is missing.
bool CompletarCodigos(core::RequestContext& ctx, int chave) {
  TBD_Produtos produto(ctx);
  produto.Carregar(chave);
  // Still inserting after the load means that no product has this key, so the hook fails instead
  // of creating one.
  if (produto.Inserindo()) return false;
  const std::optional<CodigosProduto> codigos =
      CompletarCodigosProduto(produto.CodigoProduto(), produto.CodigoBarras(), chave);
  // Both codes are set already: success, with no second write.
  if (!codigos) return true;
  produto.SetCodigoProduto(codigos->codigo);
  produto.SetCodigoBarras(codigos->codigoBarras);
  return produto.Gravar();
}

// NCHTABELA_PRECO_LOJA of a write: a missing field or a NULL counts as 0.
int TabelaPrecoLoja(const nlohmann::ordered_json& delta, bool& presente) {
  // `presente` tells a field that was not sent from one sent as NULL or 0, since the answer is 0
  // in all three cases. A delta of another shape counts as not sent.
  presente = false;
  if (!delta.is_array() || delta.size() < 2 || !delta[1].is_object()) return 0;
  core::Parametros campos;
  core::CamposJSonToParametros(delta[1], campos);
  const core::Parametro* tabela = campos.FindParam("NCHTABELA_PRECO_LOJA");
  presente = tabela != nullptr;
  return tabela && !tabela->IsNull() ? static_cast<int>(tabela->value.AsInteger()) : 0;
}

void ExigirTabelaPrecoLoja(int tabela) {
  if (tabela == 0) throw core::TExcecoesWebService("A tabela de preço vigente (loja) não foi informada.");
}

bool ProdutoConsistirInsert(core::RequestContext&, nlohmann::ordered_json& delta) {
  bool presente = false;
  // On insert `presente` is not looked at: a missing field is refused just as NULL or 0 is.
  ExigirTabelaPrecoLoja(TabelaPrecoLoja(delta, presente));
  return true;
}

bool ProdutoConsistirUpdate(core::RequestContext&, int, nlohmann::ordered_json& delta) {
  bool presente = false;
  const int tabela = TabelaPrecoLoja(delta, presente);
  // An update may leave the field out, and the stored table then stays; sending it as NULL or 0 is
  // refused, so an update cannot clear it.
  if (presente) ExigirTabelaPrecoLoja(tabela);
  return true;
}

bool ProdutoDepoisInsert(core::RequestContext& ctx, int chave) {
  // The default sub-stock of each company that has one.
  core::TKVTClientDataSet subestoques =
      Consultar(ctx,
                "SELECT S.CHAVE, S.NCHUNIDADE_MEDIDA_PADRAO, S.NMETODO_MOVIMENTACAO_PADRAO FROM TEMPRESAS E\r\n"
                "  JOIN TCONFIGESTOQUE CE ON CE.NCHEMPRESA = E.CHAVE\r\n"
                "  JOIN TSUBESTOQUES S ON S.CHAVE = CE.NCHSUBESTOQUE_PADRAO\r\n"
                " ORDER BY E.CHAVE",
                nullptr);
  // Companies without a stock configuration or a default sub-stock fall out of the joins; with
  // none left the loop does nothing and the product is still accepted.
  for (subestoques.First(); !subestoques.Eof(); subestoques.Next()) {
    const int subestoque = subestoques.GetInt("CHAVE");
    // A returned 0 means that the link failed; the exception names the sub-stock.
    if (VincularProdutoSubestoque(ctx, chave, subestoque, subestoques.GetInt("NCHUNIDADE_MEDIDA_PADRAO"),
                                  subestoques.GetInt("NMETODO_MOVIMENTACAO_PADRAO")) == 0) {
      throw core::TExcecoesWebService("Ocorreu um erro ao vincular o produto ao subestoque %d.", subestoque);
    }
  }
  // Every price table is taken, in force or not, so a table whose start lies ahead already has the
  // product's row when it begins.
  core::TKVTClientDataSet tabelas = Consultar(ctx, kTabelasPreco, nullptr);
  for (tabelas.First(); !tabelas.Eof(); tabelas.Next()) {
    if (!VincularTabelaPreco(ctx, chave, tabelas)) {
      throw core::TExcecoesWebService("Ocorreu um erro ao vincular o produto à tabela de preço '%s'.",
                                      tabelas.GetStr("TDESCRICAO"));
    }
  }
  // Done after the insert because the key may be needed as the code: key 57 with neither code
  // given yields code "57" and barcode "00000057".
  return CompletarCodigos(ctx, chave);
}

bool TabelaPrecoDepoisInsert(core::RequestContext& ctx, int chave) {
  core::Parametros p;
  p.ParamByName("TABELA").SetInteger(chave);
  // The new table's own row supplies the margin and discount for every link below; the data set
  // stays on that row throughout the loop.
  core::TKVTClientDataSet tabela = Consultar(ctx, std::string(kTabelasPreco) + " WHERE CHAVE = :TABELA", &p);
  if (tabela.Eof()) return false;
  // SQLListaProdutos has no filter, so inactive and discontinued products get a price row too.
  // Each product costs one write, so the time this insert takes grows with the catalogue.
  core::TKVTClientDataSet produtos = core::ConsultarClasseMetodo(ctx, "TBD_Produtos.SQLListaProdutos");
  for (produtos.First(); !produtos.Eof(); produtos.Next()) {
    // The first link that fails stops the loop with an exception naming the product and the table.
    if (!VincularTabelaPreco(ctx, produtos.GetInt("CHAVE"), tabela)) {
      throw core::TExcecoesWebService("Ocorreu um erro ao vincular o produto '%s' à tabela de preço '%s'.",
                                      produtos.GetStr("TDESCRICAO"), tabela.GetStr("TDESCRICAO"));
    }
  }
  return true;
}

}  // namespace

// The text names are what queries are asked for by, as in "TBD_Produtos.SQLListaProdutos" above,
// so renaming one here breaks its callers without a compile error.
void RegistrarProdutos(core::RegistroTabelas& registro) {
  using P = TBD_Produtos;
  core::GanchosEscrita ganchosProduto;
  ganchosProduto.ConsistirInsert = &ProdutoConsistirInsert;
  ganchosProduto.ConsistirUpdate = &ProdutoConsistirUpdate;
  ganchosProduto.DepoisInsert = &ProdutoDepoisInsert;
  // The same completion runs after an update, so a code or barcode that was blanked is filled
  // again from what remains.
  ganchosProduto.DepoisUpdate = &CompletarCodigos;
  registro.Registrar<P>()
      .Ganchos(std::move(ganchosProduto))
      .Sql("SQLListaProdutos", &P::SQLListaProdutos)
      .Sql("SQLCodigoDescricaoProduto", &P::SQLCodigoDescricaoProduto)
      .Sql("SQLLocalizaProdutoPorCodigo", &P::SQLLocalizaProdutoPorCodigo)
      .Sql("SQLLocalizaProdutoPorCodigoBarras", &P::SQLLocalizaProdutoPorCodigoBarras)
      .Sql("SQLLocalizaProdutoPorDescricao", &P::SQLLocalizaProdutoPorDescricao)
      .Sql("SQLEtiquetaProdutos", &P::SQLEtiquetaProdutos)
      .Sql("SQLEtiquetasNaoImpressas", &P::SQLEtiquetasNaoImpressas);
  registro.Registrar<TBD_GruposProdutos>()
      .Sql("SQLListaGruposProdutos", &TBD_GruposProdutos::SQLListaGruposProdutos)
      .Sql("SQLPesquisaGruposProdutos", &TBD_GruposProdutos::SQLPesquisaGruposProdutos);
  registro.Registrar<TBD_Marcas>().Sql("SQLListaMarcas", &TBD_Marcas::SQLListaMarcas);
  registro.Registrar<TBD_GradeProdutos>().Sql("SQLListarGradesProdutos", &TBD_GradeProdutos::SQLListarGradesProdutos);
  registro.Registrar<TBD_VinculoGradeProduto>()
      .Sql("SQLExisteVinculo", &TBD_VinculoGradeProduto::SQLExisteVinculo)
      .Sql("SQLVisualizacaoGradeProduto", &TBD_VinculoGradeProduto::SQLVisualizacaoGradeProduto);
  core::GanchosEscrita ganchosTabela;
  // Only the insert has a hook: changing a table's margin or discount later does not rewrite, from
  // here, the links already made.
  ganchosTabela.DepoisInsert = &TabelaPrecoDepoisInsert;
  registro.Registrar<TBD_TabelasPrecos>()
      .Ganchos(std::move(ganchosTabela))
      .Sql("SQLListaTabelasPreco", &TBD_TabelasPrecos::SQLListaTabelasPreco);
  registro.Registrar<TBD_TabelaPrecoProduto>()
      .Sql("SQLPrecosVendaProduto", &TBD_TabelaPrecoProduto::SQLPrecosVendaProduto)
      .Sql("SQLRelatorioTabelaPrecoProduto", &TBD_TabelaPrecoProduto::SQLRelatorioTabelaPrecoProduto);
}

}  // namespace kvt::commerce
