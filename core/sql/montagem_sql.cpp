/*
 * Assembles pieces of SQL text for queries: filter conditions, a sort clause and a day literal.
 */
#include "core/sql/montagem_sql.h"

#include <cstdio>

#include "core/text/ascii.h"

namespace kvt::core {

void detail::AppendSqlCondition(std::string& sql, const std::string& condition) {
  if (TrimView(condition).empty()) return;
  // Looks in an upper-cased copy, so "where" counts as well, while the text being built keeps its
  // own case.
  const bool hasWhere = UpperAscii(TrimView(sql)).find("WHERE") != std::string::npos;
  sql += hasWhere ? "\r\n AND " : "\r\n WHERE ";
  sql += "(";
  sql += condition;
  sql += ")\r\n";
}

std::string MontarOrdenacaoSQL(std::string_view coluna, bool descendente) {
  return "\r\n" + Format(" ORDER BY %s %s", coluna, descendente ? "DESC" : "ASC");
}

std::string FormatarDataSQL(DateTime data) {
  const DateParts d = data.Date();
  char buf[32];
  std::snprintf(buf, sizeof buf, "'%02d.%02d.%04d'", d.day, d.month, d.year);
  return buf;
}

}  // namespace kvt::core
