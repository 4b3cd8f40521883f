#pragma once
// A computed time sheet as its clients read it: a JSON array of two dataset
// JSONs, the day rows and the totals row (durations as day fractions, the
// day's hours as "hh:mm" texts).

#include <string>

#include "people/timeclock/folha_ponto.h"

namespace kvt::people::ponto {

// `escala`: the roster sheet, whose rows and totals carry the compensated
// hours too.
std::string FolhaParaJson(const FolhaPonto& folha, double saldoBancoHoras, bool escala);

}  // namespace kvt::people::ponto
