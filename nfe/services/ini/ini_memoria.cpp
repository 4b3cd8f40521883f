/*
 * Parses INI text into a vector of sections, each with a vector of keys, and answers lookups,
 * changes and a rewrite to text from it. Loading, reading and writing find names through the same
 * two search helpers, so they agree on what counts as the same name. The typed readers and writers
 * are thin layers over the plain text ones, and file order is kept throughout.
 */
#include "nfe/services/ini/ini_memoria.h"

#include <algorithm>
#include <charconv>

#include "core/text/ascii.h"

namespace kvt::nfe {
namespace {

constexpr std::string_view kBomUTF8 = "\xEF\xBB\xBF";

// For the reading and the loading side alike.
template <typename Secoes>
auto Procurar(Secoes& secoes, std::string_view nome) -> decltype(&secoes.front()) {
  // The result points into the vector itself, const or not as the caller's vector is, so adding a
  // section can leave it dangling.
  const auto it = std::find_if(secoes.begin(), secoes.end(),
                               [&](const SecaoIni& s) { return core::EqualsIgnoreAsciiCase(s.nome, nome); });
  return it == secoes.end() ? nullptr : &*it;
}

template <typename Secao>
auto ProcurarChave(Secao& secao, std::string_view nome) -> decltype(&secao.chaves.front()) {
  const auto it = std::find_if(secao.chaves.begin(), secao.chaves.end(),
                               [&](const ChaveIni& c) { return core::EqualsIgnoreAsciiCase(c.nome, nome); });
  return it == secao.chaves.end() ? nullptr : &*it;
}

}  // namespace

void TIniMemoria::Carregar(std::string_view texto) {
  secoes_.clear();
  // Left in place, the mark would stick to the first line, and a "[name]" there would not be seen
  // as a section.
  if (texto.starts_with(kBomUTF8)) texto.remove_prefix(kBomUTF8.size());
  // Stays valid across the loop: secoes_ grows only in the statement that also reassigns this
  // pointer.
  SecaoIni* atual = nullptr;
  while (!texto.empty()) {
    const std::size_t fim = texto.find('\n');
    const std::string_view linha = core::TrimView(texto.substr(0, fim));
    // A last line without a line break empties the view, which ends the loop.
    texto = fim == std::string_view::npos ? std::string_view{} : texto.substr(fim + 1);
    if (linha.empty() || linha.front() == ';') continue;
    if (linha.front() == '[' && linha.back() == ']') {
      const std::string nome = core::Trim(linha.substr(1, linha.size() - 2));
      // A repeated section name reopens the first entry, so later keys join the earlier ones.
      atual = Procurar(secoes_, nome);
      if (atual == nullptr) atual = &secoes_.emplace_back(SecaoIni{nome, {}});
      continue;
    }
    // The first "=" splits the line, so "a=b=c" is key "a" with value "b=c".
    const std::size_t igual = linha.find('=');
    // Lines outside a section or without "=" carry nothing a lookup reads.
    if (atual == nullptr || igual == std::string_view::npos) continue;
    ChaveIni chave{core::Trim(linha.substr(0, igual)), core::Trim(linha.substr(igual + 1))};
    if (ProcurarChave(*atual, chave.nome) == nullptr) atual->chaves.push_back(std::move(chave));
  }
}

const SecaoIni* TIniMemoria::Secao(std::string_view nome) const {
  return Procurar(secoes_, nome);
}

std::string TIniMemoria::Ler(std::string_view secao, std::string_view chave) const {
  const SecaoIni* s = Secao(secao);
  if (s == nullptr) return {};
  const ChaveIni* c = ProcurarChave(*s, chave);
  return c == nullptr ? std::string{} : c->valor;
}

void TIniMemoria::Escrever(std::string_view secao, std::string_view chave, std::string_view valor) {
  SecaoIni* s = Procurar(secoes_, secao);
  // The pointer is taken from emplace_back, after any reallocation, and secoes_ does not change
  // again before it is used.
  if (s == nullptr) s = &secoes_.emplace_back(SecaoIni{std::string(secao), {}});
  ChaveIni* c = ProcurarChave(*s, chave);
  // A key that exists keeps its place and its spelling; only the value is replaced.
  if (c == nullptr) c = &s->chaves.emplace_back(ChaveIni{std::string(chave), {}});
  c->valor = valor;
}

std::string TIniMemoria::LerTexto(std::string_view secao, std::string_view chave, const std::string& padrao) const {
  const SecaoIni* s = Secao(secao);
  // Does not go through Ler, which gives an empty text both for a missing key and for a key stored
  // empty; only the missing one takes padrao.
  const ChaveIni* c = s == nullptr ? nullptr : ProcurarChave(*s, chave);
  return c == nullptr ? padrao : c->valor;
}

long long TIniMemoria::LerInteiro(std::string_view secao, std::string_view chave, long long padrao) const {
  const std::string texto = Ler(secao, chave);
  long long valor = 0;
  const auto [fim, erro] = std::from_chars(texto.data(), texto.data() + texto.size(), valor);
  // The whole value must be a number in range: "12x" stops before the end and an overflow sets
  // erro, and both give padrao.
  return erro == std::errc{} && fim == texto.data() + texto.size() && !texto.empty() ? valor : padrao;
}

bool TIniMemoria::LerBool(std::string_view secao, std::string_view chave, bool padrao) const {
  // Any whole number other than 0 reads as true, while a word such as "true" is not a number and
  // gives padrao.
  return LerInteiro(secao, chave, padrao ? 1 : 0) != 0;
}

void TIniMemoria::EscreverBool(std::string_view secao, std::string_view chave, bool valor) {
  Escrever(secao, chave, valor ? "1" : "0");
}

void TIniMemoria::EscreverInteiro(std::string_view secao, std::string_view chave, long long valor) {
  Escrever(secao, chave, std::to_string(valor));
}

std::string TIniMemoria::Texto() const {
  std::string texto;
  for (const SecaoIni& secao : secoes_) {
    texto += "[" + secao.nome + "]\n";
    // Comment lines are not stored by Carregar, so a load followed by this call drops them.
    for (const ChaveIni& chave : secao.chaves) texto += chave.nome + "=" + chave.valor + "\n";
    texto += "\n";
  }
  return texto;
}

}  // namespace kvt::nfe
