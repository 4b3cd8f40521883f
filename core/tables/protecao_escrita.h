#pragma once
// What the generic writes check before any work, whoever calls them: a
// delta never holds more fields than its table has columns, never writes a
// secret column, and the tables of users and permissions are changed only
// by those allowed to (core/system_tables/protecao_tabelas_acesso.h).

#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace kvt::core {

class ClasseTabela;
class RequestContext;

// Element 0 of a delta without its "ClasseServidor".
inline constexpr const char* kDeltaSemClasse = "Delta inválido: falta o objeto \"ClasseServidor\".";

// A client's delta text made a document only after its class and its field
// count were read in one pass and the count held against the class's table.
nlohmann::ordered_json LerDelta(RequestContext& ctx, std::string_view texto);

// A delta about to be inserted or updated into `classe`'s table: more
// fields than columns, a secret column with a value or a caller who may not
// change the table raise TExcecoesWebService; secret columns left empty are
// taken out (the stored value stays).
void ConferirDelta(RequestContext& ctx, const ClasseTabela& classe, nlohmann::ordered_json& delta);

// A deletion of the row `chave` of the table.
void ConferirExclusao(RequestContext& ctx, std::string_view tabela, int chave);

}  // namespace kvt::core
