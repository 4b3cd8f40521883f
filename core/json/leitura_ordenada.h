#pragma once
// JSON text read into a nlohmann::ordered_json in time linear in its size.
// The library's own reader looks up every name of an object among the names
// before it (an ordered object is a list of pairs), so an object of N names
// costs N² comparisons: a client could post one of 200,000 names to hold a
// worker for minutes. Here each object keeps a hash of its names while it is
// read. A name given twice keeps its last value, at its first place.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include <nlohmann/json.hpp>

namespace kvt::core {

// Nothing when the text is not JSON, or is nested deeper than `profundidade`.
std::optional<nlohmann::ordered_json> LerJsonOrdenado(std::string_view texto, std::size_t profundidade = 1024);

// Builds one object pair by pair: a name seen before is found by hash, not
// by a walk through the pairs. The object must stay where it is (and be
// changed by nothing else) while this is used.
class ObjetoOrdenado {
 public:
  explicit ObjetoOrdenado(nlohmann::ordered_json& objeto);
  // The value of that name: the one already there, or a new null one at the end.
  nlohmann::ordered_json& operator[](std::string_view nome);

 private:
  nlohmann::ordered_json::object_t::Container& pares_;
  std::unordered_map<std::string, std::size_t> posicoes_;
};

}  // namespace kvt::core
