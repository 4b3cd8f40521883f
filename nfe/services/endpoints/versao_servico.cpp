/*
 * Turns a layout version held as a double into whole hundredths or fixed two-decimal text, and
 * parses text with a point or a comma back into a double.
 */
#include "nfe/services/endpoints/versao_servico.h"

#include <cmath>
#include <cstdlib>

#include "core/text/ascii.h"

namespace kvt::nfe {

// Rounds instead of truncating: 1.15 * 100 lands just under 115 in binary, and a bare cast would
// give 114.
int VersaoEmCentesimos(double versao) { return static_cast<int>(std::lround(versao * 100)); }

std::string VersaoParaTexto(double versao) {
  const int centesimos = VersaoEmCentesimos(versao);
  const int absoluto = std::abs(centesimos);
  // The sign comes from the hundredths, because -0.50 has a whole part of 0 that would lose it.
  std::string texto = centesimos < 0 ? "-" : "";
  texto += std::to_string(absoluto / 100) + ".";
  texto += static_cast<char>('0' + absoluto % 100 / 10);
  texto += static_cast<char>('0' + absoluto % 10);
  return texto;
}

double TextoParaVersao(std::string_view texto) {
  texto = core::TrimView(texto);
  // Digits with at most one separator; anything else is not a version.
  double inteira = 0;
  double fracao = 0;
  double peso = 1;
  bool depoisSeparador = false;
  bool algumDigito = false;
  for (const char c : texto) {
    if ((c == '.' || c == ',') && !depoisSeparador) {
      depoisSeparador = true;
    } else if (c >= '0' && c <= '9') {
      algumDigito = true;
      if (depoisSeparador) {
        peso /= 10;
        // Each decimal weighs a tenth of the one before: "4,01" adds 0 * 0.1 and then 1 * 0.01.
        fracao += (c - '0') * peso;
      } else {
        inteira = inteira * 10 + (c - '0');
      }
    } else {
      // A sign or a second separator ends here too.
      return 0;
    }
  }
  return algumDigito ? inteira + fracao : 0;
}

}  // namespace kvt::nfe
