#include "core/json/campo_delta.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "core/errors/excecoes_web_service.h"
#include "core/json/leitura_json.h"
#include "core/json/parametros_json.h"
#include "core/text/ascii.h"
#include "core/text/format.h"
#include "core/text/utf8.h"

namespace kvt::core {
namespace {

using nlohmann::json;

template <typename Json>
auto FindField(Json& fields, std::string_view campo) {
  auto found = fields.find(std::string(campo));
  if (found != fields.end()) return found;
  for (auto it = fields.begin(); it != fields.end(); ++it) {
    if (EqualsIgnoreAsciiCase(it.key(), campo)) return it;
  }
  return fields.end();
}

template <typename Json>
Json& FieldEntry(Json& delta, std::string_view campo) {
  if (!delta.is_array() || delta.size() < 2 || !delta[0].is_object() || !delta[1].is_object()) {
    throw std::invalid_argument("Delta inválido: faltam o objeto da classe ou o objeto dos campos.");
  }
  auto& fields = delta[1];
  auto found = FindField(fields, campo);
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

nlohmann::ordered_json* CamposDoDelta(nlohmann::ordered_json& delta) {
  if (!delta.is_array() || delta.size() < 2 || !delta[1].is_object()) return nullptr;
  return &delta[1];
}

nlohmann::ordered_json* CampoDoDelta(nlohmann::ordered_json& delta, std::string_view campo) {
  nlohmann::ordered_json* campos = CamposDoDelta(delta);
  if (campos == nullptr) return nullptr;
  const auto found = FindField(*campos, campo);
  return found == campos->end() ? nullptr : &*found;
}

bool CampoComValor(const nlohmann::ordered_json* entrada) {
  if (entrada == nullptr) return false;
  if (!entrada->is_array()) return !entrada->is_null();
  return !entrada->empty() && !(*entrada)[0].is_null();
}

std::int32_t InteiroDoDelta(const nlohmann::ordered_json& delta, std::string_view campo) {
  if (!delta.is_array() || delta.size() < 2 || !delta[1].is_object()) return 0;
  const auto& campos = delta[1];
  const auto found = FindField(campos, campo);
  if (found == campos.end()) return 0;
  const nlohmann::ordered_json& valor = found->is_array() && !found->empty() ? (*found)[0] : *found;
  if (valor.is_null() || (found->is_array() && found->empty())) return 0;
  if (const auto n = Inteiro32DoJson(valor)) return *n;
  const std::string texto = valor.is_string() ? valor.get<std::string>() : valor.dump();
  throw TExcecoesWebService(
      "O campo %s deve trazer um número inteiro, sem casas decimais (como 12 ou \"12\"), e trouxe '%s'; envie a "
      "chave como número inteiro.",
      campo, TextoParaMensagem(texto));
}

Parametros ParametrosDoDelta(const nlohmann::ordered_json& delta) {
  Parametros campos;
  if (delta.is_array() && delta.size() >= 2 && delta[1].is_object()) CamposJSonToParametros(delta[1], campos);
  return campos;
}

json ObterValorCampoDelta(const json& delta, std::string_view campo) { return FieldEntry(delta, campo)[0]; }

void AlterarValorCampoDelta(json& delta, std::string_view campo, const json& novoValor) {
  json& entry = FieldEntry(delta, campo);
  entry = json::array({novoValor, WholeNumberOrZero(entry, 1), WholeNumberOrZero(entry, 2)});
}

}  // namespace kvt::core
