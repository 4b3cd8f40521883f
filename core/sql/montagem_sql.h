#pragma once
// Pieces of SQL text that the table objects and server modules append to
// their queries.

#include <string>
#include <string_view>

#include "core/text/format.h"
#include "core/types/date_time.h"

namespace kvt::core {

namespace detail {
void AppendSqlCondition(std::string& sql, const std::string& condition);
}

// Appends "(condition)" on a new line, after " WHERE " when the SQL has no
// WHERE anywhere yet (a WHERE inside a sub-select counts), else after
// " AND ", and ends the line. The condition is always formatted with its
// arguments (a literal percent sign is written "%%"); a condition that
// comes out empty or blank changes nothing.
template <typename... Args>
void AdicionarCondicaoSQL(std::string& sql, FormatText condicao, const Args&... args) {
  detail::AppendSqlCondition(sql, Format(condicao, args...));
}

// CR LF and " ORDER BY <coluna> ASC" (or DESC). The column must already be
// a name the caller trusts.
std::string MontarOrdenacaoSQL(std::string_view coluna, bool descendente);

// The day of `data` as an SQL date literal: 'dd.MM.yyyy'.
std::string FormatarDataSQL(DateTime data);

}  // namespace kvt::core
