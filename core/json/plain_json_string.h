#pragma once
// Reading a JSON string of the plainest kind (ASCII, two-character escapes)
// at memory speed: a file's Base64 sent in a request body is megabytes of
// such text, a line break escaped every 76 characters.

#include <cstddef>
#include <string_view>

namespace kvt::core {

// Decodes the JSON string whose contents start at text[from] (just after its
// opening quote) when it holds only ASCII and the two-character escapes
// (\" \\ \/ \b \f \n \r \t): writes the contents at `out`, their length in
// `length`, and returns the index just past the closing quote. Anything
// else (a \u escape, a byte from 0x80, a control character, another escape,
// no closing quote) returns npos and is left to a full JSON reader.
// `out` needs room for text.size() - from bytes: it is written in whole
// blocks, up to that room, past the contents' end.
std::size_t DecodePlainJsonString(std::string_view text, std::size_t from, char* out, std::size_t& length);

}  // namespace kvt::core
