#pragma once
// The named statements a client runs as a command (GetDados with its
// execute flag). Only a short list of statements is meant for clients;
// the server's other write statements are building blocks of its methods,
// which lock, check and record what those statements alone would not, and
// a client that ran one with its own parameters would go around them.

#include <string_view>

namespace kvt::core {
class RequestContext;
struct SqlPreparado;
}  // namespace kvt::core

namespace kvt::server {

struct InstrucaoCliente;

// The statement of that name ("Classe.Metodo", as a client sends it) when
// clients may execute it; otherwise raises TExcecoesWebService naming it
// (a building block names the method that does its work). Runs no code of
// the class.
const InstrucaoCliente& InstrucaoDoCliente(std::string_view classeMetodo);

// The row the statement writes under is locked, and the rows the prepared
// statement is about to write pass the checks the generic writes apply to
// them (rights, state columns, finished documents, closed periods); after
// running it, its audit row records the statement and its parameters
// (secret ones left out). In the caller's transaction.
void ConferirInstrucaoCliente(core::RequestContext& ctx, const InstrucaoCliente& instrucao,
                              const core::SqlPreparado& sql);
void AuditarInstrucaoCliente(core::RequestContext& ctx, const InstrucaoCliente& instrucao,
                             const core::SqlPreparado& sql);

}  // namespace kvt::server
