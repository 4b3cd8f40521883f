#include <exception>
#include <memory>

#include "commerce/invoices/componente_nfe.h"
#include "commerce/invoices/nota_pedido_venda.h"
#include "commerce/invoices/server_nota_fiscal.h"
#include "commerce/invoices/transmissao_nfe.h"
#include "core/db/transaction_scope.h"
#include "core/errors/excecoes_web_service.h"
#include "core/errors/mensagem_excecao.h"
#include "nfe/services/component/kvt_nfe.h"

namespace kvt::commerce {

// The invoice and, when asked, its transmission. Where the transaction
// ends is what keeps both promises: an invoice that fails before anything
// leaves the server leaves nothing behind (its number is free again), and
// one that went to the tax authority is never rolled back.
//  - Everything up to the send runs in one transaction: the rows and the
//    document prepared exactly as the transmission will prepare it
//    (assembled, signed, schema, signature and business rules checked).
//  - That transaction is committed before the transmission starts, so the
//    transmission commits its own steps (the signed document before the
//    send, the authorised one after): a refusal leaves the invoice stored
//    untransmitted for correction, an authorisation is never undone.
// A caller that already holds a transaction keeps it: nothing is committed
// or rolled back here, the caller decides.
int TdmServerNotaFiscal::UpdateGerarNotaFiscalPedidoVenda(int APedidoVenda, const nlohmann::ordered_json& AItens,
                                                          bool AAssinar, bool ATransmitir) {
  core::RequestContext& ctx = Contexto();
  const std::vector<int> itens = ItensSelecionadosPedido(AItens);
  const bool transmitir = AAssinar && ATransmitir;

  core::db::TransactionScope transacao(ctx.Conexao());
  const int nota = GravarNotaFiscalPedidoVenda(ctx, APedidoVenda, itens);
  if (nota == 0 || !transmitir) {
    transacao.Finish(nota != 0);
    return nota;
  }
  if (!transacao.OwnsTransaction()) return UpdateTransmitirNotaFiscal(nota) ? nota : 0;

  // A document that could never leave is refused while the invoice can
  // still be rolled back.
  PrepararNFe(ctx, *CriarComponenteNFe(ctx), nota);
  transacao.Commit();
  try {
    return UpdateTransmitirNotaFiscal(nota) ? nota : 0;
  } catch (const std::exception& e) {
    // The invoice stays: the client must learn which one it was.
    throw core::TExcecoesWebService("A nota fiscal de chave %d foi gravada, mas não foi transmitida: %s", nota,
                                    core::MensagemDaExcecao(e));
  }
}

void TdmServerNotaFiscal::RegistrarPedido(rest::ClasseModulo<TdmServerNotaFiscal>& classe) {
  classe.Metodo<&TdmServerNotaFiscal::UpdateGerarNotaFiscalPedidoVenda>("UpdateGerarNotaFiscalPedidoVenda");
}

}  // namespace kvt::commerce
