#include "core/tables/alteracoes_tabelas.h"

#include <mutex>
#include <string>
#include <unordered_map>

#include "core/text/ascii.h"

namespace kvt::core {
namespace {

std::mutex g_mutex;
std::unordered_map<std::string, std::uint64_t, AsciiCaseInsensitiveHash, AsciiCaseInsensitiveEqual> g_geracoes;

}  // namespace

std::uint64_t GeracaoTabela(std::string_view tabela) {
  std::lock_guard lock(g_mutex);
  const auto it = g_geracoes.find(std::string(tabela));
  return it == g_geracoes.end() ? 0 : it->second;
}

void NotificarAlteracao(std::string_view tabela) {
  std::lock_guard lock(g_mutex);
  ++g_geracoes[std::string(tabela)];
}

}  // namespace kvt::core
