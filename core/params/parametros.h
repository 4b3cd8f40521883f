#pragma once
// Named parameter lists of SQL texts. Asking for a name the list does not
// hold adds that parameter instead of failing: callers everywhere assign
// ParamByName("EMPRESA") without declaring it first.

#include <deque>
#include <string>
#include <string_view>

#include "core/types/value.h"

namespace kvt::core {

struct Parametro {
  std::string name;
  DataType type = DataType::Unknown;
  Value value;
  int size = 0;

  bool IsNull() const { return value.IsNull(); }

  // Typed assignments set the declared type with the value.
  Parametro& SetInteger(std::int64_t v) { return Set(DataType::Integer, Value(v)); }
  Parametro& SetReal(double v) { return Set(DataType::Real, Value(v)); }
  Parametro& SetText(std::string v) { return Set(DataType::Text, Value(std::move(v))); }
  Parametro& SetMemo(std::string v) { return Set(DataType::Memo, Value(std::move(v))); }
  Parametro& SetBoolean(bool v) { return Set(DataType::Boolean, Value(v)); }
  Parametro& SetDate(DateTime v) { return Set(DataType::Date, Value::Date(v)); }
  Parametro& SetTime(DateTime v) { return Set(DataType::Time, Value::Time(v)); }
  Parametro& SetDateTime(DateTime v) { return Set(DataType::DateTime, Value::Timestamp(v)); }
  Parametro& SetBytes(Bytes v) { return Set(DataType::Blob, Value(std::move(v))); }
  // NULL keeps the declared type.
  Parametro& Clear() {
    value = Value();
    return *this;
  }
  // A value without a declared type: the type follows the value.
  Parametro& operator=(Value v);

 private:
  Parametro& Set(DataType t, Value v) {
    type = t;
    value = std::move(v);
    return *this;
  }
};

// One list type serves the server side (TFDParametros) and the client
// dataset's parameters (TParametros).
class Parametros {
 public:
  using Items = std::deque<Parametro>;  // references stay valid as items are added

  // The first parameter of that name (ASCII case ignored); appended when missing.
  Parametro& ParamByName(std::string_view name);
  // The first parameter of that name, or nullptr.
  Parametro* FindParam(std::string_view name);
  const Parametro* FindParam(std::string_view name) const;
  // Appends a parameter even when the name is already there.
  Parametro& Add(std::string name);
  // The parameter of that name, when present and not NULL, becomes a whole
  // number: a text such as "3" compares with an integer column as 3. A value
  // that is no integer raises ConversionError.
  void ComoInteiro(std::string_view name);

  // Returns the SQL text with every placeholder replaced by "?" and "::"
  // by ":". With doCreate the list is cleared first and one parameter per
  // placeholder met is appended, in text order (a name used twice gives two).
  std::string ParseSQL(std::string_view sql, bool doCreate);

  void Clear() { items_.clear(); }
  // Takes back the parameter added last (one bound for a single statement).
  void RemoverUltimo() { items_.pop_back(); }
  bool empty() const { return items_.empty(); }
  std::size_t size() const { return items_.size(); }
  Parametro& operator[](std::size_t i) { return items_[i]; }
  const Parametro& operator[](std::size_t i) const { return items_[i]; }
  Items::iterator begin() { return items_.begin(); }
  Items::iterator end() { return items_.end(); }
  Items::const_iterator begin() const { return items_.begin(); }
  Items::const_iterator end() const { return items_.end(); }


 private:
  Items items_;
};

using TFDParametros = Parametros;
using TParametros = Parametros;

// The placeholder scan alone: the SQL text with "?" for each placeholder
// and the placeholder names in text order.
struct ParsedSql {
  std::string sql;
  std::deque<std::string> names;
};
ParsedSql ParseSqlPlaceholders(std::string_view sql);

}  // namespace kvt::core
