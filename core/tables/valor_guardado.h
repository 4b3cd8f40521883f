#pragma once
// The value a row stores for what a client sent, and whether a value a
// client sent is the one a row already stores: delta values come as the
// client typed them (a date as text, a flag as a number, a key as " 7" or
// 7.0), so they are read as the column will store them and compared in the
// stored column's kind.

#include "core/db/catalogue.h"
#include "core/params/parametros.h"
#include "core/types/value.h"

namespace kvt::core {

// NULL equals only NULL; numbers and flags within 1e-9; moments within a
// second; anything else by its text. A value that does not convert to the
// stored kind differs.
bool ValorIgualAoGuardado(const Value& novo, const Value& guardado);

// Whether the column stores whole numbers (a key, a link, a count), flags
// aside (coluna_logica.h gives them their own form).
bool ColunaInteira(const db::ColumnInfo& coluna);

// The one reading of a value sent for a column of whole numbers, by the
// write that stores it and by every check that decides by it: a whole
// number, a text of one (blanks around it and a sign taken, as "+7" or
// " 7"), a flag (1 or 0) or a real without a fraction (7.0) becomes the
// number the column stores, within the column's range; anything else
// raises TExcecoesWebService naming the field, so a check never waves
// through what it cannot read. NULL stays NULL; other columns are left as
// they are.
void ValorInteiroDaColuna(const db::ColumnInfo& coluna, Parametro& p);

}  // namespace kvt::core
