#pragma once
// How many times the generic writes changed each table, so that caches of a
// table's rows (the verified logins of the users table) notice a change at
// once instead of waiting for their entries to expire.

#include <atomic>
#include <cstdint>
#include <string_view>

namespace kvt::core {

std::uint64_t GeracaoTabela(std::string_view tabela);
void NotificarAlteracao(std::string_view tabela);
// The table's count itself, for a cache that looks at it on every request:
// read without the lock that finds it by name. It lives as long as the process.
const std::atomic<std::uint64_t>& ContadorGeracao(std::string_view tabela);

}  // namespace kvt::core
