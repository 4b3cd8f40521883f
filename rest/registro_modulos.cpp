/*
 * Derives a verb and path name from each declared method name and stores modules and methods for
 * lookup. Registration runs through the two Adicionar methods, which refuse a duplicate with
 * std::logic_error. Lookups return raw pointers into the registry's own storage, with no locking,
 * so registration must be over before requests start looking things up.
 */
#include "rest/registro_modulos.h"

#include <algorithm>
#include <stdexcept>

namespace kvt::rest {
namespace {

// The size test comes first so the index after the prefix is in range: "Accept" alone fails, as
// does "Acceptable", whose next letter is lower case.
bool PrefixoSeguidoDeMaiuscula(std::string_view nome, std::string_view prefixo) {
  return nome.size() > prefixo.size() && nome.substr(0, prefixo.size()) == prefixo && nome[prefixo.size()] >= 'A' &&
         nome[prefixo.size()] <= 'Z';
}

}  // namespace

const char* NomeVerbo(VerboHttp verbo) {
  switch (verbo) {
    case VerboHttp::Get: return "GET";
    case VerboHttp::Put: return "PUT";
    case VerboHttp::Post: return "POST";
    case VerboHttp::Delete: return "DELETE";
  }
  return "GET";
}

NomeRest NomeRestDoMetodo(std::string_view nome) {
  // Each of the three prefixes has 6 letters: "UpdateOrdenado" becomes POST with "Ordenado".
  if (PrefixoSeguidoDeMaiuscula(nome, "Accept")) return {VerboHttp::Put, std::string(nome.substr(6))};
  if (PrefixoSeguidoDeMaiuscula(nome, "Update")) return {VerboHttp::Post, std::string(nome.substr(6))};
  if (PrefixoSeguidoDeMaiuscula(nome, "Cancel")) return {VerboHttp::Delete, std::string(nome.substr(6))};
  return {VerboHttp::Get, std::string(nome)};
}

// The pointer goes into metodos_, so a later Adicionar may invalidate it by growing the vector.
const MetodoRest* ClasseServidor::Encontrar(VerboHttp verbo, std::string_view nomeRest) const {
  for (const MetodoRest& m : metodos_) {
    if (m.rest.verbo != verbo) continue;
    if (core::EqualsIgnoreAsciiCase(m.rest.nome, nomeRest)) return &m;
  }
  // A GET path may name a Get method without its prefix.
  if (verbo == VerboHttp::Get) {
    // Runs only when no full name matched: with both "Item" and "GetItem" present, the path "item"
    // gives "Item".
    for (const MetodoRest& m : metodos_) {
      if (m.rest.verbo == VerboHttp::Get && PrefixoSeguidoDeMaiuscula(m.rest.nome, "Get") &&
          core::EqualsIgnoreAsciiCase(std::string_view(m.rest.nome).substr(3), nomeRest)) {
        return &m;
      }
    }
  }
  return nullptr;
}

bool ClasseServidor::TemNome(std::string_view nomeRest) const {
  for (VerboHttp v : {VerboHttp::Get, VerboHttp::Put, VerboHttp::Post, VerboHttp::Delete}) {
    if (Encontrar(v, nomeRest)) return true;
  }
  return false;
}

void ClasseServidor::Adicionar(std::string nomeDeclarado, std::vector<TipoArgumento> argumentos,
                               InvocadorMetodo invocar, bool leCorpoJson) {
  NomeRest rest = NomeRestDoMetodo(nomeDeclarado);
  // Encontrar also matches Get names without their prefix, so "Item" is refused once "GetItem" is
  // there.
  if (Encontrar(rest.verbo, rest.nome)) throw std::logic_error("método REST declarado duas vezes: " + nomeDeclarado);
  metodos_.push_back({std::move(nomeDeclarado), std::move(rest), std::move(argumentos), invocar, leCorpoJson});
}

ClasseServidor& RegistroModulos::Adicionar(std::string nome, ClasseServidor::Fabrica fabrica) {
  auto classe = std::make_unique<ClasseServidor>(nome, fabrica);
  // The object stays put on the heap when the pointer moves or the map rehashes, so this reference
  // stays good for the ClasseModulo that keeps it.
  ClasseServidor& ref = *classe;
  const auto [it, novo] = classes_.emplace(std::move(nome), std::move(classe));
  // Reads the key already in the map, since emplace may have emptied nome.
  if (!novo) throw std::logic_error("módulo registrado duas vezes: " + it->first);
  return ref;
}

const ClasseServidor* RegistroModulos::Encontrar(std::string_view nome) const {
  const auto it = classes_.find(std::string(nome));
  return it == classes_.end() ? nullptr : it->second.get();
}

std::vector<const ClasseServidor*> RegistroModulos::Classes() const {
  std::vector<const ClasseServidor*> lista;
  lista.reserve(classes_.size());
  for (const auto& [nome, classe] : classes_) lista.push_back(classe.get());
  // The hash map has no fixed order; sorting makes the list repeatable.
  std::sort(lista.begin(), lista.end(),
            [](const ClasseServidor* a, const ClasseServidor* b) { return a->Nome() < b->Nome(); });
  return lista;
}

RegistroModulos& Modulos() {
  static RegistroModulos registro;
  return registro;
}

}  // namespace kvt::rest
