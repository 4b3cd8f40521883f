#include "rest/resultado_rest.h"

#include "core/json/json_text.h"
#include "core/types/regional.h"

namespace kvt::rest {

ResultadoRest ResultadoRest::Nenhum() { return ResultadoRest("[]"); }

ResultadoRest ResultadoRest::Json(std::string texto) { return ResultadoRest(std::move(texto)); }

ResultadoRest ResultadoRest::Inteiro(std::int64_t valor) {
  std::string out = "[";
  core::AppendJsonInteger(out, valor);
  out += "]";
  return ResultadoRest(std::move(out));
}

ResultadoRest ResultadoRest::Real(double valor) {
  std::string out = "[";
  core::AppendJsonReal(out, valor);
  out += "]";
  return ResultadoRest(std::move(out));
}

ResultadoRest ResultadoRest::Booleano(bool valor) { return ResultadoRest(valor ? "[true]" : "[false]"); }

ResultadoRest ResultadoRest::Texto(const std::string& valor) {
  std::string out = "[";
  core::AppendJsonString(out, valor);
  out += "]";
  return ResultadoRest(std::move(out));
}

ResultadoRest ResultadoRest::DataHora(core::DateTime valor) {
  return Texto(core::Regional().FormatDateTime(valor));
}

ResultadoRest ResultadoRest::Nulo() { return ResultadoRest("[null]"); }

}  // namespace kvt::rest
