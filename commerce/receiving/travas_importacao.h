#pragma once
// One import of one note at a time: two requests importing the same note,
// notes of the same supplier, or items that name the same product, NCM,
// unit, CFOP or city, would each find it missing and register it twice.
// Each import locks, in its transaction and in name order (so that two
// imports never hold one each and wait for the other), a row per name it
// may register (TTRAVAS_IMPORTACAO_NFE, created the first time). The
// second waits until the first commits, then finds what the first wrote.

#include <functional>
#include <string>
#include <vector>

namespace kvt::core {
class RequestContext;
}

namespace kvt::commerce {

// Locks the row of each name, in name order, repeated ones once. A name
// another transaction is creating, or a lock not had within the lock
// time-out, raises TExcecaoConflito (the transaction must start again).
void TravarNomesImportacao(core::RequestContext& ctx, std::vector<std::string> nomes);

// Runs `trabalho` in a transaction of its own, committed when it returns;
// after a conflict (TExcecaoConflito) everything is rolled back and it
// runs again, a few times, before the conflict is answered. Inside a
// transaction the caller opened it runs once, in that transaction.
void EmTransacaoComTravas(core::RequestContext& ctx, const std::function<void()>& trabalho);

}  // namespace kvt::commerce
