#pragma once
// Enveloped XML signatures of fiscal documents (xmlsec over OpenSSL): the
// element that holds the Id is signed in the parsed document, canonical XML
// 1.0, RSA with the chosen digest, the signer's certificate in KeyInfo.
// Nothing else of the text changes: what comes after the signed element
// stays, and the document is neither indented nor normalised afterwards.

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <optional>
#include <string>
#include <string_view>

#include "nfe/model/fiscal/excecoes_dfe.h"
#include "nfe/model/fiscal/modelo_assinatura.h"

namespace kvt::nfe {

// Which element is signed and where its signature goes.
struct AlvoAssinatura {
  // The element that receives the Signature as its last child: the nearest
  // ancestor of `infElement` of that name (its parent when empty).
  std::string_view docElement;
  // The element whose Id the signature references (its first occurrence
  // that carries the Id attribute).
  std::string_view infElement;
  // The Id attribute's name; "Id" when empty.
  std::string_view idAttr;
  // When given, the Signature element's own Id.
  std::string_view idSignature;
};

// The signed document. A declaration naming UTF-8 at the start is kept; the
// text comes out as UTF-8. A signature already inside `docElement` is
// replaced. Malformed XML, a missing element or Id, or a failed signature
// raise EKVTDFeException.
std::string AssinarXML(std::string_view xml, const AlvoAssinatura& alvo, TSSLDgst digest, X509* certificado,
                       EVP_PKEY* chave);

// The same for every element named `alvo.infElement` in one parsed
// document (the events of a batch): each gets its own signature in its own
// nearest `docElement`, in document order. The first failure raises, and
// nothing is returned.
std::string AssinarCadaXML(std::string_view xml, const AlvoAssinatura& alvo, TSSLDgst digest, X509* certificado,
                           EVP_PKEY* chave);

// What the one verified signature of a document holds.
struct AssinaturaConferida {
  std::string certificado;  // the signer's certificate, DER
  std::string digest;       // the DigestValue of its reference, as written
  // The verified `docElement` serialised from the parse as a document of
  // its own (UTF-8, no declaration), the namespaces and the xml:*
  // attributes it takes from around it declared on it: what is stored of a
  // signed document, never a cut of the text it came in.
  std::string elemento;
};

// Content beside a signed element that its signature does not cover (an
// element, a text or an attribute the layout does not put there), named
// in a sentence: a document holding it is refused whatever its signature.
class ConteudoNaoAssinado : public EKVTDFeException {
 public:
  using EKVTDFeException::EKVTDFeException;
};

// Checks the signature beside `infElement` with the public key of the
// certificate it carries. Only one Reference is accepted, to the Id of that
// element, with the enveloped and canonical XML 1.0 transforms alone. A
// document is read once, so the element checked must be the one any reader
// takes: `docElement` appears once, the signed element is the first of its
// name, the verified Signature is the first element of that name in the
// document (any namespace) and the only one inside `docElement`, and it
// holds one DigestValue; later signatures (an authority's of its own
// reply) are accepted only in the XML-DSig namespace, outside `docElement`.
// The verified Signature holds SignedInfo, SignatureValue and KeyInfo (its
// X509Data and certificate) and nothing else, and the document holds no
// processing instruction, comment or CDATA section holding markup inside
// its root element: each can carry text that no signature covers and that
// a reader of the text may take for the document (what lies outside the
// root is no part of what is read or kept; DocumentoComoLido gives the
// text a reader and this check read alike). When `docElement` is an NF-e's
// NFe or an event's evento, it holds the signed element, the frame its
// layout allows (an NFe's infNFeSupl; an evento's versao attribute) and the
// Signature, in that order, and nothing else: anything beside raises
// ConteudoNaoAssinado naming it. False with the reason in `msgErro` for
// anything else. When it holds, the carried certificate, the
// digest and the serialised element go to `conferida` (when given): whose
// certificate it is, the signature alone does not say.
bool VerificarAssinaturaXML(std::string_view xml, const AlvoAssinatura& alvo, std::string& msgErro,
                            AssinaturaConferida* conferida = nullptr);

// The first element named `nome` (any namespace) of the document `xml`,
// serialised from the parse as AssinaturaConferida::elemento is; nullopt
// when the text does not parse or holds none.
std::optional<std::string> ElementoSerializadoXML(std::string_view xml, std::string_view nome);

// Whether two Base64 digests hold the same bytes, blanks and line breaks
// ignored as Base64 allows; false when either is empty or no Base64.
bool MesmoDigest(std::string_view a, std::string_view b);

// xmlsec started once for the process (thread-safe; signatures written
// without line breaks in their Base64 values).
void IniciarXmlSec();

}  // namespace kvt::nfe
