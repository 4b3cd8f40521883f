#pragma once
// The first step of every method that changes a document's state: lock the
// document's own row in the open transaction and read the state to decide
// on from that locked read. Two requests for the same document then run one
// after the other, and the second sees what the first left (already paid,
// already finished) instead of the state both read before either wrote.
//
//   TransactionScope scope(ctx.Conexao());
//   RowSet conta = TravarLinha(ctx.Conexao(), "TCONTAS_PAGAR", "COALESCE(LPAGA, 0), NVALOR", chave);
//   if (conta.IsEmpty()) throw ...;              // no such document
//   if (conta.AsInteger(0, 0) == 1) throw ...;   // the Part's "already paid"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/db/connection.h"
#include "core/db/row_set.h"

namespace kvt::core::db {

// Locks the row of `tabela` whose CHAVE is `chave` (SELECT <colunas> ...
// WITH LOCK; both names are the caller's literals, never client text) and
// answers it as the last committed version shows it; an empty row set when
// no row has that key. Needs an open transaction. A row another transaction
// changed and committed while this one waited is locked again, so the read
// is the other's result. When the lock cannot be had (the other holds it
// past the lock time-out, or a deadlock) it raises TExcecaoConflito at once,
// without waiting again: the caller's transaction is rolled back and the
// dispatcher runs the call once more or answers HTTP 409. A method that
// locks several rows locks them in the order of their keys
// (TravarLinhasEmOrdem), so that two of them never wait for each other.
RowSet TravarLinha(Connection& conexao, std::string_view tabela, std::string_view colunas, std::int64_t chave);

// The lock alone, for a check that reads its state elsewhere (a register
// of postings): nothing is asked of the engine when the open transaction
// locked the row already (by TravarLinha), since the lock lasts until the
// transaction ends.
void GarantirLinhaTravada(Connection& conexao, std::string_view tabela, std::int64_t chave);

// The check of a document's state made by a write of one of its lines (is
// the order still open?): inside a writing transaction the document's row
// is locked as TravarLinha does, so that the line and the document's finish
// go one after the other; outside one, a decisive read (nothing is written
// that a lock could protect, but an empty answer still refuses).
RowSet TravarLinhaSeEscrevendo(Connection& conexao, std::string_view tabela, std::string_view colunas,
                               std::int64_t chave);

// Locks the rows of several documents, by table name and then key, whatever
// the order the client listed them in; repeated ones once.
struct LinhaTravar {
  std::string tabela;
  std::int64_t chave = 0;
};
void TravarLinhasEmOrdem(Connection& conexao, std::vector<LinhaTravar> linhas);

// A line (of an order, a receipt, a return...) written in a writing
// transaction while it may move from its document to `destino` (0 when the
// write names none): the rows of both documents of `tabela` are locked in
// key order before either's state is read, so that two lines moving
// opposite ways between the same two documents never hold one each and
// wait for the other. Answers the line's document, `documentoDaLinha` read
// again under the locks: a line another client moved meanwhile raises
// TExcecaoConflito (nothing is written yet; the call may run again).
// Outside a writing transaction, or when the line stays where it is,
// nothing is locked here.
std::int64_t TravarDocumentosDaLinha(Connection& conexao, std::string_view tabela,
                                     const std::function<std::int64_t()>& documentoDaLinha, std::int64_t destino);

}  // namespace kvt::core::db
