#pragma once
// Users' names folded again by this server. The forms a name is compared by
// (TNOME_NORMAL, TNOME_ESQUELETO) come from the Unicode library's tables:
// a newer library may fold or skeletonise a stored name otherwise, and a
// row written beside the server may carry forms that are not its name's.
// At every start (and in the schema step that brings the skeleton) each
// stored name is folded again, and the rows whose forms differ get this
// server's, with TNOME_NORMAL_DE their name.
//
// Names that now read alike, which the unique indexes would refuse, are
// kept as an upgrade keeps them: listed in TREPETIDOS_ATUALIZACAO (rule
// IUSUARIOS_NOME_NORMAL or IUSUARIOS_NOME_ESQUELETO, the value they share,
// their keys) and every row of such a value but the oldest marked in
// NCHREPETIDO_ATUALIZACAO, so that the indexes leave them aside while the
// operator settles them and a log-in by such a name reaches the oldest row.

#include "core/db/connection.h"

namespace kvt::core {

// In the caller's transaction; the rows it lists are counted by the
// caller from TREPETIDOS_ATUALIZACAO.
void RedobrarNomesUsuarios(db::Connection& conexao);

// Whether the database has the columns the re-fold writes.
bool NomesUsuariosRedobraveis(db::Connection& conexao);

}  // namespace kvt::core
