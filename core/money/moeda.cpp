/*
 * Formats a double through the regional settings with grouped thousands, adding the symbol on
 * request.
 */
#include "core/money/moeda.h"

#include "core/types/regional.h"

namespace kvt::core {

std::string SimboloMoeda() { return "R$"; }

std::string FormatarMoeda(double valor, bool comSimbolo) {
  std::string text = Regional().FormatFixed(valor, 2, true);
  return comSimbolo ? SimboloMoeda() + " " + text : text;
}

}  // namespace kvt::core
