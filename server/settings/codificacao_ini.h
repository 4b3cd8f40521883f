#pragma once
// The settings file's bytes as the UTF-8 text the reader takes, whatever a
// Windows editor saved: a UTF-8 byte-order mark is skipped, and UTF-16 with
// its mark (Notepad's "Unicode", little-endian, and "Unicode big endian")
// is converted. What cannot be read without a guess (UTF-16 without its
// mark, a UTF-16 text broken in the middle, UTF-32) is refused with
// ErroConfiguracao, naming the encoding and how to save the file as UTF-8.

#include <string>
#include <string_view>

namespace kvt::server {

// `arquivo` names the file in messages.
std::string TextoIniEmUTF8(std::string_view bytes, const std::string& arquivo);

}  // namespace kvt::server
