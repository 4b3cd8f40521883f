#include "core/sql/condicao_livre.h"

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "core/errors/excecoes_web_service.h"
#include "core/params/parametros.h"
#include "core/sql/lexico_sql.h"
#include "core/sql/textos_temporais.h"
#include "core/text/ascii.h"
#include "core/text/format.h"
#include "core/text/utf8.h"

namespace kvt::core {
namespace {

// Words a condition may use besides column names.
constexpr std::array kPalavras = {
    "AND", "OR", "NOT", "LIKE", "CONTAINING", "STARTING", "WITH", "IN", "BETWEEN", "IS", "NULL",
    "ESCAPE", "TRUE", "FALSE", "AS", "DATE", "TIMESTAMP", "TIME", "INTEGER", "VARCHAR", "CHAR",
    "DOUBLE", "PRECISION", "NUMERIC", "FROM", "FOR", "YEAR", "MONTH", "DAY", "HOUR", "MINUTE",
    "SECOND", "WEEKDAY", "YEARDAY",
};
// Words that join or compare the terms of a condition: each counts as an
// operator, as every symbol but parentheses, the qualifier's point and the
// parameter's colon does.
constexpr std::array kOperadores = {
    "AND", "OR", "NOT", "LIKE", "CONTAINING", "STARTING", "IN", "BETWEEN", "IS", "ESCAPE",
};
// Scalar functions, each followed by "(".
constexpr std::array kFuncoes = {
    "UPPER", "LOWER", "TRIM", "COALESCE", "SUBSTRING", "CHAR_LENGTH", "ABS", "ROUND", "TRUNC",
    "CAST", "EXTRACT", "DATEADD", "DATEDIFF", "IIF", "NULLIF", "LPAD", "RPAD", "POSITION",
};
// Words of the engine refused even where no catalogue says what the columns
// are: they would turn a condition into something else.
constexpr std::array kProibidas = {
    "SELECT", "INSERT", "UPDATE", "DELETE", "EXECUTE", "EXEC", "UNION", "DROP", "ALTER", "CREATE",
    "GRANT", "REVOKE", "MERGE", "RETURNING", "INTO", "COMMIT", "ROLLBACK", "SET", "EXISTS",
    "SINGULAR", "ANY", "SOME", "ALL", "GEN_ID", "NEXT", "RDB$GET_CONTEXT", "RDB$SET_CONTEXT",
    "SIMILAR", "CASE", "COLLATE", "CURRENT_USER", "CURRENT_ROLE", "CURRENT_CONNECTION",
    "CURRENT_TRANSACTION", "RDB$DB_KEY", "RDB$RECORD_VERSION", "USER", "LOCALTIME", "LOCALTIMESTAMP",
};
// Symbols of comparisons, arithmetic, concatenation, lists and qualified names.
constexpr std::string_view kSimbolos = "=<>!+-*/|,.";
// Pairs of symbols the engine reads as one operator when glued.
constexpr std::array kOperadoresDuplos = {"||", "<>", "!=", "<=", ">=", "!<", "!>"};
// Types whose conversion of a text may give the engine's own clock.
constexpr std::array kTiposRelogio = {"DATE", "TIME", "TIMESTAMP"};

template <std::size_t N>
bool Contem(const std::array<const char*, N>& lista, std::string_view palavra) {
  for (const char* p : lista) {
    if (palavra == p) return true;
  }
  return false;
}

// Counts what makes the engine's parse deep or long, and says when a bound
// is passed. Every sign is an operator of its own, however many are glued
// together ("-+-+-1" nests five deep in the engine), except the pairs the
// engine reads as one ("||", "<>", ">=").
class Medida {
 public:
  std::string Passo(const TokenSql& k, const TokenSql* anterior) {
    const bool segundaMetade = EOperador(k) && !metadeUsada_ && anterior && EOperador(*anterior) &&
                               anterior->fim == k.inicio && Contem(kOperadoresDuplos, anterior->texto + k.texto);
    metadeUsada_ = segundaMetade;
    if (k.ESimbolo('(')) {
      if (++profundidade_ > kProfundidadeMaximaCondicao) {
        return Format("mais de %d parênteses um dentro do outro", kProfundidadeMaximaCondicao);
      }
    } else if (k.ESimbolo(')')) {
      --profundidade_;
    } else if ((EOperador(k) && !segundaMetade) ||
               (k.tipo == TokenSql::Tipo::Palavra && Contem(kOperadores, k.texto))) {
      if (++operadores_ > kOperadoresMaximosCondicao) {
        return Format("mais de %d operadores", kOperadoresMaximosCondicao);
      }
    }
    return {};
  }

 private:
  static bool EOperador(const TokenSql& k) {
    return k.tipo == TokenSql::Tipo::Simbolo && !k.ESimbolo('(') && !k.ESimbolo(')') && !k.ESimbolo('.') &&
           !k.ESimbolo(':');
  }
  int profundidade_ = 0;
  int operadores_ = 0;
  bool metadeUsada_ = false;  // the last sign closed a pair
};

// CAST(... AS DATE | TIME | TIMESTAMP) of anything but a literal (or NULL):
// the engine turns a text that reads 'NOW', 'TODAY' and the like into its
// own clock, and a text computed from pieces ('N' || 'OW', a column) cannot
// be told from one; a literal is checked as every literal is. The reason
// it is refused, or empty.
std::string MotivoConversao(const std::vector<TokenSql>& t, std::size_t i) {
  if (!t[i].E("CAST") || i + 1 >= t.size() || !t[i + 1].ESimbolo('(')) return {};
  int nivel = 0;
  std::size_t as = t.size();
  for (std::size_t k = i + 1; k < t.size() && as == t.size(); ++k) {
    if (t[k].ESimbolo('(')) {
      ++nivel;
    } else if (t[k].ESimbolo(')')) {
      if (--nivel == 0) return {};  // no type: the engine refuses it
    } else if (nivel == 1 && t[k].E("AS")) {
      as = k;
    }
  }
  if (as + 1 >= t.size() || t[as + 1].tipo != TokenSql::Tipo::Palavra || !Contem(kTiposRelogio, t[as + 1].texto)) {
    return {};
  }
  std::size_t valor = i + 2;
  if (valor < as && t[valor].tipo == TokenSql::Tipo::Palavra && t[valor].texto[0] == '_') ++valor;  // _UTF8'...'
  if (as == valor + 1 && (t[valor].tipo == TokenSql::Tipo::Literal || t[valor].E("NULL"))) return {};
  return Format("a conversão para %s só aceita um texto literal, que não seja o relógio do banco de dados",
                t[as + 1].texto);
}

// The reason a plain word is not one a condition may use, or empty.
std::string MotivoPalavra(const std::vector<TokenSql>& t, std::size_t i, const RegrasCondicao& regras) {
  const TokenSql& k = t[i];
  const TokenSql* anterior = i > 0 ? &t[i - 1] : nullptr;
  const TokenSql* seguinte = i + 1 < t.size() ? &t[i + 1] : nullptr;
  const std::string recusada = Format("a palavra %s não é aceita", TextoParaMensagem(k.texto));
  if (Contem(kProibidas, k.texto)) return recusada;
  // A character-set introducer goes with the literal that follows it.
  if (k.texto[0] == '_') return seguinte && seguinte->tipo == TokenSql::Tipo::Literal ? std::string() : recusada;
  if (seguinte && seguinte->ESimbolo('(')) {
    if (Contem(kFuncoes, k.texto) || Contem(kPalavras, k.texto)) return {};
    return Format("a função %s não é aceita", TextoParaMensagem(k.texto));
  }
  if (Contem(kPalavras, k.texto)) return {};
  // The qualifier of "A.COLUNA" names a table of the query or its alias.
  const bool qualificada = anterior && anterior->ESimbolo('.');
  if (seguinte && seguinte->ESimbolo('.') && !qualificada) return {};
  if (!regras.conhecida || regras.conhecida(k.texto)) return {};
  return Format("a palavra %s não é aceita (não é um campo de tabela nem uma palavra de condição)",
                TextoParaMensagem(k.texto));
}

// The plain word at `i` names a column (not a word of the condition, a
// function, a qualifier, a parameter or an introducer) of a date or time
// type; with no catalogue of types, any column may be one.
bool NomeiaColunaTemporal(const std::vector<TokenSql>& t, std::size_t i, const RegrasCondicao& regras) {
  const TokenSql& k = t[i];
  if (k.tipo != TokenSql::Tipo::Palavra || k.texto[0] == '_' || Contem(kPalavras, k.texto)) return false;
  if (i + 1 < t.size() && (t[i + 1].ESimbolo('(') || t[i + 1].ESimbolo('.'))) return false;
  if (i > 0 && t[i - 1].ESimbolo(':')) return false;
  return !regras.temporal || regras.temporal(k.texto);
}

// The reason the tokens of a text are not a plain condition, or empty.
// `posicional` admits "?", the engine's own parameter mark.
std::string MotivoTokens(const LeituraSql& leitura, bool posicional, const RegrasCondicao& regras) {
  if (!leitura.incerteza.empty()) return leitura.incerteza;
  if (leitura.comentarios) return "comentário não é aceito";
  const std::vector<TokenSql>& t = leitura.tokens;
  Medida medida;
  int parenteses = 0;
  for (std::size_t i = 0; i < t.size(); ++i) {
    const TokenSql& k = t[i];
    const TokenSql* seguinte = i + 1 < t.size() ? &t[i + 1] : nullptr;
    if (std::string excesso = medida.Passo(k, i > 0 ? &t[i - 1] : nullptr); !excesso.empty()) return excesso;
    switch (k.tipo) {
      case TokenSql::Tipo::Literal:
      case TokenSql::Tipo::Numero: break;
      case TokenSql::Tipo::PalavraCitada: return "nome entre aspas duplas não é aceito";
      case TokenSql::Tipo::Palavra:
        if (std::string motivo = MotivoPalavra(t, i, regras); !motivo.empty()) return motivo;
        if (std::string motivo = MotivoConversao(t, i); !motivo.empty()) return motivo;
        break;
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
          // A quote glued to the name (":P'...") is no text the engine
          // reads as a condition.
          if (i + 2 < t.size() && t[i + 2].inicio == seguinte->fim && t[i + 2].tipo == TokenSql::Tipo::Literal) {
            return "parâmetro inválido";
          }
          ++i;
        } else if (!(posicional && c == '?') && kSimbolos.find(c) == std::string_view::npos) {
          return "caractere não aceito: " + TextoParaMensagem(k.texto);
        }
        break;
      }
    }
  }
  if (parenteses != 0) return "parênteses desbalanceados";
  return MotivoTextoTemporal(t, [&](std::size_t i) { return NomeiaColunaTemporal(t, i, regras); });
}

// The first name of the tokens the rules refuse, or empty.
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

Exame Examinar(std::string_view t, const RegrasCondicao& regras) {
  if (t.size() > kTamanhoMaximoCondicao) {
    return {Format("mais de %d bytes", static_cast<int>(kTamanhoMaximoCondicao)), {}};
  }
  const LeituraSql leitura = LerSql(t);
  Exame exame{MotivoTokens(leitura, /*posicional=*/false, regras), {}};
  if (!exame.motivo.empty()) return exame;
  exame.recusado = NomeRecusado(leitura, regras.recusada);
  if (!exame.recusado.empty() || t.find(':') == std::string_view::npos) return exame;
  // The engine never sees ":NOME": the statement reaches it with each
  // parameter turned into "?" (and "::" into ":"). What the engine gets
  // must be a plain condition too, free of refused names.
  const LeituraSql recebida = LerSql(ParseSqlPlaceholders(t).sql);
  if (!MotivoTokens(recebida, /*posicional=*/true, regras).empty()) {
    exame.motivo = "parâmetro em posição que não pode ser lida com certeza";
    return exame;
  }
  exame.recusado = NomeRecusado(recebida, regras.recusada);
  return exame;
}

void Exigir(const Exame& exame) {
  if (!exame.motivo.empty()) throw TExcecoesWebService("Condição de pesquisa inválida: %s.", exame.motivo);
  if (!exame.recusado.empty()) {
    throw TExcecoesWebService("A condição de pesquisa não pode usar o campo %s.", TextoParaMensagem(exame.recusado));
  }
}

// The business clock's moment as the typed literal that stands for the
// engine's clock word.
std::string LiteralRelogio(std::string_view palavra, DateTime agora) {
  const DateParts d = agora.Date();
  const TimeParts h = agora.Time();
  char texto[64];
  if (palavra == "CURRENT_DATE") {
    std::snprintf(texto, sizeof texto, "DATE '%04d-%02d-%02d'", d.year, d.month, d.day);
  } else if (palavra == "CURRENT_TIME") {
    std::snprintf(texto, sizeof texto, "TIME '%02d:%02d:%02d.%03d'", h.hour, h.minute, h.second, h.millisecond);
  } else {
    std::snprintf(texto, sizeof texto, "TIMESTAMP '%04d-%02d-%02d %02d:%02d:%02d.%03d'", d.year, d.month, d.day,
                  h.hour, h.minute, h.second, h.millisecond);
  }
  return texto;
}

bool EPalavraRelogio(const TokenSql& t) {
  return t.E("CURRENT_DATE") || t.E("CURRENT_TIME") || t.E("CURRENT_TIMESTAMP");
}

// The text with each clock word of the engine replaced; the text itself
// when it has none (or cannot be read: the check says why).
std::string ComRelogioDoNegocio(std::string_view condicao, DateTime agora) {
  const LeituraSql leitura = LerSql(condicao);
  std::string texto;
  std::size_t copiado = 0;
  for (std::size_t i = 0; i < leitura.tokens.size(); ++i) {
    const TokenSql& t = leitura.tokens[i];
    if (!EPalavraRelogio(t)) continue;
    if (i + 1 < leitura.tokens.size() && leitura.tokens[i + 1].ESimbolo('(')) {
      throw TExcecoesWebService("Condição de pesquisa inválida: %s não aceita precisão.", TextoParaMensagem(t.texto));
    }
    texto.append(condicao.substr(copiado, t.inicio - copiado));
    texto += LiteralRelogio(t.texto, agora);
    copiado = t.fim;
  }
  if (copiado == 0) return std::string(condicao);
  texto.append(condicao.substr(copiado));
  return texto;
}

}  // namespace

std::string MotivoCondicaoInvalida(std::string_view t, const RegrasCondicao& regras) {
  return Examinar(t, regras).motivo;
}

std::string CondicaoParaMotor(std::string_view condicao, const RegrasCondicao& regras) {
  // Bounded before anything reads it; the replaced text is what is checked.
  if (condicao.size() > kTamanhoMaximoCondicao) Exigir(Examinar(condicao, regras));
  std::string texto = ComRelogioDoNegocio(condicao, regras.agora);
  Exigir(Examinar(texto, regras));
  return texto;
}

void ValidarCondicaoLivre(std::string_view condicao, const ColunaRecusada& recusada) {
  Exigir(Examinar(condicao, RegrasCondicao{recusada, {}, {}}));
}

}  // namespace kvt::core
