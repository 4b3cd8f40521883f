#pragma once
// Search conditions that clients compose and send as text. They reach the
// SQL of a query, so they are accepted only when they read as a plain
// condition: column names, literals, parameters, comparisons, LIKE,
// CONTAINING, STARTING WITH, IN lists, BETWEEN, IS [NOT] NULL, AND/OR/NOT,
// parentheses and a short list of scalar functions. No sub-select, no
// statement separator, no comment. The text is read as the engine's lexer
// reads it (every form of literal, quoted names, comments), both as the
// client wrote it and as the engine receives it once its ":NOME"
// parameters became "?"; a text that cannot be read with certainty is
// refused.

#include <functional>
#include <string>
#include <string_view>

namespace kvt::core {

// The reason the text is refused, or empty when it is a plain condition.
std::string MotivoCondicaoInvalida(std::string_view condicao);

// True for a column name a condition may not use (a secret column).
using ColunaRecusada = std::function<bool(std::string_view)>;

// Raises TExcecoesWebService when the text is not a plain condition or
// names a column that `recusada` refuses.
void ValidarCondicaoLivre(std::string_view condicao, const ColunaRecusada& recusada = {});

}  // namespace kvt::core
