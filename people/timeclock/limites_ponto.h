#pragma once
// What one time-clock request may ask: the README lists these bounds.

#include "core/types/date_time.h"

namespace kvt::people {

// Days of one sheet, report, import or closing: a year, a leap one too.
inline constexpr int kDiasMaximosPeriodoPonto = 366;
// Dates in one list of days (absences, roster days).
inline constexpr int kDiasMaximosPorLista = 366;

// Refuses a period longer than kDiasMaximosPeriodoPonto.
void ExigirPeriodoPonto(core::DateTime inicio, core::DateTime termino);

// Refuses a closing total (in day fractions) that is negative, not finite or
// larger than the period's own time: no one works more hours than a period
// has. `oQue` names the total as the user knows it.
void ExigirTotalFechamento(double total, core::DateTime inicio, core::DateTime termino, const char* oQue);

}  // namespace kvt::people
