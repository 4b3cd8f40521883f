#pragma once
// Dataset JSON: a row set as [{FIELD: [code, size], ...}, [[value, ...], ...]].
// Values: NULL as null; numeric fields (integers, reals, decimals) as JSON
// numbers; flags as 1 or 0; the binary content of the attachment fields as
// an attachment array; everything else as a JSON string of its regional text.

#include <nlohmann/json_fwd.hpp>

#include <string>
#include <string_view>

#include "core/db/row_set.h"
#include "core/types/regional.h"

namespace kvt::core {

// The dataset JSON of a row set. With quantidadeRegistros = N > 0 at most N
// rows are written: the first N, or with `inverter` the last N (still in
// ascending order). N <= 0 writes every row whatever `inverter` says. The
// row set is left positioned on the row after the last one written (at its
// end when that was the last row).
std::string KVTClientDataSetToJson(db::RowSet& linhas, int quantidadeRegistros = 0, bool inverter = false,
                                   const RegionalFormat& regional = Regional());
// The same, appended to a buffer being written.
void AppendDataSetJson(std::string& out, db::RowSet& linhas, int quantidadeRegistros = 0, bool inverter = false,
                       const RegionalFormat& regional = Regional());

// Replaces the fields and rows of `destino` by those of a dataset JSON. An
// empty array leaves `destino` unchanged. Field names are upper-cased
// (letters a to z); a code outside 0-8 creates no field and its values are
// skipped; a flag (code 7) becomes an integer field. Field order in the
// object matters, so the JSON must keep it: parse with nlohmann::ordered_json
// or hand over the text. Raises JsonFormatError for a wrong shape and
// ConversionError for a value that does not convert; `destino` is unchanged
// then.
void JSonToKVTClientDataSet(const nlohmann::ordered_json& dados, db::RowSet& destino,
                            const RegionalFormat& regional = Regional());
void JSonTextToKVTClientDataSet(std::string_view textoJson, db::RowSet& destino,
                                const RegionalFormat& regional = Regional());

}  // namespace kvt::core
