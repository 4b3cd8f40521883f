/*
 * Turns the path segments of a REST call into typed values. LerInteiro and LerBooleano give
 * nothing for text that does not convert, and the typed readers replace that with 0, false or the
 * like. A reader thus cannot tell a bad segment from a real zero; Verificar, run beforehand with
 * the same conversions, can.
 */
#include "server/rest/argumentos_rest.h"

#include <charconv>

#include "core/text/ascii.h"
#include "core/text/format.h"
#include "core/types/regional.h"

namespace kvt::server {
namespace {

// Texto returns a reference, so its empty answer must be an object that outlives the call.
const std::string kVazio;

}  // namespace

std::optional<std::int32_t> LerInteiro(const std::string& texto) {
  const std::string_view t = core::TrimView(texto);
  std::int32_t valor = 0;
  const auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), valor);
  // The whole text must be consumed: "12x" stops at the x and is refused, as are "3000000000" (out
  // of range) and "+5" (from_chars takes no plus sign).
  if (t.empty() || ec != std::errc() || ptr != t.data() + t.size()) return std::nullopt;
  return valor;
}

std::optional<bool> LerBooleano(const std::string& texto) {
  const std::string t = core::UpperAscii(core::TrimView(texto));
  if (t == "TRUE") return true;
  if (t == "FALSE") return false;
  return std::nullopt;
}

const std::string& ArgumentosRest::Texto(std::size_t i) const { return i < segmentos_.size() ? segmentos_[i] : kVazio; }

std::int32_t ArgumentosRest::Inteiro(std::size_t i) const { return LerInteiro(Texto(i)).value_or(0); }

double ArgumentosRest::Real(std::size_t i) const { return core::Regional().ParseFloat(Texto(i)).value_or(0.0); }

bool ArgumentosRest::Booleano(std::size_t i) const { return LerBooleano(Texto(i)).value_or(false); }

core::DateTime ArgumentosRest::DataHora(std::size_t i) const {
  return core::Regional().ParseDateTime(Texto(i)).value_or(core::DateTime());
}

std::optional<std::string> ArgumentosRest::Verificar(const std::vector<TipoArgumento>& tipos) const {
  // Counts path segments only. For {Inteiro, CorpoJson, Texto} the body takes no position, so
  // Texto is matched with segment 1.
  std::size_t segmento = 0;
  for (const TipoArgumento tipo : tipos) {
    if (tipo == TipoArgumento::CorpoJson) continue;
    const std::size_t i = segmento++;
    // Missing trailing arguments read as empty values, as clients rely on.
    if (i >= segmentos_.size()) continue;
    const std::string& t = segmentos_[i];
    bool ok = true;
    switch (tipo) {
      case TipoArgumento::Inteiro: ok = LerInteiro(t).has_value(); break;
      case TipoArgumento::Real: ok = core::Regional().ParseFloat(t).has_value(); break;
      case TipoArgumento::Booleano: ok = LerBooleano(t).has_value(); break;
      case TipoArgumento::DataHora: ok = core::Regional().ParseDateTime(t).has_value(); break;
      default: break;
    }
    if (!ok) return core::Format("O argumento %d ('%s') não é um valor válido para o método.", i + 1, t);
  }
  return std::nullopt;
}

}  // namespace kvt::server
