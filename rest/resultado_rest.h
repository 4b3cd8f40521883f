#pragma once
// What a REST method answers. A JSON array or object goes to the client as
// it is (a dataset JSON, for instance); a scalar as a one-element array
// ([true], [42], ["texto"]); a method without result as [].

#include <cstdint>
#include <string>
#include <utility>

#include "core/types/date_time.h"

namespace kvt::rest {

class ResultadoRest {
 public:
  static ResultadoRest Nenhum();                  // []
  static ResultadoRest Json(std::string texto);   // an array or object, already JSON text
  static ResultadoRest Inteiro(std::int64_t valor);
  static ResultadoRest Real(double valor);
  static ResultadoRest Booleano(bool valor);
  static ResultadoRest Texto(const std::string& valor);
  static ResultadoRest DataHora(core::DateTime valor);  // as its regional text
  static ResultadoRest Nulo();                    // [null]

  // The reply body.
  const std::string& Corpo() const { return corpo_; }
  // The reply body, taken out (a file's text may be megabytes): the result
  // is left empty.
  std::string TomarCorpo() { return std::move(corpo_); }

 private:
  explicit ResultadoRest(std::string corpo) : corpo_(std::move(corpo)) {}
  std::string corpo_;
};

}  // namespace kvt::rest
