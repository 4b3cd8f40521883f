/*
 * Formats date-times and works out whether a state was on daylight-saving time. The season's dates
 * are derived from the calendar: Easter gives Carnival, and Carnival may move the February end by
 * a week. EmHorarioDeVerao combines these dates with the list of states and the last year in which
 * the rule applied.
 */
#include "nfe/model/text/data_hora.h"

#include "nfe/model/text/texto_auxiliar.h"

namespace kvt::nfe {
namespace {

constexpr std::string_view kEstadosComHorarioVerao = ".MT.MS.GO.MG.ES.RJ.SP.PR.SC.RS.DF.";

}  // namespace

std::string DataHoraParaTextoISO(core::DateTime dataHora) {
  const core::DateParts d = dataHora.Date();
  const core::TimeParts t = dataHora.Time();
  return InteiroParaTextoZeros(d.year, 4) + "-" + InteiroParaTextoZeros(d.month, 2) + "-" +
         InteiroParaTextoZeros(d.day, 2) + "T" + InteiroParaTextoZeros(t.hour, 2) + ":" +
         InteiroParaTextoZeros(t.minute, 2) + ":" + InteiroParaTextoZeros(t.second, 2);
}

core::DateTime DomingoDePascoa(int ano) {
  // The anonymous Gregorian computus; Gauss's short form is wrong in the
  // years whose Easter would fall on 25 or 26 April (1981, 2049, 2076...).
  const int a = ano % 19;
  // For 2024: a = 10, b = 20, c = 24, h = 4, l = 5 and m = 0, so the sum is 123; 123 / 31 gives
  // month 3 and 123 % 31 + 1 gives day 31, which is 31 March.
  const int b = ano / 100;
  const int c = ano % 100;
  const int d = b / 4;
  const int e = b % 4;
  const int f = (b + 8) / 25;
  const int g = (b - f + 1) / 3;
  const int h = (19 * a + b - d - g + 15) % 30;
  const int i = c / 4;
  const int k = c % 4;
  const int l = (32 + 2 * e + 2 * i - h - k) % 7;
  const int m = (a + 11 * h + 22 * l) / 451;
  const int mes = (h + l - 7 * m + 114) / 31;
  const int dia = (h + l - 7 * m + 114) % 31 + 1;
  return core::DateTime::FromDate(ano, mes, dia);
}

core::DateTime TercaDeCarnaval(int ano) { return DomingoDePascoa(ano) - 47; }

core::DateTime TerceiroDomingoDoMes(int ano, int mes) {
  core::DateTime primeiroDomingo = core::DateTime::FromDate(ano, mes, 1);
  while (primeiroDomingo.DayOfWeek() != 1) primeiroDomingo = primeiroDomingo + 1;
  // The first Sunday falls on day 1 to 7, so the third falls on day 15 to 21 and never leaves the
  // month.
  return primeiroDomingo + 14;
}

core::DateTime InicioHorarioVerao(int ano) { return TerceiroDomingoDoMes(ano, 10); }

core::DateTime FimHorarioVerao(int ano) {
  const core::DateTime fim = TerceiroDomingoDoMes(ano, 2);
  const core::DateTime domingoDeCarnaval = TercaDeCarnaval(ano) - 2;
  // In 2015 Easter was 5 April, so Carnival Sunday was 15 February, also the third Sunday; the
  // season ended on the 22nd.
  return fim == domingoDeCarnaval ? fim + 7 : fim;
}

bool EmHorarioDeVerao(std::string_view uf, core::DateTime dataHora) {
  if (!SiglaNaLista(uf, kEstadosComHorarioVerao)) return false;
  const core::DateParts data = dataHora.Date();
  // A season crosses the new year, so January to September belong to the one begun the year
  // before: February 2018 gives 2017.
  const int anoInicio = data.month >= 10 ? data.year : data.year - 1;
  if (anoInicio < 1 || anoInicio > kUltimoAnoHorarioVerao) return false;
  return dataHora >= InicioHorarioVerao(anoInicio) && dataHora <= FimHorarioVerao(anoInicio + 1);
}

bool SiglaNaLista(std::string_view uf, std::string_view lista) {
  if (uf.empty() || uf.find('.') != std::string_view::npos) return false;
  return lista.find("." + std::string(uf) + ".") != std::string_view::npos;
}

}  // namespace kvt::nfe
