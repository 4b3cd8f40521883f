#pragma once
// The document-level rules, split by the notes they apply to. Shared by
// the files of those tables only.

#include <cstddef>
#include <initializer_list>
#include <span>
#include <string_view>

#include "core/money/currency.h"
#include "core/text/ascii.h"
#include "nfe/services/rules/regras_negocio.h"

namespace kvt::nfe::regras {

// A rule checked once for each element of a group (a duplicate, an
// authorised downloader): `indice` is the element's position.
struct RegraPorElemento {
  std::string_view Mensagem;
  bool (*Quebrada)(const ContextoRegras&, std::size_t indice);
};

// For each of `quantos` elements in order, every rule of `regras` in
// order: a rule breaks at most once per element.
void AplicarPorElemento(std::span<const RegraPorElemento> regras, std::size_t quantos, const ContextoRegras& contexto,
                        ErrosRegras& erros);

// The model-65 table, the model-55 table with the invoice rules.
void ValidarRegrasDocumentoNFCe(const ContextoRegras& contexto, ErrosRegras& erros);
void ValidarRegrasDocumentoNFe(const ContextoRegras& contexto, ErrosRegras& erros);

// Not blank once trimmed.
inline bool Preenchido(std::string_view texto) { return !core::TrimView(texto).empty(); }
inline bool Positivo(core::Currency valor) { return valor > core::Currency(); }

// Whether a coded field holds one of the members.
template <typename Campo, typename E>
bool UmDe(const Campo& campo, std::initializer_list<E> membros) {
  for (E membro : membros) {
    if (campo == membro) return true;
  }
  return false;
}

// Whether a state abbreviation is in a list of them.
bool UFNaLista(std::string_view uf, std::span<const std::string_view> lista);

// The state part of a municipality code: its first two characters read as
// a number, 0 when they are not one.
int UFDoMunicipio(int codigoMunicipio);

}  // namespace kvt::nfe::regras
