#pragma once
// The engine's bare API, with nothing of this layer between: the references
// the benchmarks measure the layer against, kept here so that no other area
// sees the Firebird API. Not for application code.

#include <cstdint>
#include <string_view>

#include "core/db/connection.h"

namespace kvt::core::db {

// Prepares `sql` (a select with two integer "?" parameters) in the
// connection's open transaction, binds `primeira` and `ultima`, fetches
// every row touching every column (their sum goes to `soma`) and frees the
// statement. Answers the number of rows.
int LeituraBruta(Connection& conexao, std::string_view sql, std::int32_t primeira, std::int32_t ultima,
                 std::int64_t& soma);

}  // namespace kvt::core::db
