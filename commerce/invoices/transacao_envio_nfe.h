#pragma once
// What the issuing module writes before a document leaves for the tax
// authority is committed first: from then on the authority may hold the
// document, and what was written must survive whatever happens next. No
// database transaction is held while the authority answers.

#include <utility>

#include "core/context/request_context.h"
#include "core/db/transaction_scope.h"

namespace kvt::nfe {
class TKVTNFe;
}

namespace kvt::commerce {

// Commits the work of a transaction scope, and the connection's
// transaction with it when the scope only joined one.
void ConfirmarAntesDoEnvio(core::RequestContext& ctx, core::db::TransactionScope& t);

// Runs `escrever` in a transaction of its own and commits it.
template <typename F>
void EmTransacao(core::RequestContext& ctx, F&& escrever) {
  core::db::TransactionScope t(ctx.Conexao());
  std::forward<F>(escrever)();
  ConfirmarAntesDoEnvio(ctx, t);
}

// The longest one send of `componente` may last, in days, from its limits:
// the first wait, the polling, the transport's time-out for every exchange
// (the send, each poll and a consultation before and after) and room for
// the database writes around them. A claim taken for a send lasts as long.
double DuracaoMaximaEnvioDias(nfe::TKVTNFe& componente);

}  // namespace kvt::commerce
