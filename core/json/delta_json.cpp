/*
 * Builds the delta JSON of one row, for an insert or an update. The span form of MontarJSonDelta
 * does the work: it checks the list sizes, writes the optional class object, then adds each field,
 * asking CampoAlterado first when editing. The row set form collects the current row's values and
 * calls it as an insert.
 */
#include "core/json/delta_json.h"

#include <stdexcept>
#include <vector>

#include "core/json/json_text.h"
#include "core/json/tipos_json.h"
#include "core/json/valor_campo_json.h"
#include "core/text/ascii.h"
#include "core/text/format.h"

namespace kvt::core {
namespace {

// These types are compared by their text alone, without the NULL and typed tests used for the
// rest.
bool EhTextoLongo(DataType type) { return type == DataType::Memo || type == DataType::Blob; }

// Same value for the field's type; values that do not convert differ.
bool MesmoValor(const db::FieldDef& campo, const Value& antes, const Value& depois, const RegionalFormat& regional) {
  try {
    switch (campo.type) {
      case DataType::SmallInt:
      case DataType::Integer:
      // Compared in the field's own type, so two values stored differently can still match as
      // numbers.
      case DataType::BigInt: return antes.AsInteger() == depois.AsInteger();
      case DataType::Real:
      case DataType::Decimal: return antes.AsReal() == depois.AsReal();
      case DataType::Boolean: return antes.AsBoolean() == depois.AsBoolean();
      case DataType::Date:
      case DataType::Time:
      case DataType::DateTime: return antes.AsDateTime(regional) == depois.AsDateTime(regional);
      default: return antes == depois;
    }
  } catch (const ConversionError&) {
    // Counting as changed sends the field on to be written rather than silently leaving it out.
    return false;
  }
}

// The caller's primeiro flag is shared by all calls for one object, so skipped fields leave no
// stray comma.
void AppendCampo(std::string& out, bool& primeiro, const db::FieldDef& campo, const Value& valor,
                 const RegionalFormat& regional) {
  if (!primeiro) out.push_back(',');
  primeiro = false;
  AppendJsonString(out, campo.name);
  // The value comes first here, then code and size; the dataset's field object has only the last
  // two.
  out += ":[";
  AppendValorCampo(out, campo, valor, regional);
  out.push_back(',');
  AppendJsonInteger(out, CodigoTipoCampo(campo.type));
  out.push_back(',');
  AppendJsonInteger(out, TamanhoCampo(campo));
  out.push_back(']');
}

void AppendClasse(std::string& out, std::string_view classeServidor) {
  // Trimming serves this test only; a name that is not blank is written as received. The comma at
  // the end relies on the field object that follows.
  if (TrimView(classeServidor).empty()) return;
  out += "{\"ClasseServidor\":";
  AppendJsonString(out, classeServidor);
  out += "},";
}

}  // namespace

bool CampoAlterado(const db::FieldDef& campo, const Value& antes, const Value& depois,
                   const RegionalFormat& regional) {
  if (EhTextoLongo(campo.type)) {
    // One scratch string per side, so neither call can overwrite what the other stored.
    std::string scratchAntes, scratchDepois;
    return BytesComoTexto(antes, scratchAntes, regional) != BytesComoTexto(depois, scratchDepois, regional);
  }
  if (antes.IsNull() && depois.IsNull()) return false;
  // Past this test both values are non-NULL, which the typed comparison below relies on.
  if (antes.IsNull() != depois.IsNull()) return true;
  if (!MesmoValor(campo, antes, depois, regional)) return true;
  // Values equal in the field's type may still read differently as text, and that also counts as a
  // change.
  return antes.AsText(regional) != depois.AsText(regional);
}

std::string MontarJSonDelta(std::span<const db::FieldDef> campos, std::span<const Value> antes,
                            std::span<const Value> depois, std::string_view classeServidor, bool editando,
                            const RegionalFormat& regional) {
  // The old values matter only when editing; an insert may pass an empty list. If both lists are
  // wrong, the message gives the size of antes: for 3 fields with 2 old and 4 new values it
  // reports 2.
  if (depois.size() != campos.size() || (editando && antes.size() != campos.size())) {
    throw std::invalid_argument(Format("O delta precisa de um valor por campo: %d campos, %d valores.",
                                       campos.size(), editando && antes.size() != campos.size() ? antes.size()
                                                                                                : depois.size()));
  }
  std::string out;
  out.reserve(64 + campos.size() * 40);
  out.push_back('[');
  AppendClasse(out, classeServidor);
  out.push_back('{');
  bool primeiro = true;
  for (std::size_t i = 0; i < campos.size(); ++i) {
    // Without editando the test stops before antes[i], which may not exist. When nothing changed,
    // the field object is written empty.
    if (editando && !CampoAlterado(campos[i], antes[i], depois[i], regional)) continue;
    AppendCampo(out, primeiro, campos[i], depois[i], regional);
  }
  out += "}]";
  return out;
}

std::string MontarJSonDelta(const db::RowSet& linhas, std::string_view classeServidor,
                            const RegionalFormat& regional) {
  std::vector<Value> valores;
  valores.reserve(linhas.FieldCount());
  // GetValue without a row index reads the current row, so the caller must have positioned the row
  // set first.
  for (std::size_t col = 0; col < linhas.FieldCount(); ++col) valores.push_back(linhas.GetValue(col));
  return MontarJSonDelta(linhas.Fields(), {}, valores, classeServidor, false, regional);
}

}  // namespace kvt::core
