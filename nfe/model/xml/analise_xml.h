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

// Parses an XML text: in the encoding its declaration names (converted to
// UTF-8), else UTF-8 (a leading byte-order mark is skipped). Throws ErroXml with the reason and
// the line for a malformed text, a DTD, a text above the size limit or an
// empty text.
DocumentoXml AnalisarXml(std::string_view texto);

// Why the text is not an acceptable XML document; empty when it is.
std::string MotivoXmlInvalido(std::string_view texto);

// Why the text cannot stand as the content of an element (elements, text,
// comments, in balanced form); empty when it can.
std::string MotivoFragmentoXmlInvalido(std::string_view fragmento);

// The encoding the text's XML declaration names ("ISO-8859-1"); empty when
// it names none.
std::string CodificacaoDeclarada(std::string_view texto);

// A piece of a document written in `codificacao`, as UTF-8 (the piece itself
// when that is UTF-8 or empty). Throws ErroXml for an encoding this system
// cannot convert or bytes that are not of it.
std::string TrechoEmUtf8(std::string_view trecho, std::string_view codificacao);

// The text without a leading UTF-8 byte-order mark.
std::string_view SemMarcaDeOrdem(std::string_view texto);

}  // namespace kvt::nfe
