/*
 * Turns a refused statement into a Portuguese sentence by searching the engine's English text for
 * fixed phrases and reusing the names and values that follow them. MensagemParaCliente settles
 * lock conflicts, cancellations and errors not raised by the engine first, then picks a helper by
 * the error's nature. The helpers share small parsers for quoted names and for the key's list of
 * values, and fall back to a vaguer sentence when a piece is absent, so unfamiliar wording costs
 * detail and not the answer. The catalogue is optional and fills in tables and columns the text
 * leaves out.
 */
#include "core/db/mensagem_erro_banco.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "core/db/catalogue.h"
#include "core/db/duplicidade_indice.h"
#include "core/errors/excecao_conflito.h"
#include "core/text/format.h"

namespace kvt::core::db {
namespace {

// The text between the first pair of double quotes after `marca`, or empty.
std::string EntreAspasDepoisDe(std::string_view texto, std::string_view marca) {
  // The mark chooses among several quoted names: in KEY constraint "PK_A" on table "T", the mark
  // "KEY constraint" gives PK_A and " on table" gives T.
  const std::size_t m = texto.find(marca);
  if (m == std::string_view::npos) return {};
  const std::size_t a = texto.find('"', m + marca.size());
  if (a == std::string_view::npos) return {};
  const std::size_t b = texto.find('"', a + 1);
  if (b == std::string_view::npos) return {};
  return std::string(texto.substr(a + 1, b - a - 1));
}

// The engine's "Problematic key value is ("COLUNA" = valor)"; a key of
// several columns lists each pair ("A" = 1, "B" = 'x'), an index on an
// expression names it <expression>.
struct ValorProblematico {
  std::string coluna;
  // An empty text in the key and a value that could not be read look alike here; when it is the
  // key's first value, the messages leave it out.
  std::string valor;
};

// One value of the list: a quoted text (quotes doubled inside) or anything
// up to the next ", "" (the next column) or the end.
std::string LerValor(std::string_view& resto) {
  if (!resto.empty() && resto.front() == '\'') {
    std::string valor;
    std::size_t i = 1;
    // A quote closes the text only when no second quote follows. For 'D''A' the loop adds D, adds
    // one quote while stepping over two, adds A and stops at the last quote: D'A.
    while (i < resto.size() && !(resto[i] == '\'' && (i + 1 >= resto.size() || resto[i + 1] != '\''))) {
      valor += resto[i];
      i += resto[i] == '\'' ? 2 : 1;
    }
    // Steps over the closing quote; the min covers a text cut off before it, where i is already at
    // the end.
    resto.remove_prefix(std::min(i + 1, resto.size()));
    return valor;
  }
  // A comma alone does not end the value, only one that leads to a quoted column: from 1, "B" = 2
  // the value is 1, and the comma stays in resto for the caller to strip.
  const std::size_t fim = resto.find(", \"");
  std::string valor(resto.substr(0, fim));
  resto.remove_prefix(fim == std::string_view::npos ? resto.size() : fim);
  return valor;
}

// LerValor takes each value off resto, so an equals sign or comma inside a quoted text is not
// taken for the list's own. ("A" = 1, "B" = 'x') gives A with 1 and B with x; a text without the
// list gives an empty vector.
std::vector<ValorProblematico> ValoresDaChave(std::string_view texto) {
  constexpr std::string_view kMarca = "Problematic key value is (";
  const std::size_t m = texto.find(kMarca);
  if (m == std::string_view::npos) return {};
  std::string_view resto = texto.substr(m + kMarca.size());
  resto = resto.substr(0, resto.find('\n'));
  // An unquoted last value would otherwise keep the list's closing parenthesis.
  if (resto.ends_with(')')) resto.remove_suffix(1);
  std::vector<ValorProblematico> valores;
  while (!resto.empty()) {
    if (resto.starts_with(", ")) resto.remove_prefix(2);
    const std::size_t igual = resto.find(" = ");
    // What is left is not a pair, so the pairs read so far are the answer. A turn that goes on
    // removes at least the separator, so the loop ends.
    if (igual == std::string_view::npos) break;
    std::string_view coluna = resto.substr(0, igual);
    if (coluna.size() >= 2 && coluna.front() == '"' && coluna.back() == '"') coluna = coluna.substr(1, coluna.size() - 2);
    resto.remove_prefix(igual + 3);
    valores.push_back({std::string(coluna), LerValor(resto)});
  }
  return valores;
}

// Only the first pair of a key of several columns is used; without a list both fields are empty.
ValorProblematico ValorDaChave(std::string_view texto) {
  std::vector<ValorProblematico> valores = ValoresDaChave(texto);
  return valores.empty() ? ValorProblematico{} : std::move(valores.front());
}

std::string Juntar(const std::vector<std::string>& partes) {
  std::string texto;
  for (const std::string& p : partes) texto += (texto.empty() ? "" : ", ") + p;
  return texto;
}

// The engine names the constraint and the table that holds it, not the table it points at, hence
// the lookup. Empty without a catalogue or a match, and the caller then leaves the table out.
std::string TabelaReferenciada(std::string_view texto, const Catalogue* catalogo) {
  const std::string restricao = EntreAspasDepoisDe(texto, "FOREIGN KEY constraint");
  if (catalogo) {
    for (const ForeignKeyInfo& fk : catalogo->ForeignKeys()) {
      if (fk.name == restricao) return fk.referencedTable;
    }
  }
  return {};
}

// One nature covers two cases: a record that others still use, told by "references are present",
// and a reference to a record that does not exist.
std::string ChaveEstrangeira(std::string_view texto, const Catalogue* catalogo) {
  const ValorProblematico v = ValorDaChave(texto);
  if (texto.find("references are present") != std::string_view::npos) {
    // In this case the table in the text is the one whose rows use the record, so the catalogue is
    // not needed.
    const std::string tabela = EntreAspasDepoisDe(texto, " on table");
    return tabela.empty() ? std::string("O registro não pode ser excluído: há outros registros que o usam.")
                          : Format("O registro não pode ser excluído: há registros de %s que o usam.", tabela);
  }
  const std::string referenciada = TabelaReferenciada(texto, catalogo);
  if (!referenciada.empty() && !v.valor.empty()) {
    return Format("O registro %s de %s (informado em %s) não foi encontrado.", v.valor, referenciada, v.coluna);
  }
  if (!v.valor.empty()) return Format("O registro %s informado em %s não foi encontrado.", v.valor, v.coluna);
  return "Um registro informado não foi encontrado.";
}

// A key of one column names its value; a key of several columns names each
// column and its value; an index on an expression names the columns the
// expression reads (from the catalogue). The table comes from the engine's
// text (constraints) or from the catalogue (indexes).
std::string ChaveUnica(std::string_view texto, const Catalogue* catalogo) {
  const std::vector<ValorProblematico> valores = ValoresDaChave(texto);
  // An index and a primary or unique constraint are worded differently, so both marks are tried;
  // the name found is then looked up as an index.
  std::string nome = EntreAspasDepoisDe(texto, "unique index");
  if (nome.empty()) nome = EntreAspasDepoisDe(texto, "KEY constraint");
  const UniqueIndexInfo* indice = catalogo && !nome.empty() ? catalogo->FindUniqueIndex(nome) : nullptr;
  std::string tabela = EntreAspasDepoisDe(texto, " on table");
  if (tabela.empty() && indice) tabela = indice->table;
  const std::string em = tabela.empty() ? std::string() : " em " + tabela;
  const bool expressao = (indice && !indice->expression.empty()) ||
                         (valores.size() == 1 && valores.front().coluna.starts_with('<'));
  // Settled before any value is shown, because the value listed for an expression is its result
  // and not what a column holds.
  if (expressao) {
    if (indice && !indice->columns.empty()) {
      return Format("Já existe um registro com os mesmos valores de %s%s.", Juntar(indice->columns), em);
    }
    return Format("Já existe um registro com os mesmos valores%s.", em);
  }
  if (valores.empty() || valores.front().valor.empty()) return "O registro informado já está cadastrado" + em + ".";
  if (valores.size() == 1) {
    return Format("O valor %s de %s já está cadastrado%s.", valores.front().valor, valores.front().coluna, em);
  }
  std::vector<std::string> colunas, dados;
  for (const ValorProblematico& v : valores) {
    colunas.push_back(v.coluna);
    dados.push_back(v.valor);
  }
  // A = 1 and B = x in table T give "Os valores de A, B (1, x) já estão cadastrados em T."
  return Format("Os valores de %s (%s) já estão cadastrados%s.", Juntar(colunas), Juntar(dados), em);
}

// The engine's "validation error for column "TABELA"."COLUNA", value "..."":
// a required field left empty, or a value its domain refuses.
std::string ValidacaoColuna(std::string_view texto) {
  constexpr std::string_view kMarca = "validation error for column ";
  const std::size_t m = texto.find(kMarca);
  // Empty tells MensagemGenerica to go on to its next test.
  if (m == std::string_view::npos) return {};
  std::string_view resto = texto.substr(m + kMarca.size());
  resto = resto.substr(0, resto.find('\n'));
  const std::size_t virgula = resto.find(", value ");
  std::string_view nome = resto.substr(0, virgula);
  std::string tabela, coluna;
  // For "T"."C" the separator is found at 2: the table is the 1 character from position 1, and the
  // column starts at 5 with 7 - 2 - 4 = 1 character, the 4 being the separator and the final
  // quote.
  const std::size_t ponto = nome.find("\".\"");
  if (ponto != std::string_view::npos && nome.size() >= 2) {
    tabela = std::string(nome.substr(1, ponto - 1));
    coluna = std::string(nome.substr(ponto + 3, nome.size() - ponto - 4));
  } else {
    coluna = std::string(nome.size() >= 2 && nome.front() == '"' ? nome.substr(1, nome.size() - 2) : nome);
  }
  const std::string de = tabela.empty() ? std::string() : " de " + tabela;
  // The engine writes this marker in place of a missing value; searching from virgula keeps the
  // column's name out of the test.
  if (virgula != std::string_view::npos && resto.find("*** null ***", virgula) != std::string_view::npos) {
    return Format("O campo %s%s é obrigatório e não foi informado.", coluna, de);
  }
  return Format("O valor informado no campo %s%s não é aceito.", coluna, de);
}

// The column test goes first because it can name the field to correct.
std::string MensagemGenerica(std::string_view texto) {
  if (std::string validacao = ValidacaoColuna(texto); !validacao.empty()) return validacao;
  if (texto.find("Malformed string") != std::string_view::npos ||
      texto.find("Cannot transliterate") != std::string_view::npos) {
    return "O banco de dados recusou um texto com caracteres inválidos.";
  }
  return "O banco de dados recusou a operação. Os detalhes estão no log do servidor.";
}

std::string TextoLongo(std::string_view texto) {
  constexpr std::string_view kMarca = "expected length ";
  const std::size_t m = texto.find(kMarca);
  if (m == std::string_view::npos) return "Um texto informado passa do tamanho que o campo aceita.";
  std::string_view n = texto.substr(m + kMarca.size());
  // Cuts at the first character that is not a digit: "30, actual 45" leaves 30.
  n = n.substr(0, n.find_first_not_of("0123456789"));
  return Format("Um texto informado passa do tamanho que o campo aceita (no máximo %s caracteres).", n);
}

std::string Cancelamento(const DatabaseError& erro) {
  switch (erro.motivoCancelamento()) {
    case MotivoCancelamento::TempoLimite:
      return Format("A consulta excedeu o tempo limite de %d segundos e foi cancelada.", erro.segundosLimite());
    case MotivoCancelamento::ClienteSaiu: return "A consulta foi cancelada porque o cliente encerrou a conexão.";
    case MotivoCancelamento::Parada: return "A consulta foi cancelada porque o servidor está sendo encerrado.";
    default: return "A consulta foi cancelada.";
  }
}

}  // namespace

// The checks run from the most specific state to the text: a lock conflict is the only result with
// conflito true, and the engine's wording is parsed only once the error is known to be the
// engine's.
MensagemErroBanco MensagemParaCliente(const DatabaseError& erro, const Catalogue* catalogo) {
  if (erro.ConflitoBloqueio()) return {kMensagemRegistroEmAlteracao, true};
  if (erro.Cancelada()) return {Cancelamento(erro), false};
  if (!erro.DoMotor()) return {erro.what(), false};
  const std::string_view texto = erro.what();
  switch (erro.natureza()) {
    case DatabaseError::Natureza::ChaveEstrangeira: return {ChaveEstrangeira(texto, catalogo), false};
    case DatabaseError::Natureza::ChaveUnica:
      // MensagemDuplicidadeIndice has the first say; the sentence of ChaveUnica stands when it
      // answers nothing.
      return {MensagemDuplicidadeIndice(texto).value_or(ChaveUnica(texto, catalogo)), false};
    case DatabaseError::Natureza::TextoLongo: return {TextoLongo(texto), false};
    case DatabaseError::Natureza::ValorForaDaFaixa:
      // Badly encoded text can arrive under this nature too, and a sentence about numbers or dates
      // would mislead.
      if (texto.find("Malformed string") != std::string_view::npos) return {MensagemGenerica(texto), false};
      return {"Um número ou data informado está fora da faixa que o campo aceita.", false};
    case DatabaseError::Natureza::ConexaoPerdida:
      return {"O banco de dados não respondeu. Tente novamente em instantes.", false};
    default: return {MensagemGenerica(texto), false};
  }
}

}  // namespace kvt::core::db
