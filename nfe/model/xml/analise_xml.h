#pragma once
// Parsing of XML that comes from outside (stored notes, supplier files,
// tax-authority answers). Every document is parsed the same guarded way:
// no network access, no DTD (a document that declares one is refused, so
// no entity can be defined, let alone expanded) and a size limit. The
// libxml2 headers stay in the .cpp files; callers only see an opaque
// document handle.

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

struct _xmlDoc;

namespace kvt::nfe {

// The largest XML text accepted, in bytes.
inline constexpr std::size_t kTamanhoMaximoXml = 32u * 1024u * 1024u;

// A text that is not a well-formed, acceptable XML document.
class ErroXml : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct LiberarDocumentoXml {
  void operator()(_xmlDoc* documento) const;
};
using DocumentoXml = std::unique_ptr<_xmlDoc, LiberarDocumentoXml>;

// Parses an XML text, a leading byte-order mark skipped, in the encoding
// CodificacaoDeLeitura gives (converted to UTF-8). Throws ErroXml with the
// reason and the line for a malformed text, a DTD, a text above the size
// limit or an empty text.
DocumentoXml AnalisarXml(std::string_view texto);

// A document from outside as this system reads it: parsed as AnalisarXml
// parses, its root element written again as UTF-8 after the UTF-8
// declaration. Comments and processing instructions outside the root are
// dropped; a comment inside is dropped too (no canonical form, and so no
// signature, holds one); a CDATA section becomes the escaped text it holds
// (as in the canonical form). A processing instruction inside the root is
// refused (MarcacaoRecusada): the canonical form keeps it, so it cannot be
// dropped, and a reader of the text could take what it holds for the
// document. Whoever reads a document and checks its signature reads this
// text, so that both read the same characters and elements.
std::string DocumentoComoLido(std::string_view texto);

// A markup a fiscal document does not take, named in a sentence.
class MarcacaoRecusada : public ErroXml {
 public:
  using ErroXml::ErroXml;
};

// The text with no attribute of the XML namespace (xml:space, xml:lang ...):
// the layouts' schemas declare none, while the signature of an element
// inherits them from the elements around it. Throws ErroXml as AnalisarXml.
std::string SemAtributosDoXml(std::string_view texto);

// Why the text is not an acceptable XML document; empty when it is.
std::string MotivoXmlInvalido(std::string_view texto);

// Why the text cannot stand as the content of an element (elements, text,
// comments, in balanced form); empty when it can.
std::string MotivoFragmentoXmlInvalido(std::string_view fragmento);

// The encoding the text's XML declaration names ("ISO-8859-1"); empty when
// it names none.
std::string CodificacaoDeclarada(std::string_view texto);

// The encoding a document's text is read in: empty (UTF-8) when the text is
// UTF-8 already, whatever its declaration names (a document that arrives
// as text, a JSON string, holds characters, not the bytes of its label;
// bytes of a single-byte encoding with any accent are never UTF-8); else
// the encoding its declaration names. The one rule of every reader: the
// parser, the NF-e reader and the signature check.
std::string CodificacaoDeLeitura(std::string_view texto);

// A piece of a document written in `codificacao`, as UTF-8 (the piece itself
// when that is UTF-8 or empty). Throws ErroXml for an encoding this system
// cannot convert or bytes that are not of it.
std::string TrechoEmUtf8(std::string_view trecho, std::string_view codificacao);

// The text without a leading UTF-8 byte-order mark.
std::string_view SemMarcaDeOrdem(std::string_view texto);

}  // namespace kvt::nfe
