#include "core/tables/alteracoes_tabelas.h"

#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>

#include "core/text/ascii.h"

namespace kvt::core {
namespace {

// Every write reads it: a table met before is found under a shared lock,
// and only a table's first write adds its count.
std::shared_mutex g_mutex;
// Entries are never erased: a count's address stays valid (ContadorGeracao).
std::unordered_map<std::string, std::atomic<std::uint64_t>, AsciiCaseInsensitiveHash, AsciiCaseInsensitiveEqual>
    g_geracoes;

std::atomic<std::uint64_t>& Contador(std::string_view tabela) {
  {
    const std::shared_lock leitura(g_mutex);
    if (const auto it = g_geracoes.find(std::string(tabela)); it != g_geracoes.end()) return it->second;
  }
  const std::lock_guard escrita(g_mutex);
  return g_geracoes.try_emplace(std::string(tabela), 0).first->second;
}

}  // namespace

std::uint64_t GeracaoTabela(std::string_view tabela) { return Contador(tabela).load(std::memory_order_acquire); }

void NotificarAlteracao(std::string_view tabela) { Contador(tabela).fetch_add(1, std::memory_order_acq_rel); }

const std::atomic<std::uint64_t>& ContadorGeracao(std::string_view tabela) { return Contador(tabela); }

}  // namespace kvt::core
