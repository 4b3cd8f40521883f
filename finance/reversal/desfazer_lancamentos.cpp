// Undoing what posting and paying did: a document's accounts go and the
// document is no longer posted (by the rules of its origin kind, the other
// areas' steps through the handlers they registered), and a payment goes
// with its movements, card and cheque rows, leaving its accounts open.
// Every step that fails stops the call and rolls it back.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/context/request_context.h"
#include "core/dataset/kvt_client_dataset.h"
#include "core/db/transaction_scope.h"
#include "core/db/trava_linha.h"
#include "core/enums/tipos.h"
#include "core/enums/tipos_financeiro.h"
#include "core/errors/excecoes_web_service.h"
#include "core/log/server_log.h"
#include "core/params/parametros.h"
#include "core/tables/colunas_estado.h"
#include "core/tables/sql_nomeado.h"
#include "core/tables/sql_nomeado_decisivo.h"
#include "finance/accounts/financeiro.h"
#include "finance/accounts/textos_financeiro.h"
#include "finance/banks/server_movimentacoes_bancarias.h"
#include "finance/origins/origens_documento.h"
#include "finance/payments/pagamentos.h"
#include "finance/posting/documentos_lancados.h"
#include "finance/posting/server_financeiro.h"

namespace kvt::finance {
namespace {

using core::Parametros;

// The document of a kind whose posting only flags it: what its failed save
// says ("... do pedido de venda (%d).").
std::string_view DocumentoDaMensagem(int origem) {
  switch (origem) {
    case core::tdPedidoVenda: return "do pedido de venda";
    case core::tdMulta: return "da multa";
    case core::tdDespesaPacoteViagem: return "da despesa de viagem";
    case core::tdItemVendaPacoteViagem: return "do item da venda de viagem";
    case core::tdExtraVendaPacoteViagem: return "do extra da venda de viagem";
    case core::tdReceitasAvulsasPacoteViagem: return "da receita avulsa de viagem";
    case core::tdAbastecimentoFrota: return "do abastecimento";
    case core::tdRecebimento: return "do recebimento";
    case core::tdReembolsosVendasPacoteViagem: return "do reembolso da venda de viagem";
    case core::tdComissoesRecebidasTerceirosVendaPacoteViagem: return "da comissão de terceiro";
    default: return {};
  }
}

constexpr const char* kMensagemLancamentoFrota =
    "Não foi possível excluir o lançamento do controle de viagens da frota. Não será possível desfazer o mesmo.";

const ManipuladorOrigem& ManipuladorExigido(int origem) {
  const ManipuladorOrigem* m = Origens().Encontrar(origem);
  if (!m || (!m->DesfazerLancamento && !m->MarcarLancado)) throw core::TExcecoesWebService(kEstornoNaoImplementado);
  return *m;
}

// The document's own steps: the handler's, or only its posted flag. They
// write what the posting closed and the document's state: the undo is the
// method that changes that state.
bool DesfazerDocumento(core::RequestContext& ctx, const ManipuladorOrigem& m, int documento) {
  const core::EscritaDeEstado estado(ctx);
  if (m.DesfazerLancamento) return m.DesfazerLancamento(ctx, documento);
  return m.MarcarLancado(ctx, documento, false);
}

void ExigirForaDeComissao(core::RequestContext& ctx, int tipoConta, int lancamentoFrota) {
  Parametros p;
  p.ParamByName("ORIGEM").SetInteger(core::tdUtilizacaoFrota);
  p.ParamByName("DOCUMENTO").SetInteger(lancamentoFrota);
  if (core::ObterInteiroClasseMetodoDecisivo(ctx, TBD_Financeiro::ClasseConta(tipoConta, "SQLComissaoLancadaDocumento"),
                                             &p) != 0) {
    throw core::TExcecoesWebService(
        "O lançamento faz parte de um fechamento de comissão. Não será possível desfazer o mesmo.");
  }
}

void RemoverCondicoesDocumento(core::RequestContext& ctx, int origem, int documento) {
  Parametros p;
  p.ParamByName("TIPODOC").SetInteger(origem);
  p.ParamByName("DOCUMENTO").SetInteger(documento);
  core::ExecutarClasseMetodo(ctx, "TBD_VinculoDocumentosCondicaoPagamentoDoc.SQLRemoverCondicoesDocumentos", &p);
}

}  // namespace

bool TdmServerFinanceiro::DesfazerLancamentoFinanceiro(int tipoDocumento, int chaveDocumento, int tipoConta,
                                                       bool erroSeNaoLancado) {
  core::RequestContext& ctx = Contexto();
  ExigirTipoConta(tipoConta);
  core::db::TransactionScope transacao(ctx.Conexao());
  // The document first, as a posting of it locks it: the accounts read next
  // are all it has, none on the way.
  TravarDocumentoOrigem(ctx, tipoDocumento, chaveDocumento);
  // The posting register says whether there is a posting to undo: accounts
  // that merely name the document are no posting of it, and a document
  // never posted keeps its condition and flags.
  const bool porRegistro = DocumentoLancadoUmaVez(tipoDocumento, chaveDocumento);
  if (porRegistro && !DocumentoLancado(ctx, tipoConta, tipoDocumento, chaveDocumento)) {
    if (erroSeNaoLancado) throw core::TExcecoesWebService("O documento não está lançado no financeiro.");
    transacao.Commit();
    return true;
  }
  Parametros p;
  p.ParamByName("ORIGEM").SetInteger(tipoDocumento);
  p.ParamByName("DOCUMENTO").SetInteger(chaveDocumento);
  core::TKVTClientDataSet chaves =
      core::ConsultarClasseMetodo(ctx, TBD_Financeiro::ClasseConta(tipoConta, "SQLContasDocumento"), &p);
  if (chaves.IsEmpty()) {
    // A posting whose accounts are gone is forgotten.
    if (erroSeNaoLancado && !porRegistro) {
      throw core::TExcecoesWebService("O documento não está lançado no financeiro.");
    }
    LiberarDocumentoLancado(ctx, tipoConta, tipoDocumento, chaveDocumento);
    transacao.Commit();
    return true;
  }
  // The accounts are locked, in key order as a settlement locks them, before
  // their status is read: a payment at the same moment either comes first
  // and the undo finds the account settled, or finds the account gone.
  std::vector<core::db::LinhaTravar> travar;
  for (chaves.First(); !chaves.Eof(); chaves.Next()) travar.push_back({TabelaContas(tipoConta), chaves.GetInt("CHAVE")});
  core::db::TravarLinhasEmOrdem(ctx.Conexao(), std::move(travar));
  bool resultado = false;
  for (chaves.First(); !chaves.Eof(); chaves.Next()) {
    const auto conta = TBD_Financeiro::ClasseConta(ctx, tipoConta, chaves.GetInt("CHAVE"));
    if (conta->Inserindo()) throw core::TExcecoesWebService("Conta não localizada.");
    const int status = conta->Status();
    if (status != core::scDesconhecido && status != core::scAberta) {
      throw core::TExcecoesWebService("O lançamento não pode ser desfeito, pois a conta está \"%s\".",
                                      DescricaoStatusConta(status));
    }
    switch (tipoDocumento) {
      case core::tdNenhum:
      case core::tdAvulso:
      case core::tdDespesaFrota:
      case core::tdDespesaFuncionario:
      case core::tdVendaPacoteViagem: resultado = conta->Excluir(true); break;
      case core::tdUtilizacaoFrota: {
        ExigirForaDeComissao(ctx, tipoConta, chaveDocumento);
        const ManipuladorOrigem& m = ManipuladorExigido(tipoDocumento);
        // The fleet's steps: its flag, the trips it came from and the
        // posting row those trips made.
        if (!DesfazerDocumento(ctx, m, chaveDocumento)) throw core::TExcecoesWebService(kMensagemLancamentoFrota);
        RemoverCondicoesDocumento(ctx, tipoDocumento, chaveDocumento);
        // A booking's payables go before its receivables.
        resultado =
            tipoConta == kContaPagar || DesfazerLancamentoFinanceiro(tipoDocumento, chaveDocumento, kContaPagar, false);
        if (resultado) resultado = conta->Excluir(true);
        break;
      }
      case core::tdViagemPlanilha: {
        // The trip's handler tests its fleet posting for a commission
        // closing, flags it and frees the trip before the account goes.
        const ManipuladorOrigem& m = ManipuladorExigido(tipoDocumento);
        if (!DesfazerDocumento(ctx, m, chaveDocumento)) throw core::TExcecoesWebService(kMensagemLancamentoFrota);
        resultado = conta->Excluir(true);
        break;
      }
      case core::tdComissao:
      case core::tdManutencaoFrota: {
        const ManipuladorOrigem& m = ManipuladorExigido(tipoDocumento);
        resultado = DesfazerDocumento(ctx, m, chaveDocumento);
        if (resultado && tipoDocumento == core::tdManutencaoFrota) {
          RemoverCondicoesDocumento(ctx, tipoDocumento, chaveDocumento);
        }
        if (resultado) resultado = conta->Excluir(true);
        break;
      }
      default: {
        const std::string_view documento = DocumentoDaMensagem(tipoDocumento);
        if (documento.empty()) throw core::TExcecoesWebService(kEstornoNaoImplementado);
        const ManipuladorOrigem& m = ManipuladorExigido(tipoDocumento);
        if (m.Existe && !m.Existe(ctx, chaveDocumento)) {
          core::AddLog("Desfazer lançamento: %s nº %d não existe mais; a conta %d foi excluída.",
                       DescricaoOrigem(tipoDocumento), chaveDocumento, conta->NumeroConta());
        } else if (!DesfazerDocumento(ctx, m, chaveDocumento)) {
          throw core::TExcecoesWebService("Ocorreu um erro ao desfazer o lançamento no financeiro %s (%d).", documento,
                                          chaveDocumento);
        }
        resultado = conta->Excluir(true);
        break;
      }
    }
    if (!resultado) break;
  }
  // The document may be posted again.
  if (resultado) LiberarDocumentoLancado(ctx, tipoConta, tipoDocumento, chaveDocumento);
  transacao.Finish(resultado);
  return resultado;
}

bool TdmServerFinanceiro::DesfazerPagamento(int tipoConta, int conta) {
  core::RequestContext& ctx = Contexto();
  if (tipoConta != kContaReceber && tipoConta != kContaPagar) {
    throw core::TExcecoesWebService("O tipo de conta do pagamento é inválido.");
  }
  core::db::TransactionScope transacao(ctx.Conexao());
  // The payment account's row first: an undo racing a payment or another
  // undo of the same account waits for it and reads what it left.
  if (core::db::TravarLinha(ctx.Conexao(), TabelaContas(tipoConta), "CHAVE", conta).IsEmpty()) {
    throw core::TExcecoesWebService("A conta nº %d (%s) não foi encontrada.", conta, NomeTipoConta(tipoConta));
  }
  Parametros p;
  p.ParamByName("TIPO").SetInteger(tipoConta);
  p.ParamByName("CONTA").SetInteger(conta);
  core::TKVTClientDataSet pagas =
      core::ConsultarClasseMetodo(ctx, TBD_Financeiro::ClasseConta(tipoConta, "SQLContasPagasJuntas"), &p);

  // Found by the ledger the movements posted for, so that the fees of a
  // receipt go too and no row of the other ledger's payment does.
  TdmServerMovimentacoesBancarias(ctx).ExcluirMovimentacoesContas(std::to_string(conta), tipoConta);

  const ServicosFrota& frota = Origens().Frota();
  if (frota.CancelMovimentacaoCaixaPlanilha &&
      !frota.CancelMovimentacaoCaixaPlanilha(
          ctx, tipoConta == kContaPagar ? core::tdContasPagar : core::tdContasReceber, conta)) {
    throw core::TExcecoesWebService("Ocorreu um erro ao excluir as movimentações de caixa do pagamento da %s nº %d.",
                                    NomeTipoConta(tipoConta), conta);
  }

  Parametros pp;
  pp.ParamByName("TIPO").SetInteger(tipoConta);
  pp.ParamByName("CONTA").SetInteger(conta);
  core::TKVTClientDataSet pagamentos =
      core::ConsultarClasseMetodo(ctx, TBD_Pagamentos::ClassePagamento(tipoConta, "SQLPagamentosContas"), &pp);
  for (pagamentos.First(); !pagamentos.Eof(); pagamentos.Next()) {
    const int chave = pagamentos.GetInt("CHAVE");
    Parametros c;
    c.ParamByName("TIPO").SetInteger(tipoConta);
    c.ParamByName("PAGAMENTO").SetInteger(chave);
    core::ExecutarClasseMetodo(ctx, "TBD_LancamentosCartao.SQLExcluirLancamentos", &c);
    // Received cheques (kind 2) of a receipt, own cheques (1) of a payment;
    // a third party's cheque handed in is only freed.
    c.ParamByName("TIPO").SetInteger(tipoConta == kContaReceber ? core::TChequeRecebido : core::TChequeProprio);
    core::ExecutarClasseMetodo(ctx, "TBD_Cheques.SQLExcluirCheques", &c);
    if (tipoConta == kContaReceber) {
      Parametros l;
      l.ParamByName("PAGAMENTO").SetInteger(chave);
      l.ParamByName("TIPOS").SetText(std::to_string(core::TChequeTerceiro));
      core::ExecutarClasseMetodo(ctx, "TBD_Cheques.SQLLiberarChequesPagamento", &l);
    }
    const auto pagamento = TBD_Pagamentos::ClassePagamento(ctx, tipoConta, chave);
    if (pagamento->Inserindo() || !pagamento->Excluir(true)) {
      throw core::TExcecoesWebService("Ocorreu um erro ao excluir o pagamento %d da %s nº %d.", chave,
                                      NomeTipoConta(tipoConta), conta);
    }
  }

  for (pagas.First(); !pagas.Eof(); pagas.Next()) {
    const int tipo = pagas.GetInt("TIPO");
    const auto quitada = TBD_Financeiro::ClasseConta(ctx, tipo, pagas.GetInt("CHAVE"));
    quitada->SetStatus(core::scAberta);
    quitada->SetDataQuitacao(core::DateTime());
    quitada->SetValorPago(0);
    quitada->SetContaPagamento(0);
    quitada->SetTipoContaPagamento(0);
    if (quitada->Inserindo() || !quitada->Gravar()) {
      throw core::TExcecoesWebService("Ocorreu um erro ao reabrir a %s nº %d.", NomeTipoConta(tipo),
                                      pagas.GetInt("CHAVE"));
    }
  }
  transacao.Commit();
  return true;
}

}  // namespace kvt::finance
