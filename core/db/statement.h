#pragma once
// Internal: one SQL text with named parameters, prepared, bound, run and
// freed on a given attachment and transaction.

#include <cstdint>
#include <string_view>

#include "core/db/firebird_api.h"
#include "core/db/row_set.h"
#include "core/params/parametros.h"

namespace kvt::core::db {

// Loads every row the statement returns into `out` (a statement that
// returns no cursor gives its output row, if any).
void RunQuery(Firebird::IAttachment* attachment, Firebird::ITransaction* transaction, std::string_view sql,
              const Parametros* params, RowSet& out);

// Runs a statement and answers the number of rows it changed.
std::uint64_t RunExecute(Firebird::IAttachment* attachment, Firebird::ITransaction* transaction,
                         std::string_view sql, const Parametros* params);

}  // namespace kvt::core::db
