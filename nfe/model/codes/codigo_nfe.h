#pragma once
// A coded field of a document: the member of its enumeration, and, when a
// document carried a code the layout accepts but the enumeration does not
// name yet (the technical notes add codes long after a table was written),
// that code's text. A document read and written back then says what it
// said, instead of the reader refusing it or the writer turning it into
// another code.
//
// The field reads as its member wherever a member is expected; giving it a
// member forgets any text it kept.

#include <string>
#include <utility>

namespace kvt::nfe {

template <typename E>
class CodigoNFe {
 public:
  constexpr CodigoNFe(E valor = E{}) : valor_(valor) {}  // NOLINT(google-explicit-constructor)

  CodigoNFe& operator=(E valor) {
    valor_ = valor;
    texto_.clear();
    return *this;
  }
  constexpr operator E() const { return valor_; }  // NOLINT(google-explicit-constructor)
  constexpr E Valor() const { return valor_; }

  // The code as the document wrote it, when no member of the enumeration
  // has it; empty otherwise.
  const std::string& TextoNaoTabelado() const { return texto_; }
  void SetTextoNaoTabelado(std::string texto) { texto_ = std::move(texto); }

  bool operator==(const CodigoNFe&) const = default;
  // A field that kept a code of its own is no member of the table.
  friend bool operator==(const CodigoNFe& campo, E valor) { return campo.texto_.empty() && campo.valor_ == valor; }

 private:
  E valor_;
  std::string texto_;
};

// The code of a field: the text it kept when the table has no member for
// it, else its member's code.
template <typename E>
std::string TextoDoCodigo(const CodigoNFe<E>& campo, std::string (*paraTexto)(E)) {
  return campo.TextoNaoTabelado().empty() ? paraTexto(campo.Valor()) : campo.TextoNaoTabelado();
}

}  // namespace kvt::nfe

// Declares, beside XToStr(Type), the overload for a field that may keep a
// code of its own, so that every writer writes such a code back unchanged.
#define KVT_NFE_TOSTR_CODIGO(Name, Type)                                    \
  inline std::string Name##ToStr(const ::kvt::nfe::CodigoNFe<Type>& campo) { \
    return ::kvt::nfe::TextoDoCodigo<Type>(campo, &Name##ToStr);              \
  }
