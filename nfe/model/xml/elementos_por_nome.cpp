/*
 * Walks a libxml2 subtree in document order and fills a hash table from which names are then
 * answered without another walk. Indexar builds it through ProximoNo and Incluir, and Primeiro
 * looks up with the same Procurar that Incluir uses to turn away repeated names. Entries point at
 * nodes instead of copying names, so the document must outlive the index.
 */
#include "nfe/model/xml/elementos_por_nome.h"

#include <algorithm>
#include <string>

#include "core/text/ascii.h"

namespace kvt::nfe {
namespace {

constexpr std::size_t kBaldesIniciais = 64;

// FNV-1a over the upper-cased bytes, kept here to be inlined: it runs for
// every element of every group indexed.
std::uint32_t Hash(std::string_view nome) {
  std::uint32_t hash = 2166136261u;
  for (const char c : nome) {
    // Folding case here must agree with MesmaChave, or names equal but for case would start in
    // different buckets.
    hash ^= static_cast<unsigned char>(core::UpperAscii(c));
    hash *= 16777619u;
  }
  return hash;
}

// The name an entry keeps, "prefix:name" or the name alone, against `nome`.
bool MesmaChave(const xmlNode* elemento, bool comPrefixo, std::string_view nome) {
  const std::string_view local = TextoXml(elemento->name);
  if (!comPrefixo) return core::EqualsIgnoreAsciiCase(local, nome);
  // The namespace is not null here: Indexar sets the flag only after checking it and its prefix.
  return NomeComPrefixo(nome, TextoXml(elemento->ns->prefix), local, true);
}

}  // namespace

bool NomeComPrefixo(std::string_view nome, std::string_view prefixo, std::string_view local, bool ignorarCaixa) {
  const auto iguais = [ignorarCaixa](std::string_view a, std::string_view b) {
    return ignorarCaixa ? core::EqualsIgnoreAsciiCase(a, b) : a == b;
  };
  // The size test comes first so that the colon's index is in range: "ns2:cStat" has 3 + 1 + 5
  // bytes, colon at 3.
  return nome.size() == prefixo.size() + 1 + local.size() && nome[prefixo.size()] == ':' &&
         iguais(nome.substr(0, prefixo.size()), prefixo) && iguais(nome.substr(prefixo.size() + 1), local);
}

xmlNode* ProximoNo(xmlNode* no, const xmlNode* raiz) {
  // Other node types are not entered: an entity reference's child is the entity declaration, whose
  // parent chain does not lead back here.
  if (no->children != nullptr && (no->type == XML_ELEMENT_NODE || no->type == XML_DOCUMENT_NODE)) {
    return no->children;
  }
  // Testing against the root before its siblings keeps the walk inside the group; a node outside
  // it would climb to a null parent.
  while (no != raiz) {
    if (no->next != nullptr) return no->next;
    no = no->parent;
  }
  return nullptr;
}

void ElementosPorNome::Indexar(xmlNode* raiz) {
  raiz_ = raiz;
  entradas_.clear();
  if (baldes_.empty()) baldes_.resize(kBaldesIniciais);
  std::fill(baldes_.begin(), baldes_.end(), 0);
  std::uint32_t ordem = 0;
  for (xmlNode* no = raiz; no != nullptr; no = ProximoNo(no, raiz)) {
    if (no->type != XML_ELEMENT_NODE) continue;
    Incluir(TextoXml(no->name), no, ordem, false);
    if (no->ns != nullptr && no->ns->prefix != nullptr) {
      const std::string comPrefixo = std::string(TextoXml(no->ns->prefix)) + ":" + std::string(TextoXml(no->name));
      Incluir(comPrefixo, no, ordem, true);
    }
    ++ordem;
  }
}

ElementosPorNome::Achado ElementosPorNome::Primeiro(std::string_view nome) const {
  const Entrada* entrada = Procurar(nome, Hash(nome));
  return entrada == nullptr ? Achado{} : entrada->achado;
}

// Only a name's first element is kept: every later one comes after it.
void ElementosPorNome::Incluir(std::string_view nome, xmlNode* elemento, std::uint32_t ordem, bool comPrefixo) {
  const std::uint32_t hash = Hash(nome);
  if (Procurar(nome, hash) != nullptr) return;
  entradas_.push_back({hash, {elemento, ordem}, comPrefixo});
  // With 64 buckets the 33rd entry (66 > 64) doubles the table; Espalhar places the new entry too,
  // hence the return.
  if (entradas_.size() * 2 > baldes_.size()) {
    Espalhar(baldes_.size() * 2);
    return;
  }
  const std::size_t mascara = baldes_.size() - 1;
  std::size_t i = hash & mascara;
  while (baldes_[i] != 0) i = (i + 1) & mascara;
  baldes_[i] = static_cast<std::uint32_t>(entradas_.size());
}

const ElementosPorNome::Entrada* ElementosPorNome::Procurar(std::string_view nome, std::uint32_t hash) const {
  if (baldes_.empty()) return nullptr;
  const std::size_t mascara = baldes_.size() - 1;
  // An empty bucket ends the probe, and since at least half stay empty the loop terminates.
  for (std::size_t i = hash & mascara; baldes_[i] != 0; i = (i + 1) & mascara) {
    const Entrada& entrada = entradas_[baldes_[i] - 1];
    if (entrada.hash == hash && MesmaChave(entrada.achado.elemento, entrada.comPrefixo, nome)) return &entrada;
  }
  return nullptr;
}

// Places every entry again in `baldes` buckets.
void ElementosPorNome::Espalhar(std::size_t baldes) {
  baldes_.assign(baldes, 0);
  const std::size_t mascara = baldes - 1;
  for (std::size_t posicao = 0; posicao < entradas_.size(); ++posicao) {
    std::size_t i = entradas_[posicao].hash & mascara;
    while (baldes_[i] != 0) i = (i + 1) & mascara;
    baldes_[i] = static_cast<std::uint32_t>(posicao + 1);
  }
}

}  // namespace kvt::nfe
