/*
 * Checks a time-clock request before it is carried out: the length of its period, and a closing
 * total against the hours the period holds. Both raise an exception on refusal.
 */
#include "people/timeclock/limites_ponto.h"

#include <cmath>

#include "core/dates/datas_horas.h"
#include "core/errors/excecoes_web_service.h"
#include "core/money/validacao_valores.h"

namespace kvt::people {

// The time of day is dropped first, so only the calendar days count.
void ExigirPeriodoPonto(core::DateTime inicio, core::DateTime termino) {
  core::ExigirPeriodo(inicio.DatePart(), termino.DatePart(), kDiasMaximosPeriodoPonto, "O período do ponto");
}

// From 1 to 30 June the difference is 29, plus 1 makes 30 days: at most 720 hours.
void ExigirTotalFechamento(double total, core::DateTime inicio, core::DateTime termino, const char* oQue) {
  // The whole last day counts.
  const double dias = termino.DatePart().Serial() - inicio.DatePart().Serial() + 1;
  // NaN fails both comparisons, so the finite test is what refuses it.
  if (!std::isfinite(total) || total < 0 || total > dias) {
    throw core::TExcecoesWebService("%s do fechamento deve estar entre 00:00 e %s, as horas do período.", oQue,
                                    core::FormatarHoras(dias, false));
  }
}

}  // namespace kvt::people
