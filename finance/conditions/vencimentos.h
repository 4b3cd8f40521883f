#pragma once
// Next due dates of instalments, as pure computations on the system's
// date-times: an interval (daily, weekly, fortnightly, monthly, yearly), a
// number of days, or a due-date type of a payment condition's instalment.
// Except for the monthly step, which gives a day with no time, the result
// keeps the time of day of the date it starts from.

#include "core/types/date_time.h"

namespace kvt::finance {

// `intervalo` is a TIntervaloVencimento ordinal: daily adds `diaSugestao`
// days (1 when 0); weekly 7; fortnightly 15; monthly gives day
// `diaSugestao` (the date's own day when 0) of the next month, lowered to
// its last day; yearly the same day next year (29 February gives
// 28 February). Any other interval answers the date itself.
core::DateTime ProximoVencimentoIntervalo(core::DateTime data, int intervalo, int diaSugestao);

// A number of days as an interval: 7 weekly, 15 fortnightly, 30 or 31 the
// same day next month, 365 or 366 next year, any other that many days
// (0 meaning 1).
core::DateTime ProximoVencimento(core::DateTime data, int qtdDiasProximoVencimento);

// `tipo` is a TTiposVencimento ordinal: a given day `vencimento` of the next
// month; `vencimento` days later; or the fortnight the date falls in (the
// 15th, or the month's last moment) plus `vencimento` days as
// ProximoVencimento counts them. Any other type: the same day next month.
core::DateTime ProximoVencimentoTipo(core::DateTime data, int tipo, int vencimento);

// The days (or the day of the month) a client may ask the next due date
// for: 0 to ten years of days. Any other number is refused with the bound.
inline constexpr int kMaximoDiasVencimento = 3660;
void ExigirDiasVencimento(int dias);

}  // namespace kvt::finance
