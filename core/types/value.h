#pragma once
// One database or parameter value: NULL, a whole number, a real, a text,
// a date, a time, a date-time, a flag or bytes.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

#include "core/types/date_time.h"
#include "core/types/regional.h"
#include "core/types/tipos.h"

namespace kvt::core {

enum class ValueKind : std::uint8_t { Null, Integer, Real, Text, Date, Time, DateTime, Boolean, Bytes };

// A value that does not convert to the kind asked for.
class ConversionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Value {
 public:
  Value() = default;
  Value(int v) : kind_(ValueKind::Integer), data_(static_cast<std::int64_t>(v)) {}
  Value(std::int64_t v) : kind_(ValueKind::Integer), data_(v) {}
  Value(double v) : kind_(ValueKind::Real), data_(v) {}
  Value(bool v) : kind_(ValueKind::Boolean), data_(static_cast<std::int64_t>(v ? 1 : 0)) {}
  Value(std::string v) : kind_(ValueKind::Text), data_(std::move(v)) {}
  Value(std::string_view v) : kind_(ValueKind::Text), data_(std::string(v)) {}
  Value(const char* v) : kind_(ValueKind::Text), data_(std::string(v)) {}
  Value(Bytes v) : kind_(ValueKind::Bytes), data_(std::move(v)) {}

  static Value Null() { return Value(); }
  static Value Date(DateTime d) { return Value(ValueKind::Date, d.DatePart()); }
  static Value Time(DateTime t) { return Value(ValueKind::Time, t.TimePart()); }
  static Value Timestamp(DateTime t) { return Value(ValueKind::DateTime, t); }

  ValueKind kind() const { return kind_; }
  bool IsNull() const { return kind_ == ValueKind::Null; }

  // Conversions; NULL gives 0, 0.0, "", false, day zero and no bytes.
  // A text that does not convert raises ConversionError.
  std::int64_t AsInteger() const;
  double AsReal() const;
  // True for a number other than 0 and for the texts "T", "1", "S" and "TRUE".
  bool AsBoolean() const;
  DateTime AsDateTime(const RegionalFormat& regional = Regional()) const;
  // The value as the regional format renders it.
  std::string AsText(const RegionalFormat& regional = Regional()) const;
  const Bytes& AsBytes() const;

  // Direct access when the kind is known.
  const std::string& Text() const { return std::get<std::string>(data_); }

  bool operator==(const Value& other) const = default;

 private:
  Value(ValueKind kind, DateTime d) : kind_(kind), data_(d.Serial()) {}

  ValueKind kind_ = ValueKind::Null;
  // Integers and flags as int64, reals and moments as double.
  std::variant<std::monostate, std::int64_t, double, std::string, Bytes> data_;
};

// The type a value carries when nothing else declares one.
DataType NaturalType(ValueKind kind);

}  // namespace kvt::core
