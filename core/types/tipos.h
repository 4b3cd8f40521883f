#pragma once
// Small value types shared by every layer: the type codes that travel in
// the dataset, delta and parameter JSON, and the three list types.

#include <cstdint>
#include <string>
#include <vector>

namespace kvt::core {

// The JSON carries the ordinal: keep the order.
enum TTipoDadosParametros : int {
  tdpInteger = 0,
  tdpString = 1,
  tdpExtended = 2,
  tdpDate = 3,
  tdpDateTime = 4,
  tdpMemo = 5,
  tdpBlob = 6,
  tdpBoolean = 7,
  tdpTime = 8,
};

using TMatrizTexto = std::vector<std::string>;
using TMatrizInteiro = std::vector<std::int32_t>;
using TMatrizReal = std::vector<double>;

using Bytes = std::vector<std::uint8_t>;

// Declared type of a column or a parameter, independent of the value it
// holds (a NULL date parameter is still a date parameter).
enum class DataType : std::uint8_t {
  Unknown,
  SmallInt,
  Integer,
  BigInt,
  Real,     // DOUBLE PRECISION / FLOAT
  Decimal,  // NUMERIC / DECIMAL (the BCD kind of the client protocol)
  Text,     // CHAR / VARCHAR
  Memo,     // text BLOB
  Blob,     // binary BLOB
  Date,
  Time,
  DateTime,
  Boolean,
  Json,     // a parameter whose value is JSON text, embedded as JSON
};

const char* DataTypeName(DataType type);

}  // namespace kvt::core
