/*
 * Builds the queries that read stock, links a product to a sub-stock, and checks a sub-stock's
 * parent on update. Quantities come from summing the journal TMOVIMENTACOES_ESTOQUES, where
 * entries are the rows above zero, while TPRODUTOS_SUBESTOQUES says which sub-stocks a product is
 * linked to and in which unit. The query methods first put their parameters in order on the
 * object's own list and then return the text that uses them, so the two belong together. The
 * registration at the end gives the queries their names and ties the parent check to sub-stock
 * updates.
 */
#include "commerce/stock/estoques.h"

#include <nlohmann/json.hpp>

#include "commerce/products/precos_vigentes.h"
#include "commerce/stock/saldo_estoque.h"
#include "core/context/request_context.h"
#include "core/errors/excecoes_web_service.h"
#include "core/json/parametros_json.h"
#include "core/params/parametros_sql.h"
#include "core/tables/registro_tabelas.h"
#include "core/text/format.h"

namespace kvt::commerce {

using core::RedefinirInteiros;

std::string TBD_Estoques::SQLPesquisa() {
  return "SELECT CHAVE, TDESCRICAO FROM TESTOQUES\r\n" + MontarFiltroPesquisa().ComWhere();
}

// Inactive stocks are listed too, unlike in SQLListaSubestoques, which keeps only rows with LATIVO
// 1.
std::string TBD_Estoques::SQLListaEstoques() { return "SELECT CHAVE, TDESCRICAO \r\n  FROM TESTOQUES \r\n ORDER BY 2"; }

std::string TBD_Subestoques::SQLPesquisa() {
  return "SELECT CHAVE, TDESCRICAO FROM TSUBESTOQUES\r\n" + MontarFiltroPesquisa().ComWhere();
}

// Returns stocks and sub-stocks as one tree. Stock keys are negated so that they cannot clash with
// sub-stock keys: stock 3 comes as -3 with parent 0, sub-stock 7 directly under it has parent -3,
// and sub-stock 9 inside 7 has parent 7. ESTOQUE 0, or none, brings the active rows of every
// stock.
std::string TBD_Subestoques::SQLListaSubestoques() {
  core::Parametros& p = ParametrosSql();
  RedefinirInteiros(p, {"ESTOQUE"});
  const core::Parametro* estoque = p.FindParam("ESTOQUE");
  // A whole number by now, so written into the text as it stands.
  const std::string valor =
      std::to_string(estoque && !estoque->IsNull() ? estoque->value.AsInteger() : std::int64_t{0});
  std::string sql =
      "SELECT E.CHAVE * -1 CHAVE, E.TDESCRICAO DESCRICAO, 0 PAI FROM TESTOQUES E\r\n"
      " WHERE COALESCE(E.LATIVO, 0) = 1 AND (E.CHAVE = :ESTOQUE OR :ESTOQUE = 0)\r\n"
      "UNION ALL\r\n"
      "SELECT S.CHAVE, S.TDESCRICAO DESCRICAO, COALESCE(S.NCHSUBESTOQUE_PAI, S.NCHESTOQUE * (-1), 0) PAI\r\n"
      "  FROM TSUBESTOQUES S\r\n"
      " WHERE COALESCE(S.LATIVO, 0) = 1 AND (S.NCHESTOQUE = :ESTOQUE OR :ESTOQUE = 0)\r\n"
      " ORDER BY 2";
  // The 8 is the length of ":ESTOQUE" and must follow any change of that name. The search resumes
  // at the place just replaced, and since digits hold no colon, each turn leaves one mark fewer
  // and the loop ends. For stock 3 the condition becomes E.CHAVE = 3 OR 3 = 0.
  for (std::size_t pos = sql.find(":ESTOQUE"); pos != std::string::npos; pos = sql.find(":ESTOQUE", pos)) {
    sql.replace(pos, 8, valor);
  }
  return sql;
}

std::string TBD_ProdutosSubestoques::SQLLocalizarSubEstoqueProduto() {
  RedefinirInteiros(ParametrosSql(), {"PRODUTO", "SUBESTOQUE"});
  return "SELECT CHAVE FROM TPRODUTOS_SUBESTOQUES WHERE NCHPRODUTO = :PRODUTO AND NCHSUBESTOQUE = :SUBESTOQUE";
}

std::string TBD_ProdutosSubestoques::SQLQtdSubestoqueProduto() {
  RedefinirInteiros(ParametrosSql(), {"PRODUTO", "SUBESTOQUE"});
  // The helper takes SQL expressions as text, here the parameter marks;
  // SQLSituacaoProdutoSubestoque gives it column names to get one balance for each row.
  return SqlSaldoProdutoSubestoque(":PRODUTO", ":SUBESTOQUE");
}

std::string TBD_ProdutosSubestoques::SQLQtdEstoqueProduto() {
  RedefinirInteiros(ParametrosSql(), {"PRODUTO", "SUBESTOQUE"});
  return "SELECT SUM(ME.NQUANTIDADE) FROM TMOVIMENTACOES_ESTOQUES ME\r\n"
         "  JOIN TESTOQUES E ON E.CHAVE = (SELECT S.NCHESTOQUE FROM TSUBESTOQUES S WHERE S.CHAVE = :SUBESTOQUE)\r\n"
         " WHERE ME.NCHPRODUTO = :PRODUTO";
}

// A zero balance is not the same as no history: a sub-stock that took in 10 and gave out 10 is
// still listed with QTD 0, because the EXISTS asks for movements and not for a quantity.
std::string TBD_ProdutosSubestoques::SQLSituacaoProdutoSubestoque() {
  RedefinirInteiros(ParametrosSql(), {"PRODUTO"});
  // Driven by the product's few sub-stock links, each balance read by its
  // own index: a sale's line asks this, and must not cost more as the
  // product's exits pile up. Sub-stocks that never held it are left out.
  return "SELECT PS.CHAVE, PS.NCHSUBESTOQUE, S.TDESCRICAO, (" +
         SqlSaldoProdutoSubestoque("PS.NCHPRODUTO", "PS.NCHSUBESTOQUE") +
         ") QTD, PS.NCHUNIDADE_MEDIDA, U.TUNIDADE\r\n"
         "  FROM TPRODUTOS_SUBESTOQUES PS\r\n"
         "  JOIN TSUBESTOQUES S ON S.CHAVE = PS.NCHSUBESTOQUE\r\n"
         "  JOIN TUNIDADES_MEDIDA U ON U.CHAVE = PS.NCHUNIDADE_MEDIDA\r\n"
         " WHERE PS.NCHPRODUTO = :PRODUTO\r\n"
         "   AND EXISTS (SELECT 1 FROM TMOVIMENTACOES_ESTOQUES ME\r\n"
         "                WHERE ME.NCHPRODUTO = PS.NCHPRODUTO AND ME.NCHSUBESTOQUE = PS.NCHSUBESTOQUE)\r\n"
         " ORDER BY S.TDESCRICAO";
}

std::string TBD_ProdutosSubestoques::SQLRelatorioEstoqueProdutos() {
  RedefinirInteiros(ParametrosSql(), {"TABELA_PRECO"});
  // The prices in force now come as a piece of SQL that is joined as TP, and the helper is given
  // the same parameter list the final text will run with. The joins are inner, so a product
  // without movements, or without a price in TABELA_PRECO, is not in the report. The sum counts on
  // one link for each product and sub-stock, since a second link would count the same movements
  // twice. The supplier is that of the latest receipt, looked up outside the grouping, and is null
  // for a product never received.
  const std::string precos = PrecosVigentes(ParametrosSql(), Contexto().Agora());
  return "SELECT (SELECT FIRST 1 R.TDESCRICAO FROM TITENS_RECEBIMENTO_PRODUTOS IR\r\n"
         "          JOIN TRECEBIMENTO_PRODUTOS R ON R.CHAVE = IR.NCHRECEBIMENTO_PRODUTOS\r\n"
         "         WHERE IR.NCHPRODUTO = X.CHAVE\r\n"
         "         ORDER BY R.DDHRECEBIMENTO DESC) FORNECEDOR,\r\n"
         "       X.CHAVE, X.TCODIGO_PRODUTO, X.TDESCRICAO, X.QTD, X.TUNIDADE, X.VALOR_VENDA\r\n"
         "  FROM (SELECT P.CHAVE, P.TCODIGO_PRODUTO, P.TDESCRICAO, SUM(ME.NQUANTIDADE) QTD, U.TUNIDADE,\r\n"
         "               TP.VALOR_VENDA\r\n"
         "          FROM TPRODUTOS P\r\n"
         "          JOIN TPRODUTOS_SUBESTOQUES PS ON PS.NCHPRODUTO = P.CHAVE\r\n"
         "          JOIN TMOVIMENTACOES_ESTOQUES ME ON ME.NCHPRODUTO = P.CHAVE AND ME.NCHSUBESTOQUE = "
         "PS.NCHSUBESTOQUE\r\n"
         "          JOIN TUNIDADES_MEDIDA U ON U.CHAVE = PS.NCHUNIDADE_MEDIDA\r\n"
         "          JOIN " +
         precos +
         " TP ON TP.NCHPRODUTO = P.CHAVE AND TP.NCHTABELA_PRECO = :TABELA_PRECO\r\n"
         "         WHERE COALESCE(P.LATIVO, 0) = 1 AND COALESCE(P.LFORA_LINHA, 0) = 0\r\n"
         "         GROUP BY P.CHAVE, P.TCODIGO_PRODUTO, P.TDESCRICAO, U.TUNIDADE, TP.VALOR_VENDA) X\r\n"
         " ORDER BY 1, X.TDESCRICAO";
}

// Lists the entries an exit can still draw from, oldest fiscal date first, with the key settling
// ties so that the order is fixed. The running total of exits is negative, so it is added: an
// entry of 100 with -30 drawn comes back as 70, and one with no total yet keeps its full quantity.
// The remainder is computed in the inner query so that the outer one can drop entries already used
// up.
std::string TBD_MovimentacoesEstoques::SQLObterMovimentacoesEntradaParaBaixa() {
  core::Parametros& p = ParametrosSql();
  RedefinirInteiros(p, {"PRODUTO", "SUBESTOQUE"});
  // No batch or serial is the empty text, as the entries store it.
  for (const char* nome : {"NUMERO_LOTE", "NUMERO_SERIE"}) {
    const core::Parametro* texto = p.FindParam(nome);
    // A missing or null value has to become the empty text, because in SQL a comparison with null
    // is never true and the query would then return no entry.
    p.ParamByName(nome).SetText(texto && !texto->IsNull() ? texto->value.AsText() : std::string());
  }
  // What is left of each entry comes from the exits' running total beside
  // the journal, and the entries are found by the index on product,
  // sub-stock and quantity: the read does not grow with the exits made.
  return "SELECT X.* FROM (\r\n"
         "  SELECT ME.CHAVE, ME.NQUANTIDADE + COALESCE(B.NQUANTIDADE, 0) NQUANTIDADE,\r\n"
         "         ME.NCHUNIDADE_MEDIDA, ME.NCHCONVERSAO_UNIDADE, ME.DHMOVIMENTACAO_FISCAL, ME.NTIPO_DOCUMENTO\r\n"
         "    FROM TMOVIMENTACOES_ESTOQUES ME\r\n"
         "    LEFT JOIN TBAIXAS_ENTRADAS_ESTOQUE B ON B.NCHMOVIMENTACAO_ENTRADA = ME.CHAVE\r\n"
         "   WHERE ME.NCHPRODUTO = :PRODUTO AND ME.NCHSUBESTOQUE = :SUBESTOQUE AND ME.NQUANTIDADE > 0\r\n"
         "     AND ME.TNUMERO_LOTE = :NUMERO_LOTE AND ME.TNUMERO_SERIE = :NUMERO_SERIE) X\r\n"
         " WHERE X.NQUANTIDADE > 0\r\n"
         " ORDER BY X.DHMOVIMENTACAO_FISCAL ASC, X.CHAVE ASC";
}

// Makes a new link without looking for one that exists, so a caller that wants a single link for
// the pair has to search first. The key is read only after the save succeeded; 0 means that
// nothing was linked.
int VincularProdutoSubestoque(core::RequestContext& ctx, int produto, int subestoque, int unidade, int metodo) {
  TBD_ProdutosSubestoques link(ctx);
  link.Carregar(0);
  link.SetProduto(produto);
  link.SetSubestoque(subestoque);
  link.SetUnidadeMedida(unidade);
  link.SetMetodoMovimentacao(metodo);
  return link.Gravar() ? link.Chave() : 0;
}

namespace {

bool SubestoqueConsistirUpdate(core::RequestContext&, int chave, nlohmann::ordered_json& delta) {
  // The changed fields are read from the second element of the delta. When it is absent or not an
  // object there is no parent to compare, and the update goes on.
  if (!delta.is_array() || delta.size() < 2 || !delta[1].is_object()) return true;
  core::Parametros campos;
  core::CamposJSonToParametros(delta[1], campos);
  const core::Parametro* pai = campos.FindParam("NCHSUBESTOQUE_PAI");
  // A parent that is absent from the delta or null passes. Updating sub-stock 7 with
  // NCHSUBESTOQUE_PAI 7 throws, which stops a row that would hang from itself in the tree of
  // SQLListaSubestoques.
  if (pai && !pai->IsNull() && pai->value.AsInteger() == chave) {
    throw core::TExcecoesWebService("Um Subestoque não pode ser pai dele mesmo.");
  }
  return true;
}

}  // namespace

void RegistrarEstoques(core::RegistroTabelas& registro) {
  registro.Registrar<TBD_Estoques>().Sql("SQLListaEstoques", &TBD_Estoques::SQLListaEstoques);
  core::GanchosEscrita ganchos;
  // Tied to the update, where the row already has a key that the new parent can be compared with.
  ganchos.ConsistirUpdate = &SubestoqueConsistirUpdate;
  registro.Registrar<TBD_Subestoques>()
      .Ganchos(std::move(ganchos))
      .Sql("SQLListaSubestoques", &TBD_Subestoques::SQLListaSubestoques);
  using PS = TBD_ProdutosSubestoques;
  registro.Registrar<PS>()
      .Sql("SQLLocalizarSubEstoqueProduto", &PS::SQLLocalizarSubEstoqueProduto)
      .Sql("SQLQtdSubestoqueProduto", &PS::SQLQtdSubestoqueProduto)
      .Sql("SQLQtdEstoqueProduto", &PS::SQLQtdEstoqueProduto)
      .Sql("SQLSituacaoProdutoSubestoque", &PS::SQLSituacaoProdutoSubestoque)
      .Sql("SQLRelatorioEstoqueProdutos", &PS::SQLRelatorioEstoqueProdutos);
  registro.Registrar<TBD_MovimentacoesEstoques>().Sql(
      "SQLObterMovimentacoesEntradaParaBaixa", &TBD_MovimentacoesEstoques::SQLObterMovimentacoesEntradaParaBaixa);
}

}  // namespace kvt::commerce
