#include "core/sql/condicao_livre.h"

#include <array>
#include <cctype>

#include "core/errors/excecoes_web_service.h"
#include "core/text/ascii.h"

namespace kvt::core {
namespace {

// Words a condition may use besides column names.
constexpr std::array kPalavras = {
    "AND", "OR", "NOT", "LIKE", "CONTAINING", "STARTING", "WITH", "IN", "BETWEEN", "IS", "NULL",
    "ESCAPE", "TRUE", "FALSE", "CURRENT_DATE", "CURRENT_TIMESTAMP", "CURRENT_TIME", "AS",
    "DATE", "TIMESTAMP", "TIME", "INTEGER", "VARCHAR", "CHAR", "DOUBLE", "PRECISION", "NUMERIC",
    "FROM", "FOR", "YEAR", "MONTH", "DAY", "HOUR", "MINUTE", "SECOND", "WEEKDAY", "YEARDAY",
};
// Scalar functions, each followed by "(".
constexpr std::array kFuncoes = {
    "UPPER", "LOWER", "TRIM", "COALESCE", "SUBSTRING", "CHAR_LENGTH", "ABS", "ROUND", "TRUNC",
    "CAST", "EXTRACT", "DATEADD", "DATEDIFF", "IIF", "NULLIF", "LPAD", "RPAD", "POSITION",
};
// Words that would turn a condition into something else.
constexpr std::array kProibidas = {
    "SELECT", "INSERT", "UPDATE", "DELETE", "EXECUTE", "EXEC", "UNION", "DROP", "ALTER", "CREATE",
    "GRANT", "REVOKE", "MERGE", "RETURNING", "INTO", "COMMIT", "ROLLBACK", "SET", "EXISTS",
    "SINGULAR", "ANY", "SOME", "ALL", "GEN_ID", "NEXT", "RDB$GET_CONTEXT", "RDB$SET_CONTEXT",
};

template <std::size_t N>
bool Contem(const std::array<const char*, N>& lista, std::string_view palavra) {
  for (const char* p : lista) {
    if (palavra == p) return true;
  }
  return false;
}

bool InicioIdentificador(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool ParteIdentificador(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$';
}

}  // namespace

std::string MotivoCondicaoInvalida(std::string_view t) {
  int parenteses = 0;
  std::size_t i = 0;
  while (i < t.size()) {
    const char c = t[i];
    if (static_cast<unsigned char>(c) <= ' ') {
      ++i;
      continue;
    }
    if (c == '\'') {  // literal; '' is a quote inside it
      std::size_t j = i + 1;
      for (;;) {
        j = t.find('\'', j);
        if (j == std::string_view::npos) return "literal de texto sem fim";
        if (j + 1 < t.size() && t[j + 1] == '\'') {
          j += 2;
          continue;
        }
        break;
      }
      i = j + 1;
      continue;
    }
    if (c == '"') return "nome entre aspas duplas não é aceito";
    if (c == ';') return "separador de comandos não é aceito";
    if ((c == '-' && i + 1 < t.size() && t[i + 1] == '-') || (c == '/' && i + 1 < t.size() && t[i + 1] == '*')) {
      return "comentário não é aceito";
    }
    if (c == '(') {
      ++parenteses;
      ++i;
      continue;
    }
    if (c == ')') {
      if (--parenteses < 0) return "parênteses desbalanceados";
      ++i;
      continue;
    }
    if (c == ':') {  // a parameter
      std::size_t j = i + 1;
      if (j >= t.size() || !InicioIdentificador(t[j])) return "parâmetro inválido";
      while (j < t.size() && ParteIdentificador(t[j])) ++j;
      i = j;
      continue;
    }
    if (std::isdigit(static_cast<unsigned char>(c))) {
      while (i < t.size() && (std::isdigit(static_cast<unsigned char>(t[i])) || t[i] == '.')) ++i;
      continue;
    }
    if (InicioIdentificador(c)) {
      std::size_t j = i;
      // Qualified names (A.CAMPO) read as one.
      while (j < t.size() && (ParteIdentificador(t[j]) || (t[j] == '.' && j + 1 < t.size() && InicioIdentificador(t[j + 1])))) {
        ++j;
      }
      const std::string palavra = UpperAscii(t.substr(i, j - i));
      std::size_t k = j;
      while (k < t.size() && static_cast<unsigned char>(t[k]) <= ' ') ++k;
      const bool chamada = k < t.size() && t[k] == '(';
      if (Contem(kProibidas, palavra)) return "a palavra " + palavra + " não é aceita";
      if (chamada && !Contem(kFuncoes, palavra) && !Contem(kPalavras, palavra)) {
        return "a função " + palavra + " não é aceita";
      }
      i = j;
      continue;
    }
    if (std::string_view("=<>!+-*/|,.").find(c) != std::string_view::npos) {
      ++i;
      continue;
    }
    return std::string("caractere não aceito: ") + c;
  }
  if (parenteses != 0) return "parênteses desbalanceados";
  return {};
}

void ValidarCondicaoLivre(std::string_view condicao) {
  const std::string motivo = MotivoCondicaoInvalida(condicao);
  if (!motivo.empty()) throw TExcecoesWebService("Condição de pesquisa inválida: %s.", motivo);
}

}  // namespace kvt::core
