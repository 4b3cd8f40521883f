#pragma once
// Accent removal of the fiscal texts. Unlike a plain accent strip, the
// result holds nothing but printable ASCII and line breaks: the tax
// authorities' schemas and the older readers choke on anything else, so
// every other character becomes a blank.

#include <string>
#include <string_view>

namespace kvt::nfe {

// Accented Latin letters become their plain letters ("ç" -> "c", "Ñ" ->
// "N"), the ligatures become two letters ("æ" -> "ae", "ß" -> "ss"), the
// ordinal signs "ª" and "º" become "a" and "o", combining accents vanish;
// tabs, CR and LF stay; any other character, and any byte that is not
// well-formed UTF-8, becomes one blank.
std::string RetirarAcentos(std::string_view texto);

}  // namespace kvt::nfe
