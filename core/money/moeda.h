#pragma once
// Money as the reports, notices and messages show it.

#include <string>

namespace kvt::core {

// "R$"
std::string SimboloMoeda();

// Two decimals with the regional thousand and decimal separators
// ("1.234,56"), preceded by "R$ " when `comSimbolo`.
std::string FormatarMoeda(double valor, bool comSimbolo);

}  // namespace kvt::core
