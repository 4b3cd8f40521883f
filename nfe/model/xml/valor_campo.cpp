/*
 * Turns a variant value, or exact money, into the text of an XML field. FormatarCampo picks the
 * rule for the field's kind and reports, beside the text, whether the value counts as empty and
 * whether it failed to convert. The helpers Inteiro, Decimal and Data convert the value first;
 * where moeda is set it takes precedence over the variant. TextoSimples gives the unpadded text,
 * which the textual kinds also start from.
 */
#include "nfe/model/xml/valor_campo.h"

#include <cmath>
#include <optional>

#include "core/text/ascii.h"
#include "nfe/model/text/data_hora.h"
#include "nfe/model/text/texto_auxiliar.h"
#include "nfe/model/text/utf8.h"
#include "nfe/model/xml/gerador.h"
#include "nfe/model/xml/numero_decimal.h"

namespace kvt::nfe {
namespace {

using core::DateTime;
using core::Value;
using core::ValueKind;

std::string Zeros(std::int64_t valor, int largura) { return InteiroParaTextoZeros(valor, largura); }

// Zeros on the left up to `minimo` characters, after a minus sign.
std::string PreencherZeros(std::string texto, int minimo) {
  // The width counts characters rather than bytes and includes the sign: "-5" padded to 4 becomes
  // "-005".
  const auto tamanho = static_cast<int>(ContarCaracteres(texto));
  if (tamanho >= minimo) return texto;
  const std::size_t inicio = texto.starts_with('-') ? 1 : 0;
  texto.insert(inicio, static_cast<std::size_t>(minimo - tamanho), '0');
  return texto;
}

// 1899-12-30 is day zero of the date-time count, so a value with no day set lands on it and is
// treated as empty.
bool DataZero(DateTime data) {
  const core::DateParts partes = data.Date();
  return partes.year == 1899 && partes.month == 12 && partes.day == 30;
}

bool HoraZero(DateTime data) {
  const core::TimeParts partes = data.Time();
  return partes.hour == 0 && partes.minute == 0 && partes.second == 0;
}

std::string TextoData(DateTime data, bool separadores) {
  const core::DateParts d = data.Date();
  return separadores ? Zeros(d.year, 4) + "-" + Zeros(d.month, 2) + "-" + Zeros(d.day, 2)
                     : Zeros(d.year, 4) + Zeros(d.month, 2) + Zeros(d.day, 2);
}

std::string TextoHora(DateTime data, bool separadores) {
  const core::TimeParts t = data.Time();
  return separadores ? Zeros(t.hour, 2) + ":" + Zeros(t.minute, 2) + ":" + Zeros(t.second, 2)
                     : Zeros(t.hour, 2) + Zeros(t.minute, 2) + Zeros(t.second, 2);
}

// Null reads as 0, while nullopt marks a value that is no whole 64-bit number; FormatarCampo turns
// that into invalido and goes on with 0.
std::optional<std::int64_t> Inteiro(const Value& valor) {
  switch (valor.kind()) {
    case ValueKind::Null: return 0;
    case ValueKind::Text: {
      const std::optional<NumeroDecimal> numero = NumeroDecimal::DeTexto(valor.Text());
      const std::string_view texto = core::TrimView(valor.Text());
      // Whole numbers only: a separator makes the text no integer.
      if (!numero || texto.find_first_of(".,") != std::string_view::npos) return std::nullopt;
      // The checks above accept whole numbers of a size that may not fit in 64 bits, so the
      // conversion can still throw here.
      try {
        return valor.AsInteger();
      } catch (const core::ConversionError&) {
        return std::nullopt;  // beyond 64 bits
      }
    }
    case ValueKind::Real: {
      // Beyond the 64-bit range (or NaN) a real has no integer to round to.
      const double real = valor.AsReal();
      // The comparison is negated on purpose: each comparison with NaN is false, so ">= 9.2e18"
      // would let it through. The limit sits just under 2^63, about 9.223e18.
      if (!(std::fabs(real) < 9.2e18)) return std::nullopt;
      return valor.AsInteger();
    }
    case ValueKind::Bytes: return std::nullopt;
    default: return valor.AsInteger();
  }
}

// Integers, texts and money each have their own conversion so that they do not pass through a
// double; only the remaining kinds do.
std::optional<NumeroDecimal> Decimal(const ValorCampo& campo) {
  if (campo.moeda != nullptr) return NumeroDecimal::DeCurrency(*campo.moeda);
  const Value& valor = campo.valor;
  switch (valor.kind()) {
    case ValueKind::Null: return NumeroDecimal();
    case ValueKind::Integer:
    case ValueKind::Boolean: return NumeroDecimal::DeInteiro(valor.AsInteger());
    case ValueKind::Text: return NumeroDecimal::DeTexto(valor.Text());
    case ValueKind::Bytes: return std::nullopt;
    default: return NumeroDecimal::DeDouble(valor.AsReal());
  }
}

DateTime Data(const ValorCampo& campo) {
  // The amount is taken as a date-time serial number, its whole part counting days.
  if (campo.moeda != nullptr) return DateTime(campo.moeda->ToDouble());
  return campo.valor.AsDateTime();
}

int Casas(TnfeTipoCampo tipo) {
  switch (tipo) {
    case tcDe2: return 2;
    case tcDe3: return 3;
    case tcDe4: return 4;
    case tcDe6: return 6;
    case tcDe10: return 10;
    default: return 0;
  }
}

// The limits must be widened before the padding, which fills up to the new min. With tcDe2 and min
// 4, min becomes 5 and 1.5 is written "01.50". The caller's own variables change, so its later
// length checks use the widened limits.
TextoCampo FormatarDecimal(TnfeTipoCampo tipo, const ValorCampo& campo, int ocorrencias,
                           const TGeradorOpcoes& opcoes, int& min, int& max) {
  TextoCampo resultado;
  if (!opcoes.SuprimirDecimais) {
    ++min;
    ++max;
  }
  std::optional<NumeroDecimal> numero = Decimal(campo);
  if (!numero) {
    resultado.invalido = true;
    numero = NumeroDecimal();
  }
  // Zero counts as empty only for an optional field (ocorrencias 0). The test looks at the value
  // itself, before it is formatted to the kind's number of places.
  resultado.vazio = numero->EhZero() && ocorrencias == 0;
  // Suppression only affects whole values: 12.00 becomes "12", whereas 12.5 in tcDe2 keeps both
  // places as "12.50".
  const bool semFracao = opcoes.SuprimirDecimais && numero->EhInteiro();
  resultado.texto = PreencherZeros(numero->Formatar(semFracao ? 0 : Casas(tipo), opcoes.DecimalChar), min);
  return resultado;
}

std::string TextoDoValor(const ValorCampo& campo, bool aparar) {
  const std::string texto = TextoSimples(campo);
  return aparar ? core::Trim(texto) : texto;
}

}  // namespace

TextoCampo FormatarCampo(TnfeTipoCampo tipo, const ValorCampo& campo, int ocorrencias,
                         const TGeradorOpcoes& opcoes, int& min, int& max) {
  TextoCampo resultado;
  switch (tipo) {
    case tcStr:
    case tcEsp:
    case tcStrOrig:
      // tcStrOrig is the one textual kind that keeps leading and trailing spaces.
      resultado.texto = TextoDoValor(campo, tipo != tcStrOrig);
      resultado.vazio = resultado.texto.empty();
      if (tipo == tcEsp) {
        // tcEsp takes ASCII digits only, and an empty text is both vazio and invalido.
        resultado.invalido = resultado.texto.empty() || resultado.texto.find_first_not_of("0123456789") != std::string::npos;
      }
      break;
    case tcNumStr:
      resultado.texto = TextoDoValor(campo, true);
      // Emptiness is decided before padding; afterwards an empty text with min 3 would already
      // read "000".
      resultado.vazio = resultado.texto.empty();
      resultado.texto = PreencherZeros(resultado.texto, min);
      break;
    case tcInt: {
      // Money is rounded to a whole amount first, so dividing its scaled units by kScale leaves no
      // remainder: 12 is held as 12 * kScale and gives 12.
      const std::optional<std::int64_t> inteiro =
          campo.moeda != nullptr ? std::optional<std::int64_t>(campo.moeda->Round(0).Units() / core::Currency::kScale)
                                 : Inteiro(campo.valor);
      resultado.invalido = !inteiro.has_value();
      const std::int64_t numero = inteiro.value_or(0);
      resultado.vazio = numero == 0 && ocorrencias == 0;
      resultado.texto = PreencherZeros(std::to_string(numero), min);
      break;
    }
    case tcDat:
    case tcDatCFe:
    case tcDatVcto: {
      const DateTime data = Data(campo);
      const core::DateParts d = data.Date();
      // For 5 March 2024, tcDatVcto gives "05/03/2024", tcDat "2024-03-05" and tcDatCFe
      // "20240305".
      resultado.texto = tipo == tcDatVcto ? Zeros(d.day, 2) + "/" + Zeros(d.month, 2) + "/" + Zeros(d.year, 4)
                                          : TextoData(data, tipo == tcDat);
      resultado.vazio = DataZero(data);
      break;
    }
    case tcDatHor:
    case tcDatHorCFe: {
      const DateTime data = Data(campo);
      resultado.texto = tipo == tcDatHor ? DataHoraParaTextoISO(data) : TextoData(data, false) + TextoHora(data, false);
      // Only the day decides: a time of 10:30 on day zero is still empty.
      resultado.vazio = DataZero(data);
      break;
    }
    case tcHor:
    case tcHorCFe: {
      const DateTime data = Data(campo);
      resultado.texto = TextoHora(data, tipo == tcHor);
      // Midnight cannot be told from an unset time, so "00:00:00" is reported as empty whatever
      // ocorrencias says.
      resultado.vazio = HoraZero(data);
      break;
    }
    case tcDe2:
    case tcDe3:
    case tcDe4:
    case tcDe6:
    case tcDe10: return FormatarDecimal(tipo, campo, ocorrencias, opcoes, min, max);
    case tcBoolStr: {
      // vazio stays false for this kind, so a false value is reported as text to write, not as an
      // absent one.
      const bool verdadeiro = campo.moeda != nullptr ? campo.moeda->Units() != 0 : campo.valor.AsBoolean();
      resultado.texto = verdadeiro ? "true" : "false";
      break;
    }
  }
  return resultado;
}

std::string TextoSimples(const ValorCampo& campo) {
  if (campo.moeda != nullptr) return NumeroDecimal::DeCurrency(*campo.moeda).TextoSimples();
  const Value& valor = campo.valor;
  switch (valor.kind()) {
    case ValueKind::Null: return {};
    case ValueKind::Integer: return std::to_string(valor.AsInteger());
    case ValueKind::Real: {
      const std::optional<NumeroDecimal> numero = NumeroDecimal::DeDouble(valor.AsReal());
      // A real that has no decimal form gives an empty text here, not an error.
      return numero ? numero->TextoSimples() : std::string();
    }
    case ValueKind::Date: return TextoData(valor.AsDateTime(), true);
    case ValueKind::Time: return TextoHora(valor.AsDateTime(), true);
    case ValueKind::DateTime: return DataHoraParaTextoISO(valor.AsDateTime());
    case ValueKind::Boolean: return valor.AsBoolean() ? "true" : "false";
    case ValueKind::Text:
    case ValueKind::Bytes: return valor.AsText();
  }
  return {};
}

}  // namespace kvt::nfe
