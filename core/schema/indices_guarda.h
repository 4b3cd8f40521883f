#pragma once
// The unique indexes that guard a rule stored data may already break (one
// person per CPF/CNPJ, one punch per moment, ...). The schema steps that
// add them skip the index where the data breaks the rule and list the
// repeated rows in TREPETIDOS_ATUALIZACAO; at each start the server names
// every index still missing, with the query that lists its repeated rows
// and the statement that creates it once they are settled.

#include <string>
#include <vector>

#include "core/db/connection.h"

namespace kvt::core {

struct IndiceGuarda {
  const char* nome;
  const char* repetidos;  // lists the rows the index would refuse
  const char* criacao;    // creates the index
};

const std::vector<IndiceGuarda>& IndicesGuarda();

// Logs one line for each guard index the database lacks; answers their names.
std::vector<std::string> AvisarIndicesGuardaAusentes(db::Connection& conexao);

}  // namespace kvt::core
