/*
 * Records the counts of an inventory and, at the finish, turns each count row into a stock
 * movement of counted minus book quantity. Both public operations open a transaction and then lock
 * the inventory's row, so the answer that it is still open holds while they work. Contar does the
 * writing for both: for a quantity sent by a caller, and for the zeros a finish may add. The
 * finish must write those zeros before it reads the count rows, and closes the inventory only
 * after the movements.
 */
#include "commerce/inventory/server_inventario.h"

#include <cmath>
#include <set>
#include <utility>

#include "commerce/inventory/inventarios.h"
#include "commerce/stock/estoques.h"
#include "commerce/stock/movimentacao_estoque.h"
#include "core/db/transaction_scope.h"
#include "core/enums/tipos.h"
#include "core/errors/excecoes_web_service.h"
#include "core/money/validacao_valores.h"
#include "core/tables/colunas_estado.h"
#include "core/tables/sql_nomeado.h"
#include "core/tables/sql_nomeado_decisivo.h"
#include "rest/registro_modulos.h"
#include "rest/registros.h"

namespace kvt::commerce {

namespace {

// Contar reuses this one set for its three lookups, adding INVENTARIO after the first.
core::Parametros ProdutoSubestoque(int produto, int subestoque) {
  core::Parametros p;
  p.ParamByName("PRODUTO").SetInteger(produto);
  p.ParamByName("SUBESTOQUE").SetInteger(subestoque);
  return p;
}

// One count into the inventory's row of the product in the sub-stock; the
// caller has checked that the inventory is open.
int Contar(core::RequestContext& ctx, int inventario, int produto, int subestoque, double quantidade) {
  // Refused before any lookup: added to a row's total, a NaN would stay there through each later
  // count.
  if (!std::isfinite(quantidade)) throw core::TExcecoesWebService("A quantidade contada não é um número.");
  core::Parametros p = ProdutoSubestoque(produto, subestoque);
  TBD_ProdutosSubestoques link(ctx);
  // A product with no link leaves this record in insert state, which the test below reads as "not
  // linked".
  link.Carregar(
      core::ObterInteiroClasseMetodoDecisivo(ctx, "TBD_ProdutosSubestoques.SQLLocalizarSubEstoqueProduto", &p));
  // The count row takes its unit from the link: without one there is no
  // unit to count in.
  if (link.Inserindo()) {
    throw core::TExcecoesWebService("O produto %d não está vinculado ao subestoque %d.", produto, subestoque);
  }
  p.ParamByName("INVENTARIO").SetInteger(inventario);
  TBD_ProdutosInventario contagem(ctx);
  // Either the row this product already has in the sub-stock for this inventory, or a record in
  // insert state that Gravar will add.
  contagem.Carregar(core::ObterInteiroClasseMetodoDecisivo(ctx, "TBD_ProdutosInventario.SQLProdutoJaContado", &p));
  const bool nova = contagem.Inserindo();
  contagem.SetInventario(inventario);
  contagem.SetProduto(produto);
  contagem.SetSubestoque(subestoque);
  contagem.SetUnidadeMedida(link.UnidadeMedida());
  // Taken afresh at each count, not kept from the first. With book 10 and 4 counted, then book 8
  // and 3 more counted, the row ends with book 8 and counted 7, and the finish posts -1.
  contagem.SetQuantidadeAnterior(
      core::ObterRealClasseMetodo(ctx, "TBD_ProdutosSubestoques.SQLQtdSubestoqueProduto", &p));
  // Counts add up: 4 and then 3 give 7. A count of 0 therefore creates a row for a product not yet
  // counted, but leaves an existing total as it is.
  contagem.SetQuantidadeContada(nova ? quantidade : contagem.QuantidadeContada() + quantidade);
  if (!contagem.Gravar()) throw core::TExcecoesWebService("Ocorreu um erro ao contar o produto.");
  return contagem.Chave();
}

// The products linked to each sub-stock of the inventory's stock.
std::set<std::pair<int, int>> VinculosDoEstoque(core::RequestContext& ctx, int inventario) {
  core::Parametros p;
  p.ParamByName("INVENTARIO").SetInteger(inventario);
  // The inventory gives its stock, the stock its sub-stocks and those their linked products, so
  // links in other stocks stay out.
  const core::db::RowSet linhas = ctx.Conexao().Query(
      "SELECT PS.NCHPRODUTO, PS.NCHSUBESTOQUE FROM TPRODUTOS_SUBESTOQUES PS\r\n"
      "  JOIN TSUBESTOQUES S ON S.CHAVE = PS.NCHSUBESTOQUE\r\n"
      "  JOIN TINVENTARIOS_ESTOQUE I ON I.NCHESTOQUE = S.NCHESTOQUE\r\n"
      " WHERE I.CHAVE = :INVENTARIO",
      &p);
  // Pairs are (product, sub-stock), the order the lookup in FinalizarInventario uses. Both halves
  // are int, so swapping them would compile and simply find the wrong links.
  std::set<std::pair<int, int>> vinculos;
  for (std::size_t i = 0; i < linhas.RecordCount(); ++i) {
    vinculos.emplace(static_cast<int>(linhas.AsInteger(i, 0)), static_cast<int>(linhas.AsInteger(i, 1)));
  }
  return vinculos;
}

}  // namespace

int TdmServerInventario::ContarProdutoInventario(int aChaveInventario, int aChaveProduto, int aChaveSubestoque,
                                                 double aQuantidadeContada) {
  core::RequestContext& ctx = Contexto();
  // Checked before the transaction opens, so a quantity out of range takes no lock on the
  // inventory.
  core::ExigirFaixa(aQuantidadeContada, 0, core::kQuantidadeMaxima, kQuantidadeContada);
  core::db::TransactionScope transacao(ctx.Conexao());
  // A count waits for a finish of the same inventory, and then finds it
  // finished.
  if (TravarInventario(ctx, aChaveInventario)) throw core::TExcecoesWebService("O inventário já foi finalizado.");
  const int chave = Contar(ctx, aChaveInventario, aChaveProduto, aChaveSubestoque, aQuantidadeContada);
  // Reached only when Contar has saved the row; its refusals are exceptions and skip the commit.
  transacao.Commit();
  return chave;
}

// Without aZerarNaoContados, a product that was not counted gets no row here and so no movement.
// With it, a linked product with book quantity 12 gets a count of 0, and the finish posts 0 - 12 =
// -12. Refusals are thrown; the returned value is the result of saving the closed inventory.
bool TdmServerInventario::FinalizarInventario(int aChaveInventario, bool aZerarNaoContados) {
  core::RequestContext& ctx = Contexto();
  core::db::TransactionScope transacao(ctx.Conexao());
  // Held until the end, so that two finishes never both adjust the journal.
  if (TravarInventario(ctx, aChaveInventario)) throw core::TExcecoesWebService("O inventário já foi finalizado.");
  core::Parametros p;
  p.ParamByName("INVENTARIO").SetInteger(aChaveInventario);
  if (aZerarNaoContados) {
    // A product never counted counts 0 only where it is linked to the
    // sub-stock; elsewhere it has no unit and nothing in the journal.
    const std::set<std::pair<int, int>> vinculos = VinculosDoEstoque(ctx, aChaveInventario);
    core::TKVTClientDataSet zerar =
        core::ConsultarClasseMetodo(ctx, "TBD_ProdutosInventario.SQLProdutosInventarioZerar", &p);
    for (zerar.First(); !zerar.Eof(); zerar.Next()) {
      // A nonzero CHAVE is a count row that already exists. Passing it to Contar would leave its
      // total alone but replace the book quantity it was counted against.
      if (zerar.GetInt("CHAVE") != 0) continue;
      const int produto = zerar.GetInt("NCHPRODUTO");
      const int subestoque = zerar.GetInt("CHAVE_SUBESTOQUE");
      // Contar throws for a product without a link, which would end the whole finish; the set
      // filters those pairs out first.
      if (vinculos.contains({produto, subestoque})) Contar(ctx, aChaveInventario, produto, subestoque, 0);
    }
  }
  // One moment for the whole finish: the movements and the closing of the inventory carry the same
  // time.
  const core::DateTime agora = ctx.Agora();
  // Read after the zero counts are written, so that they are posted along with the others.
  core::TKVTClientDataSet contagens =
      core::ConsultarClasseMetodo(ctx, "TBD_ProdutosInventario.SQLProdutosInventario", &p);
  // Done for the whole list before the first movement, not row by row inside the loop.
  TravarEstoquesDasLinhas(ctx, contagens, "CHAVE_SUBESTOQUE");
  for (contagens.First(); !contagens.Eof(); contagens.Next()) {
    const int produto = contagens.GetInt("NCHPRODUTO");
    // A row with 7 counted against a book quantity of 10 posts -3; 12 against 10 posts +2. The
    // book quantity is the one stored at the last count, not the one at the finish, so movements
    // made in between are not undone. The count row's key goes along as the document item, which
    // ties each movement to its row.
    const bool movimentado = MovimentarEstoque(
        ctx, {.dataHoraFiscal = agora,
              .produto = produto,
              .subestoque = contagens.GetInt("CHAVE_SUBESTOQUE"),
              .tipoDocumento = core::tdInvenario,
              .itemDocumento = contagens.GetInt("CHAVE"),
              .unidadeMedida = contagens.GetInt("CHAVE_UNIDADE"),
              .quantidade = contagens.GetExt("NQUANTIDADE_CONTADA") - contagens.GetExt("NQUANTIDADE_ANTERIOR"),
              .numeroLote = contagens.GetStr("TNUMERO_LOTE"),
              .numeroSerie = contagens.GetStr("TNUMERO_SERIE")});
    // One refused movement stops the finish before the inventory is closed, naming the product.
    if (!movimentado) {
      throw core::TExcecoesWebService("Não foi possível realizar a movimentação de estoque do produto \"%d\".",
                                      produto);
    }
  }
  TBD_Inventarios inventario(ctx);
  inventario.Carregar(aChaveInventario);
  inventario.SetDataHoraTermino(agora);
  inventario.SetUsuarioTermino(ctx.Usuario().Id);
  const bool gravado = core::GravarComEstado(ctx, inventario);
  // The transaction and the caller get the same result, so false tells the caller that the closing
  // was not saved.
  transacao.Finish(gravado);
  return gravado;
}

void TdmServerInventario::Registrar(rest::Registros& registros) {
  using M = TdmServerInventario;
  // The published names are separate strings, so renaming a method in C++ does not change the name
  // it is registered under.
  registros.modulos.Registrar<M>()
      .Metodo<&M::ContarProdutoInventario>("ContarProdutoInventario")
      .Metodo<&M::FinalizarInventario>("FinalizarInventario");
}

}  // namespace kvt::commerce
