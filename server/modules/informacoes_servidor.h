#pragma once
// What the server tells clients about itself: versions of the schema and
// of the server, the schema scripts, its clock, the digest of its own
// executable, whether it runs on a production database, and who is calling.

#include <string>

#include "core/types/date_time.h"

namespace kvt::core {
class RequestContext;
}

namespace kvt::server {

// The version recorded in the database; 0 when it cannot be read.
int VersaoBancoDados(core::RequestContext& ctx);
// The server's release number as its clients compare it.
inline constexpr int kVersaoServidor = 3746;
int VersaoServidor();
// The text of schema script `numero` (1 = the first), with the values of
// secret columns masked; an error for a number outside the list.
std::string ScriptVersao(int numero);
// MD5 of the running executable, 32 upper-case hexadecimal digits.
std::string MD5WS();
// True unless the settings flag the database as a test base.
bool GetProducao();
// Now, by the request's clock.
core::DateTime DataHoraServidor(core::RequestContext& ctx);
// The key of the user the request logged in as.
int GetIdUsuarioAutenticado(core::RequestContext& ctx);
// Reaching the method at all proves the credentials: always true.
bool UpdateAuth();
// The installer is not served by this server: an empty text, whatever is asked.
std::string BaixarInstalador(int);

}  // namespace kvt::server
