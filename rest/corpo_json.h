#pragma once
// A request body read as JSON into the values the methods take. Bodies may
// be megabytes (an attachment's Base64 text): they are read with simdjson,
// whose headers stay inside corpo_json.cpp, and handed over as nlohmann-json
// values, the kind every method and the rest of the system work with.

#include <cstddef>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace kvt::rest {

// Room a body's text keeps after its last byte (string capacity) so that it
// is read where it lies instead of being copied first.
inline constexpr std::size_t kFolgaCorpoJson = 64;

// Deepest nesting of arrays and objects a body may have.
inline constexpr std::size_t kProfundidadeCorpoJson = 1024;

// The body's JSON: a leading UTF-8 byte-order mark is skipped; an integer
// beyond 64 bits reads as a double and a name given twice keeps its last
// value. A body that is not JSON (invalid UTF-8, a lone surrogate, anything
// after the value) raises TExcecoesWebService with kCorpoNaoJson; one
// nested deeper than kProfundidadeCorpoJson with a message saying so.
nlohmann::json LerCorpoJson(const std::string& corpo);
nlohmann::ordered_json LerCorpoJsonOrdenado(const std::string& corpo);

// The same check without the values, for a body a method takes as text:
// raises what LerCorpoJson would.
void ConferirCorpoJson(const std::string& corpo);

}  // namespace kvt::rest
