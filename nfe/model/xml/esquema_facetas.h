#pragma once
// The facets an XML schema gives each element and attribute of a document
// (patterns, enumerations, lengths), arranged as the tree of elements the
// schema allows, so that a writer can check every value where it writes
// it, before the document exists. Structure (order, occurrences, choices)
// is not checked here: the writers build it.
//
// A tree is built once from the schema files and never changes, so one
// tree serves every thread.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kvt::nfe {

class EsquemaFacetas {
 public:
  class TipoSimples;
  // One element the schema allows: its children, its attributes and, when
  // its content is a value, the type of that value (null: not checked).
  struct Elemento {
    std::string nome;
    const TipoSimples* tipo = nullptr;
    std::vector<std::unique_ptr<Elemento>> filhos;
    std::vector<std::pair<std::string, const TipoSimples*>> atributos;

    // The child named `nome`, or null. `cursor` is where the search starts,
    // 0 for a group just opened; it is left after the child found, as
    // children are written in the schema's order, so that the next one is
    // usually found at the first try.
    const Elemento* Filho(std::string_view nome, std::size_t& cursor) const;
    const TipoSimples* Atributo(std::string_view nome) const;
  };

  // Reads `arquivo` and the files it includes; the global element `raiz`
  // becomes the root. Throws std::runtime_error when a file cannot be read
  // or the root is not declared.
  EsquemaFacetas(const std::filesystem::path& arquivo, std::string_view raiz);
  ~EsquemaFacetas();
  EsquemaFacetas(const EsquemaFacetas&) = delete;
  EsquemaFacetas& operator=(const EsquemaFacetas&) = delete;

  const Elemento& Raiz() const { return *raiz_; }

  // Whether the value (as the document carries it, unescaped) satisfies
  // every facet of its type.
  static bool Aceita(const TipoSimples& tipo, std::string_view valor);
  // Whether checking the type costs enough (a pattern) to remember the
  // values it accepted.
  static bool ValeLembrar(const TipoSimples& tipo);
  // The type's place among this schema's types, from 0 (for a caller's
  // tables of remembered values); Tipos() of them in all.
  static std::size_t Indice(const TipoSimples& tipo);
  std::size_t Tipos() const { return tipos_.size(); }

 private:
  class Leitor;
  std::vector<std::unique_ptr<TipoSimples>> tipos_;
  std::unique_ptr<Elemento> raiz_;
};

// The tree of an NFe of layout 4.00 (nfe_v4.00.xsd of the project's schema
// folder), built at the first call. Throws std::runtime_error, at that call
// and every later one, when the schema cannot be read.
const EsquemaFacetas& EsquemaNFe400();

}  // namespace kvt::nfe
