#pragma once
// The bytes of one element exactly as a document holds them. A signed
// element must travel as it was signed: parsing it and writing it out
// again may change its bytes (quotes, empty elements, references), and the
// reader keeps the original text of what an authority has signed or sent.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kvt::nfe {

struct TrechoXml {
  std::size_t inicio;   // offset of the "<" of the start tag
  std::size_t tamanho;  // up to and including the end tag's ">"
};

// Just after the ">" that ends the tag starting at `pos`, past quoted
// attribute values (which may hold ">"); npos when the text ends first.
std::size_t FimDaTag(std::string_view texto, std::size_t pos);

// The first element whose local name is `nome` (with or without a
// prefix) in a well-formed `texto`; comments, CDATA sections, processing
// instructions and the declaration are skipped. nullopt when there is none.
std::optional<TrechoXml> LocalizarElemento(std::string_view texto, std::string_view nome);

// The element `nome` exactly as the document holds it: what an issuer or an
// authority signed must be given back byte for byte. A document in another
// declared encoding gives it in UTF-8, the encoding every document of this
// system is kept in (a signature is over the characters, not over their
// bytes, so it still holds). nullopt when there is none.
std::optional<std::string> TextoOriginal(std::string_view documento, std::string_view nome);

}  // namespace kvt::nfe
