#pragma once
// Cleaning of texts: digits only, accents removed, plain ASCII. Texts are
// UTF-8; each routine works on whole characters, never on loose bytes.

#include <string>
#include <string_view>

namespace kvt::core {

// Only the digits 0 to 9, and the comma too when `manterVirgula`, in order.
std::string SomenteNumeros(std::string_view texto, bool manterVirgula);
// A PIS number as people are looked up by it: its digits without leading
// zeros, so that "012.34567.89-0" and "1234567890" name the same person.
std::string DigitosPIS(std::string_view texto);

// "&", "<", ">" and both quotes as character entities, for text put into
// HTML or XML. "&" goes in the same pass as the others, so no entity is
// escaped twice.
std::string CodificarEntidades(std::string_view texto);

// The Portuguese accented letters àâêôûãõáéíóúçü and their capitals become
// their plain letters; every other character stays as it is.
std::string RemoverAcentos(std::string_view texto);

// US-ASCII only: accented Latin letters lose their accents (Ñ -> N,
// ł -> l), combining accents are dropped, and every other character
// outside ASCII, or a byte that is not valid UTF-8, becomes "?".
std::string ConverterParaASCII(std::string_view texto);

// The text on one line: each line break (CR LF, CR or LF) and every other
// control character (C0, DEL, C1, the Unicode line and paragraph
// separators) becomes one space, so that a value from outside starts no
// line of its own in an audit row, a reply or a log. Bytes that are not
// valid UTF-8 stay as they are.
std::string TextoEmUmaLinha(std::string_view texto);

}  // namespace kvt::core
