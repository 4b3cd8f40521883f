#pragma once
// The one write path of every table: insert, update and delete of one
// record, named by its table class and given as delta JSON
// ([{"ClasseServidor": "TBD_..."}, {FIELD: [value, code, size], ...}]).
// Each asks the class's hooks, takes new keys from the table's generator,
// runs in the request's transaction (or its own) and writes the audit trail
// of every change in that same transaction: a write is all or nothing.

#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "core/params/parametros.h"

namespace kvt::core {

class RequestContext;

// The key of the new record, or 0 when nothing was inserted (a refusal of
// the class's check, no row affected, a refusal after the insert).
int InserirDados(RequestContext& ctx, nlohmann::ordered_json delta);
// True when the record was changed and the class accepted it. A delta
// without fields changes nothing and answers true; an update that matches
// no record answers false.
bool AtualizarDados(RequestContext& ctx, int chave, nlohmann::ordered_json delta, bool semDepoisUpdate = false);
// The checks the insert (chave 0) or update of the delta would pass, without
// writing: the caller's rights, secret and state columns, the class's own
// check. Raises as those writes do; false when the class refuses without
// a message. Runs in the caller's transaction.
bool ConferirEscrita(RequestContext& ctx, int chave, nlohmann::ordered_json delta);
// True when the record was deleted. With porObjeto the table object checks
// the rows that refer to it first.
bool ExcluirDados(RequestContext& ctx, std::string_view classe, int chave, bool porObjeto);
// Rows of other tables that refer to the record: false when there are some
// and neither their deletion nor a transfer to `chaveTransferir` was asked.
// Otherwise each is deleted (through its table object) or updated by the
// generic writes above, with their checks and audit; a refusal names the
// row and its table. All or nothing.
bool ControlarExclusaoRelacionados(RequestContext& ctx, std::string_view tabela, int chave, bool excluirRelacionados,
                                   int chaveTransferir);
// The next value of the table's generator (GN + the table name less its
// first letter); the table must be one the catalogue knows.
int ObterProximaChave(RequestContext& ctx, std::string_view tabela);
// One audit header of a kind of TLogAuditoria and, when parameters are
// given, one detail row per parameter (secret columns of `classe` left
// out). A caller key of 0 writes nothing.
void GravarAuditoriaGeral(RequestContext& ctx, int usuario, std::string_view estacao, int tipo,
                          std::string_view tabela, int chave, std::string_view detalhes,
                          const Parametros* parametros, std::string_view classe = {});

// The statements a table class writes with (table name from the class).
std::string SQLInsert(std::string_view tabela, const nlohmann::ordered_json& campos, Parametros& parametros);
std::string SQLUpdate(std::string_view tabela, int chave, const nlohmann::ordered_json& campos, Parametros& parametros);
std::string SQLDelete(std::string_view tabela, int chave);

}  // namespace kvt::core
