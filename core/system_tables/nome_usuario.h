#pragma once
// A user's name as a person reads it. What is stored (TDESCRICAO) is the
// name in Unicode NFC with its blanks (any space separator: the no-break
// space, the ideographic one...) trimmed at both ends and each run of them
// one plain space; a name with a control, format or otherwise invisible
// character (a tab, a zero-width space, a direction mark) is refused. What
// is compared (TNOME_NORMAL, where the unique index and every look-up by
// name read) is that name folded: compatibility forms (full-width and
// half-width letters and digits, ligatures such as "ﬁ", superscripts,
// circled and styled letters) become the plain ones, and case is folded in
// full ("ß" reads as "ss"), as ICU's NFKC_Casefold does. Names that only
// look alike are one name too: the compared form's confusable skeleton
// (Unicode's UTS #39, ICU's spoof checker: Cyrillic "а" and Greek "α" read
// as Latin "a") is stored beside it (TNOME_ESQUELETO, under a unique index
// of its own). A character drawn as nothing or as a blank that Unicode
// counts as a letter or a symbol (the Braille blank U+2800, the Hangul
// fillers) is refused as an invisible one is.

#include <string>
#include <string_view>

#include "core/db/connection.h"

namespace kvt::core {

// Length of TUSUARIOS.TNOME_NORMAL, in characters.
constexpr std::size_t kTamanhoNomeComparado = 80;
// Length of TUSUARIOS.TNOME_ESQUELETO, in characters.
constexpr std::size_t kTamanhoEsqueleto = 160;

struct NomeUsuario {
  std::string gravado;    // what TDESCRICAO (and TNOME_NORMAL_DE) stores
  std::string comparado;  // what TNOME_NORMAL stores
  std::string esqueleto;  // what TNOME_ESQUELETO stores
};

// The forms of a name a write stores. Raises TExcecoesWebService with a
// sentence for a name that is not valid UTF-8, is blank, holds a control,
// format or invisible character, or whose compared form or skeleton outgrows
// its column.
NomeUsuario NomeUsuarioParaGravar(std::string_view nome);

// The compared form of any text, for look-ups (a log-in) and for names
// stored before the rule: characters a write refuses read as a blank
// (controls, line separators) or as nothing (invisible ones).
std::string NomeUsuarioComparado(std::string_view nome);

// The compared form as a look-up binds it to TNOME_NORMAL: a form longer
// than the column matches no row, and is cut one character past it.
std::string NomeUsuarioBuscado(std::string_view nome);

// The confusable skeleton of a compared form: what two names that look
// alike share.
std::string NomeUsuarioEsqueleto(std::string_view comparado);

// Writes the compared form of every user's name: the schema step that
// brings the column calls it once, for the rows stored before it.
void PreencherNomesUsuariosComparados(db::Connection& conexao);

}  // namespace kvt::core
