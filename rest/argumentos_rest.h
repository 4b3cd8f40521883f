#pragma once
// The arguments of one REST call: the path segments after the method name,
// already percent-decoded, and the request body. A method's parameters are
// read from them by their C++ kinds (rest/metodo_tipado.h) with the readers
// of one segment below.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/money/currency.h"
#include "core/types/date_time.h"

namespace kvt::rest {

// The kinds a method's arguments have, as clients see them: CorpoJson is
// the request body, not a path segment.
enum class TipoArgumento { Texto, Inteiro, Inteiro64, Real, Moeda, Booleano, DataHora, CorpoJson };

class ArgumentosRest {
 public:
  ArgumentosRest() = default;
  ArgumentosRest(std::vector<std::string> segmentos, std::string corpo)
      : segmentos_(std::move(segmentos)), corpo_(std::move(corpo)) {}
  // The body stays where it is (a request's body may be megabytes): the
  // caller keeps it alive while the arguments are read.
  ArgumentosRest(std::vector<std::string> segmentos, const std::string* corpo)
      : segmentos_(std::move(segmentos)), corpoExterno_(corpo) {}

  std::size_t Quantidade() const { return segmentos_.size(); }
  // A missing segment reads as an empty text.
  const std::string& Texto(std::size_t i) const;
  // The request body (JSON arguments of PUT and POST).
  const std::string& Corpo() const { return corpoExterno_ ? *corpoExterno_ : corpo_; }

 private:
  std::vector<std::string> segmentos_;
  std::string corpo_;
  const std::string* corpoExterno_ = nullptr;
};

// The reply to a PUT or POST body that is not JSON, and to a method's JSON
// body that does not parse.
inline constexpr const char kCorpoNaoJson[] = "O corpo da requisição não é um JSON válido: envie-o como texto JSON em UTF-8.";

// The JSON objects of a method that takes several: the body is an array of
// them in the order the method declares them (missing trailing ones are
// empty), or a single object, which is the first. Any other body raises
// TExcecoesWebService.
std::vector<nlohmann::ordered_json> ObjetosDoCorpo(const std::string& corpo, std::size_t quantidade);

// A segment that does not read as its parameter's kind; `indice` counts
// from 0, the message from 1. The segment is quoted as every message
// repeats a client's value (core::TextoParaMensagem); a number or a date is
// told what to type (core/types/dica_valor.h).
class ArgumentoInvalido : public std::runtime_error {
 public:
  ArgumentoInvalido(std::size_t indice, std::string_view texto, TipoArgumento tipo = TipoArgumento::Texto);

 protected:
  explicit ArgumentoInvalido(const std::string& mensagem) : std::runtime_error(mensagem) {}
};

// A text segment that is not UTF-8: "O argumento N ('...'): texto com
// caracteres inválidos.".
class TextoInvalido : public ArgumentoInvalido {
 public:
  TextoInvalido(std::size_t indice, std::string_view texto);
};

// Conversions of one segment; nothing when it does not convert. Numbers,
// dates and money are read in the regional format, Booleans as every door
// reads a flag (core/types/logico.h).
std::optional<std::int32_t> LerInteiro(std::string_view texto);
std::optional<std::int64_t> LerInteiro64(std::string_view texto);
std::optional<double> LerReal(std::string_view texto);
std::optional<core::Currency> LerMoeda(std::string_view texto);
std::optional<bool> LerBooleano(std::string_view texto);
std::optional<core::DateTime> LerDataHora(std::string_view texto);

}  // namespace kvt::rest
