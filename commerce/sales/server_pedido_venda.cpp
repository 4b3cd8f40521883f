#include "commerce/sales/server_pedido_venda.h"

#include <cmath>
#include <map>
#include <string>

#include "commerce/desconto_valido.h"
#include "commerce/gravacao_comercio.h"
#include "commerce/products/produtos.h"
#include "commerce/returns/limites_devolucao.h"
#include "commerce/sales/pedidos_venda.h"
#include "commerce/services/servicos.h"
#include "commerce/stock/movimentacao_estoque.h"
#include "core/context/request_context.h"
#include "core/db/transaction_scope.h"
#include "core/db/trava_linha.h"
#include "core/enums/tipos.h"
#include "core/errors/excecoes_web_service.h"
#include "core/money/validacao_valores.h"
#include "core/system_tables/configuracoes.h"
#include "core/tables/colunas_estado.h"
#include "core/tables/exigir_registro.h"
#include "core/tables/sql_nomeado.h"
#include "finance/conditions/condicao_documento.h"
#include "finance/origins/origens_documento.h"
#include "finance/posting/documentos_lancados.h"
#include "finance/posting/server_financeiro.h"
#include "rest/registro_modulos.h"
#include "rest/registros.h"

namespace kvt::commerce {

using core::Parametros;
using core::db::TransactionScope;

namespace {

constexpr int kContaReceber = 1;
// Amounts closer than this are the same money.
constexpr double kTolerancia = 0.009;

// A key that names nothing is said so, never answered false: a client
// cannot tell "no such order" from "nothing to do" by a false.
constexpr core::FormatText kPedidoInexistente = "Pedido de venda Nº %d não encontrado.";
constexpr core::FormatText kItemInexistente = "Item de pedido de venda Nº %d não encontrado.";
constexpr core::FormatText kServicoInexistente = "Serviço de pedido de venda Nº %d não encontrado.";

int CondicaoPagamentoPedido(core::RequestContext& ctx, int pedido) {
  Parametros p;
  p.ParamByName("TIPODOC").SetInteger(core::tdPedidoVenda);
  p.ParamByName("DOCUMENTO").SetInteger(pedido);
  return core::ObterInteiroClasseMetodo(ctx, "TBD_VinculoDocumentosCondicaoPagamentoDoc.SQLCondicaoPagamentoDocumento",
                                        &p);
}

// What the order's sales took out of stock for each item and did not put
// back: none (0) while the item is in stock, negative while it is out.
std::map<int, double> SaidasLiquidasItens(core::RequestContext& ctx, int pedido) {
  Parametros p;
  p.ParamByName("PEDIDO").SetInteger(pedido);
  // The outer join makes the order's lines drive the read, each reaching
  // its own movements by index: an inner join let the optimizer walk the
  // whole stock journal in index order for the grouping.
  const core::db::RowSet linhas = ctx.Conexao().Query(
      "SELECT I.CHAVE, COALESCE(SUM(ME.NQUANTIDADE), 0) FROM TITENS_PEDIDO_VENDA I\r\n"
      "  LEFT JOIN TMOVIMENTACOES_ESTOQUES ME ON ME.NCHITEM_DOCUMENTO = I.CHAVE AND ME.NTIPO_DOCUMENTO = 12\r\n"
      " WHERE I.NCHPEDIDO_VENDA = :PEDIDO\r\n"
      " GROUP BY I.CHAVE",
      &p);
  std::map<int, double> saidas;
  for (std::size_t i = 0; i < linhas.RecordCount(); ++i) {
    saidas[static_cast<int>(linhas.AsInteger(i, 0))] = linhas.AsReal(i, 1);
  }
  return saidas;
}

double SaidaLiquida(const std::map<int, double>& saidas, int item) {
  const auto it = saidas.find(item);
  return it == saidas.end() ? 0.0 : it->second;
}

// Whether the order has a product or a service line to finish.
bool PossuiLinhas(core::RequestContext& ctx, int pedido) {
  Parametros p;
  p.ParamByName("PEDIDO").SetInteger(pedido);
  for (const char* tabela : {"TITENS_PEDIDO_VENDA", "TSERVICOS_PEDIDO_VENDA"}) {
    const std::string sql = std::string("SELECT COUNT(1) FROM ") + tabela + " WHERE NCHPEDIDO_VENDA = :PEDIDO";
    if (ctx.Conexao().ScalarInteger(sql, &p) > 0) return true;
  }
  return false;
}

// Whether an instalment of the condition carries fractions of a cent.
bool ParcelasForaDosCentavos(core::RequestContext& ctx, int condicao) {
  Parametros p;
  p.ParamByName("CONDICAO").SetInteger(condicao);
  return ctx.Conexao().ScalarInteger(
             "SELECT COUNT(1) FROM TPARCELAS_COND_PAGAMENTO_DOC WHERE NCHCOND_PAGAMENTO_DOC = :CONDICAO\r\n"
             "   AND ABS(COALESCE(NVALOR, 0) * 100 - ROUND(COALESCE(NVALOR, 0) * 100)) > 0.0001",
             &p) > 0;
}

core::TKVTClientDataSet ItensPedido(core::RequestContext& ctx, int pedido) {
  Parametros p;
  p.ParamByName("PEDIDO").SetInteger(pedido);
  return core::ConsultarClasseMetodo(ctx, "TBD_ItensPedidoVenda.SQLListaItensPedido", &p);
}

void MovimentarItem(core::RequestContext& ctx, const TBD_PedidosVenda& pedido, const core::TKVTClientDataSet& item,
                    double quantidade) {
  const bool ok = MovimentarEstoque(ctx, {.dataHoraFiscal = pedido.DataHoraPedido(),
                                          .produto = item.GetInt("NCHPRODUTO"),
                                          .subestoque = item.GetInt("NCHSUBESTOQUE"),
                                          .tipoDocumento = core::tdPedidoVenda,
                                          .itemDocumento = item.GetInt("CHAVE"),
                                          .unidadeMedida = item.GetInt("NCHUNIDADE_MEDIDA"),
                                          .quantidade = quantidade});
  if (!ok) {
    throw core::TExcecoesWebService("Erro ao realizar a baixa do estoque do produto %s.",
                                    item.GetStr("TCODIGO_PRODUTO"));
  }
}

void ExigirTipoDesconto(int tipo) {
  if (tipo != 0 && tipo != 1) throw core::TExcecoesWebService("Tipo de desconto inválido.");
}

// What a discount given as a value may take at most: the line's gross
// value, or, for the order, what its lines are worth after their own
// discounts.
double ValorDescontavel(TBD_PedidosVenda& pedido) {
  return pedido.ValorVenda() - pedido.ValorDescontoItens() - pedido.ValorDescontoServicos();
}
template <typename T>
double ValorDescontavel(T& linha) {
  return linha.CDS().GetExt("NVALOR_UNITARIO") * linha.CDS().GetExt("NQUANTIDADE");
}

// A discount on one row of the order: a percentage (kind 0) or a value
// (kind 1); the row's hooks record how it was given and recompute.
template <typename T>
bool AplicarDesconto(core::RequestContext& ctx, int chave, int tipo, double desconto, core::FormatText inexistente) {
  ExigirTipoDesconto(tipo);
  if (!std::isfinite(desconto)) throw core::TExcecoesWebService("O desconto informado não é um número.");
  TransactionScope transacao(ctx.Conexao());
  T linha(ctx);
  linha.ObterCampos(chave);
  if (linha.Inserindo()) throw core::TExcecoesWebService(inexistente, chave);
  ExigirDescontoValido(tipo, desconto, ValorDescontavel(linha));
  PreencherCampos(linha, {{tipo == 0 ? "NPERC_DESCONTO" : "NVALOR_DESCONTO", core::Value(desconto)}});
  const bool ok = linha.Gravar();
  transacao.Finish(ok);
  return ok;
}

void ExigirQuantidade(double quantidade) { core::ExigirQuantidadePositiva(quantidade, "A quantidade"); }

// The stock exits of an order line stand at most once: a line with its
// row here is out of stock, and a second exit set for it would break the
// table's key however it was reached.
void RegistrarSaidaItem(core::RequestContext& ctx, int item) {
  Parametros p;
  p.ParamByName("ITEM").SetInteger(item);
  p.ParamByName("MOMENTO").SetDateTime(ctx.Agora());
  ctx.Conexao().Execute("INSERT INTO TSAIDAS_ITENS_PEDIDO (NCHITEM_PEDIDO, DHSAIDA) VALUES (:ITEM, :MOMENTO)", &p);
}

void RemoverSaidaItem(core::RequestContext& ctx, int item) {
  Parametros p;
  p.ParamByName("ITEM").SetInteger(item);
  ctx.Conexao().Execute("DELETE FROM TSAIDAS_ITENS_PEDIDO WHERE NCHITEM_PEDIDO = :ITEM", &p);
}

// Locks the order's row for the rest of the transaction and reads, from
// that locked read, whether it is finished; no such order is refused.
bool TravarPedido(core::RequestContext& ctx, int pedido) {
  const core::db::RowSet linha =
      core::db::TravarLinha(ctx.Conexao(), "TPEDIDO_VENDA", "COALESCE(LVENDA_FINALIZADA, 0)", pedido);
  if (linha.IsEmpty()) throw core::TExcecoesWebService(kPedidoInexistente, pedido);
  return linha.AsInteger(0, 0) == 1;
}

}  // namespace

int TdmServerPedidoVenda::InserirItemPedido(int aChavePedido, int aChaveProduto, int aTabelaPreco, double aQuantidade) {
  core::RequestContext& ctx = Contexto();
  ExigirQuantidade(aQuantidade);
  TransactionScope transacao(ctx.Conexao());
  // The order first: a finish at the same moment takes this line with it or
  // this call finds the order finished.
  ExigirPedidoAberto(ctx, aChavePedido);
  TBD_Produtos produto(ctx);
  produto.Carregar(aChaveProduto);
  if (produto.Inserindo()) return 0;
  const int tabela = aTabelaPreco != 0 ? aTabelaPreco : produto.CDS().GetInt("NCHTABELA_PRECO_LOJA");

  Parametros ps;
  ps.ParamByName("PRODUTO").SetInteger(aChaveProduto);
  const core::TKVTClientDataSet situacao =
      core::ConsultarClasseMetodo(ctx, "TBD_ProdutosSubestoques.SQLSituacaoProdutoSubestoque", &ps);
  if (aQuantidade > (situacao.IsEmpty() ? 0.0 : situacao.GetExt("QTD"))) {
    throw core::TExcecoesWebService("Quantidade insuficiente no estoque");
  }

  core::TKVTClientDataSet precos =
      core::ConsultarClasseMetodo(ctx, "TBD_TabelaPrecoProduto.SQLPrecosVendaProduto", &ps);
  for (precos.First(); !precos.Eof(); precos.Next()) {
    if (precos.GetInt("NCHTABELA_PRECO") == tabela) break;
  }
  // A price row without a price is no price.
  if (precos.Eof() || precos.IsNull(precos.FieldIndex("VALOR_TOTAL"))) return 0;

  TBD_ItensPedidoVenda item(ctx);
  item.Carregar(0);
  item.SetPedido(aChavePedido);
  item.SetProduto(aChaveProduto);
  item.SetDescricaoProduto(produto.Descricao());
  item.SetChaveUnidadeMedida(situacao.GetInt("NCHUNIDADE_MEDIDA"));
  item.SetUnidadeMedida(situacao.GetStr("TUNIDADE"));
  // The table's selling price with its discount as a percentage, so that
  // the line comes to the table's final price.
  item.SetValorUnitario(precos.GetExt("VALOR_VENDA"));
  item.SetQuantidade(aQuantidade);
  item.SetPercentualDesconto(precos.GetExt("PERC_DECONTO"));
  item.SetValorDesconto(precos.GetExt("VALOR_DESCONTO"));
  item.SetTipoAlteracaoDesconto(0);
  item.SetCodigoProduto(produto.CodigoBarras());
  item.SetTabelaPreco(tabela);
  item.SetSubestoque(situacao.GetInt("NCHSUBESTOQUE"));
  const int chave = item.Gravar() ? item.UltimaChaveInserida() : 0;
  transacao.Finish(chave != 0);
  return chave;
}

bool TdmServerPedidoVenda::ExcluirItemPedido(int aChaveItemPedido) {
  core::RequestContext& ctx = Contexto();
  TransactionScope transacao(ctx.Conexao());
  TBD_ItensPedidoVenda item(ctx);
  item.Carregar(aChaveItemPedido);
  if (item.Inserindo()) throw core::TExcecoesWebService(kItemInexistente, aChaveItemPedido);
  const int pedido = item.Pedido();
  ExigirPedidoAberto(ctx, pedido);
  const bool ok = item.Excluir(false);
  if (ok) TBD_PedidosVenda::RecalcularValoresPedido(ctx, pedido);
  transacao.Finish(ok);
  return ok;
}

int TdmServerPedidoVenda::InserirServicoPedido(int aChavePedido, int aChaveServico, int aChaveEntidadeExecutor,
                                               double aQuantidade) {
  core::RequestContext& ctx = Contexto();
  ExigirQuantidade(aQuantidade);
  TransactionScope transacao(ctx.Conexao());
  ExigirPedidoAberto(ctx, aChavePedido);
  TBD_Servicos servico(ctx);
  servico.ObterCampos(aChaveServico);
  if (servico.Inserindo()) return 0;
  const core::TKVTClientDataSet& s = servico.CDS();
  // An executor of 0 is none chosen yet: the row names nobody.
  const int linha =
      InserirRegistro<TBD_ServicosPedidoVenda>(ctx, {{"NCHPEDIDO_VENDA", core::Value(aChavePedido)},
                                                     {"NCHSERVICO", core::Value(aChaveServico)},
                                                     {"TDESCRICAO", core::Value(s.GetStr("TDESCRICAO"))},
                                                     {"TCODIGO_SERVICO", core::Value(s.GetStr("TCODIGO_SERVICO"))},
                                                     {"NVALOR_UNITARIO", core::Value(s.GetExt("NVALOR_SERVICO"))},
                                                     {"NQUANTIDADE", core::Value(aQuantidade)},
                                                     {"NPERC_DESCONTO", core::Value(0.0)},
                                                     {"NVALOR_DESCONTO", core::Value(0.0)},
                                                     {"NTIPO_ALTERACAO_DESCONTO", core::Value(0)}});
  const int executor =
      linha == 0 ? 0
                 : InserirRegistro<TBD_ExecutoresServicos>(
                       ctx, {{"NORIGEM_DOCUMENTO", core::Value(core::tdPedidoVenda)},
                             {"NCHSERVICO_DOCUMENTO", core::Value(linha)},
                             {"NCHSERVICO", core::Value(aChaveServico)},
                             {"NCHENTIDADE_SERVICO",
                              aChaveEntidadeExecutor == 0 ? core::Value() : core::Value(aChaveEntidadeExecutor)}});
  const int resultado = executor != 0 ? linha : 0;
  transacao.Finish(resultado != 0);
  return resultado;
}

bool TdmServerPedidoVenda::ExcluirServicoPedido(int aChaveServicoPedido) {
  core::RequestContext& ctx = Contexto();
  TransactionScope transacao(ctx.Conexao());
  TBD_ServicosPedidoVenda linha(ctx);
  linha.ObterCampos(aChaveServicoPedido);
  if (linha.Inserindo()) throw core::TExcecoesWebService(kServicoInexistente, aChaveServicoPedido);
  const int pedido = linha.CDS().GetInt("NCHPEDIDO_VENDA");
  ExigirPedidoAberto(ctx, pedido);
  Parametros p;
  p.ParamByName("ORIGEM_DOCUMENTO").SetInteger(core::tdPedidoVenda);
  p.ParamByName("SERVICO_DOCUMENTO").SetInteger(aChaveServicoPedido);
  core::TKVTClientDataSet executores =
      core::ConsultarClasseMetodo(ctx, "TBD_ExecutoresServicos.SQLGetChavePeloServicoDocumento", &p);
  for (executores.First(); !executores.Eof(); executores.Next()) {
    TBD_ExecutoresServicos executor(ctx);
    executor.ObterCampos(executores.GetInt("CHAVE"));
    // A row left behind would refuse the line's delete below.
    if (!executor.Inserindo()) executor.Excluir(false);
  }
  const bool ok = linha.Excluir(false);
  if (ok) TBD_PedidosVenda::RecalcularValoresPedido(ctx, pedido);
  transacao.Finish(ok);
  return ok;
}

bool TdmServerPedidoVenda::AplicarDescontoItem(int aChaveItemPedido, int aTipoDesconto, double aDesconto) {
  return AplicarDesconto<TBD_ItensPedidoVenda>(Contexto(), aChaveItemPedido, aTipoDesconto, aDesconto,
                                               kItemInexistente);
}

bool TdmServerPedidoVenda::AplicarDescontoServico(int aChaveServicoPedido, int aTipoDesconto, double aDesconto) {
  return AplicarDesconto<TBD_ServicosPedidoVenda>(Contexto(), aChaveServicoPedido, aTipoDesconto, aDesconto,
                                                  kServicoInexistente);
}

bool TdmServerPedidoVenda::AplicarDescontoPedido(int aChavePedidoVenda, int aTipoDesconto, double aDesconto) {
  return AplicarDesconto<TBD_PedidosVenda>(Contexto(), aChavePedidoVenda, aTipoDesconto, aDesconto, kPedidoInexistente);
}

bool TdmServerPedidoVenda::RecalcularTotaisPedidoVenda(int aChavePedidoVenda) {
  core::RequestContext& ctx = Contexto();
  TransactionScope transacao(ctx.Conexao());
  core::ExigirRegistro(ctx, "TPEDIDO_VENDA", aChavePedidoVenda, kPedidoInexistente);
  TBD_PedidosVenda::RecalcularValoresPedido(ctx, aChavePedidoVenda);
  transacao.Commit();
  return true;
}

bool TdmServerPedidoVenda::VincularCondicaoPagamento(int aChavePedidoVenda, int aChaveCondicaoPagamentoDoc) {
  core::RequestContext& ctx = Contexto();
  // The statement passes no hook, so the finished order is checked here,
  // under the order's lock.
  TransactionScope transacao(ctx.Conexao());
  core::ExigirRegistro(ctx, "TPEDIDO_VENDA", aChavePedidoVenda, kPedidoInexistente);
  ExigirPedidoAberto(ctx, aChavePedidoVenda);
  finance::ExigirCondicaoDocumento(ctx, aChaveCondicaoPagamentoDoc);
  Parametros p;
  p.ParamByName("COND_PAG_DOC").SetInteger(aChaveCondicaoPagamentoDoc);
  p.ParamByName("PEDIDO").SetInteger(aChavePedidoVenda);
  core::ExecutarClasseMetodo(ctx, "TBD_PedidosVenda.SQLVincularCondicaoPagamento", &p);
  transacao.Commit();
  return true;
}

bool TdmServerPedidoVenda::FinalizarVenda(int aChavePedidoVenda) {
  core::RequestContext& ctx = Contexto();
  TransactionScope transacao(ctx.Conexao());
  // Held until the end: a second finish waits here and then finds the
  // order finished, so the stock leaves and the receivables are posted once.
  // Everything the finish decides on (the condition, the lines, the prices)
  // is read after it, as the last write of the order left it; lines change
  // only under this lock, so the count below stands.
  if (TravarPedido(ctx, aChavePedidoVenda))
    throw core::TExcecoesWebService("O pedido de venda Nº %d já foi finalizado.", aChavePedidoVenda);
  if (!PossuiLinhas(ctx, aChavePedidoVenda)) {
    throw core::TExcecoesWebService(
        "O pedido de venda Nº %d não tem itens nem serviços; inclua ao menos um antes de finalizá-lo.",
        aChavePedidoVenda);
  }
  const int condicao = CondicaoPagamentoPedido(ctx, aChavePedidoVenda);
  if (condicao == 0) throw core::TExcecoesWebService("A condição de pagamento não foi informada");

  TBD_PedidosVenda pedido(ctx);
  pedido.Carregar(aChavePedidoVenda);
  // Its abated value as its abatements stand: one deleted since the last
  // recalculation gives its share back. Every other write of the order
  // recomputed it already.
  if (std::fabs(pedido.ValorDevolucaoAbatido() - ValorAbatidoPedido(ctx, aChavePedidoVenda)) > 0.00005) {
    TBD_PedidosVenda::RecalcularValoresPedido(ctx, aChavePedidoVenda);
    pedido.Carregar(aChavePedidoVenda);
  }
  // An order given away whole owes nothing: finance refuses an account of
  // 0, and one posted anyway would take payments that settle nothing.
  const bool semValor = std::fabs(core::ArredondarCentavos(pedido.ValorTotal())) < kTolerancia;
  // The receivables are the instalments as they stand: in cents, adding up
  // to the order's total in cents.
  finance::TBD_CondicaoPagamentoDocumento documento(ctx);
  documento.Carregar(condicao);
  if (!semValor && (std::fabs(documento.ValorTotal() - core::ArredondarCentavos(pedido.ValorTotal())) > kTolerancia ||
                    ParcelasForaDosCentavos(ctx, condicao))) {
    RecalcularParcelasPedido(ctx, condicao, pedido.ValorTotal());
  }
  core::TBD_ConfiguracoesVendas configuracao(ctx);
  configuracao.Carregar(pedido.Empresa());

  // After a reversal only what is back in stock leaves again: an item
  // whose exit stands (finance undid only the posting) stays as it is.
  core::TKVTClientDataSet itens = ItensPedido(ctx, aChavePedidoVenda);
  TravarEstoquesDasLinhas(ctx, itens);
  const std::map<int, double> saidas = SaidasLiquidasItens(ctx, aChavePedidoVenda);
  for (itens.First(); !itens.Eof(); itens.Next()) {
    if (std::fabs(SaidaLiquida(saidas, itens.GetInt("CHAVE"))) > 1e-9) continue;
    RegistrarSaidaItem(ctx, itens.GetInt("CHAVE"));
    MovimentarItem(ctx, pedido, itens, -itens.GetExt("NQUANTIDADE"));
  }

  pedido.SetVendaFinalizada(true);
  bool ok = core::GravarComEstado(ctx, pedido);
  // A posting still there from before a stock-only reversal is not made
  // again; the posting register says so, not accounts that name the order.
  if (ok && !semValor && !finance::DocumentoLancado(ctx, kContaReceber, core::tdPedidoVenda, aChavePedidoVenda)) {
    // The order's row is this transaction's since TravarPedido, and its
    // condition was read under that lock.
    ok = finance::TdmServerFinanceiro(ctx)
             .ComDocumentoOrigemTravado(core::tdPedidoVenda, aChavePedidoVenda)
             .LancarDocumentoFinanceiroEX2(pedido.Empresa(), condicao, kContaReceber, core::tdPedidoVenda,
                                           aChavePedidoVenda, pedido.Cliente(), configuracao.GrupoContaVendas(), 0,
                                           pedido.DataHoraPedido().DatePart(),
                                           configuracao.QuitarPedidoVendaAutomaticamente());
  }
  transacao.Finish(ok);
  return ok;
}

bool TdmServerPedidoVenda::EstornarVendaFinalizada(int aChavePedidoVenda) {
  core::RequestContext& ctx = Contexto();
  TransactionScope transacao(ctx.Conexao());
  if (!TravarPedido(ctx, aChavePedidoVenda)) {
    throw core::TExcecoesWebService("O pedido de venda Nº %d não está finalizado.", aChavePedidoVenda);
  }
  // A return finishing now waits for this lock, and one finished before is
  // seen: the goods it took back are not put back a second time.
  ExigirSemDevolucaoFinalizada(ctx, core::tdPedidoVenda, aChavePedidoVenda, "o pedido não pode ser estornado");
  TBD_PedidosVenda pedido(ctx);
  pedido.Carregar(aChavePedidoVenda);
  core::TKVTClientDataSet itens = ItensPedido(ctx, aChavePedidoVenda);
  TravarEstoquesDasLinhas(ctx, itens);
  const std::map<int, double> saidas = SaidasLiquidasItens(ctx, aChavePedidoVenda);
  for (itens.First(); !itens.Eof(); itens.Next()) {
    const double fora = SaidaLiquida(saidas, itens.GetInt("CHAVE"));
    if (fora < -1e-9) MovimentarItem(ctx, pedido, itens, -fora);
    RemoverSaidaItem(ctx, itens.GetInt("CHAVE"));
  }
  pedido.SetVendaFinalizada(false);
  const bool ok = core::GravarComEstado(ctx, pedido);
  transacao.Finish(ok);
  return ok;
}

void TdmServerPedidoVenda::Registrar(rest::Registros& registros) {
  using M = TdmServerPedidoVenda;
  registros.modulos.Registrar<M>()
      .Metodo<&M::InserirItemPedido>("InserirItemPedido")
      .Metodo<&M::ExcluirItemPedido>("ExcluirItemPedido")
      .Metodo<&M::InserirServicoPedido>("InserirServicoPedido")
      .Metodo<&M::ExcluirServicoPedido>("ExcluirServicoPedido")
      .Metodo<&M::AplicarDescontoItem>("AplicarDescontoItem")
      .Metodo<&M::AplicarDescontoServico>("AplicarDescontoServico")
      .Metodo<&M::AplicarDescontoPedido>("AplicarDescontoPedido")
      .Metodo<&M::RecalcularTotaisPedidoVenda>("RecalcularTotaisPedidoVenda")
      .Metodo<&M::VincularCondicaoPagamento>("VincularCondicaoPagamento")
      .Metodo<&M::FinalizarVenda>("FinalizarVenda")
      .Metodo<&M::EstornarVendaFinalizada>("EstornarVendaFinalizada");
}

void RegistrarOrigemPedidoVenda() {
  finance::ManipuladorOrigem m;
  m.MarcarLancado = [](core::RequestContext& ctx, int documento, bool lancado) {
    TBD_PedidosVenda pedido(ctx);
    pedido.Carregar(documento);
    if (pedido.Inserindo()) throw core::TExcecoesWebService(kPedidoInexistente, documento);
    pedido.SetVendaFinalizada(lancado);
    return core::GravarComEstado(ctx, pedido);
  };
  // Undoing the posting opens the order again; its stock stays out until
  // the order's own reversal puts it back.
  // A sale a finished return took goods back from stays finished: reopened,
  // its lines could change under the return and its reversal put the
  // goods back a second time.
  m.DesfazerLancamento = [](core::RequestContext& ctx, int documento) {
    TBD_PedidosVenda pedido(ctx);
    pedido.Carregar(documento);
    if (pedido.Inserindo()) return true;
    ExigirSemDevolucaoFinalizada(ctx, core::tdPedidoVenda, documento,
                                 "o lançamento do pedido no financeiro não pode ser desfeito");
    pedido.SetVendaFinalizada(false);
    return core::GravarComEstado(ctx, pedido);
  };
  m.Existe = [](core::RequestContext& ctx, int documento) {
    TBD_PedidosVenda pedido(ctx);
    pedido.Carregar(documento);
    return !pedido.Inserindo();
  };
  m.Empresa = [](core::RequestContext& ctx, int documento) {
    TBD_PedidosVenda pedido(ctx);
    pedido.Carregar(documento);
    return pedido.Inserindo() ? 0 : pedido.Empresa();
  };
  m.Travar = finance::TravarLinhaDoDocumento(TBD_PedidosVenda::kTabela);
  // Its receivables were made from the customer, company, date, values
  // and lines; the rest (the description, the customer's address for the
  // invoice, the vehicle served) is not theirs.
  m.tabela = TBD_PedidosVenda::kTabela;
  m.livres = {"TDESCRICAO", "TCPF_CNPJ",        "TIE",          "TINSCRICAO_SUFRAMA", "TTELEFONE",
              "TCEP",       "NTIPO_LOGRADOURO", "TLOGRADOURO",  "TNUMERO",            "TCOMPLEMENTO",
              "NCHBAIRRO",  "NCHCIDADE",        "NCHESTADO",    "NCHPAIS",            "MOBSERVACOES",
              "LOBSERVACOES_NF", "TEMAIL",      "NCHMARCA_VEICULO", "NCHMODELO_VEICULO", "TPLACA_VEICULO",
              "NANO_VEICULO", "NANO_MODELO_VEICULO"};
  m.linhas = {{TBD_ItensPedidoVenda::kTabela, "NCHPEDIDO_VENDA", {"TDESCRICAO", "MINFO_ADICIONAIS"}}};
  finance::Origens().Registrar(core::tdPedidoVenda, std::move(m));
}

}  // namespace kvt::commerce
