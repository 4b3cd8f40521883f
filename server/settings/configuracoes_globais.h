#pragma once
// The settings of the running server, set at start (and again when the
// operator starts the service), read by every layer. Readers keep the
// snapshot they took while a restart replaces it.

#include <memory>

#include "server/settings/configuracoes.h"

namespace kvt::server {

std::shared_ptr<const TINIWS> INIWS();
void DefinirINIWS(TINIWS configuracoes);

}  // namespace kvt::server
