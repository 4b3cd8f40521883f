/*
 * Keeps a decimal number as a sign, a string of digits and a count of how many of those digits are
 * decimals, so that no binary rounding enters. The factories bring integers, money, doubles and
 * typed text into that form, with doubles going through their text and DeTexto. Formatar then
 * pads, rounds and splits the digit string, and TextoSimples trims what Formatar gives.
 */
#include "nfe/model/xml/numero_decimal.h"

#include <charconv>
#include <cmath>

#include "core/text/ascii.h"

namespace kvt::nfe {
namespace {

bool SoDigitos(std::string_view texto) {
  for (const char c : texto) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Adds one unit in the last place of a run of decimal digits.
void SomarUm(std::string& digitos) {
  // The carry runs from the right: "199" becomes "200", while "999" turns to zeros throughout and
  // gains a digit, "1000".
  for (auto i = digitos.size(); i-- > 0;) {
    if (digitos[i] != '9') {
      ++digitos[i];
      return;
    }
    digitos[i] = '0';
  }
  digitos.insert(digitos.begin(), '1');
}

}  // namespace

NumeroDecimal NumeroDecimal::DeInteiro(std::int64_t valor) {
  NumeroDecimal numero;
  numero.negativo_ = valor < 0;
  // The magnitude as unsigned, so the smallest int64 has one too.
  const std::uint64_t magnitude = valor < 0 ? 0 - static_cast<std::uint64_t>(valor) : static_cast<std::uint64_t>(valor);
  numero.digitos_ = std::to_string(magnitude);
  return numero;
}

NumeroDecimal NumeroDecimal::DeCurrency(core::Currency valor) {
  NumeroDecimal numero = DeInteiro(valor.Units());
  numero.casas_ = core::Currency::kDecimals;
  return numero;
}

std::optional<NumeroDecimal> NumeroDecimal::DeDouble(double valor) {
  if (!std::isfinite(valor)) return std::nullopt;
  // Fixed notation of a double takes at most 327 characters (a sign, "0." and 324 decimals), so
  // 400 suffice.
  char texto[400];
  const auto [fim, erro] = std::to_chars(texto, texto + sizeof texto, valor, std::chars_format::fixed);
  if (erro != std::errc()) return std::nullopt;
  return DeTexto(std::string_view(texto, static_cast<std::size_t>(fim - texto)));
}

std::optional<NumeroDecimal> NumeroDecimal::DeTexto(std::string_view texto) {
  texto = core::TrimView(texto);
  NumeroDecimal numero;
  if (!texto.empty() && (texto.front() == '-' || texto.front() == '+')) {
    numero.negativo_ = texto.front() == '-';
    texto.remove_prefix(1);
  }
  // Only the first separator splits the text, so "1.234,5" leaves a comma in the fraction and is
  // refused. "5." and ".5" pass, a lone "." does not.
  const std::size_t separador = texto.find_first_of(".,");
  const std::string_view inteira = texto.substr(0, separador);
  const std::string_view fracao = separador == std::string_view::npos ? std::string_view() : texto.substr(separador + 1);
  if ((inteira.empty() && fracao.empty()) || !SoDigitos(inteira) || !SoDigitos(fracao)) return std::nullopt;

  std::string digitos = std::string(inteira) + std::string(fracao);
  // "0.05" becomes the digit "5" with two decimals, so there may be fewer digits than decimals.
  const std::size_t zeros = digitos.find_first_not_of('0');
  digitos.erase(0, zeros == std::string::npos ? digitos.size() : zeros);
  numero.digitos_ = digitos.empty() ? "0" : digitos;
  numero.casas_ = static_cast<int>(fracao.size());
  if (numero.EhZero()) numero.negativo_ = false;
  return numero;
}

bool NumeroDecimal::EhZero() const { return digitos_.find_first_not_of('0') == std::string::npos; }

bool NumeroDecimal::EhInteiro() const {
  if (casas_ == 0) return true;
  const auto tamanho = static_cast<int>(digitos_.size());
  const std::string_view fracao = std::string_view(digitos_).substr(static_cast<std::size_t>(std::max(0, tamanho - casas_)));
  return fracao.find_first_not_of('0') == std::string_view::npos;
}

std::string NumeroDecimal::Formatar(int casas, char separador) const {
  casas = std::max(casas, 0);
  // Enough leading zeros that there is always a whole part.
  std::string digitos = digitos_;
  // "5" with two decimals becomes "005", which reads as 0.05.
  if (static_cast<int>(digitos.size()) <= casas_) {
    digitos.insert(0, static_cast<std::size_t>(casas_ - static_cast<int>(digitos.size()) + 1), '0');
  }
  if (casas_ > casas) {
    // The padding keeps manter at 1 or more. For 1.005 at two places, "1005" is cut to "100", and
    // the dropped 5 raises it to "101", so 1.01.
    const std::size_t manter = digitos.size() - static_cast<std::size_t>(casas_ - casas);
    const bool arredondarParaCima = digitos[manter] >= '5';
    digitos.resize(manter);
    if (arredondarParaCima) SomarUm(digitos);
  } else {
    digitos.append(static_cast<std::size_t>(casas - casas_), '0');
  }
  // Measured after rounding, since a carry may add a digit: 9.99 at one place becomes "100", so
  // 10.0.
  const std::size_t inteira = digitos.size() - static_cast<std::size_t>(casas);

  std::string texto;
  const bool zero = digitos.find_first_not_of('0') == std::string::npos;
  if (negativo_ && !zero) texto += '-';
  texto.append(digitos, 0, inteira);
  if (casas > 0) {
    texto += separador;
    texto.append(digitos, inteira, std::string::npos);
  }
  return texto;
}

std::string NumeroDecimal::TextoSimples() const {
  std::string texto = Formatar(casas_, '.');
  // Without decimals the trimming would turn "100" into "1".
  if (casas_ > 0) {
    while (texto.back() == '0') texto.pop_back();
    if (texto.back() == '.') texto.pop_back();
  }
  return texto;
}

}  // namespace kvt::nfe
