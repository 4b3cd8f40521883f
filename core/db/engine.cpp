#include "core/db/engine.h"

#include <string>

#include "core/db/detail/attach_params.h"
#include "core/db/detail/firebird_api.h"

namespace kvt::core::db {

bool ConnectionConfig::IsServerDatabase() const {
  // "host:path" and "host/port:path" name a server; "/path", "./path",
  // "path" and a drive letter ("C:...") name a local file.
  const auto colon = database.find(':');
  if (colon == std::string::npos || colon == 0) return false;
  const std::string_view host(database.data(), colon);
  if (host.front() == '/' || host.front() == '.') return false;
  if (host.size() == 1) return false;
  return true;
}

void CreateDatabase(const ConnectionConfig& config, bool forcedWrites) {
  fb::Status status;
  AttachParams params(config, /*creating=*/true, forcedWrites);
  Firebird::IAttachment* attachment = fb::Provider()->createDatabase(
      &status, config.database.c_str(), params.length(), params.data());
  attachment->detach(&status);
}

void ShutdownEngine() { fb_shutdown(10000, fb_shutrsn_app_stopped); }

}  // namespace kvt::core::db
