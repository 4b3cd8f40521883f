#pragma once
// Process-wide operations on the database engine.

#include "core/db/connection_config.h"

namespace kvt::core::db {

// Creates an empty database file with UTF8 as its default character set.
// Fails (DatabaseError) when the file already exists. Without forced writes
// a commit does not wait for the disk: for throw-away databases only.
void CreateDatabase(const ConnectionConfig& config, bool forcedWrites = true);

// Detaches whatever is still attached and stops the engine's threads, so
// that the process can end. Call once at exit, after every pool is gone.
void ShutdownEngine();

}  // namespace kvt::core::db
