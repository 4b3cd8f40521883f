#pragma once
// The configured database as the command-line options open it. The
// embedded engine lets one process open a database file: beside a server
// that holds it, an option that works on the database itself is refused
// with a sentence the operator can act on, and a code of its own, instead
// of the engine's text.

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/db/database_error.h"

namespace kvt::core::db {
class Connection;
}
namespace kvt::server {
struct TINIWS;
}

namespace kvt::app {

// Exit code of an option that failed.
inline constexpr int kCodigoFalha = 1;

// Exit code of an option, or a start of the server, refused because
// another process, a running server most often, holds the database file.
inline constexpr int kCodigoServidorEmExecucao = 5;

// Exit code of a server whose stop did not end within "PrazoParada", or
// whose console's stop past it the operator ended by force: it ended
// without waiting for the requests still running.
inline constexpr int kCodigoParadaForcada = 6;

// "O servidor está em execução com este banco de dados: pare-o antes de
// <acao>."
class BancoEmUsoPorServidor : public std::runtime_error {
 public:
  explicit BancoEmUsoPorServidor(std::string_view acao);
};

// Runs `abrir`, which attaches the configured database; the engine's refusal
// of a file another process holds becomes BancoEmUsoPorServidor(acao).
template <class Abrir>
auto AbrirSemServidor(std::string_view acao, Abrir&& abrir) -> decltype(abrir()) {
  try {
    return abrir();
  } catch (const core::db::DatabaseError& e) {
    if (e.BancoEmUso()) throw BancoEmUsoPorServidor(acao);
    throw;
  }
}

// The configured database, attached with the lock time-out. `acao` completes the refusal
// ("importar um certificado") when another process holds the file; any other
// failure is the engine's error.
std::unique_ptr<core::db::Connection> ConectarLinhaComando(const server::TINIWS& ini, std::string_view acao);

// Before an option works on a local database file: refused, as above, while
// another process holds it. Any other failure (no path, a missing file) is
// left to the option, which reports it in its own words.
void ExigirBancoLivre(const server::TINIWS& ini, std::string_view acao);

// Before the server starts on a local database file: the sentence that
// refuses the start when another process holds the file (the engine's own
// text goes to the log only), or nothing.
std::optional<std::string> BancoEmUsoPorOutroProcesso(const server::TINIWS& ini);

// Prints the failure's message and answers the option's exit code:
// kCodigoServidorEmExecucao for a database held by another process,
// kCodigoFalha for anything else.
int RelatarFalha(const std::exception& falha);

}  // namespace kvt::app
