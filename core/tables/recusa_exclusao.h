#pragma once
// Deletions an area refuses for rows of its own tables, whoever deletes
// them (the generic delete, a server module's Excluir): the line of a
// document that was finished, the document itself. The area registers its
// check for the table at start-up; the check raises the REST error.

#include <functional>
#include <string_view>

namespace kvt::core {

class RequestContext;

using RecusaExclusao = std::function<void(RequestContext& ctx, int chave)>;

void RegistrarRecusaExclusao(std::string_view tabela, RecusaExclusao recusa);

// Runs the checks registered for the table against the row's key.
void ConferirRecusaExclusao(RequestContext& ctx, std::string_view tabela, int chave);

}  // namespace kvt::core
