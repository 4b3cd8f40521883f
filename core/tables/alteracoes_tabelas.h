#pragma once
// How many times the generic writes changed each table, so that caches of a
// table's rows (the verified logins of the users table) notice a change at
// once instead of waiting for their entries to expire.

#include <cstdint>
#include <string_view>

namespace kvt::core {

std::uint64_t GeracaoTabela(std::string_view tabela);
void NotificarAlteracao(std::string_view tabela);

}  // namespace kvt::core
