/*
 * Splits a total by rounding each share but the last through Proporcao, and compares amounts
 * exactly as Currency units.
 */
#include "core/money/divisao.h"

namespace kvt::core {

std::vector<Currency> DividirPorPesos(Currency total, std::span<const Currency> pesos) {
  std::vector<Currency> partes;
  if (pesos.empty()) return partes;
  Currency soma;
  for (Currency peso : pesos) soma += peso;
  // Weights of opposite sign that cancel out also count as a zero sum.
  const bool iguais = soma == Currency();
  const Currency um = Currency::FromInteger(1);
  const Currency divisor = iguais ? Currency::FromInteger(static_cast<std::int64_t>(pesos.size())) : soma;
  Currency distribuido;
  partes.reserve(pesos.size());
  for (std::size_t i = 0; i + 1 < pesos.size(); ++i) {
    partes.push_back(Currency::Proporcao(total, iguais ? um : pesos[i], divisor, 2));
    distribuido += partes.back();
  }
  // For 100.00 over three equal weights, 33.33 twice leaves 33.34 here.
  partes.push_back(total - distribuido);
  return partes;
}

bool IguaisAteUmCentavo(Currency a, Currency b) { return (a - b).Abs() <= Currency::FromUnits(100); }

bool IguaisAteUmCentavo(double a, double b) { return IguaisAteUmCentavo(Currency(a), Currency(b)); }

}  // namespace kvt::core
