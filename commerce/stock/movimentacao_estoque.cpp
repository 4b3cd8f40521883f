/*
 * Turns a document's quantity into rows of the stock journal and records which labels were printed
 * against them. A movement first finds or makes the product's link to the sub-stock, which
 * supplies the movement method. An entry then becomes one row, while an exit locks the link,
 * checks the balance and is split over the entries that still hold something. A document with
 * several lines calls TravarEstoquesDasLinhas before its first movement, so the later locks fall
 * on links it already holds. Printed labels are spread over entries in a similar walk, with the
 * remainder stored on the product.
 */
#include "commerce/stock/movimentacao_estoque.h"

#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "commerce/products/produtos.h"
#include "commerce/stock/estoques.h"
#include "commerce/stock/saldo_estoque.h"
#include "core/context/request_context.h"
#include "core/db/transaction_scope.h"
#include "core/db/trava_linha.h"
#include "core/enums/tipos.h"
#include "core/errors/excecoes_web_service.h"
#include "core/money/validacao_valores.h"
#include "core/tables/registro_tabelas.h"
#include "core/tables/sql_nomeado.h"
#include "core/tables/sql_nomeado_decisivo.h"

namespace kvt::commerce {

namespace {

// The gate MovimentarEstoque applies first: a kind not listed here raises before the database is
// touched.
bool MovimentaEstoque(int tipoDocumento) {
  return tipoDocumento == core::tdInvenario || tipoDocumento == core::tdPedidoVenda ||
         tipoDocumento == core::tdRecebimento || tipoDocumento == core::tdDevolucaoVenda;
}

// The product's link to the sub-stock and its method, the link made with
// the sub-stock's defaults on the product's first movement there.
int LinkSubestoque(core::RequestContext& ctx, int produto, int chaveSubestoque, int& metodo) {
  core::Parametros p;
  p.ParamByName("PRODUTO").SetInteger(produto);
  p.ParamByName("SUBESTOQUE").SetInteger(chaveSubestoque);
  const core::db::RowSet link = ctx.Conexao().Query(
      "SELECT CHAVE, NMETODO_MOVIMENTACAO FROM TPRODUTOS_SUBESTOQUES\r\n"
      " WHERE NCHPRODUTO = :PRODUTO AND NCHSUBESTOQUE = :SUBESTOQUE",
      &p);
  // An existing link's own method wins; the sub-stock's default counts only when the link is made
  // below.
  if (!link.IsEmpty()) {
    metodo = static_cast<int>(link.AsInteger(0, 1));
    return static_cast<int>(link.AsInteger(0, 0));
  }
  TBD_Subestoques subestoque(ctx);
  subestoque.Carregar(chaveSubestoque);
  // Still inserting after a load by key means no row had that key, so no link is made to a
  // sub-stock that does not exist.
  if (subestoque.Inserindo()) throw core::TExcecoesWebService("O subestoque %d não foi encontrado.", chaveSubestoque);
  metodo = subestoque.MetodoMovimentacaoPadrao();
  const int nova = VincularProdutoSubestoque(ctx, produto, chaveSubestoque, subestoque.UnidadeMedidaPadrao(), metodo);
  if (nova == 0) {
    throw core::TExcecoesWebService("Ocorreu um erro ao vincular o produto %d ao subestoque %d.", produto,
                                    chaveSubestoque);
  }
  return nova;
}

// Holds the link row until the transaction ends: a second exit of the same
// product and sub-stock waits for it and then reads what the first left,
// rather than reading the same entries.
constexpr const char* kTabelaLinks = "TPRODUTOS_SUBESTOQUES";

void TravarLink(core::RequestContext& ctx, int link) {
  core::db::TravarLinha(ctx.Conexao(), kTabelaLinks, "CHAVE", link);
}

// The quantity comes from the parameter, not from m.quantidade, because an exit is written in
// several parts. Pass 0 as entrada for a row that uses up no entry; an exit passes the key of the
// entry it draws on, which is how the balance tells the two apart.
bool GravarMovimento(core::RequestContext& ctx, const MovimentoEstoque& m, int metodo, double quantidade, int entrada) {
  TBD_MovimentacoesEstoques linha(ctx);
  linha.Carregar(0);
  linha.SetDataHoraMovimentacaoSistema(ctx.Agora());
  linha.SetDataHoraMovimentacaoFiscal(m.dataHoraFiscal);
  linha.SetProduto(m.produto);
  linha.SetSubestoque(m.subestoque);
  linha.SetMetodoMovimentacao(metodo);
  linha.SetTipoDocumento(m.tipoDocumento);
  linha.SetChaveItemDocumento(m.itemDocumento);
  linha.SetUnidadeMedida(m.unidadeMedida);
  linha.SetChaveConversaoUnidade(0);
  linha.SetQuantidade(quantidade);
  linha.SetValorCusto(0);
  linha.SetValorCustoMedio(0);
  linha.SetNumeroLote(m.numeroLote);
  linha.SetNumeroSerie(m.numeroSerie);
  linha.SetChaveMovimentacaoEntrada(entrada);
  return linha.Gravar();
}

// A goods receipt of a grid product adds its grid quantities to the
// product's grid links. The receipt's grid rows come from the receiving
// topic's table class; while that class is not registered no receipt item
// has grid rows.
void SomarGrade(core::RequestContext& ctx, const MovimentoEstoque& m) {
  constexpr const char* kGradeItem = "TBD_GradeItensRecebimento.SQLVisualizacaoGradeItemRecebimento";
  if (!core::Tabelas().Encontrar("TBD_GradeItensRecebimento")) return;
  core::Parametros p;
  p.ParamByName("ITEM_RECEBIMENTO").SetInteger(m.itemDocumento);
  core::TKVTClientDataSet grade = core::ConsultarClasseMetodo(ctx, kGradeItem, &p);
  for (grade.First(); !grade.Eof(); grade.Next()) {
    core::Parametros v;
    v.ParamByName("GRADE").SetInteger(grade.GetInt("CHAVE_GRADE"));
    v.ParamByName("PRODUTO").SetInteger(m.produto);
    TBD_VinculoGradeProduto link(ctx);
    link.Carregar(core::ObterInteiroClasseMetodoDecisivo(ctx, "TBD_VinculoGradeProduto.SQLExisteVinculo", &v));
    link.SetGrade(grade.GetInt("CHAVE_GRADE"));
    link.SetProduto(m.produto);
    // Adds to what the link already holds: a link at 5 and a receipt row of 3 give 8, while a link
    // being inserted starts from 0 and gets 3. Running it twice for one receipt item would
    // therefore count its grid twice.
    link.SetQuantidade((link.Inserindo() ? 0.0 : link.Quantidade()) + grade.GetExt("NQUANTIDADE"));
    if (!link.Gravar()) throw core::TExcecoesWebService("Ocorreu um erro ao vincular a grade do produto.");
  }
}

}  // namespace

bool MovimentarEstoque(core::RequestContext& ctx, const MovimentoEstoque& m) {
  if (!MovimentaEstoque(m.tipoDocumento)) {
    throw core::TExcecoesWebService("O tipo de documento %d não movimenta o estoque.", m.tipoDocumento);
  }
  // A quantity past the bound would make the product's sums overflow for
  // good: the journal is only ever added to.
  core::ExigirFaixa(m.quantidade, -core::kQuantidadeMaxima, core::kQuantidadeMaxima, kQuantidadeMovimentada);
  // Opened before the link lookup, since LinkSubestoque may insert a link that has to be kept or
  // dropped together with the movement.
  core::db::TransactionScope transacao(ctx.Conexao());
  core::Parametros chaveProduto;
  chaveProduto.ParamByName("PRODUTO").SetInteger(m.produto);
  const core::db::RowSet produto = ctx.Conexao().Query(
      "SELECT TDESCRICAO, COALESCE(LCONTROLA_GRADE, 0) FROM TPRODUTOS WHERE CHAVE = :PRODUTO", &chaveProduto);
  if (produto.IsEmpty()) throw core::TExcecoesWebService("O produto %d não foi encontrado.", m.produto);
  int metodo = 0;
  const int link = LinkSubestoque(ctx, m.produto, m.subestoque, metodo);
  // Nothing to record: no row of quantity 0 enters the journal.
  if (m.quantidade == 0) {
    // Committed although no movement was written, to keep a link that LinkSubestoque may just have
    // made.
    transacao.Commit();
    return true;
  }
  // An inventory adjustment comes through here whatever its sign: a count 3 below the balance is
  // one row of -3 tied to no entry, with no lock and no shortage check. For the other kinds only
  // positive quantities do.
  if (m.quantidade > 0 || m.tipoDocumento == core::tdInvenario) {
    if (!GravarMovimento(ctx, m, metodo, m.quantidade, 0)) {
      throw core::TExcecoesWebService("Ocorreu um erro ao dar entrada no estoque.");
    }
    if (m.tipoDocumento == core::tdRecebimento && produto.AsInteger(0, 1) != 0) SomarGrade(ctx, m);
    transacao.Commit();
    return true;
  }

  TravarLink(ctx, link);
  // The balance read once the link is held, so that it counts every exit
  // committed before.
  core::Parametros p;
  p.ParamByName("PRODUTO").SetInteger(m.produto);
  p.ParamByName("SUBESTOQUE").SetInteger(m.subestoque);
  const double saldo =
      ctx.Conexao().ScalarReal("SELECT COALESCE((" + SqlSaldoProdutoSubestoque(":PRODUTO", ":SUBESTOQUE") +
                                   "), 0) FROM RDB$DATABASE",
                               &p);
  // The quantity is negative from here on, so its opposite is the number of units leaving: -5
  // against a balance of 4 raises, against 5 it goes on.
  if (saldo < -m.quantidade) {
    throw core::TExcecoesWebService("O produto %d - %s não possui quantidade suficiente no estoque.", m.produto,
                                    produto.AsText(0, 0));
  }
  // The balance above covers every batch and serial, but the entries read here are limited to the
  // ones named. The check can thus pass and the loop still run out of entries, which ends in false
  // rather than an error.
  p.ParamByName("NUMERO_LOTE").SetText(m.numeroLote);
  p.ParamByName("NUMERO_SERIE").SetText(m.numeroSerie);
  core::TKVTClientDataSet entradas =
      core::ConsultarClasseMetodo(ctx, "TBD_MovimentacoesEstoques.SQLObterMovimentacoesEntradaParaBaixa", &p);
  // What is still to be placed, as a negative number that climbs to 0.
  double restante = m.quantidade;
  for (entradas.First(); !entradas.Eof() && restante < 0; entradas.Next()) {
    const double disponivel = entradas.GetExt("NQUANTIDADE");
    // Takes the rest if this entry covers it, otherwise all the entry holds. An exit of -5 over
    // entries holding 3 and 4 writes -3 against the first, leaving -2, then -2 against the second.
    const double baixa = disponivel >= -restante ? restante : -disponivel;
    if (!GravarMovimento(ctx, m, metodo, baixa, entradas.GetInt("CHAVE"))) {
      throw core::TExcecoesWebService("Ocorreu um erro ao dar baixa no estoque.");
    }
    // Set to a literal 0 when the entry covers the rest, so that the equality test after the loop
    // does not depend on floating-point rounding.
    restante = disponivel >= -restante ? 0 : restante + disponivel;
  }
  const bool colocado = restante == 0;
  // With entries exhausted too early, the partial exit rows already written must not be committed
  // on their own, so the result decides how the scope ends.
  transacao.Finish(colocado);
  return colocado;
}

void TravarEstoquesDasLinhas(core::RequestContext& ctx, core::TKVTClientDataSet& linhas,
                             std::string_view colunaSubestoque) {
  // The set drops repeats and sorts by product, then sub-stock: lines (7,2), (3,1), (7,2) leave
  // (3,1), (7,2). No transaction is opened here, so the caller needs one open for the locks to
  // last through its movements.
  std::set<std::pair<int, int>> estoques;
  for (linhas.First(); !linhas.Eof(); linhas.Next()) {
    estoques.emplace(linhas.GetInt("NCHPRODUTO"), linhas.GetInt(colunaSubestoque));
  }
  linhas.First();
  // Missing links are made in product order first, so that two documents
  // making the same new links meet at the first one rather than crosswise.
  std::vector<core::db::LinhaTravar> links;
  for (const auto& [produto, subestoque] : estoques) {
    int metodo = 0;
    links.push_back({kTabelaLinks, LinkSubestoque(ctx, produto, subestoque, metodo)});
  }
  // Product order need not be key order, as an older link can belong to a higher product number,
  // hence the separate ordering by key for the locks.
  core::db::TravarLinhasEmOrdem(ctx.Conexao(), std::move(links));
}

bool ControlarImpressaoEtiquetas(core::RequestContext& ctx, int produto, int quantidadeImpressa, int subestoque) {
  if (quantidadeImpressa < 0) {
    throw core::TExcecoesWebService("A quantidade de etiquetas impressas não pode ser negativa.");
  }
  core::db::TransactionScope transacao(ctx.Conexao());
  core::Parametros p;
  p.ParamByName("PRODUTO").SetInteger(produto);
  p.ParamByName("SUBESTOQUE").SetInteger(subestoque);
  core::TKVTClientDataSet entradas = core::ConsultarClasseMetodo(ctx, "TBD_Produtos.SQLEtiquetasNaoImpressas", &p);
  // Labels not yet assigned to an entry. With 0 printed the loop is skipped and the product's own
  // count is still overwritten with 0.
  int restantes = quantidadeImpressa;
  for (entradas.First(); !entradas.Eof() && restantes > 0; entradas.Next()) {
    TBD_MovimentacoesEstoques linha(ctx);
    linha.Carregar(entradas.GetInt("CHAVE"));
    // The cast drops the fraction, so an entry of 2.5 has room for 2 labels.
    const int quantidade = static_cast<int>(linha.Quantidade());
    const int impressas = linha.QuantidadeEtiquetaImpressa();
    const int cabem = quantidade - impressas;
    const bool todas = cabem >= restantes;
    // With 10 units, 4 labels already printed and 8 to record, 6 fit: the entry goes to 10 and 2
    // labels pass to the next one. With 5 to record it would go to 9 and the loop would end.
    linha.SetQuantidadeEtiquetaImpressa(todas ? impressas + restantes : quantidade);
    if (!linha.Gravar()) throw core::TExcecoesWebService("Ocorreu um erro ao registrar as etiquetas impressas.");
    restantes = todas ? 0 : restantes - cabem;
  }
  TBD_Produtos registro(ctx);
  registro.Carregar(produto);
  // Raised after entries may have been updated, so those updates depend on the scope opened above
  // not being committed.
  if (registro.Inserindo()) throw core::TExcecoesWebService("O produto %d não foi encontrado.", produto);
  registro.SetQtdEtiquetasImpressas(restantes);
  const bool gravado = registro.Gravar();
  transacao.Finish(gravado);
  return gravado;
}

}  // namespace kvt::commerce
