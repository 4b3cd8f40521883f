#pragma once
// The built-in accounts at first start. The master user (key 1) has no
// password in a new database: it gets the setting "SenhaInicialMestre" or,
// when that is empty, a generated one that is shown once to the operator;
// its login name comes from "UsuarioMestre". The service identity (key -1)
// never gets a usable password: timed jobs run in process, not over HTTP.

#include <optional>
#include <string>

namespace kvt::core {
class RequestContext;
}

namespace kvt::server {

struct TINIWS;

// Sets the master user's first password when it has none. Answers the
// password when it was generated (the caller shows it once), nothing
// otherwise. Never logs the password.
std::optional<std::string> PrepararUsuariosInternos(core::RequestContext& ctx, const TINIWS& ini);

// A readable random password (libsodium): letters and digits that cannot be
// mistaken for one another.
std::string GerarSenhaLegivel(std::size_t tamanho = 16);

}  // namespace kvt::server
