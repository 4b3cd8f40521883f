#include "core/db/engine.h"

#include <cstring>
#include <string>

#include "core/db/firebird_api.h"
#include "core/db/attach_params.h"

namespace kvt::core::db {
namespace fb {

Firebird::IMaster* Master() {
  static Firebird::IMaster* const master = Firebird::fb_get_master_interface();
  return master;
}

Firebird::IUtil* Util() {
  static Firebird::IUtil* const util = Master()->getUtilInterface();
  return util;
}

Firebird::IProvider* Provider() {
  static Firebird::IProvider* const provider = Master()->getDispatcher();
  return provider;
}

DatabaseError ErrorFrom(const Firebird::IStatus* status) {
  char text[4096];
  // formatStatus does not change the status; its signature just lacks const.
  auto* s = const_cast<Firebird::IStatus*>(status);
  Util()->formatStatus(text, sizeof text, s);
  std::string message(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
  const intptr_t* vector = s->getErrors();
  const long gds = (vector[0] == isc_arg_gds) ? static_cast<long>(vector[1]) : 0;
  const int sqlCode = static_cast<int>(isc_sqlcode(vector));
  return DatabaseError(message, sqlCode, gds);
}

}  // namespace fb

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
