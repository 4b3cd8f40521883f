#pragma once
// The audit rows the generic writes leave, written by hand with prepared
// statements: what the reference loops of the write benchmarks add to
// their own INSERTs and UPDATEs so that both sides write the same rows.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/db/connection.h"
#include "core/params/parametros.h"
#include "core/types/date_time.h"

namespace kvt::bench {

// One audit header `auditoria` of kind `tipo` (2 insert, 3 update) by the
// master user for row `chaveTabela` of `tabela`, with the statement as its
// details, and one detail row per field (name, text).
void AuditarPreparado(core::db::Connection& conexao, std::int64_t auditoria, int tipo, std::string_view tabela,
                      std::int64_t chaveTabela, std::string_view sql,
                      const std::vector<std::pair<std::string, std::string>>& campos, core::DateTime dataHora);

// The next value of a generator, as the key triggers draw it.
std::int64_t GerarChave(core::db::Connection& conexao, std::string_view gerador);

// The audit of one write whose fields are the statement's parameters (name
// and text), under a new key of GNAUDITORIAGERAL, at the current time.
void AuditarParametros(core::db::Connection& conexao, int tipo, std::string_view tabela, std::int64_t chaveTabela,
                       std::string_view sql, const core::Parametros& campos);

}  // namespace kvt::bench
