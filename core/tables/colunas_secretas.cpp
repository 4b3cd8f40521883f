/*
 * Looks up column names in the secret lists of the table registry and, on a match, answers,
 * refuses, seals or removes. The first three public functions only read: two test a column against
 * one table, and the token scan tests names against all tables. RetirarColunasSecretas alone edits
 * its input, rewriting the fields object in place, so it has to run before a statement is built
 * from those fields.
 */
#include "core/tables/colunas_secretas.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "core/errors/excecoes_web_service.h"
#include "core/security/segredos_selados.h"
#include "core/sql/lexico_sql.h"
#include "core/tables/registro_tabelas.h"
#include "core/text/ascii.h"
#include "core/text/utf8.h"

namespace kvt::core {
namespace {

// Only the caller's name is trimmed, so " Senha " matches a listed "SENHA"; the listed names are
// compared as they stand.
bool Contem(const std::vector<std::string>& secretas, std::string_view coluna) {
  for (const std::string& s : secretas) {
    if (EqualsIgnoreAsciiCase(s, TrimView(coluna))) return true;
  }
  return false;
}

// A value that writes nothing: a client's way of leaving the field alone.
bool ValorVazio(const nlohmann::ordered_json& par) {
  // A field is either a bare value or an array with its value at index 0. An empty array falls
  // through as itself, is neither null nor a string, and so counts as a value.
  const nlohmann::ordered_json& valor = par.is_array() && !par.empty() ? par[0] : par;
  return valor.is_null() || (valor.is_string() && valor.get_ref<const std::string&>().empty());
}

// The clear text of a sealed column becomes its sealed form in place; the
// clear value goes no further than this (not to the statement, the audit
// or the log).
void SelarValor(std::string_view tabela, std::string_view coluna, int caracteres, nlohmann::ordered_json& par) {
  nlohmann::ordered_json& valor = par.is_array() && !par.empty() ? par[0] : par;
  if (!valor.is_string()) {
    throw TExcecoesWebService("O campo %s da tabela %s é uma senha e deve ser enviado como texto.", coluna, tabela);
  }
  const std::string& claro = valor.get_ref<const std::string&>();
  // The limit applies to the clear text and counts characters, not bytes: with a limit of 4,
  // "ação" passes although it takes 6 bytes in UTF-8.
  if (ContarCaracteres(claro) > static_cast<std::size_t>(caracteres)) {
    throw TExcecoesWebService("O campo %s da tabela %s aceita no máximo %d caracteres.", coluna, tabela,
                              static_cast<long long>(caracteres));
  }
  std::string selado = SelarSegredo(claro);
  // Element 2, when present, carries the text's size and must follow the sealed text; it is read
  // before the move below empties `selado`.
  if (par.is_array() && par.size() > 2) par[2] = selado.size();
  valor = std::move(selado);
}

}  // namespace

bool ColunaSecretaDaTabela(std::string_view tabela, std::string_view coluna) {
  return Contem(Tabelas().ColunasSecretasDaTabela(tabela), coluna);
}

std::string ColunaSecretaNomeada(const std::vector<TokenSql>& tokens) {
  const RegistroTabelas& registro = Tabelas();
  for (const TokenSql& t : tokens) {
    if (t.ENome() && registro.ColunaSecretaDeAlgumaTabela(t.texto)) return t.texto;
  }
  return {};
}

void RecusarColunaSecreta(std::string_view tabela, std::string_view coluna) {
  if (ColunaSecretaDaTabela(tabela, coluna)) {
    throw TExcecoesWebService("O campo %s da tabela %s é secreto e não pode ser usado por este método.", coluna,
                              tabela);
  }
}

void RetirarColunasSecretas(std::string_view tabela, nlohmann::ordered_json& campos) {
  if (!campos.is_object()) return;
  const std::vector<std::string> secretas = Tabelas().ColunasSecretasDaTabela(tabela);
  if (secretas.empty()) return;
  // Names are collected first because erasing inside the loop would invalidate its iterator.
  std::vector<std::string> vazias;
  for (auto it = campos.begin(); it != campos.end(); ++it) {
    if (!Contem(secretas, it.key())) continue;
    // Above zero marks a sealed column and gives its clear-text limit.
    const int selada = Tabelas().CaracteresSelados(tabela, it.key());
    if (selada > 0 && !ValorVazio(it.value())) {
      SelarValor(tabela, it.key(), selada, it.value());
      continue;
    }
    if (!ValorVazio(it.value())) {
      throw TExcecoesWebService("O campo %s da tabela %s é secreto e não pode ser gravado por este método.",
                                TextoParaMensagem(it.key()), tabela);
    }
    vazias.push_back(it.key());
  }
  for (const std::string& nome : vazias) campos.erase(nome);
}

}  // namespace kvt::core
