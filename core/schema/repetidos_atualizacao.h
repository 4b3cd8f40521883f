#pragma once
// Rows an upgrade finds breaking a rule it brings (a unique index most
// often): one policy for every schema step. The rows are listed in
// TREPETIDOS_ATUALIZACAO (table, rule, the value they repeat, their keys)
// for the operator to settle, and the start tells how many were found and
// where they are listed. A step keeps the rows; the few released steps that
// delete repeats list what they delete before it goes.
//
// A step lists its rows in one of three ways, each counted the same way:
// - a listing step, whose first line is "-- repetidos: <TABLE> <RULE>" and
//   whose statement is `SELECT <value> VALOR, CHAVE FROM <TABLE> ...`, one
//   row per row of the table the rule compares (nothing else to write: the
//   runner keeps the values given by more than one row, with the first 100
//   keys of each and the count); the step after it creates the index only
//   when TREPETIDOS_ATUALIZACAO holds no row of its rule;
// - a step that writes TREPETIDOS_ATUALIZACAO itself (the older steps);
// - a released step that deletes repeats, named in this file's register:
//   the runner lists what it deletes, in its transaction, before it runs.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/db/connection.h"
#include "core/schema/schema_scripts.h"

namespace kvt::core {

struct ListagemRepetidos {
  std::string tabela;  // the table whose rows repeat
  std::string regra;   // what they break: the index that would refuse them
  std::string linhas;  // SELECT <value> VALOR, CHAVE: every row the rule compares
};

// What an upgrade found for one rule: how many values repeat, and whether
// the step deleted the repeats (keeping the first row of each).
struct RepetidosEncontrados {
  std::string regra;
  int valores = 0;
  bool apagados = false;
  bool soNoLog = false;  // before the listing table existed: listed in the log only
};

// The listing of a step whose first line is "-- repetidos: ...", or nothing.
std::optional<ListagemRepetidos> ListagemDoPasso(const SchemaScript& script);

// What the released steps that delete repeats delete, by the step's file name.
std::vector<ListagemRepetidos> RepetidosApagadosPor(std::string_view arquivoPasso);

// Lists each value `listagem.linhas` gives more than one row in
// TREPETIDOS_ATUALIZACAO, in the caller's transaction (in the log when the
// table does not exist yet). `apagados`: the step keeps only the first
// row of each value, which its listing says. Answers the count of values.
int ListarRepetidos(db::Connection& conexao, const ListagemRepetidos& listagem, bool apagados);

// The listing table's last key (0 when empty); nothing while it does not exist.
std::optional<std::int64_t> UltimoRepetidoListado(db::Connection& conexao);
// The values listed after `desde`, per rule.
std::vector<RepetidosEncontrados> RepetidosListadosDesde(db::Connection& conexao, std::int64_t desde);

// The sentence the start tells the operator (log, terminal and console);
// empty when nothing was found.
std::string AvisoRepetidos(const std::vector<RepetidosEncontrados>& encontrados);

}  // namespace kvt::core
