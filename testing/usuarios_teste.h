#pragma once
// Users a test writes straight into the database, as a statement run
// beside the server must write them: the name with the forms the server
// compares it by (TNOME_NORMAL, TNOME_ESQUELETO) and the name they come
// from (TNOME_NORMAL_DE); the database refuses a name written without them.

#include <string>
#include <string_view>

namespace kvt::teste {

// INSERT INTO TUSUARIOS of the name as given (blanks and case kept) with its
// forms; `colunas` and `valores` name the other columns and their SQL values
// (a literal, a number, a sub-select in parentheses).
std::string SqlInserirUsuario(std::string_view nome, std::string_view colunas = {}, std::string_view valores = {});

// The name's columns and their SQL values, for a caller that writes the
// rest of the row itself (an insert helper taking columns and values):
// "TDESCRICAO, TNOME_NORMAL, TNOME_ESQUELETO, TNOME_NORMAL_DE" and theirs.
struct ColunasNomeUsuario {
  std::string colunas;
  std::string valores;
};
ColunasNomeUsuario NomeUsuarioEmColunas(std::string_view nome);

// "TDESCRICAO = '...', TNOME_NORMAL = ..., ...": the SET list of an UPDATE
// that renames a user beside the server.
std::string SqlNomeUsuario(std::string_view nome);

}  // namespace kvt::teste
