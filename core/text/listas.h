#pragma once
// Lists that travel as one text: keys separated by commas, names separated
// by semicolons and the like.

#include <string>
#include <string_view>

#include "core/types/tipos.h"

namespace kvt::core {

// Splits at each occurrence of the separator. Each piece after the first
// loses its leading blanks and control characters (never its trailing
// ones), so "a, b" gives "a" and "b". An empty text gives no piece; a text
// ending in the separator gives a last, empty piece; "a,,b" gives an empty
// piece in the middle. The separator is meant to be one character: the
// rest of a longer one stays at the start of the next piece. An empty
// separator never matches.
TMatrizTexto SepararTexto(std::string_view texto, std::string_view separador);

// Splits as SepararTexto and converts each piece to a 32-bit integer; a
// piece that is no integer (an empty one too) raises ConversionError.
TMatrizInteiro SepararInteiros(std::string_view texto, std::string_view separador);

// The elements in order with the separator between them; no separator is
// written while the result is still empty, so empty leading elements vanish.
std::string JuntarTextos(const TMatrizTexto& textos, std::string_view separador);

// The numbers as decimal text, joined the same way; `seVazio` for no number.
std::string JuntarInteiros(const TMatrizInteiro& numeros, std::string_view separador, std::string_view seVazio);

}  // namespace kvt::core
