/*
 * Turns JSON arrays sent by a caller into vectors of days or of keys. Both readers check the array
 * shape first, then convert one element at a time and throw on one they cannot read, so the caller
 * gets a full list or none.
 */
#include "people/timeclock/elementos_json.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>
#include <optional>

#include "core/errors/excecoes_web_service.h"
#include "core/json/leitura_json.h"
#include "core/money/validacao_valores.h"
#include "core/types/dica_valor.h"
#include "core/types/regional.h"
#include "people/timeclock/limites_ponto.h"
#include "rest/argumentos_rest.h"

namespace kvt::people {
namespace {

void ExigirArray(const nlohmann::json& valor) {
  if (!valor.is_array()) throw core::TExcecoesWebService("O argumento deve ser um array JSON.");
}

// Gives a string bare, because dump() would put a second pair of quotes inside those of the
// message; other kinds show as JSON, such as null or [1].
std::string Texto(const nlohmann::json& elemento) {
  return elemento.is_string() ? elemento.get<std::string>() : elemento.dump();
}

}  // namespace

std::vector<core::DateTime> LerDiasJson(const nlohmann::json& dias) {
  ExigirArray(dias);
  // Checked before the loop, so an oversized list is refused without parsing its elements.
  if (dias.size() > static_cast<std::size_t>(kDiasMaximosPorLista)) {
    throw core::TExcecoesWebService("Uma lista de dias aceita no máximo %d datas.", kDiasMaximosPorLista);
  }
  std::vector<core::DateTime> resultado;
  for (const nlohmann::json& elemento : dias) {
    std::optional<core::DateTime> dia;
    if (elemento.is_number()) {
      dia = core::DateTime(elemento.get<double>());
    } else if (elemento.is_string()) {
      // Text that reads as a number is taken as a date serial, like a JSON number; other text is
      // parsed as a written date.
      if (const std::optional<double> numero = rest::LerReal(elemento.get<std::string>())) {
        dia = core::DateTime(*numero);
      } else {
        dia = rest::LerDataHora(elemento.get<std::string>());
      }
    }
    // Null, booleans, objects and nested arrays leave `dia` empty and fail here, as does a serial
    // that is not finite.
    if (!dia || !std::isfinite(dia->Serial())) {
      throw core::TExcecoesWebService("\"%s\" não é uma data válida: %s.", Texto(elemento),
                                      core::DicaData(core::Regional(), core::LugarData::Texto));
    }
    core::ExigirDataValida(dia->DatePart(), "A data");
    resultado.push_back(dia->DatePart());
  }
  return resultado;
}

std::vector<int> LerChavesJson(const nlohmann::json& chaves) {
  ExigirArray(chaves);
  std::vector<int> resultado;
  for (const nlohmann::json& elemento : chaves) {
    const std::optional<std::int32_t> chave = core::Inteiro32DoJson(elemento);
    if (!chave) throw core::TExcecoesWebService("\"%s\" não é um número inteiro válido.", Texto(elemento));
    // Keeps the order first met: [7, 3, 7] gives 7, 3. Days, in contrast, keep their repeats.
    if (std::find(resultado.begin(), resultado.end(), *chave) == resultado.end()) resultado.push_back(*chave);
  }
  return resultado;
}

}  // namespace kvt::people
