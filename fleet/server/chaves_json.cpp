#include "fleet/server/chaves_json.h"

#include <cstdint>
#include <limits>

#include <nlohmann/json.hpp>

#include "core/errors/excecoes_web_service.h"

namespace kvt::fleet {

std::vector<int> LerChavesJson(const nlohmann::json& chaves, std::string_view argumento) {
  if (!chaves.is_array()) throw core::TExcecoesWebService("%s deve ser uma lista de números inteiros.", argumento);
  std::vector<int> resultado;
  resultado.reserve(chaves.size());
  for (const nlohmann::json& elemento : chaves) {
    const bool inteiro = elemento.is_number_integer() &&
                         elemento.get<std::int64_t>() >= std::numeric_limits<std::int32_t>::min() &&
                         elemento.get<std::int64_t>() <= std::numeric_limits<std::int32_t>::max();
    if (!inteiro) {
      throw core::TExcecoesWebService("%s deve ser uma lista de números inteiros: \"%s\" não é.", argumento,
                                      elemento.dump());
    }
    resultado.push_back(static_cast<int>(elemento.get<std::int64_t>()));
  }
  return resultado;
}

}  // namespace kvt::fleet
