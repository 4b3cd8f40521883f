/*
 * Turns the business clock's reading into SQL literals ready to be spliced into a statement.
 */
#include "testing/hoje_negocio.h"

#include <cstdio>

#include "core/context/request_context.h"
#include "core/sql/montagem_sql.h"
#include "core/types/date_time.h"

namespace kvt::teste {

std::string HojeSql(int dias) { return "DATE " + core::FormatarDataSQL(core::AgoraLocal() + dias); }

std::string AgoraSql() {
  // Read once, so date and time belong to the same instant even around midnight.
  const core::DateTime agora = core::AgoraLocal();
  const core::DateParts d = agora.Date();
  const core::TimeParts t = agora.Time();
  // The literal takes 31 characters plus the terminator with a four-digit year.
  char texto[48];
  std::snprintf(texto, sizeof texto, "TIMESTAMP '%04d-%02d-%02d %02d:%02d:%02d'", d.year, d.month, d.day, t.hour,
                t.minute, t.second);
  return texto;
}

}  // namespace kvt::teste
