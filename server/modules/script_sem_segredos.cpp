#include "server/modules/script_sem_segredos.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "core/tables/registro_tabelas.h"
#include "core/text/ascii.h"
#include "core/sql/lexico_sql.h"

namespace kvt::server {
namespace {

using core::LerTokensSql;
using core::TokenSql;

// The built-in users' access keys, whatever class the table belongs to.
constexpr const char* kChaveAcesso = "TCHAVEACESSO";

using Tokens = std::vector<TokenSql>;
using Trecho = std::pair<std::size_t, std::size_t>;  // byte range to replace

bool ColunaSecreta(std::string_view tabela, std::string_view coluna) {
  if (core::EqualsIgnoreAsciiCase(coluna, kChaveAcesso)) return true;
  const core::ClasseTabela* classe = core::Tabelas().EncontrarPorTabela(tabela);
  return classe && classe->ColunaSecreta(coluna);
}

// The items of a parenthesised list starting at tokens[i] (on "("): the
// token ranges [first, last) of each item split at top-level commas; `fim`
// gets the index after the closing parenthesis.
std::vector<Trecho> ItensDaLista(const Tokens& t, std::size_t i, std::size_t& fim) {
  std::vector<Trecho> itens;
  int nivel = 0;
  std::size_t inicio = i + 1;
  for (std::size_t k = i; k < t.size(); ++k) {
    if (t[k].ESimbolo('(')) {
      ++nivel;
    } else if (t[k].ESimbolo(')')) {
      if (--nivel == 0) {
        itens.emplace_back(inicio, k);
        fim = k + 1;
        return itens;
      }
    } else if (nivel == 1 && t[k].ESimbolo(',')) {
      itens.emplace_back(inicio, k);
      inicio = k + 1;
    }
  }
  fim = t.size();
  return itens;
}

// Items of a select list from tokens[i] up to its FROM (or the end).
std::vector<Trecho> ItensDoSelect(const Tokens& t, std::size_t i) {
  std::vector<Trecho> itens;
  int nivel = 0;
  std::size_t inicio = i;
  std::size_t k = i;
  for (; k < t.size(); ++k) {
    if (t[k].ESimbolo('(')) ++nivel;
    if (t[k].ESimbolo(')')) --nivel;
    if (nivel == 0 && (t[k].E("FROM") || t[k].ESimbolo(';'))) break;
    if (nivel == 0 && t[k].ESimbolo(',')) {
      itens.emplace_back(inicio, k);
      inicio = k + 1;
    }
  }
  itens.emplace_back(inicio, k);
  return itens;
}

// A table name at tokens[i] (a plain or quoted word), or empty.
std::string NomeTabela(const Tokens& t, std::size_t i) { return i < t.size() && t[i].ENome() ? t[i].texto : ""; }

void MarcarValor(const Tokens& t, const Trecho& item, std::vector<Trecho>& mascaras) {
  if (item.first < item.second) mascaras.emplace_back(t[item.first].inicio, t[item.second - 1].fim);
}

// INSERT INTO table (columns) VALUES (...) | SELECT ...; `i` is on INTO.
void MascararInsert(const Tokens& t, std::size_t i, std::vector<Trecho>& mascaras) {
  const std::string tabela = NomeTabela(t, i + 1);
  if (tabela.empty() || i + 2 >= t.size() || !t[i + 2].ESimbolo('(')) return;
  std::size_t k = 0;
  const std::vector<Trecho> colunas = ItensDaLista(t, i + 2, k);
  std::vector<bool> secreta;
  bool alguma = false;
  for (const Trecho& c : colunas) {
    const bool s = c.second == c.first + 1 && t[c.first].ENome() && ColunaSecreta(tabela, t[c.first].texto);
    secreta.push_back(s);
    alguma = alguma || s;
  }
  if (!alguma || k >= t.size()) return;
  std::vector<Trecho> valores;
  if (t[k].E("VALUES") && k + 1 < t.size() && t[k + 1].ESimbolo('(')) {
    std::size_t fim = 0;
    valores = ItensDaLista(t, k + 1, fim);
  } else if (t[k].E("SELECT")) {
    valores = ItensDoSelect(t, k + 1);
  }
  for (std::size_t c = 0; c < secreta.size() && c < valores.size(); ++c) {
    if (secreta[c]) MarcarValor(t, valores[c], mascaras);
  }
}

// UPDATE table SET column = value, ... [WHERE ...]; `i` is on UPDATE.
void MascararUpdate(const Tokens& t, std::size_t i, std::vector<Trecho>& mascaras) {
  const std::string tabela = NomeTabela(t, i + 1);
  std::size_t k = i + 2;
  if (tabela.empty() || k >= t.size()) return;
  if (k + 1 < t.size() && !t[k].E("SET") && t[k].ENome()) ++k;  // an alias
  if (!t[k].E("SET")) return;
  ++k;
  while (k < t.size()) {
    // column [qualified] = expression, up to a top-level comma or WHERE.
    std::size_t coluna = k;
    while (coluna + 2 < t.size() && t[coluna + 1].ESimbolo('.')) coluna += 2;
    if (coluna + 1 >= t.size() || !t[coluna + 1].ESimbolo('=')) return;
    std::size_t inicio = coluna + 2;
    std::size_t fim = inicio;
    int nivel = 0;
    for (; fim < t.size(); ++fim) {
      if (t[fim].ESimbolo('(')) ++nivel;
      if (t[fim].ESimbolo(')')) --nivel;
      if (nivel == 0 && (t[fim].ESimbolo(',') || t[fim].E("WHERE") || t[fim].ESimbolo(';') || t[fim].E("RETURNING"))) {
        break;
      }
      if (nivel < 0) break;
    }
    if (t[coluna].ENome() && ColunaSecreta(tabela, t[coluna].texto)) MarcarValor(t, {inicio, fim}, mascaras);
    if (fim >= t.size() || !t[fim].ESimbolo(',')) return;
    k = fim + 1;
  }
}

}  // namespace

std::string ScriptSemSegredos(std::string_view sql) {
  const Tokens t = LerTokensSql(sql);
  std::vector<Trecho> mascaras;
  for (std::size_t i = 0; i < t.size(); ++i) {
    // "UPDATE OR INSERT INTO" reads as an insert too.
    if (t[i].E("INTO") && i > 0 && t[i - 1].E("INSERT")) {
      MascararInsert(t, i, mascaras);
    } else if (t[i].E("UPDATE") && !(i + 1 < t.size() && t[i + 1].E("OR"))) {
      MascararUpdate(t, i, mascaras);
    }
  }
  std::sort(mascaras.begin(), mascaras.end());
  std::string out;
  std::size_t pos = 0;
  for (const Trecho& m : mascaras) {
    if (m.first < pos) continue;
    out.append(sql.substr(pos, m.first - pos));
    out += "NULL";
    pos = m.second;
  }
  out.append(sql.substr(pos));
  return out;
}

}  // namespace kvt::server
