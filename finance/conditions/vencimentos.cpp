#include "finance/conditions/vencimentos.h"

#include <algorithm>

#include "core/enums/tipos_financeiro.h"
#include "core/errors/excecoes_web_service.h"

namespace kvt::finance {
namespace {

// Day `dia` of the given month, lowered to the month's last day.
core::DateTime DiaDoMes(int ano, int mes, int dia) {
  return core::DateTime::FromDate(ano, mes, std::clamp(dia, 1, core::DateTime::DaysInMonth(ano, mes)));
}

}  // namespace

core::DateTime ProximoVencimentoIntervalo(core::DateTime data, int intervalo, int diaSugestao) {
  switch (intervalo) {
    case core::TDiario: return data + (diaSugestao == 0 ? 1 : diaSugestao);
    case core::TSemanal: return data + 7;
    case core::TQuinzenal: return data + 15;
    case core::TMensal: {
      const core::DateParts d = data.Date();
      const int ano = d.month == 12 ? d.year + 1 : d.year;
      const int mes = d.month == 12 ? 1 : d.month + 1;
      return DiaDoMes(ano, mes, diaSugestao == 0 ? d.day : diaSugestao);
    }
    case core::TAnual: {
      // The same day next year: counting the days of the date's own year
      // would move a date after February of a year before a leap year one
      // day early, and 29 February has no twin in the next year.
      const core::DateParts d = data.Date();
      return DiaDoMes(d.year + 1, d.month, d.day) + data.TimePart().Serial();
    }
    default: return data;
  }
}

core::DateTime ProximoVencimento(core::DateTime data, int qtdDiasProximoVencimento) {
  switch (qtdDiasProximoVencimento) {
    case 7: return ProximoVencimentoIntervalo(data, core::TSemanal, 0);
    case 15: return ProximoVencimentoIntervalo(data, core::TQuinzenal, 0);
    case 30:
    case 31: return ProximoVencimentoIntervalo(data, core::TMensal, 0);
    case 365:
    case 366: return ProximoVencimentoIntervalo(data, core::TAnual, 0);
    default: return ProximoVencimentoIntervalo(data, core::TDiario, qtdDiasProximoVencimento);
  }
}

void ExigirDiasVencimento(int dias) {
  if (dias < 0 || dias > kMaximoDiasVencimento) {
    throw core::TExcecoesWebService("A quantidade de dias do vencimento deve estar entre 0 e %d.",
                                    kMaximoDiasVencimento);
  }
}

core::DateTime ProximoVencimentoTipo(core::DateTime data, int tipo, int vencimento) {
  switch (tipo) {
    case core::tvDiaDetermido: return ProximoVencimentoIntervalo(data, core::TMensal, vencimento);
    case core::tvQuantidadeDias: return data + vencimento;
    case core::tvQuinzenaMais: {
      const core::DateParts d = data.Date();
      const core::DateTime base =
          d.day <= 15 ? core::DateTime::FromDate(d.year, d.month, 15)
                      : DiaDoMes(d.year, d.month, 31) + core::DateTime::FromTime(23, 59, 59, 999).Serial();
      return ProximoVencimento(base, vencimento);
    }
    default: return ProximoVencimentoIntervalo(data, core::TMensal, 0);
  }
}

}  // namespace kvt::finance
