#pragma once
// A statement the engine cannot prepare is the program's fault or a bad
// stored text, not something a client can mend from the engine's wording:
// the client gets the system's message naming what failed, and the engine's
// own text goes to the log for whoever has to fix it.

#include <utility>

#include "core/db/database_error.h"
#include "core/errors/excecoes_web_service.h"
#include "core/text/format.h"

namespace kvt::core {

// Logs the engine's text of a failed preparation under the message the
// client was given.
void RegistrarFalhaPreparacao(const TExcecoesWebService& erro, const db::DatabaseError& causa);

// Runs `trabalho`; a failed preparation raises TExcecoesWebService with the
// message (formatted only then). Every other error passes unchanged.
template <typename Trabalho, typename... Args>
decltype(auto) ComFalhaPreparacao(Trabalho&& trabalho, FormatText mensagem, const Args&... args) {
  try {
    return std::forward<Trabalho>(trabalho)();
  } catch (const db::DatabaseError& e) {
    if (!e.NaPreparacao()) throw;
    TExcecoesWebService erro(mensagem, args...);
    RegistrarFalhaPreparacao(erro, e);
    throw erro;
  }
}

}  // namespace kvt::core
