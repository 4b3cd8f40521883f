#include "core/db/engine.h"

#include <dlfcn.h>
#include <link.h>

#include <string>
#include <string_view>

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

void SetForcedWrites(const ConnectionConfig& config, bool forcedWrites) {
  fb::Status status;
  AttachParams params(config, /*creating=*/false, forcedWrites);
  Firebird::IAttachment* attachment =
      fb::Provider()->attachDatabase(&status, config.database.c_str(), params.length(), params.data());
  attachment->detach(&status);
}

namespace {

// Marks the loaded engine plugin as never to be unloaded. The client's
// shutdown unloads its plugins (dlclose), which runs the engine's global
// destructors; one of the engine's own threads can still be on its way out
// at that moment (seen right after a backup through the services API, more
// often on a loaded machine) and dies on the memory they free, taking the
// process with it. Kept mapped, the plugin's destructors wait for the
// process's end, and the program ends without running them (EncerrarProcesso
// of the application).
void ManterMotorCarregado() {
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void*) {
        const std::string_view nome = info->dlpi_name ? info->dlpi_name : "";
        if (nome.find("libEngine") == std::string_view::npos) return 0;
        // NOLOAD: only flags what is already there; the handle is kept open on purpose.
        dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        return 0;
      },
      nullptr);
}

}  // namespace

void ShutdownEngine() {
  ManterMotorCarregado();
  fb_shutdown(10000, fb_shutrsn_app_stopped);
}

}  // namespace kvt::core::db
