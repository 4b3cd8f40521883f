/*
 * Each check either returns or throws TExcecoesWebService with the field's name or the caller's
 * own message. Finiteness is tested before the limits, because NaN compares false with any bound
 * and would slip past them. Amounts are rounded to cents through Currency, while quantities and
 * ranges are compared as they came.
 */
#include "core/money/validacao_valores.h"

#include <cmath>
#include <string>

#include "core/errors/excecoes_web_service.h"
#include "core/money/currency.h"
#include "core/types/regional.h"
#include "core/types/faixa_datas.h"

namespace kvt::core {
namespace {

std::string Numero(double valor) { return Regional().FormatFixed(valor, valor == std::floor(valor) ? 0 : 2, true); }

void ExigirFinito(double valor, std::string_view campo) {
  if (!std::isfinite(valor)) throw TExcecoesWebService("%s não é um número válido.", campo);
}

void ExigirAteMaximo(double valor, double maximo, std::string_view campo) {
  if (std::fabs(valor) > maximo) throw TExcecoesWebService("%s passa do máximo permitido (%s).", campo, Numero(maximo));
}

}  // namespace

std::int64_t CentavosPositivos(double valor, std::string_view campo, const char* naoPositivo) {
  // Past the maximum the amount is refused for its size, not rounded.
  const bool acimaDeZero =
      std::isfinite(valor) && valor > 0 && (valor > kValorMaximo || std::llround(ArredondarCentavos(valor) * 100) > 0);
  // This comes before the finiteness test, so NaN or an infinity also gets the caller's message
  // when there is one.
  if (!acimaDeZero && naoPositivo) throw TExcecoesWebService("%s", naoPositivo);
  ExigirFinito(valor, campo);
  if (!acimaDeZero) throw TExcecoesWebService("%s deve ser maior que zero.", campo);
  ExigirAteMaximo(valor, kValorMaximo, campo);
  return std::llround(ArredondarCentavos(valor) * 100);
}

void ExigirValorPositivo(double valor, std::string_view campo) { CentavosPositivos(valor, campo); }

void ExigirValorNaoNegativo(double valor, std::string_view campo) {
  ExigirFinito(valor, campo);
  if (valor < 0) throw TExcecoesWebService("%s não pode ser negativo(a).", campo);
  ExigirAteMaximo(valor, kValorMaximo, campo);
}

void ExigirQuantidadePositiva(double quantidade, std::string_view campo) {
  ExigirFinito(quantidade, campo);
  // No rounding here: a quantity of 0.0001 is accepted.
  if (quantidade <= 0) throw TExcecoesWebService("%s deve ser maior que zero.", campo);
  ExigirAteMaximo(quantidade, kQuantidadeMaxima, campo);
}

void ExigirFaixa(double valor, double minimo, double maximo, std::string_view campo) {
  ExigirFinito(valor, campo);
  if (valor < minimo || valor > maximo) {
    throw TExcecoesWebService("%s deve estar entre %s e %s.", campo, Numero(minimo), Numero(maximo));
  }
}

void ExigirDataValida(DateTime data, std::string_view campo) {
  // A serial that is not finite is refused before the range check is asked.
  if (!std::isfinite(data.Serial()) || !DataNaFaixaAceita(data)) {
    throw TExcecoesWebService("%s não é uma data válida (de 01/01/1900 a 31/12/2199).", campo);
  }
}

void ExigirPeriodo(DateTime inicio, DateTime fim, int maximoDias, std::string_view campo) {
  ExigirDataValida(inicio, campo);
  ExigirDataValida(fim, campo);
  const RegionalFormat& r = Regional();
  if (fim.DatePart() < inicio.DatePart()) {
    throw TExcecoesWebService("%s: a data inicial (%s) é posterior à final (%s).", campo, r.FormatDate(inicio),
                              r.FormatDate(fim));
  }
  // A difference of exactly maximoDias passes: with a limit of 30, January 1 to January 31 is
  // accepted.
  if (fim.DatePart() - inicio.DatePart() > maximoDias) {
    throw TExcecoesWebService("O período de %s a %s passa do limite de %d dias.", r.FormatDate(inicio),
                              r.FormatDate(fim), maximoDias);
  }
}

double ArredondarCentavos(double valor) {
  // Past this a double has no cents left to round (and a Currency no room).
  if (!std::isfinite(valor) || std::fabs(valor) > kValorMaximo * 100) return valor;
  return Currency(valor).Round(2).ToDouble();
}

}  // namespace kvt::core
