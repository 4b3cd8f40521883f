#pragma once
// Search conditions that clients compose and send as text. They reach the
// SQL of a query, so they are accepted only when they read as a plain
// condition: column names, literals, parameters, comparisons, LIKE,
// CONTAINING, STARTING WITH, IN lists, BETWEEN, IS [NOT] NULL, AND/OR/NOT,
// parentheses and a short list of scalar functions. No sub-select, no
// statement separator, no comment.

#include <string>
#include <string_view>

namespace kvt::core {

// The reason the text is refused, or empty when it is a plain condition.
std::string MotivoCondicaoInvalida(std::string_view condicao);

// Raises TExcecoesWebService when the text is not a plain condition.
void ValidarCondicaoLivre(std::string_view condicao);

}  // namespace kvt::core
