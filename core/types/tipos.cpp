/*
 * Maps each DataType to a fixed name; the names are string literals, so the pointer stays valid
 * and the caller frees nothing.
 */
#include "core/types/tipos.h"

namespace kvt::core {

const char* DataTypeName(DataType type) {
  switch (type) {
    case DataType::Unknown: return "Unknown";
    case DataType::SmallInt: return "SmallInt";
    case DataType::Integer: return "Integer";
    case DataType::BigInt: return "BigInt";
    case DataType::Real: return "Real";
    case DataType::Decimal: return "Decimal";
    case DataType::Text: return "Text";
    case DataType::Memo: return "Memo";
    case DataType::Blob: return "Blob";
    case DataType::Date: return "Date";
    case DataType::Time: return "Time";
    case DataType::DateTime: return "DateTime";
    case DataType::Boolean: return "Boolean";
    case DataType::Json: return "Json";
  }
  // Reached only by a number cast to DataType that matches no enumerator.
  return "Unknown";
}

}  // namespace kvt::core
