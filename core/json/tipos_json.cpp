/*
 * Maps column types to the numeric codes written in JSON, and codes back to types on reading.
 * Fields and parameters have separate tables in both directions, and the round trip loses detail:
 * a Blob field is written as tdpMemo and read back as Memo, a Decimal field as tdpString and read
 * back as Text.
 */
#include "core/json/tipos_json.h"

#include "core/text/ascii.h"

namespace kvt::core {

bool ECampoBlobAnexo(std::string_view fieldName) {
  for (std::string_view marker : kMarcadoresCampoAnexo) {
    if (EqualsIgnoreAsciiCase(fieldName, marker)) return true;
  }
  return false;
}

TTipoDadosParametros CodigoTipoCampo(DataType type) {
  switch (type) {
    case DataType::SmallInt:
    case DataType::Integer:
    case DataType::BigInt: return tdpInteger;
    case DataType::Real: return tdpExtended;
    case DataType::Date: return tdpDate;
    case DataType::Time: return tdpTime;
    case DataType::DateTime: return tdpDateTime;
    case DataType::Memo:
    case DataType::Blob: return tdpMemo;
    case DataType::Boolean: return tdpBoolean;
    case DataType::Text:
    case DataType::Decimal:
    case DataType::Json:
    case DataType::Unknown: break;
  }
  return tdpString;
}

int TamanhoCampo(const db::FieldDef& field) {
  switch (field.type) {
    case DataType::Boolean: return 0;
    case DataType::Decimal: return field.scale;  // the size of a decimal field is its scale
    default: return field.size;
  }
}

// Only Blob departs from the field table: it goes out as tdpString, which TipoParametroDoCodigo
// reads back as Text.
TTipoDadosParametros CodigoTipoParametro(DataType type) {
  if (type == DataType::Blob) return tdpString;
  return CodigoTipoCampo(type);
}

// The bounds are checked on the wide integer before the cast, so a number such as 9 or -1 yields
// nothing rather than a value outside the enum.
std::optional<TTipoDadosParametros> CodigoValido(long long code) {
  if (code < tdpInteger || code > tdpTime) return std::nullopt;
  return static_cast<TTipoDadosParametros>(code);
}

DataType TipoCampoDoCodigo(TTipoDadosParametros code) {
  switch (code) {
    case tdpInteger:
    case tdpBoolean: return DataType::Integer;
    case tdpString: return DataType::Text;
    case tdpExtended: return DataType::Real;
    case tdpDate: return DataType::Date;
    case tdpDateTime: return DataType::DateTime;
    case tdpMemo: return DataType::Memo;
    case tdpBlob: return DataType::Blob;
    case tdpTime: return DataType::Time;
  }
  return DataType::Unknown;
}

// Unlike the field table, tdpBoolean stays Boolean here and tdpMemo collapses into Text.
DataType TipoParametroDoCodigo(TTipoDadosParametros code) {
  switch (code) {
    case tdpInteger: return DataType::Integer;
    case tdpString:
    case tdpMemo: return DataType::Text;
    case tdpExtended: return DataType::Real;
    case tdpDate: return DataType::Date;
    case tdpDateTime: return DataType::DateTime;
    case tdpBlob: return DataType::Blob;
    case tdpBoolean: return DataType::Boolean;
    case tdpTime: return DataType::Time;
  }
  return DataType::Unknown;
}

}  // namespace kvt::core
