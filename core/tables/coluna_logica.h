#pragma once
// Flag columns of the system's tables: a name that starts with L, holding a
// small integer (1 and 0) or one character ("T" and "F"). A client may send
// a flag in any spelling every door reads (core/types/logico.h) and of any
// type code; it is stored in the column's own form, so that a "true" sent
// to a number column is not stored as 0, a "T" sent where the row stores 1
// compares as the same state, and no engine conversion message reaches the
// client.

#include "core/db/catalogue.h"
#include "core/params/parametros.h"

namespace kvt::core {

bool ColunaLogica(const db::ColumnInfo& coluna);

// Turns the value of `p`, sent for the flag column `coluna`, into the
// column's form: 1 or 0 for a number column, "T" or "F" for a text one.
// NULL stays NULL and an empty text stays empty in a text column. Raises
// TExcecoesWebService naming the field when the value spells no flag.
void ValorNaFormaDaColuna(const db::ColumnInfo& coluna, Parametro& p);

}  // namespace kvt::core
