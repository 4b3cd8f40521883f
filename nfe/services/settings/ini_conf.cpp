/*
 * Looks for a secret's key in one section, ignoring ASCII case, and logs at most one notice per
 * call. A missing section or key does nothing, and the value is not touched.
 */
#include "nfe/services/settings/ini_conf.h"

#include "core/log/server_log.h"
#include "core/text/ascii.h"

namespace kvt::nfe {

void IgnorarSegredoNoIni(const TIniMemoria& ini, std::string_view secao, std::string_view chave) {
  const TIniMemoria::Secao* s = ini.ProcurarSecao(secao);
  if (s == nullptr) return;
  for (const TIniMemoria::Chave& c : s->chaves) {
    if (core::EqualsIgnoreAsciiCase(c.nome, chave)) {
      core::AddLog("Chave %s da seção %s ignorada: senhas não são lidas de arquivos de configuração.",
                   std::string(chave), std::string(secao));
      return;
    }
  }
}

}  // namespace kvt::nfe
