#pragma once
// A light reading of SQL text as tokens: words (names and keywords, plain
// or double-quoted), string literals, numbers and single symbols, with
// blanks and comments skipped. Enough to find which names a client's text
// mentions and where the values of an INSERT or UPDATE stand; it is not a
// parser and decides nothing about validity.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kvt::server {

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
};

// An unterminated literal or comment runs to the end of the text.
std::vector<TokenSql> LerTokensSql(std::string_view sql);

// A bare name: a letter, then letters, digits, "_" or "$".
bool ENomeSimples(std::string_view texto);

}  // namespace kvt::server
