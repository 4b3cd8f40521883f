#pragma once
// What a delta text holds, read in one pass before the text is built into
// a JSON document: the class it names and how many fields it carries. A
// document of ordered objects finds each new key by a walk over the keys
// before it, so a client's object of a hundred thousand names would cost
// minutes of a worker; the writer refuses such a text from these counts,
// before building anything.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kvt::core {

struct ResumoDelta {
  std::string classe;            // "ClasseServidor" of element 0; empty when missing or not a text
  std::size_t campos = 0;        // pairs of the fields object (element 1), repeated names included
  std::size_t outrasChaves = 0;  // pairs of every other object, at any depth
};

// Nothing when the text is not JSON.
std::optional<ResumoDelta> ResumirDelta(std::string_view texto);

}  // namespace kvt::core
