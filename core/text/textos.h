#pragma once
// Cleaning of texts: digits only, accents removed, plain ASCII. Texts are
// UTF-8; each routine works on whole characters, never on loose bytes.

#include <string>
#include <string_view>

namespace kvt::core {

// Only the digits 0 to 9, and the comma too when `manterVirgula`, in order.
std::string SomenteNumeros(std::string_view texto, bool manterVirgula);

// The Portuguese accented letters àâêôûãõáéíóúçü and their capitals become
// their plain letters; every other character stays as it is.
std::string RemoverAcentos(std::string_view texto);

// US-ASCII only: accented Latin letters lose their accents (Ñ -> N,
// ł -> l), combining accents are dropped, and every other character
// outside ASCII, or a byte that is not valid UTF-8, becomes "?".
std::string ConverterParaASCII(std::string_view texto);

}  // namespace kvt::core
