/*
 * Builds scalar bodies as JSON text as soon as the result is made, while a body in pieces is only
 * held, unread, until TomarPedacos hands it over or TomarCorpo joins it.
 */
#include "rest/resultado_rest.h"

#include <cmath>

#include "core/errors/excecoes_web_service.h"
#include "core/json/json_text.h"
#include "core/types/faixa_datas.h"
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

// The zero date skips the range check. For others isfinite is tested first, so NaN and infinity
// never reach DataNaFaixaAceita.
ResultadoRest ResultadoRest::DataHora(core::DateTime valor) {
  // A date a method computed (a due date months or years ahead) is held to
  // the range every date the server reads is held to: a client never gets a
  // date it could not send back.
  if (!core::EhDataZero(valor) && !(std::isfinite(valor.Serial()) && core::DataNaFaixaAceita(valor))) {
    throw core::TExcecoesWebService("A data calculada passa da faixa aceita (de 01/01/1900 a 31/12/2199).");
  }
  return Texto(core::Regional().FormatDateTime(valor));
}

ResultadoRest ResultadoRest::Nulo() { return ResultadoRest("[null]"); }

ResultadoRest ResultadoRest::Pedacos(std::unique_ptr<CorpoEmPedacos> pedacos) {
  // EmPedacos goes by the pointer alone, so a null one gives an ordinary result with an empty
  // body.
  ResultadoRest resultado{std::string()};
  resultado.pedacos_ = std::move(pedacos);
  return resultado;
}

std::string ResultadoRest::TomarCorpo() {
  // The pointer taken out lives until the join returns, then its source is destroyed; a second
  // call finds corpo_ empty.
  if (pedacos_) return JuntarPedacos(*TomarPedacos());
  return std::move(corpo_);
}

std::string JuntarPedacos(CorpoEmPedacos& pedacos) {
  std::string corpo;
  // Each piece is copied before the next call invalidates it; if Proximo throws, the text joined
  // so far is lost.
  for (std::string_view pedaco = pedacos.Proximo(); !pedaco.empty(); pedaco = pedacos.Proximo()) corpo += pedaco;
  return corpo;
}

}  // namespace kvt::rest
