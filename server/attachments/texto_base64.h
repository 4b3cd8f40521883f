#pragma once
// The Base64 text of an attachment as clients send it and as it is kept:
// lines of the standard alphabet, the file ending each line with CR LF.

#include <string>
#include <string_view>

namespace kvt::server {

// True for Base64 of the standard alphabet ("+", "/" and "=" padding), in
// one line or split by line breaks anywhere. An empty text is an empty file.
bool EhTextoBase64(std::string_view texto);

// The text's lines, each followed by CR LF, the last one too. A line ends at
// CR LF, LF or CR; a text that already ends with a break adds no empty line.
std::string LinhasComCRLF(std::string_view texto);

}  // namespace kvt::server
