/*
 * Builds errors whose kind is worked out from their codes.
 */
#include "core/db/database_error.h"

#include "core/db/detail/natureza_erro.h"

namespace kvt::core::db {

// A gdsCode of 0 is passed as an empty list, so sqlCode alone decides.
DatabaseError::DatabaseError(const std::string& message, int sqlCode, long gdsCode)
    : DatabaseError(message, sqlCode, gdsCode, detail::NaturezaDoErro(sqlCode, {&gdsCode, gdsCode != 0 ? 1u : 0u})) {}

}  // namespace kvt::core::db
