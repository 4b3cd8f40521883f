/*
 * Turns amounts, numbers and dates into INI text and back. Writing takes the decimal separator and
 * the date formats from core::Regional, while reading accepts a point or a comma whatever that
 * setting is. The readers return nothing for a text they cannot take whole, leaving the refusal to
 * the caller. Numbers pass the Decimal check before conversion; dates are tried in the fixed forms
 * first and in the regional format last.
 */
#include "nfe/writer/ini/valores_ini.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstdlib>

#include "core/types/regional.h"

namespace kvt::nfe::ini {
namespace {

using core::Currency;
using core::DateTime;

bool Digito(char c) { return c >= '0' && c <= '9'; }

// Sign, digits, at most one "." or "," and digits; at least one digit.
bool Decimal(std::string_view texto) {
  std::size_t i = (!texto.empty() && (texto[0] == '-' || texto[0] == '+')) ? 1 : 0;
  bool separador = false;
  bool digito = false;
  for (; i < texto.size(); ++i) {
    if (Digito(texto[i])) {
      digito = true;
    } else if ((texto[i] == '.' || texto[i] == ',') && !separador) {
      separador = true;
    } else {
      return false;
    }
  }
  // Refuses an empty text, a lone sign and a lone separator, so callers may look at the first
  // character once this has passed.
  return digito;
}

// A number of `minimo` to `maximo` digits at `pos`, which it passes.
std::optional<int> Numero(std::string_view texto, std::size_t& pos, std::size_t minimo, std::size_t maximo) {
  // Stops after `maximo` digits and leaves the rest for the caller to trip over: in "123/04/2024"
  // the day takes "12" and the "/" expected next is not there. The callers ask for four digits at
  // most, so the int cannot overflow. On failure pos may already have moved, and they give up
  // then.
  const std::size_t inicio = pos;
  int valor = 0;
  while (pos < texto.size() && Digito(texto[pos]) && pos - inicio < maximo) valor = valor * 10 + (texto[pos++] - '0');
  if (pos - inicio < minimo) return std::nullopt;
  return valor;
}

bool Passar(std::string_view texto, std::size_t& pos, char c) {
  // On a mismatch pos stays where it was, which lets Horario treat the seconds as optional.
  if (pos >= texto.size() || texto[pos] != c) return false;
  ++pos;
  return true;
}

// "hh:nn" or "hh:nn:ss" from `pos` to the end.
std::optional<core::TimeParts> Horario(std::string_view texto, std::size_t pos) {
  core::TimeParts hora;
  const auto h = Numero(texto, pos, 1, 2);
  if (!h || !Passar(texto, pos, ':')) return std::nullopt;
  const auto n = Numero(texto, pos, 2, 2);
  if (!n) return std::nullopt;
  hora.hour = *h;
  hora.minute = *n;
  if (Passar(texto, pos, ':')) {
    const auto s = Numero(texto, pos, 2, 2);
    if (!s) return std::nullopt;
    hora.second = *s;
  }
  // Text left over refuses the whole time, so "10:30-03:00" is not read as 10:30.
  if (pos != texto.size() || !DateTime::IsValidTime(hora.hour, hora.minute, hora.second, 0)) return std::nullopt;
  return hora;
}

// dd/mm/yyyy or yyyy-mm-dd at the start; `pos` ends after it.
std::optional<core::DateParts> Dia(std::string_view texto, std::size_t& pos) {
  core::DateParts dia;
  // The length is tested before the fifth character is touched. A short date such as "5/3/2024"
  // goes to the other branch, where day and month may have one digit.
  if (texto.size() >= 10 && texto[4] == '-') {
    const auto a = Numero(texto, pos, 4, 4);
    const bool ok1 = a && Passar(texto, pos, '-');
    const auto m = ok1 ? Numero(texto, pos, 2, 2) : std::nullopt;
    const bool ok2 = m && Passar(texto, pos, '-');
    const auto d = ok2 ? Numero(texto, pos, 2, 2) : std::nullopt;
    if (!d) return std::nullopt;
    dia = {*a, *m, *d};
  } else {
    const auto d = Numero(texto, pos, 1, 2);
    const bool ok1 = d && Passar(texto, pos, '/');
    const auto m = ok1 ? Numero(texto, pos, 1, 2) : std::nullopt;
    const bool ok2 = m && Passar(texto, pos, '/');
    const auto a = ok2 ? Numero(texto, pos, 4, 4) : std::nullopt;
    if (!a) return std::nullopt;
    dia = {*a, *m, *d};
  }
  if (!DateTime::IsValidDate(dia.year, dia.month, dia.day)) return std::nullopt;
  return dia;
}

std::optional<DateTime> DataHoraFixa(std::string_view texto) {
  std::size_t pos = 0;
  const auto dia = Dia(texto, pos);
  if (!dia) return std::nullopt;
  if (pos == texto.size()) return DateTime::FromParts(*dia, {});
  // A date may stand alone; anything after it has to start with a space or the ISO "T".
  if (texto[pos] != ' ' && texto[pos] != 'T') return std::nullopt;
  while (pos < texto.size() && (texto[pos] == ' ' || texto[pos] == 'T')) ++pos;
  const auto hora = Horario(texto, pos);
  if (!hora) return std::nullopt;
  return DateTime::FromParts(*dia, *hora);
}

}  // namespace

// Built in a stack buffer: a note writes dozens of amounts per item, most of
// them zero, and each text fits the string's inline storage.
std::string TextoMoeda(Currency valor) {
  const std::int64_t unidades = valor.Units();
  if (unidades == 0) return "0";
  // Negated as unsigned, because the lowest int64 has no positive counterpart and negating it as
  // signed would overflow.
  const std::uint64_t absoluto = unidades < 0 ? 0 - static_cast<std::uint64_t>(unidades) : unidades;
  char buffer[32];
  char* fim = buffer;
  // Written by hand since the whole part may be zero: -0.5 has to give "-0,5", and a zero carries
  // no sign.
  if (unidades < 0) *fim++ = '-';
  fim = std::to_chars(fim, buffer + sizeof buffer, absoluto / Currency::kScale).ptr;
  std::uint64_t fracao = absoluto % Currency::kScale;
  if (fracao == 0) return std::string(buffer, fim);
  int casas = Currency::kDecimals;
  // Drops the trailing zeros and counts the decimals left: for 25.31 the fraction 3100 becomes 31
  // with two places. It ends because a zero fraction has already returned.
  while (fracao % 10 == 0) {
    fracao /= 10;
    --casas;
  }
  *fim++ = core::Regional().decimalSeparator;
  // Filled from the right over exactly `casas` places, so inner zeros survive: 0.05 leaves the
  // digit 5 with two places and gives "05".
  for (int i = casas - 1; i >= 0; --i) {
    fim[i] = static_cast<char>('0' + fracao % 10);
    fracao /= 10;
  }
  return std::string(buffer, fim + casas);
}

std::string TextoReal(double valor) {
  // Fixed notation has no exponent, so the largest doubles take 309 digits and the smallest over
  // 320 characters.
  char buffer[400];
  char* const fim = std::to_chars(buffer, buffer + sizeof buffer, valor, std::chars_format::fixed).ptr;
  if (char* const ponto = std::find(buffer, fim, '.'); ponto != fim) *ponto = core::Regional().decimalSeparator;
  return std::string(buffer, fim);
}

std::string TextoData(DateTime valor) {
  return valor.Serial() == 0 ? std::string() : core::Regional().FormatDate(valor);
}

std::string TextoDataHora(DateTime valor) {
  return valor.Serial() == 0 ? std::string() : core::Regional().FormatDateTime(valor);
}

std::string TextoHora(DateTime valor) { return core::Regional().FormatTime(valor); }

std::optional<int> LerInteiro(std::string_view texto) {
  if (texto.starts_with('+')) texto.remove_prefix(1);
  int valor = 0;
  const auto [fim, erro] = std::from_chars(texto.data(), texto.data() + texto.size(), valor);
  if (erro != std::errc() || fim != texto.data() + texto.size() || texto.empty()) return std::nullopt;
  return valor;
}

std::optional<double> LerReal(std::string_view texto) {
  // Keeps out what from_chars would accept but the format does not, such as "1e5" or "inf". The
  // plus sign is dropped next because from_chars refuses it.
  if (!Decimal(texto)) return std::nullopt;
  std::string comPonto(texto.starts_with('+') ? texto.substr(1) : texto);
  if (const std::size_t virgula = comPonto.find(','); virgula != std::string::npos) comPonto[virgula] = '.';
  double valor = 0;
  const auto [fim, erro] = std::from_chars(comPonto.data(), comPonto.data() + comPonto.size(), valor);
  if (erro != std::errc() || fim != comPonto.data() + comPonto.size()) return std::nullopt;
  return valor;
}

std::optional<Currency> LerMoeda(std::string_view texto) {
  if (!Decimal(texto)) return std::nullopt;
  const bool negativo = texto[0] == '-';
  if (texto[0] == '-' || texto[0] == '+') texto.remove_prefix(1);
  std::int64_t unidades = 0;
  int casas = -1;  // decimals read so far; -1 before the separator
  bool arredondar = false;
  for (const char c : texto) {
    if (c == '.' || c == ',') {
      casas = 0;
    } else if (casas < Currency::kDecimals) {
      // Leaves room for one more digit, and also for the unit that rounding may add at the end.
      if (unidades > (INT64_MAX - 9) / 10) return std::nullopt;
      unidades = unidades * 10 + (c - '0');
      if (casas >= 0) ++casas;
    } else if (casas == Currency::kDecimals) {
      // Only the first digit past the kept decimals decides: "12,34565" gives 123456 units, then
      // 123457. Later digits are ignored.
      arredondar = c >= '5';
      ++casas;
    }
  }
  // Scales up a text with fewer decimals: "12,5" has 125 and one place, so three more zeros make
  // 125000. Without a separator casas is still -1 and counts as none.
  for (int i = std::max(casas, 0); i < Currency::kDecimals; ++i) {
    if (unidades > INT64_MAX / 10) return std::nullopt;
    unidades *= 10;
  }
  if (arredondar) ++unidades;
  // The sign is applied after rounding, which is what takes halves away from zero on both sides.
  return Currency::FromUnits(negativo ? -unidades : unidades);
}

std::optional<DateTime> LerDataHora(std::string_view texto) {
  if (texto == "0") return DateTime();
  // The fixed forms come before the regional one, so a text like 03/04/2024 is always day first,
  // whatever the regional format.
  if (const auto fixa = DataHoraFixa(texto)) return fixa;
  return core::Regional().ParseDateTime(texto);
}

std::optional<DateTime> LerHora(std::string_view texto) {
  const auto hora = Horario(texto, 0);
  if (!hora) return std::nullopt;
  return DateTime::FromParts(core::DateParts{}, *hora);
}

}  // namespace kvt::nfe::ini
