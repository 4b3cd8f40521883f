#pragma once
// What a REST method answers. A JSON array or object goes to the client as
// it is (a dataset JSON, for instance); a scalar as a one-element array
// ([true], [42], ["texto"]); a method without result as []. A body of
// megabytes made from a file goes out in pieces (CorpoEmPedacos), each made
// as the connection takes the ones before it.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "core/types/date_time.h"

namespace kvt::rest {

// A reply body made piece by piece.
class CorpoEmPedacos {
 public:
  virtual ~CorpoEmPedacos() = default;
  // The next piece, valid until the next call; empty once the body is
  // whole. Throws when the body cannot go on (the reply is then cut short).
  virtual std::string_view Proximo() = 0;
};

// Every piece still to come, joined.
std::string JuntarPedacos(CorpoEmPedacos& pedacos);

class ResultadoRest {
 public:
  static ResultadoRest Nenhum();                 // []
  static ResultadoRest Json(std::string texto);  // an array or object, already JSON text
  static ResultadoRest Inteiro(std::int64_t valor);
  static ResultadoRest Real(double valor);
  static ResultadoRest Booleano(bool valor);
  static ResultadoRest Texto(const std::string& valor);
  static ResultadoRest DataHora(core::DateTime valor);  // as its regional text
  static ResultadoRest Nulo();                          // [null]
  // JSON text made piece by piece.
  static ResultadoRest Pedacos(std::unique_ptr<CorpoEmPedacos> pedacos);

  // The reply body (empty for one in pieces).
  const std::string& Corpo() const { return corpo_; }
  // The reply body, taken out (a file's text may be megabytes): the result
  // is left empty. A body in pieces is joined.
  std::string TomarCorpo();
  bool EmPedacos() const { return pedacos_ != nullptr; }
  // The body in pieces, taken out; null for any other.
  std::unique_ptr<CorpoEmPedacos> TomarPedacos() { return std::move(pedacos_); }

 private:
  explicit ResultadoRest(std::string corpo) : corpo_(std::move(corpo)) {}
  std::string corpo_;
  std::unique_ptr<CorpoEmPedacos> pedacos_;
};

}  // namespace kvt::rest
