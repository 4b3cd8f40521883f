#pragma once
// SQL text read as the database engine's lexer reads it: words (plain or in
// double quotes), string literals in every form the engine knows ('...'
// with '' inside, q'<...>' with any delimiter, x'...' hexadecimal),
// numbers and single symbols, with blanks and comments between them ("--"
// up to a CR or a LF, "/* */"). Whatever decides what a client's text may
// do (a search condition, a stored report script, which names a text
// mentions, where its parameters are, whether it only reads) reads it here,
// so that a word the engine runs is never taken for the inside of a
// literal or a comment. A text the engine might read another way (an unterminated
// literal or comment, a q-literal whose end is not plain, a control
// character, a letter glued to a number) is reported as uncertain.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kvt::core {

struct TokenSql {
  enum class Tipo { Palavra, PalavraCitada, Literal, Numero, Simbolo };
  Tipo tipo;
  std::size_t inicio;  // byte offsets into the text
  std::size_t fim;
  // Words upper-cased (letters a to z); a quoted word without its quotes,
  // as written; the other tokens as written.
  std::string texto;

  bool E(std::string_view palavra) const;  // a plain word, ASCII case ignored
  bool ESimbolo(char c) const { return tipo == Tipo::Simbolo && texto.size() == 1 && texto[0] == c; }
  bool ENome() const { return tipo == Tipo::Palavra || tipo == Tipo::PalavraCitada; }
  // A name (plain or quoted) that starts with `prefixo` and goes on past
  // it, ASCII case ignored ("MON$STATEMENTS" for "MON$").
  bool ComecaCom(std::string_view prefixo) const;
};

struct LeituraSql {
  std::vector<TokenSql> tokens;
  bool comentarios = false;
  // Why the engine might read the text otherwise than `tokens`; empty when
  // the reading is certain.
  std::string incerteza;
};

LeituraSql LerSql(std::string_view sql);

// The tokens alone, for texts that are only searched for names (an
// uncertain end is read as running to the end of the text).
std::vector<TokenSql> LerTokensSql(std::string_view sql);

// Where the piece of text that starts at `inicio` ends as the engine reads
// it: a literal, a quoted name, a comment, a word, a number, a symbol or a
// blank (an unterminated piece runs to the end of the text).
std::size_t FimTrechoSql(std::string_view sql, std::size_t inicio);

// The piece of text that starts at `inicio`, without copying it: `token`
// is false for a blank or a comment, otherwise `tipo` says which token.
struct TrechoSql {
  bool token = false;
  TokenSql::Tipo tipo = TokenSql::Tipo::Simbolo;
  std::size_t fim = 0;
};
TrechoSql LerTrechoSql(std::string_view sql, std::size_t inicio);

// The first word of the text past blanks, comments and opening parentheses,
// upper-cased; empty when the text starts otherwise or cannot be read with
// certainty up to it. Reads no further than that word.
std::string PrimeiraPalavraSql(std::string_view sql);

// What a literal token ('...', q'<...>', x'...') holds.
std::string ConteudoLiteralSql(std::string_view literal);

// A bare name: a letter, then letters, digits, "_" or "$".
bool ENomeSimples(std::string_view texto);

}  // namespace kvt::core
