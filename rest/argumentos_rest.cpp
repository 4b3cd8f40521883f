/*
 * Turns the text of a REST call's segments and body into typed values, and words the errors for
 * what does not convert. The segment readers report a failed conversion as an empty optional,
 * which carries no reason. ArgumentoInvalido therefore works from the segment's text and expected
 * kind again to build its hint. The body takes a separate path: ObjetosDoCorpo brings it to a
 * fixed number of JSON objects or throws.
 */
#include "rest/argumentos_rest.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <limits>

#include <nlohmann/json.hpp>

#include "core/errors/excecoes_web_service.h"
#include "core/text/ascii.h"
#include "core/text/format.h"
#include "core/text/utf8.h"
#include "core/types/dica_valor.h"
#include "core/types/logico.h"
#include "core/types/regional.h"
#include "core/types/value.h"
#include "rest/corpo_json.h"

namespace kvt::rest {
namespace {

// Texto returns a reference, so the empty text for a missing segment has to outlive the call.
const std::string kVazio;

// Digits with an optional minus sign, nothing else: " 1" or "+1" in a
// path is a client's mistake to report, not a number to guess.
template <typename Inteiro>
std::optional<Inteiro> LerInteiroDe(std::string_view t) {
  Inteiro valor = 0;
  const auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), valor);
  // from_chars stops at the first character it cannot use and still reports success: "12a" yields
  // 12 with ptr on the 'a', so only the comparison with the end refuses it. A number too large for
  // the type is refused through ec.
  if (t.empty() || ec != std::errc() || ptr != t.data() + t.size()) return std::nullopt;
  return valor;
}

}  // namespace

std::optional<std::int32_t> LerInteiro(std::string_view texto) { return LerInteiroDe<std::int32_t>(texto); }

std::optional<std::int64_t> LerInteiro64(std::string_view texto) { return LerInteiroDe<std::int64_t>(texto); }

std::optional<double> LerReal(std::string_view texto) { return core::Regional().ParseFloat(texto); }

std::optional<core::Currency> LerMoeda(std::string_view texto) {
  try {
    return core::Currency::Parse(texto);
  } catch (const core::ConversionError&) {
    // Malformed text and an amount too large both become an empty result; any other exception goes
    // on to the caller.
    return std::nullopt;
  } catch (const core::CurrencyOverflow&) {
    return std::nullopt;
  }
}

std::optional<bool> LerBooleano(std::string_view texto) { return core::LerLogico(texto); }

std::optional<core::DateTime> LerDataHora(std::string_view texto) { return core::Regional().ParseDateTime(texto); }

std::vector<nlohmann::ordered_json> ObjetosDoCorpo(const std::string& corpo, std::size_t quantidade) {
  nlohmann::ordered_json json = LerCorpoJsonOrdenado(corpo);
  std::vector<nlohmann::ordered_json> objetos;
  if (json.is_object()) {
    objetos.push_back(std::move(json));
  } else if (json.is_array() && json.size() <= quantidade &&
             std::ranges::all_of(json, [](const auto& elemento) { return elemento.is_object(); })) {
    // The elements are moved out, not copied; json is local and is not read again.
    objetos.assign(std::make_move_iterator(json.begin()), std::make_move_iterator(json.end()));
  } else {
    throw core::TExcecoesWebService("O corpo da requisição deve ser um objeto JSON ou um array de até %d objetos JSON.",
                                    quantidade);
  }
  // With quantidade 3, an array of one object gains two empty ones, and an empty array gives
  // three, so callers can index up to quantidade - 1.
  objetos.resize(quantidade, nlohmann::ordered_json::object());
  return objetos;
}

namespace {

// An integer written well but beyond what the argument holds: its range.
template <typename Inteiro>
std::string DicaInteiro(std::string_view texto) {
  const std::string_view digitos = texto.starts_with('-') ? texto.substr(1) : texto;
  // Only a well-formed integer gets the range: "3000000000" read as 32 bits does, while "12a", "-"
  // and "--5" get no hint.
  if (digitos.empty() || digitos.find_first_not_of("0123456789") != std::string_view::npos) return {};
  return core::Format("o número está fora do intervalo de %d a %d",
                      static_cast<long long>(std::numeric_limits<Inteiro>::min()),
                      static_cast<long long>(std::numeric_limits<Inteiro>::max()));
}

// What to type instead: an integer's range, a number's separators, a
// date's form and, since a date's slashes split a path into more segments,
// their encoding (a date sent as 10/03/2025 arrives as '10'), a flag's
// spellings.
std::string DicaArgumento(std::string_view texto, TipoArgumento tipo) {
  switch (tipo) {
    case TipoArgumento::Inteiro: return DicaInteiro<std::int32_t>(texto);
    case TipoArgumento::Inteiro64: return DicaInteiro<std::int64_t>(texto);
    case TipoArgumento::Real:
    case TipoArgumento::Moeda: return core::DicaNumero(texto, core::Regional());
    case TipoArgumento::DataHora: return core::DicaData(core::Regional(), core::LugarData::Caminho);
    case TipoArgumento::Booleano: return core::kDicaLogico;
    default: return {};
  }
}

std::string MensagemArgumentoInvalido(std::size_t indice, std::string_view texto, TipoArgumento tipo) {
  const std::string mensagem = core::Format("O argumento %d ('%s') não é um valor válido para o método", indice + 1,
                                            core::TextoParaMensagem(texto));
  return mensagem + core::Clausula(DicaArgumento(texto, tipo)) + ".";
}

}  // namespace

ArgumentoInvalido::ArgumentoInvalido(std::size_t indice, std::string_view texto, TipoArgumento tipo)
    : std::runtime_error(MensagemArgumentoInvalido(indice, texto, tipo)) {}

// Passes a finished message to the protected constructor, so no hint by kind is added.
TextoInvalido::TextoInvalido(std::size_t indice, std::string_view texto)
    : ArgumentoInvalido(core::Format("O argumento %d ('%s'): texto com caracteres inválidos.", indice + 1,
                                     core::TextoParaMensagem(texto))) {}

const std::string& ArgumentosRest::Texto(std::size_t i) const { return i < segmentos_.size() ? segmentos_[i] : kVazio; }

}  // namespace kvt::rest
