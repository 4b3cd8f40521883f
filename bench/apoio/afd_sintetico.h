#pragma once
// A time clock's AFD as the clocks write it, for the import benchmarks: the
// header, the employer, one line per employee, a clock set, four punches a
// day per employee on consecutive days from the first, and the trailer.

#include <cstdint>
#include <string>

#include "core/types/date_time.h"

namespace kvt::bench {

struct OpcoesAfd {
  int marcacoes = 20000;
  int funcionarios = 200;
  std::string cnpj = "12345678000195";
  core::DateTime primeiroDia = core::DateTime::FromDate(2024, 5, 1);
  // The employees' PIS numbers are this one and the next ones.
  std::int64_t primeiroPis = 100000000000;
};

// Lines end with CR LF; 4 + funcionarios + marcacoes of them.
std::string AfdSintetico(const OpcoesAfd& opcoes);

}  // namespace kvt::bench
