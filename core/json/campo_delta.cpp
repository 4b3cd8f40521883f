#include "core/json/campo_delta.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "core/text/ascii.h"
#include "core/text/format.h"

namespace kvt::core {
namespace {

using nlohmann::json;

template <typename Json>
Json& FieldEntry(Json& delta, std::string_view campo) {
  if (!delta.is_array() || delta.size() < 2 || !delta[0].is_object() || !delta[1].is_object()) {
    throw std::invalid_argument("Delta inválido: faltam o objeto da classe ou o objeto dos campos.");
  }
  auto& fields = delta[1];
  auto found = fields.find(std::string(campo));
  if (found == fields.end()) {
    for (auto it = fields.begin(); it != fields.end(); ++it) {
      if (EqualsIgnoreAsciiCase(it.key(), campo)) {
        found = it;
        break;
      }
    }
  }
  if (found == fields.end()) throw std::invalid_argument(Format("O campo %s não existe no delta.", campo));
  if (!found->is_array() || found->empty()) {
    throw std::invalid_argument(Format("O campo %s do delta não tem valor.", campo));
  }
  return *found;
}

json WholeNumberOrZero(const json& entry, std::size_t index) {
  if (index >= entry.size() || !entry[index].is_number()) return 0;
  if (entry[index].is_number_float()) return static_cast<std::int64_t>(entry[index].get<double>());
  return entry[index];
}

}  // namespace

json ObterValorCampoDelta(const json& delta, std::string_view campo) { return FieldEntry(delta, campo)[0]; }

void AlterarValorCampoDelta(json& delta, std::string_view campo, const json& novoValor) {
  json& entry = FieldEntry(delta, campo);
  entry = json::array({novoValor, WholeNumberOrZero(entry, 1), WholeNumberOrZero(entry, 2)});
}

}  // namespace kvt::core
