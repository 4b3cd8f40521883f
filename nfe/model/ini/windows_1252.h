#pragma once
// The 8-bit Windows code page the older INI texts of a note were written in,
// turned into the UTF-8 every text of the system uses inside.

#include <string>
#include <string_view>

namespace kvt::nfe {

// Appends the character of Windows-1252 code `byte` as UTF-8.
void AcrescentarWindows1252(std::string& destino, unsigned char byte);

// A whole text of Windows-1252 as UTF-8.
std::string Windows1252ParaUTF8(std::string_view texto);

}  // namespace kvt::nfe
