#pragma once
// ElementosPorNome indexes one group of a parsed document (the group's own
// element and every element inside it) by name, letter case ignored,
// keeping for each name the first element in document order. The reader
// asks each group for dozens of optional elements a note seldom has; a walk
// over the group for every one of them made a note cost more with each
// element the model learnt to read. Indexed once per group, an element
// costs one look-up, present or absent, in whatever order the document
// writes the group's children.

#include <libxml/tree.h>

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "nfe/model/xml/texto_libxml.h"

namespace kvt::nfe {

// The node after `no` in document order, staying inside `raiz`.
xmlNode* ProximoNo(xmlNode* no, const xmlNode* raiz);

// Whether `nome` is `prefixo`, a colon and `local`.
bool NomeComPrefixo(std::string_view nome, std::string_view prefixo, std::string_view local, bool ignorarCaixa);

class ElementosPorNome {
 public:
  struct Achado {
    xmlNode* elemento = nullptr;  // null when the group has no element so named
    std::uint32_t ordem = 0;      // the element's place among the group's elements in document order
  };

  // Indexes the elements of `raiz`, reusing the room of the group indexed before.
  void Indexar(xmlNode* raiz);
  const xmlNode* Raiz() const { return raiz_; }

  // The first element whose name alone ("cStat") or with its prefix
  // ("ns2:cStat") is `nome`, letter case ignored.
  Achado Primeiro(std::string_view nome) const;

 private:
  struct Entrada {
    std::uint32_t hash;
    Achado achado;
    bool comPrefixo;  // the name kept is "prefix:name"
  };

  void Incluir(std::string_view nome, xmlNode* elemento, std::uint32_t ordem, bool comPrefixo);
  const Entrada* Procurar(std::string_view nome, std::uint32_t hash) const;
  void Espalhar(std::size_t baldes);

  xmlNode* raiz_ = nullptr;
  std::vector<Entrada> entradas_;
  // Open addressing: each bucket holds an entry's position plus one, 0 when
  // empty; the size is a power of two kept at least twice the entries.
  std::vector<std::uint32_t> baldes_;
};

}  // namespace kvt::nfe
