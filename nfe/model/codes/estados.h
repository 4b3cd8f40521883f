#pragma once
// Brazilian states: abbreviations and IBGE state codes.

#include <string>
#include <string_view>

namespace kvt::nfe {

// IBGE code of one of the 27 abbreviations (exact case, nothing trimmed);
// -1 for any other text.
int UFToCodigoUF(std::string_view uf);
// Abbreviation of one of the 27 state codes; empty for any other code.
std::string CodigoUFToUF(int codigo);

// As CodigoUFToUF, but the codes 90 and 91, which the tax authorities use
// beside the states, give "DF".
std::string CodigoUFParaSigla(int codigo);
// As UFToCodigoUF, but 0 for an unknown abbreviation and for "EX" (abroad).
int SiglaUFParaCodigo(std::string_view uf);

// One of the 27 abbreviations or "EX"; exact case.
bool ValidarUF(std::string_view uf);
// One of the 27 state codes, 90 or 91.
bool ValidarCodigoUF(int codigo);

}  // namespace kvt::nfe
