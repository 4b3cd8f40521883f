#pragma once
// The generic data API every client screen uses: reads by named SQL
// answering the dataset JSON, and the three generic writes fed with delta
// JSON. Typed here so that server code and benchmarks call them without
// going through HTTP; the REST methods are thin wrappers.

#include <string>
#include <string_view>

#include "rest/metodo_tipado.h"
#include "rest/resultado_rest.h"

namespace kvt::core {
class RequestContext;
}

namespace kvt::server {

// The dataset JSON of the named SQL run with the parameters of a parameter
// JSON text (an array whose element 0 is an object of parameters), at most
// `quantidadeRegistros` rows (0 or less: all), the last ones with
// `inverter`. Runs in a read-only transaction (or the one open on the
// request's connection); the secret columns of the named class never leave.
std::string ConsultarDados(core::RequestContext& ctx, std::string_view classeMetodo, std::string_view parametrosJson,
                           int quantidadeRegistros, bool inverter);
// Runs the named SQL as a command with the parameters, committed when this
// call opened the transaction: only a statement clients execute
// (server/modules/sql_executado.h), checked and audited as a generic write.
void ExecutarDados(core::RequestContext& ctx, std::string_view classeMetodo, std::string_view parametrosJson);

// GetDados: the dataset JSON of the named SQL, or [null] after running it
// as a command when `executar`.
rest::ResultadoRest GetDados(core::RequestContext& ctx, std::string_view classeMetodo, std::string_view parametrosJson,
                             bool executar, int quantidadeRegistros, bool inverter);

// The generic writes of a client's request. A delta arrives as text and
// becomes a document only once its field count fits its table
// (core::LerDelta); the update runs the table's after-update rules, the
// deletion goes through the table object.
int AcceptInserirDados(core::RequestContext& ctx, rest::CorpoRequisicao delta);
bool UpdateAtualizarDados(core::RequestContext& ctx, int chave, rest::CorpoRequisicao delta);
bool CancelExcluirDados(core::RequestContext& ctx, std::string_view classe, int chave);

}  // namespace kvt::server
