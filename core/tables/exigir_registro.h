#pragma once
// Whether a key a client sends names a row, checked before anything that
// links to it is written: a link to nothing would be stored wherever the
// schema has no foreign key behind it, and where it has one the refusal
// would not say which argument named nothing.

#include <string_view>

#include "core/context/request_context.h"
#include "core/errors/excecoes_web_service.h"
#include "core/text/format.h"

namespace kvt::core {

// True when table `tabela` (a name of ours, never a client's) holds the row
// of primary key CHAVE = `chave`; a key of zero or below names none.
bool RegistroExiste(RequestContext& ctx, std::string_view tabela, int chave);

// Raises TExcecoesWebService(mensagem, chave) when the row is not there;
// `mensagem` is the area's "... %d não encontrado(a)." sentence.
void ExigirRegistro(RequestContext& ctx, std::string_view tabela, int chave, FormatText mensagem);

}  // namespace kvt::core
