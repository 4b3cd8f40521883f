#pragma once
// The filter every text value passes before the XML writer puts it between
// tags, and the decoding of character references when a value is read
// back. Texts are UTF-8 in and out.

#include <cstdint>
#include <string>
#include <string_view>

namespace kvt::nfe {

// Filters one text value for the XML writer, in this order:
//  1. with retirarAcentos, accented letters lose their accents and any
//     other character outside printable ASCII becomes a blank
//     (RetirarAcentos); without it, bytes that are not UTF-8 become "?"
//     and control characters that XML forbids become blanks, so no value
//     can break the document;
//  2. "&", "<", ">", the double quote and the apostrophe become "&amp;",
//     "&lt;", "&gt;", "&quot;" and "&#39;";
//  3. with retirarEspacos, every run of blanks becomes one blank;
//  4. with substituirQuebrasLinha, CR LF and a lone CR become LF, and
//     each LF becomes quebraDeLinha (unless that is LF itself);
//  5. blanks and control characters at both ends are removed.
// The writer passes its options and ";" as the line-break replacement.
std::string TratarTextoXML(bool retirarEspacos, std::string_view texto, bool retirarAcentos,
                           bool substituirQuebrasLinha = true, std::string_view quebraDeLinha = ";");

// Decodes the references of an XML text in one pass from left to right:
// "&amp;", "&lt;", "&gt;", "&quot;", "&apos;" and the character references
// "&#x" hex ";" and "&#" decimal ";" (each one UTF-8 character; a
// reference cut by the end of the text counts up to that end). The text a
// reference produces is not decoded again, so "&amp;lt;" gives "&lt;".
// Any other "&" stays as it is. Blanks and control characters at both
// ends are removed. A character reference that is not a number or not a
// character throws kvt::core::ConversionError.
std::string DecodificarTextoXML(std::string_view texto);

// True for the code points an XML 1.0 document may carry.
bool PermitidoEmXML(char32_t codigo);

// The value of a text of hexadecimal digits (either case, no prefix).
// Throws kvt::core::ConversionError for an empty text, a character that is
// not a hexadecimal digit, or a value beyond 64 bits.
std::int64_t HexaParaInteiro(std::string_view hexa);

// One byte per pair of hexadecimal digits ("4142" gives "AB"); a last digit
// without a pair is read alone. Throws as HexaParaInteiro.
std::string HexaParaTexto(std::string_view hexa);

}  // namespace kvt::nfe
