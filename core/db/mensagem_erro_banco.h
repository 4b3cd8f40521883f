#pragma once
// What a client is told when the database refused a statement. The
// engine's own text (English, with constraint and index names) goes only to
// the log; the client gets a message of ours that says what to correct:
// a key that names nothing, a record still in use, a value already
// registered, a text or a number too large, another user changing the same
// record.

#include <string>

#include "core/db/database_error.h"

namespace kvt::core::db {

class Catalogue;

struct MensagemErroBanco {
  std::string texto;
  // Another transaction holds the row: HTTP 409, the client may try again.
  bool conflito = false;
};

// The message for `erro`. A message of ours (not the engine's) is kept as it
// is. `catalogo`, when given, names the table a foreign key points at.
MensagemErroBanco MensagemParaCliente(const DatabaseError& erro, const Catalogue* catalogo = nullptr);

}  // namespace kvt::core::db
