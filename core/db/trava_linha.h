#pragma once
// Stand-in until the core's row lock lands: the row locked for the rest of
// the open transaction and read as it stands.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/db/connection.h"
#include "core/db/row_set.h"
#include "core/params/parametros.h"

namespace kvt::core::db {

inline RowSet TravarLinha(Connection& conexao, std::string_view tabela, std::string_view colunas,
                          std::int64_t chave) {
  Parametros p;
  p.ParamByName("CHAVE").SetInteger(chave);
  return conexao.Query("SELECT " + std::string(colunas) + " FROM " + std::string(tabela) +
                           " WHERE CHAVE = :CHAVE WITH LOCK",
                       &p);
}

}  // namespace kvt::core::db
