#pragma once
// Small services of the generic data API over tables named by clients:
// repeated descriptions, next keys, dependants of a record about to be
// deleted, a class's table and free audit entries. Every table, column and
// generator name that arrives here must be one the catalogue knows.

#include <string>
#include <string_view>

namespace kvt::core {
class RequestContext;
}

namespace kvt::server {

// True when no other row of the table (key other than `chave`) has the
// same description in that column, upper and lower case compared as equal.
bool ValidarDescricaoRepetida(core::RequestContext& ctx, std::string_view tabela, int chave,
                              std::string_view descricao, std::string_view campoDescricao);

// The next value of the table's key generator.
int ObterChave(core::RequestContext& ctx, std::string_view tabela);

// The dependants of a record before it is deleted: false when some exist
// and neither their deletion nor their transfer to `chaveTransferir` was
// asked; otherwise they are deleted or moved and the answer is true. All
// or nothing, in the request's transaction or its own. The audit trail is
// never deleted nor moved this way.
bool ControlarExclusao(core::RequestContext& ctx, std::string_view tabela, int chave, bool excluirRelacionados,
                       int chaveTransferir);

// The table of a table class.
std::string ObterNomeTabelaClasse(std::string_view classe);

// A free audit entry of the caller (a kind of the audit enumeration), committed with the
// request's transaction or on its own.
void GravarAuditoria(core::RequestContext& ctx, std::string_view estacao, int tipoLog, int chaveTabela,
                     std::string_view detalhes);

}  // namespace kvt::server
