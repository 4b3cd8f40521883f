#include "server/settings/configuracoes_globais.h"

#include <atomic>
#include <utility>

namespace kvt::server {
namespace {

// An atomic snapshot, not a mutex every reader waits on: requests read it
// (an attachment's, on each call).
std::atomic<std::shared_ptr<const TINIWS>> g_atual{std::make_shared<const TINIWS>()};

}  // namespace

std::shared_ptr<const TINIWS> INIWS() { return g_atual.load(std::memory_order_acquire); }

void DefinirINIWS(TINIWS configuracoes) {
  g_atual.store(std::make_shared<const TINIWS>(std::move(configuracoes)), std::memory_order_release);
}

}  // namespace kvt::server
