#pragma once
// NF-e date-time texts and the calendar of the Brazilian daylight-saving
// time, which the offset of a state depends on.

#include <string>
#include <string_view>

#include "core/types/date_time.h"

namespace kvt::nfe {

// "YYYY-MM-DDThh:mm:ss": no fraction of a second, no offset.
std::string DataHoraParaTextoISO(core::DateTime dataHora);

// Dates at 00:00. Easter follows the Gregorian computus for every year.
core::DateTime DomingoDePascoa(int ano);
core::DateTime TercaDeCarnaval(int ano);  // 47 days before Easter
core::DateTime TerceiroDomingoDoMes(int ano, int mes);

// Start and end of a daylight-saving season by the rule in force until it
// was abolished: from the third Sunday of October to the third Sunday of
// February, one week later when that Sunday is Carnival Sunday. The dates
// are computed for any year; EmHorarioDeVerao decides whether they apply.
core::DateTime InicioHorarioVerao(int ano);
core::DateTime FimHorarioVerao(int ano);

// The season that started in this year was the last one: Brazil abolished
// daylight-saving time before the 2019/2020 season.
inline constexpr int kUltimoAnoHorarioVerao = 2018;

// Whether a state abbreviation is one of a list written as ".AC.AM.":
// only a whole abbreviation counts ("M", "" or "AC.AM" are in no list).
bool SiglaNaLista(std::string_view uf, std::string_view lista);

// Whether the local date-time lies inside a season (from its start to its
// end, both at 00:00 and both included) and the state is one of those that
// changed their clocks (MT, MS, GO, MG, ES, RJ, SP, PR, SC, RS, DF). The
// state is the exact abbreviation; no instant of a season that began after
// kUltimoAnoHorarioVerao is inside.
bool EmHorarioDeVerao(std::string_view uf, core::DateTime dataHora);

}  // namespace kvt::nfe
