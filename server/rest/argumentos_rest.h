#pragma once
// The arguments of one REST call: the path segments after the method name,
// already percent-decoded, and the request body. The dispatcher checks every
// segment against the method's declared types before the call, so a method
// reads them without conversion errors.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/types/date_time.h"

namespace kvt::server {

enum class TipoArgumento { Texto, Inteiro, Real, Booleano, DataHora, CorpoJson };

class ArgumentosRest {
 public:
  ArgumentosRest() = default;
  ArgumentosRest(std::vector<std::string> segmentos, std::string corpo)
      : segmentos_(std::move(segmentos)), corpo_(std::move(corpo)) {}

  std::size_t Quantidade() const { return segmentos_.size(); }
  // A missing segment reads as an empty text, 0, 0.0, false or day zero.
  const std::string& Texto(std::size_t i) const;
  std::int32_t Inteiro(std::size_t i) const;
  double Real(std::size_t i) const;
  bool Booleano(std::size_t i) const;  // "true"/"false" in any case
  core::DateTime DataHora(std::size_t i) const;
  // The request body (JSON arguments of PUT and POST).
  const std::string& Corpo() const { return corpo_; }

  // The message for a segment that is not of its declared type, or nothing.
  std::optional<std::string> Verificar(const std::vector<TipoArgumento>& tipos) const;

 private:
  std::vector<std::string> segmentos_;
  std::string corpo_;
};

// Conversions of one segment; nothing when it does not convert.
std::optional<std::int32_t> LerInteiro(const std::string& texto);
std::optional<bool> LerBooleano(const std::string& texto);

}  // namespace kvt::server
