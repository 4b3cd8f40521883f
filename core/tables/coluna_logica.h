#pragma once
// Flag columns of the system's tables: a name that starts with L, holding a
// small integer (1 and 0) or one character ("T" and "F"). A client may send
// a flag in any spelling every door reads (core/types/logico.h) and of any
// type code; it is stored in the column's own form, so that a "true" sent
// to a number column is not stored as 0, a "T" sent where the row stores 1
// compares as the same state, and no engine conversion message reaches the
// client.

#include <nlohmann/json.hpp>

#include "core/db/catalogue.h"
#include "core/params/parametros.h"

namespace kvt::core {

bool ColunaLogica(const db::ColumnInfo& coluna);

// Turns the value of `p`, sent for the flag column `coluna`, into the
// column's form: 1 or 0 for a number column, "T" or "F" for a text one.
// NULL stays NULL and an empty text stays empty in a text column. Raises
// TExcecoesWebService naming the field when the value spells no flag.
void ValorNaFormaDaColuna(const db::ColumnInfo& coluna, Parametro& p);

// The fields of a delta ({NOME: [valor, tipo, tamanho]}) that name a flag
// column of `tabela` are given the column's form and type code at the
// door, whatever code they came with ("T" with the code of a number, 1
// with the code of a text), so that every later reader of the delta (the
// state columns, a class's own checks, the statement) sees the flag the
// client meant. NULL, an empty text for a text column, and a JSON list or
// object stay for their own checks; a value that spells no flag raises
// TExcecoesWebService naming the field.
void FlagsDoDeltaNaFormaDaColuna(const db::TableInfo& tabela, nlohmann::ordered_json& campos);

}  // namespace kvt::core
