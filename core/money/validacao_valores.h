#pragma once
// Stand-in until the core's value checks land.

#include <cmath>
#include <string>
#include <string_view>

#include "core/errors/excecoes_web_service.h"
#include "core/money/currency.h"
#include "core/money/moeda.h"
#include "core/types/date_time.h"

namespace kvt::core {

constexpr double kValorMaximo = 999999999999.99;
constexpr double kQuantidadeMaxima = 999999999.0;

inline void ExigirFaixa(double valor, double minimo, double maximo, std::string_view campo) {
  if (!std::isfinite(valor) || valor < minimo || valor > maximo) {
    throw TExcecoesWebService("%s deve estar entre %s e %s.", std::string(campo), FormatarMoeda(minimo, false),
                              FormatarMoeda(maximo, false));
  }
}

inline void ExigirValorPositivo(double valor, std::string_view campo) {
  if (!std::isfinite(valor) || valor <= 0) throw TExcecoesWebService("%s deve ser maior que zero.", std::string(campo));
  if (valor > kValorMaximo) {
    throw TExcecoesWebService("%s passa do máximo permitido (%s).", std::string(campo),
                              FormatarMoeda(kValorMaximo, false));
  }
}

inline void ExigirValorNaoNegativo(double valor, std::string_view campo) {
  if (!std::isfinite(valor) || valor < 0) throw TExcecoesWebService("%s não pode ser negativo(a).", std::string(campo));
  if (valor > kValorMaximo) {
    throw TExcecoesWebService("%s passa do máximo permitido (%s).", std::string(campo),
                              FormatarMoeda(kValorMaximo, false));
  }
}

inline void ExigirDataValida(DateTime data, std::string_view campo) {
  const double s = data.Serial();
  // 01/01/1900 and 31/12/2199 as day serials.
  if (!std::isfinite(s) || s < 2 || s >= 109575) {
    throw TExcecoesWebService("%s não é uma data válida (de 01/01/1900 a 31/12/2199).", std::string(campo));
  }
}

inline double ArredondarCentavos(double valor) { return Currency(valor).Round(2).ToDouble(); }

}  // namespace kvt::core
