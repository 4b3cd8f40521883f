#pragma once
// A read whose answer decides: "no such row" refuses a call or lets an
// insert go ahead, a count of zero allows what a count above it refuses.
//
// The embedded engine may answer such a read with no row for a row that
// exists: while another transaction locks or updates the row and commits,
// a reader that rebuilds the row's older version from its stored
// differences lets go of the page and reports the row missing if the
// holder committed meanwhile. Every reader that takes a row's committed
// version without waiting for its holder is exposed, the server's own
// modes (read committed with record versions, kept open or one per
// statement) and fresh snapshots alike; a snapshot even keeps the miss
// when it reads again. A reader in read committed WITHOUT record versions
// never takes that path: it waits for a holder to end and then reads the
// row's latest version whole.
//
// So an empty answer is confirmed once by a side read in that mode: a
// short read-only transaction of the same attachment, read committed, no
// record version, waiting at most the lock time-out. A found row is
// believed at once (a miss only ever hides a row). A holder that outlasts
// the time-out, or a deadlock, means the row exists and is held: the call
// is answered as a lock conflict (TExcecaoConflito), which the dispatcher
// runs again or answers with HTTP 409.
//
// Rows the caller's own transaction wrote and has not committed are seen
// only in that transaction, and the side read would wait for the caller
// itself. They are told apart by the holder the engine names: when the
// caller holds an open read-write transaction, the side read first runs
// without waiting; a conflict whose holder is the caller's transaction
// means the answer is about the caller's own rows, and the read is taken
// again in the caller's transaction (a second read committed read always
// finds a row the first skipped). A conflict with any other holder runs
// the side read again, now waiting.
//
//   if (!db::ExisteDecisivo(conexao, "SELECT 1 FROM TENTIDADES WHERE CHAVE = :CHAVE", &p)) throw ...;
//   int chave = db::LerDecisivo(conexao, [&] { return ObterInteiroClasseMetodo(ctx, "...", &p); });

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "core/db/connection.h"
#include "core/db/row_set.h"
#include "core/params/parametros.h"

namespace kvt::core::db {

// Whether an answer found something; only an answer that did not is
// confirmed.
// confirmed: rows (a row set, a dataset) none, a text empty, a number
// zero, a flag false.
template <typename T>
bool Achou(const T& resposta) {
  if constexpr (requires { resposta.IsEmpty(); }) {
    return !resposta.IsEmpty();
  } else if constexpr (requires { resposta.empty(); }) {
    return !resposta.empty();
  } else {
    return static_cast<bool>(resposta);
  }
}

namespace detail {

enum class Confirmacao : std::uint8_t {
  // The side read ran whole: its answer is the answer.
  Lida,
  // The side read met a row of the caller's own transaction: the answer is
  // the caller's transaction's.
  LinhaPropria,
};

// Runs `ler` with the statements of `conexao` sent to the side read's
// transaction, as described above; the caller's transaction is left as it
// was. TExcecaoConflito when another transaction holds a row past the lock
// time-out.
Confirmacao LerEmTransacaoFirme(Connection& conexao, const std::function<void()>& ler);

}  // namespace detail

// `ler` reads through `conexao` (directly or through any helper that runs
// its statements on it) and answers something Achou() reads; it runs once,
// and once more when it found nothing (twice when that met the caller's own
// rows). The answer found nothing only when nothing is there.
//
// `basta` says which answers stand without the confirming read, for a count
// that decides by another bound than zero (every one of N rows there):
// what a missed row can make smaller is confirmed.
template <typename Leitura, typename Basta>
auto LerDecisivo(Connection& conexao, Leitura&& ler, Basta&& basta) {
  auto resposta = ler();
  if (basta(std::as_const(resposta))) return resposta;
  if (detail::LerEmTransacaoFirme(conexao, [&] { resposta = ler(); }) == detail::Confirmacao::LinhaPropria) {
    resposta = ler();
  }
  return resposta;
}

template <typename Leitura>
auto LerDecisivo(Connection& conexao, Leitura&& ler) {
  return LerDecisivo(conexao, std::forward<Leitura>(ler), [](const auto& resposta) { return Achou(resposta); });
}

// The usual shapes, each through LerDecisivo:
// the rows of a select; empty only when confirmed.
RowSet ConsultaDecisiva(Connection& conexao, std::string_view sql, const Parametros* params = nullptr);
// Field 0 of the first row as an integer (a count, a key); 0 only when confirmed.
std::int64_t InteiroDecisivo(Connection& conexao, std::string_view sql, const Parametros* params = nullptr);
// Whether the select answers a row (or a count above zero).
bool ExisteDecisivo(Connection& conexao, std::string_view sql, const Parametros* params = nullptr);
// A count bounded from above (at most so many rows): any row missed would
// let one too many through, so the count always takes the confirming read.
std::int64_t ContagemFirme(Connection& conexao, std::string_view sql, const Parametros* params = nullptr);

}  // namespace kvt::core::db
