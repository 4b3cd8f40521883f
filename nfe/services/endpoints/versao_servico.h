#pragma once
// Layout versions as the service-URL table and the schema file names write
// them ("4.00", "1.01"). Versions are compared in hundredths, so that a key
// written "_2.0" and a wanted 2.00 are the same version whatever the binary
// form of the double.

#include <string>
#include <string_view>

namespace kvt::nfe {

int VersaoEmCentesimos(double versao);

// "4.00": "." and two decimals, whatever the machine's settings.
std::string VersaoParaTexto(double versao);

// "4.00", "4,00", "2.0" or "4"; 0 when the text is not a number.
double TextoParaVersao(std::string_view texto);

}  // namespace kvt::nfe
