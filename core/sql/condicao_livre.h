#pragma once
// Search conditions that clients compose and send as text. They reach the
// SQL of a query, so they are accepted only when they read as a plain
// condition: column names, literals, parameters, comparisons, LIKE,
// CONTAINING, STARTING WITH, IN lists, BETWEEN, IS [NOT] NULL, AND/OR/NOT,
// parentheses and a short list of scalar functions; every other word is
// refused. No sub-select, no statement separator, no comment. The text is
// read as the engine's lexer reads it (every form of literal, quoted names,
// comments), both as the client wrote it and as the engine receives it
// once its ":NOME" parameters became "?"; a text that cannot be read with
// certainty is refused.
//
// The engine parses a condition on the stack of the thread that runs the
// request and does not act on a cancel while it parses or matches, so its
// length, nesting depth and number of operators are bounded well under what
// that stack takes (kPilhaThreadMotor, core/db/thread_motor.h).
//
// The engine's clock words (CURRENT_DATE, CURRENT_TIMESTAMP, CURRENT_TIME)
// follow the machine's zone, not the business clock: they are replaced by
// the business clock's date and time as typed literals. The engine also
// turns texts into its clock ('NOW', 'TODAY.', ...) where it reads them as
// a date or time: such a literal is taken only in a strict date or time
// form (core/sql/textos_temporais.h), and a conversion to a date or time
// type takes only a literal, since a text computed from pieces may spell
// the clock too.
// A word a refusal repeats is cut short (TextoParaMensagem).

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "core/types/date_time.h"

namespace kvt::core {

inline constexpr std::size_t kTamanhoMaximoCondicao = 8000;  // bytes
inline constexpr int kProfundidadeMaximaCondicao = 32;       // parentheses one inside another
inline constexpr int kOperadoresMaximosCondicao = 500;       // operators, signs and list commas

// True for a column name a condition may not use (a secret column).
using ColunaRecusada = std::function<bool(std::string_view)>;
// True for a name the catalogue knows as a column (given upper-cased).
using ColunaConhecida = std::function<bool(std::string_view)>;
// True for a column name (given upper-cased) that some table holds as a
// date, a time or a date-time.
using ColunaTemporal = std::function<bool(std::string_view)>;

struct RegrasCondicao {
  ColunaRecusada recusada;
  // Empty: any plain name outside the words of the engine passes as a column
  // (only for texts whose columns are checked elsewhere).
  ColunaConhecida conhecida;
  // Empty: any column may be a date or time, so every text compared with a
  // column is taken only in a strict date or time form.
  ColunaTemporal temporal;
  DateTime agora;  // the business clock's now, for the engine's clock words
};

// The reason the text is refused, or empty when it is a plain condition.
std::string MotivoCondicaoInvalida(std::string_view condicao, const RegrasCondicao& regras = {});

// The condition as the engine is to receive it (the clock words replaced).
// Raises TExcecoesWebService naming why when it is not a plain condition or
// names a column that the rules refuse or do not know.
std::string CondicaoParaMotor(std::string_view condicao, const RegrasCondicao& regras);

// Raises as CondicaoParaMotor does, for a text that names no clock word.
void ValidarCondicaoLivre(std::string_view condicao, const ColunaRecusada& recusada = {});

}  // namespace kvt::core
