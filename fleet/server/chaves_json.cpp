/*
 * Converts a JSON array into 32-bit keys, all or nothing: the first bad element raises with its
 * own text in the message, while duplicates are kept and an empty array gives an empty list.
 */
#include "fleet/server/chaves_json.h"

#include <cstdint>
#include <optional>

#include <nlohmann/json.hpp>

#include "core/errors/excecoes_web_service.h"
#include "core/json/leitura_json.h"

namespace kvt::fleet {

std::vector<int> LerChavesJson(const nlohmann::json& chaves, std::string_view argumento) {
  if (!chaves.is_array()) throw core::TExcecoesWebService("%s deve ser uma lista de números inteiros.", argumento);
  std::vector<int> resultado;
  resultado.reserve(chaves.size());
  for (const nlohmann::json& elemento : chaves) {
    const std::optional<std::int32_t> chave = core::Inteiro32DoJson(elemento);
    // The string test refuses "12" in quotes even where the conversion would read it as 12.
    if (!chave || elemento.is_string()) {
      throw core::TExcecoesWebService("%s deve ser uma lista de números inteiros: \"%s\" não é.", argumento,
                                      elemento.dump());
    }
    resultado.push_back(*chave);
  }
  return resultado;
}

}  // namespace kvt::fleet
