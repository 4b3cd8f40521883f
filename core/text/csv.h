#pragma once
// Delimited text as public code lists ship it: one record a line, fields
// separated by one character, a field in double quotes may hold the
// separator, line breaks and doubled quotes (""). Lines end in LF or CR LF.

#include <string>
#include <string_view>
#include <vector>

namespace kvt::core {

using RegistroCsv = std::vector<std::string>;

// Every record of the text, the header line included; a blank last line
// gives no record. An unclosed quote raises std::runtime_error.
std::vector<RegistroCsv> LerCsv(std::string_view texto, char separador);

}  // namespace kvt::core
