#include "core/sql/condicao_livre.h"

#include <array>

#include "core/errors/excecoes_web_service.h"
#include "core/params/parametros.h"
#include "core/sql/lexico_sql.h"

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
// Symbols of comparisons, arithmetic, concatenation, lists and qualified names.
constexpr std::string_view kSimbolos = "=<>!+-*/|,.";

template <std::size_t N>
bool Contem(const std::array<const char*, N>& lista, std::string_view palavra) {
  for (const char* p : lista) {
    if (palavra == p) return true;
  }
  return false;
}

// The reason the tokens of a text are not a plain condition, or empty.
// `posicional` admits "?", the engine's own parameter mark.
std::string MotivoTokens(const LeituraSql& leitura, bool posicional) {
  if (!leitura.incerteza.empty()) return leitura.incerteza;
  if (leitura.comentarios) return "comentário não é aceito";
  const std::vector<TokenSql>& t = leitura.tokens;
  int parenteses = 0;
  for (std::size_t i = 0; i < t.size(); ++i) {
    const TokenSql& k = t[i];
    const TokenSql* seguinte = i + 1 < t.size() ? &t[i + 1] : nullptr;
    switch (k.tipo) {
      case TokenSql::Tipo::Literal:
      case TokenSql::Tipo::Numero:
        break;
      case TokenSql::Tipo::PalavraCitada:
        return "nome entre aspas duplas não é aceito";
      case TokenSql::Tipo::Palavra: {
        if (Contem(kProibidas, k.texto)) return "a palavra " + k.texto + " não é aceita";
        // A character-set introducer goes with the literal that follows it.
        if (k.texto[0] == '_') {
          if (!seguinte || seguinte->tipo != TokenSql::Tipo::Literal) return "a palavra " + k.texto + " não é aceita";
          break;
        }
        const bool chamada = seguinte && seguinte->ESimbolo('(');
        if (chamada && !Contem(kFuncoes, k.texto) && !Contem(kPalavras, k.texto)) {
          return "a função " + k.texto + " não é aceita";
        }
        break;
      }
      case TokenSql::Tipo::Simbolo: {
        const char c = k.texto[0];
        if (c == ';') return "separador de comandos não é aceito";
        if (c == '(') {
          ++parenteses;
        } else if (c == ')') {
          if (--parenteses < 0) return "parênteses desbalanceados";
        } else if (c == ':') {  // a parameter: ":" glued to a plain name
          if (!seguinte || seguinte->tipo != TokenSql::Tipo::Palavra || seguinte->inicio != k.fim ||
              seguinte->texto[0] == '_') {
            return "parâmetro inválido";
          }
          ++i;
        } else if (!(posicional && c == '?') && kSimbolos.find(c) == std::string_view::npos) {
          return "caractere não aceito: " + k.texto;
        }
        break;
      }
    }
  }
  if (parenteses != 0) return "parênteses desbalanceados";
  return {};
}

// The first name of the tokens `recusada` refuses, or empty.
std::string NomeRecusado(const LeituraSql& leitura, const ColunaRecusada& recusada) {
  if (!recusada) return {};
  for (const TokenSql& t : leitura.tokens) {
    if (t.ENome() && recusada(t.texto)) return t.texto;
  }
  return {};
}

struct Exame {
  std::string motivo;
  std::string recusado;
};

Exame Examinar(std::string_view t, const ColunaRecusada& recusada) {
  const LeituraSql leitura = LerSql(t);
  Exame exame{MotivoTokens(leitura, /*posicional=*/false), {}};
  if (!exame.motivo.empty()) return exame;
  exame.recusado = NomeRecusado(leitura, recusada);
  if (!exame.recusado.empty() || t.find(':') == std::string_view::npos) return exame;
  // The engine never sees ":NOME": the statement reaches it with each
  // parameter turned into "?" by the placeholder reading, which knows
  // fewer forms of literal than the engine. What the engine gets must be
  // a plain condition too, free of refused names.
  const LeituraSql recebida = LerSql(ParseSqlPlaceholders(t).sql);
  if (!MotivoTokens(recebida, /*posicional=*/true).empty()) {
    exame.motivo = "parâmetro em posição que não pode ser lida com certeza";
    return exame;
  }
  exame.recusado = NomeRecusado(recebida, recusada);
  return exame;
}

}  // namespace

std::string MotivoCondicaoInvalida(std::string_view t) { return Examinar(t, {}).motivo; }

void ValidarCondicaoLivre(std::string_view condicao, const ColunaRecusada& recusada) {
  const Exame exame = Examinar(condicao, recusada);
  if (!exame.motivo.empty()) throw TExcecoesWebService("Condição de pesquisa inválida: %s.", exame.motivo);
  if (!exame.recusado.empty()) {
    throw TExcecoesWebService("A condição de pesquisa não pode usar o campo %s.", exame.recusado);
  }
}

}  // namespace kvt::core
