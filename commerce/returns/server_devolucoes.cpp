#include "commerce/returns/server_devolucoes.h"

#include "commerce/returns/devolucoes.h"
#include "commerce/returns/limites_devolucao.h"
#include "commerce/stock/movimentacao_estoque.h"
#include "core/db/transaction_scope.h"
#include "core/enums/tipos.h"
#include "core/errors/excecoes_web_service.h"
#include "core/tables/colunas_estado.h"
#include "core/tables/exigir_registro.h"
#include "core/tables/sql_nomeado.h"
#include "rest/registro_modulos.h"
#include "rest/registros.h"

namespace kvt::commerce {
namespace {

// A key that names nothing is said so, never answered false.
constexpr core::FormatText kDevolucaoInexistente = "Devolução Nº %d não encontrada.";
constexpr core::FormatText kItemInexistente = "Item de devolução Nº %d não encontrado.";

}  // namespace

bool TdmServerDevolucoes::ExcluirItemDevolucao(int aChaveItemDevolucao) {
  core::RequestContext& ctx = Contexto();
  core::db::TransactionScope transacao(ctx.Conexao());
  TBD_ItensDevolucao item(ctx);
  item.Carregar(aChaveItemDevolucao);
  if (item.Inserindo()) throw core::TExcecoesWebService(kItemInexistente, aChaveItemDevolucao);
  const int devolucao = item.ChaveDevolucao();
  // A finished return's goods are back in stock: its lines stay as they were.
  if (devolucao != 0 && TravarDevolucao(ctx, devolucao)) {
    throw core::TExcecoesWebService("A devolução Nº %d já foi finalizada e não pode ser alterada.", devolucao);
  }
  if (!item.Excluir(false)) return false;
  if (devolucao != 0) TBD_Devolucoes::RecalcularValoresDevolucao(ctx, devolucao);
  transacao.Commit();
  return true;
}

bool TdmServerDevolucoes::RecalcularTotaisDevolucao(int aChaveDevolucao) {
  core::RequestContext& ctx = Contexto();
  core::db::TransactionScope transacao(ctx.Conexao());
  core::ExigirRegistro(ctx, "TDEVOLUCOES", aChaveDevolucao, kDevolucaoInexistente);
  TBD_Devolucoes::RecalcularValoresDevolucao(ctx, aChaveDevolucao);
  transacao.Commit();
  return true;
}

bool TdmServerDevolucoes::FinalizarDevolucao(int aChaveDevolucao) {
  core::RequestContext& ctx = Contexto();
  core::db::TransactionScope transacao(ctx.Conexao());
  // Held until the end, so that two finishes never both put the goods back.
  if (TravarDevolucao(ctx, aChaveDevolucao)) {
    throw core::TExcecoesWebService("A devolução Nº %d já foi finalizada.", aChaveDevolucao);
  }
  // Then the document it comes from: a second return of the same sale
  // waits here and counts what this one takes back.
  ExigirDevolucaoDentroDaOrigem(ctx, aChaveDevolucao, nullptr, true);
  TBD_Devolucoes devolucao(ctx);
  devolucao.Carregar(aChaveDevolucao);
  // The credit counts from the totals: they match the lines before the
  // return closes on them.
  TBD_Devolucoes::RecalcularValoresDevolucao(ctx, aChaveDevolucao);
  core::Parametros p;
  p.ParamByName("DEVOLUCAO").SetInteger(aChaveDevolucao);
  core::TKVTClientDataSet itens = core::ConsultarClasseMetodo(ctx, "TBD_ItensDevolucao.SQLListaItensDevolucao", &p);
  TravarEstoquesDasLinhas(ctx, itens);
  for (itens.First(); !itens.Eof(); itens.Next()) {
    const bool entrou = MovimentarEstoque(ctx, {.dataHoraFiscal = devolucao.DataHoraDevolucao(),
                                                .produto = itens.GetInt("NCHPRODUTO"),
                                                .subestoque = itens.GetInt("NCHSUBESTOQUE"),
                                                .tipoDocumento = core::tdDevolucaoVenda,
                                                .itemDocumento = itens.GetInt("CHAVE"),
                                                .unidadeMedida = itens.GetInt("NCHUNIDADE_MEDIDA"),
                                                .quantidade = itens.GetExt("NQUANTIDADE")});
    if (!entrou) {
      throw core::TExcecoesWebService("Erro ao realizar a entrada no estoque do produto %s.",
                                      itens.GetStr("TCODIGO_PRODUTO"));
    }
  }
  devolucao.SetDevolucaoFinalizada(true);
  const bool gravado = core::GravarComEstado(ctx, devolucao);
  transacao.Finish(gravado);
  return gravado;
}

void TdmServerDevolucoes::Registrar(rest::Registros& registros) {
  using M = TdmServerDevolucoes;
  registros.modulos.Registrar<M>()
      .Metodo<&M::ExcluirItemDevolucao>("ExcluirItemDevolucao")
      .Metodo<&M::RecalcularTotaisDevolucao>("RecalcularTotaisDevolucao")
      .Metodo<&M::FinalizarDevolucao>("FinalizarDevolucao");
}

}  // namespace kvt::commerce
