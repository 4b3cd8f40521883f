#pragma once
// A session id is a credential: whoever reads it can call as its user. Logs
// and the console show this tag instead, enough to follow one session's
// lines and useless for calling.

#include <string>
#include <string_view>

namespace kvt::core {

// The first 8 hexadecimal digits (lower case) of the id's SHA-256; empty for
// an empty id.
std::string EtiquetaSessao(std::string_view idSessao);

}  // namespace kvt::core
