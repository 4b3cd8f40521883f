/*
 * Reads one stored value as a whole number, a real, a flag, a moment, a text or bytes. Each
 * conversion switches on the kind, which tells which alternative of the variant is filled:
 * integers and flags share the int64 one, reals and moments the double one, so kind and data must
 * agree. Numbers and moments raise ConversionError for bytes and for a text they cannot read,
 * while the flag and byte readings fall back to false and to an empty buffer.
 */
#include "core/types/value.h"

#include <charconv>
#include <cmath>

#include "core/text/ascii.h"
#include "core/text/format.h"
#include "core/types/dica_valor.h"
#include "core/types/logico.h"

namespace kvt::core {
namespace {

// The whole trimmed text must be digits: "12a" stops at the "a" and is refused, and so is a number
// beyond 64 bits, which from_chars reports in ec. The message quotes the text as it came, blanks
// included.
std::int64_t ParseInteger(std::string_view text) {
  const std::string_view t = TrimView(text);
  std::int64_t value = 0;
  const char* first = t.data();
  // from_chars takes a minus sign but no plus sign, so "+5" reads as 5 only because the sign is
  // stepped over here.
  if (!t.empty() && t.front() == '+') ++first;
  const auto [ptr, ec] = std::from_chars(first, t.data() + t.size(), value);
  if (t.empty() || ec != std::errc() || ptr != t.data() + t.size()) {
    throw ConversionError(Format("'%s' não é um valor inteiro válido", text));
  }
  return value;
}

// AsBytes returns a reference, so its empty answer needs an object that outlives the call.
const Bytes kNoBytes;

}  // namespace

std::int64_t Value::AsInteger() const {
  switch (kind_) {
    case ValueKind::Null: return 0;
    case ValueKind::Integer:
    case ValueKind::Boolean: return std::get<std::int64_t>(data_);
    case ValueKind::Real:
    case ValueKind::Date:
    case ValueKind::Time:
    // Rounds to the nearest whole number, halves away from zero: 2.5 gives 3 and -2.5 gives -3. A
    // moment is rounded too, so serial 10.75 gives 11, not its day part 10.
    case ValueKind::DateTime: return std::llround(std::get<double>(data_));
    case ValueKind::Text: return ParseInteger(Text());
    case ValueKind::Bytes: break;
  }
  throw ConversionError("valor binário não pode ser lido como inteiro");
}

double Value::AsReal() const {
  switch (kind_) {
    case ValueKind::Null: return 0.0;
    case ValueKind::Integer:
    case ValueKind::Boolean: return static_cast<double>(std::get<std::int64_t>(data_));
    case ValueKind::Real:
    case ValueKind::Date:
    case ValueKind::Time:
    case ValueKind::DateTime: return std::get<double>(data_);
    case ValueKind::Text: {
      // Reads with the default regional format, since this method takes none from its caller,
      // unlike AsDateTime and AsText.
      if (const auto v = Regional().ParseFloat(Text())) return *v;
      throw ConversionError(
          Format("'%s' não é um valor de ponto flutuante válido%s", Text(), Clausula(DicaNumero(Text(), Regional()))));
    }
    case ValueKind::Bytes: break;
  }
  throw ConversionError("valor binário não pode ser lido como número");
}

bool Value::AsBoolean() const {
  switch (kind_) {
    case ValueKind::Null: return false;
    case ValueKind::Integer:
    case ValueKind::Boolean: return std::get<std::int64_t>(data_) != 0;
    case ValueKind::Real: return std::get<double>(data_) != 0.0;
    // A text that LerLogico does not recognise counts as false here instead of raising
    // ConversionError.
    case ValueKind::Text: return LerLogico(Text()).value_or(false);
    // Dates, times, date-times and bytes are false whatever they hold.
    default: return false;
  }
}

DateTime Value::AsDateTime(const RegionalFormat& regional) const {
  switch (kind_) {
    case ValueKind::Null: return DateTime();
    case ValueKind::Integer:
    case ValueKind::Boolean: return DateTime(static_cast<double>(std::get<std::int64_t>(data_)));
    case ValueKind::Real:
    case ValueKind::Date:
    case ValueKind::Time:
    case ValueKind::DateTime: return DateTime(std::get<double>(data_));
    case ValueKind::Text: {
      // The full date-time reading goes first; a time alone is tried only after it fails and no
      // date separator is found.
      if (const auto v = regional.ParseDateTime(Text())) return *v;
      // A text with a date's separators is a date that did not read, never a
      // time of day ("0001-01-01" is not 01:01:01).
      if (Text().find_first_of("/-") != std::string::npos) {
        throw ConversionError(
            Format("'%s' não é uma data e hora válida: %s", Text(), DicaData(regional, LugarData::TextoComHora)));
      }
      if (const auto v = regional.ParseTime(Text())) return *v;
      throw ConversionError(Format("'%s' não é uma data e hora válida", Text()));
    }
    case ValueKind::Bytes: break;
  }
  throw ConversionError("valor binário não pode ser lido como data");
}

std::string Value::AsText(const RegionalFormat& regional) const {
  switch (kind_) {
    case ValueKind::Null: return {};
    case ValueKind::Integer: return std::to_string(std::get<std::int64_t>(data_));
    // Flags give these fixed words whatever the regional format.
    case ValueKind::Boolean: return std::get<std::int64_t>(data_) != 0 ? "True" : "False";
    case ValueKind::Real: return regional.FormatFloat(std::get<double>(data_));
    case ValueKind::Date: return regional.FormatDate(DateTime(std::get<double>(data_)));
    case ValueKind::Time: return regional.FormatTime(DateTime(std::get<double>(data_)));
    case ValueKind::DateTime: return regional.FormatDateTime(DateTime(std::get<double>(data_)));
    case ValueKind::Text: return Text();
    case ValueKind::Bytes: {
      const Bytes& b = std::get<Bytes>(data_);
      // Bytes are copied one to one into the string, zero bytes included, with no change of
      // encoding.
      return std::string(b.begin(), b.end());
    }
  }
  return {};
}

const Bytes& Value::AsBytes() const {
  // The reference points into this value, so it must not be used after the value is changed or
  // destroyed.
  if (kind_ == ValueKind::Bytes) return std::get<Bytes>(data_);
  return kNoBytes;
}

DataType NaturalType(ValueKind kind) {
  switch (kind) {
    case ValueKind::Null: return DataType::Unknown;
    case ValueKind::Integer: return DataType::Integer;
    case ValueKind::Real: return DataType::Real;
    case ValueKind::Text: return DataType::Text;
    case ValueKind::Date: return DataType::Date;
    case ValueKind::Time: return DataType::Time;
    case ValueKind::DateTime: return DataType::DateTime;
    case ValueKind::Boolean: return DataType::Boolean;
    case ValueKind::Bytes: return DataType::Blob;
  }
  return DataType::Unknown;
}

}  // namespace kvt::core
