#pragma once
// Delta JSON: one row to insert, or the changed fields of one row to update,
// with the table class that owns it:
//   [{"ClasseServidor": "TBD_Usuario"}, {FIELD: [value, code, size], ...}]
// The class object is left out when no class name is given. Values are
// encoded as in the dataset JSON.

#include <span>
#include <string>
#include <string_view>

#include "core/db/row_set.h"
#include "core/types/regional.h"
#include "core/types/value.h"

namespace kvt::core {

// The delta of one row. `depois` holds the row's values (one per field).
// Without `editando` every field goes (the insert form); with it only the
// fields whose value changed from `antes`:
// - memo and binary fields when their text differs (NULL counts as empty);
// - other fields when their value or their regional text differs, a field
//   that was NULL and still is counting as unchanged.
// Raises std::invalid_argument when the value lists do not match the fields
// and ConversionError, naming the field, for a value its field cannot hold.
std::string MontarJSonDelta(std::span<const db::FieldDef> campos, std::span<const Value> antes,
                            std::span<const Value> depois, std::string_view classeServidor, bool editando,
                            const RegionalFormat& regional = Regional());

// The insert form for the current row of a row set: every field.
std::string MontarJSonDelta(const db::RowSet& linhas, std::string_view classeServidor,
                            const RegionalFormat& regional = Regional());

// True when the field counts as changed between the two values, by the
// rules above.
bool CampoAlterado(const db::FieldDef& campo, const Value& antes, const Value& depois,
                   const RegionalFormat& regional = Regional());

}  // namespace kvt::core
