/*
 * Keeps one process-wide copy of the settings behind a mutex. The setter replaces it whole and the
 * getter returns a copy, so a reader never sees a half-written value.
 */
#include "nfe/services/component/configuracao_servidor_nfe.h"

#include <mutex>

namespace kvt::nfe {
namespace {

std::mutex mutex;
ConfiguracaoServidorNFe atual;

}  // namespace

void DefinirConfiguracaoServidorNFe(ConfiguracaoServidorNFe configuracao) {
  std::lock_guard lock(mutex);
  atual = std::move(configuracao);
}

ConfiguracaoServidorNFe ConfiguracaoServidorNFeAtual() {
  std::lock_guard lock(mutex);
  return atual;
}

void SepararProxy(const std::string& proxy, std::string& host, std::string& porta) {
  const std::size_t doisPontos = proxy.rfind(':');
  // A "]" after the last colon means the colon is inside a bracketed IPv6 address: "[::1]" is all
  // host, while "[::1]:3128" splits.
  if (doisPontos == std::string::npos || proxy.find(']', doisPontos) != std::string::npos) {
    host = proxy;
    porta.clear();
    return;
  }
  host = proxy.substr(0, doisPontos);
  porta = proxy.substr(doisPontos + 1);
}

}  // namespace kvt::nfe
