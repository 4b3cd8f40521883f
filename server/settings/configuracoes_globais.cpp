#include "server/settings/configuracoes_globais.h"

#include <mutex>

namespace kvt::server {
namespace {

std::mutex g_mutex;
std::shared_ptr<const TINIWS> g_atual = std::make_shared<const TINIWS>();

}  // namespace

std::shared_ptr<const TINIWS> INIWS() {
  std::lock_guard lock(g_mutex);
  return g_atual;
}

void DefinirINIWS(TINIWS configuracoes) {
  auto novo = std::make_shared<const TINIWS>(std::move(configuracoes));
  std::lock_guard lock(g_mutex);
  g_atual = std::move(novo);
}

}  // namespace kvt::server
