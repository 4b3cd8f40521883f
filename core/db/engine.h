#pragma once
// Process-wide operations on the database engine.

#include "core/db/connection_config.h"

namespace kvt::core::db {

// Creates an empty database file with UTF8 as its default character set.
// Fails (DatabaseError) when the file already exists. Without forced writes
// a commit does not wait for the disk: for throw-away databases only.
void CreateDatabase(const ConnectionConfig& config, bool forcedWrites = true);
// Switches the database's forced writes on or off; it must not be in use by
// another attachment that would keep the old mode.
void SetForcedWrites(const ConnectionConfig& config, bool forcedWrites);

// Detaches whatever is still attached, closes the databases and stops the
// engine. Call once at exit, after every pool is gone; the engine's code
// stays loaded, so the process should then end without running the
// libraries' destructors (std::_Exit).
void ShutdownEngine();

}  // namespace kvt::core::db
