#pragma once
// The names of a note's INI text: numbered sections, and the check that a
// text names only sections and keys the format knows, so that a misspelt
// name is refused instead of its value silently taking the default.

#include <string>
#include <string_view>

#include "nfe/model/ini/ini_memoria.h"

namespace kvt::nfe::ini {

// "Produto" + 001; "NVE" + 001 + 002; "LADI" + 001 + 002 + 003.
std::string Numerada(std::string_view nome, int n);
std::string Numerada(std::string_view nome, int n, int m);
std::string Numerada(std::string_view nome, int n, int m, int k);

// An ErroTextoNFe for the first section or key the format does not know.
void RecusarNomesDesconhecidos(const TIniMemoria& ini);

}  // namespace kvt::nfe::ini
