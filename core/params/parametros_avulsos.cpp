/*
 * Builds one free-standing parameter per call. A shared helper puts the name on an empty
 * parameter, the typed setter for the value's kind stores the value, and the result is returned by
 * value, so the caller owns it.
 */
#include "core/params/parametros_avulsos.h"

#include <string>

namespace kvt::core {
namespace {

Parametro Named(std::string_view nome) {
  Parametro p;
  p.name = std::string(nome);
  return p;
}

}  // namespace

Parametro CriarParamStr(std::string_view nome, std::string_view valor) {
  Parametro p = Named(nome);
  p.SetText(std::string(valor));
  return p;
}

Parametro CriarParamInt(std::string_view nome, std::int32_t valor) {
  Parametro p = Named(nome);
  p.SetInteger(valor);
  return p;
}

Parametro CriarParamExt(std::string_view nome, double valor) {
  Parametro p = Named(nome);
  p.SetReal(valor);
  return p;
}

Parametro CriarParamDH(std::string_view nome, DateTime valor) {
  Parametro p = Named(nome);
  p.SetDateTime(valor);
  return p;
}

Parametro CriarParamData(std::string_view nome, DateTime valor) {
  Parametro p = Named(nome);
  // Drops the time of day before storing, where CriarParamDH keeps the whole moment.
  p.SetDate(valor.DatePart());
  return p;
}

}  // namespace kvt::core
