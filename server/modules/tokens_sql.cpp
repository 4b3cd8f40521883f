/*
 * Cuts SQL text into tokens in one left-to-right pass. LerTokensSql picks a branch by the
 * character at the current offset, stores the token with its half-open byte range and resumes at
 * its end, so offsets always rise. FimCitado finds where a literal or quoted word closes, and the
 * small character tests decide where words and numbers stop. ENomeSimples applies the same tests
 * to a name that stands alone.
 */
#include "server/modules/tokens_sql.h"

#include "core/text/ascii.h"

namespace kvt::server {
namespace {

bool Letra(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool Digito(char c) { return c >= '0' && c <= '9'; }
bool ParteDeNome(char c) { return Letra(c) || Digito(c) || c == '_' || c == '$'; }
bool Branco(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// The end of a quoted run that starts at `i` (on the quote); a doubled
// quote inside stands for one quote.
std::size_t FimCitado(std::string_view sql, std::size_t i, char aspa) {
  ++i;
  while (i < sql.size()) {
    if (sql[i] == aspa) {
      // Looks ahead before closing: in 'a''b' the pair at offsets 2 and 3 is jumped, the quote at
      // 5 closes, and 6 is returned.
      if (i + 1 < sql.size() && sql[i + 1] == aspa) {
        i += 2;
        continue;
      }
      return i + 1;
    }
    ++i;
  }
  return sql.size();
}

}  // namespace

bool TokenSql::E(std::string_view palavra) const {
  return tipo == Tipo::Palavra && core::EqualsIgnoreAsciiCase(texto, palavra);
}

std::vector<TokenSql> LerTokensSql(std::string_view sql) {
  std::vector<TokenSql> tokens;
  std::size_t i = 0;
  while (i < sql.size()) {
    const char c = sql[i];
    if (Branco(c)) {
      ++i;
    } else if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
      const std::size_t fim = sql.find('\n', i);
      i = fim == std::string_view::npos ? sql.size() : fim + 1;
    } else if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
      const std::size_t fim = sql.find("*/", i + 2);
      i = fim == std::string_view::npos ? sql.size() : fim + 2;
    } else if (c == '\'') {
      const std::size_t fim = FimCitado(sql, i, '\'');
      tokens.push_back({TokenSql::Tipo::Literal, i, fim, std::string(sql.substr(i, fim - i))});
      i = fim;
    } else if (c == '"') {
      const std::size_t fim = FimCitado(sql, i, '"');
      // A lone quote at the end of the text is a run of one byte; without the guard the unsigned
      // subtraction would wrap.
      const std::size_t dentro = fim - i >= 2 ? fim - i - 2 : 0;
      tokens.push_back({TokenSql::Tipo::PalavraCitada, i, fim, std::string(sql.substr(i + 1, dentro))});
      i = fim;
    } else if (Letra(c) || c == '_') {
      std::size_t fim = i + 1;
      while (fim < sql.size() && ParteDeNome(sql[fim])) ++fim;
      tokens.push_back({TokenSql::Tipo::Palavra, i, fim, core::UpperAscii(sql.substr(i, fim - i))});
      i = fim;
    } else if (Digito(c)) {
      // Signs and exponents are not part of a number: "-1.5" gives a symbol and 1.5, "1e5" gives 1
      // and the word E5.
      std::size_t fim = i + 1;
      while (fim < sql.size() && (Digito(sql[fim]) || sql[fim] == '.')) ++fim;
      tokens.push_back({TokenSql::Tipo::Numero, i, fim, std::string(sql.substr(i, fim - i))});
      i = fim;
    } else {
      // Operators of two characters come out as two symbols with adjoining offsets, "<=" as "<"
      // and "=".
      tokens.push_back({TokenSql::Tipo::Simbolo, i, i + 1, std::string(1, c)});
      ++i;
    }
  }
  return tokens;
}

bool ENomeSimples(std::string_view texto) {
  if (texto.empty() || !Letra(texto[0])) return false;
  for (const char c : texto) {
    if (!ParteDeNome(c)) return false;
  }
  return true;
}

}  // namespace kvt::server
