#pragma once
// Firebird's service manager: the engine itself writes a backup file, so it
// is consistent while clients keep working. The database setting routes as
// the connections' does: a plain path goes to the embedded engine's service
// manager ("service_mgr"), "host:path" or "host/port:path" to that server's
// ("host:service_mgr"), where the file name is the server's.

#include <functional>
#include <string>
#include <string_view>

#include "core/db/connection_config.h"

namespace kvt::core::db {

// Receives each line the service writes while it works.
using LinhaServico = std::function<void(std::string_view linha)>;

// Backs up the database of `banco` (database, user and password) into
// `arquivo` and waits for the end. DatabaseError with the engine's message
// when the service refuses or reports an error.
void BackupPeloServico(const ConnectionConfig& banco, const std::string& arquivo, const LinhaServico& linha = {});

}  // namespace kvt::core::db
