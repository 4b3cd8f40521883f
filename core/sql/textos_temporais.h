#pragma once
// Which text literals of a search condition the engine reads as a date or a
// time, and whether each is written in a strict form. The engine reads
// 'NOW', 'TODAY', 'TOMORROW' and 'YESTERDAY' as its own clock, and also
// with a sign after them ('NOW.', 'TODAY,', 'TOMORROW/'), in any case and
// in any spelling of the literal (x'4E4F57', q'{NOW}', _UTF8'NOW'); its
// clock follows the machine's zone, not the business clock. So instead of
// comparing texts with those words, a literal that the engine converts to a
// date or time is taken only as digits and separators ('2025-03-10',
// '10.03.2025 14:30:00'):
// - the literal of a conversion, CAST('...' AS DATE | TIME | TIMESTAMP);
// - the literal of a typed literal, DATE '...', TIME '...', TIMESTAMP '...';
// - a literal in the same comparison as a date or time: a column of such a
//   type, a typed literal, a conversion to such a type, the engine's clock
//   words, DATEADD, DATEDIFF or EXTRACT. A comparison runs between AND and
//   OR (the AND of a BETWEEN belongs to it, and a NOT negates it or its
//   operator without ending it: NOT IN, NOT BETWEEN); a parenthesised
//   expression, a function's arguments and an IN list belong to the
//   comparison around them, a parenthesised group of comparisons does not.
//   The pattern of LIKE, CONTAINING and STARTING WITH is compared as text
//   and keeps any form.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/sql/lexico_sql.h"

namespace kvt::core {

// True for the token at that place when it names a column of a date or
// time type.
using EColunaTemporal = std::function<bool(std::size_t)>;

// The reason a literal of the tokens is refused, or empty.
std::string MotivoTextoTemporal(const std::vector<TokenSql>& tokens, const EColunaTemporal& colunaTemporal);

// True for a text written only in digits and the separators of a date or
// time ("-", "/", ".", ":" and blanks), with at least one digit.
bool FormaEstritaDataHora(std::string_view texto);

}  // namespace kvt::core
