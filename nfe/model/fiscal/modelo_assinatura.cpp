/*
 * Prepares and inspects XML signatures as text, without parsing the XML or computing any
 * cryptography. One function detects a signature already present, another extracts the id of the
 * element to sign, and a third builds the Signature block around that id, with the digest and
 * signature values left empty. The functions share only the algorithm namespaces.
 */
#include "nfe/model/fiscal/modelo_assinatura.h"

#include "core/text/ascii.h"
#include "nfe/model/fiscal/excecoes_dfe.h"
#include "nfe/model/xml/escape_xml.h"

namespace kvt::nfe {
namespace {

constexpr std::string_view kDSig = "http://www.w3.org/2000/09/xmldsig#";
// The identifiers are split by standard: RSA with SHA-256 or SHA-512 is named under xmldsig-more,
// the matching digests under xmlenc, and both SHA-1 names under the base namespace.
constexpr std::string_view kDSigMore = "http://www.w3.org/2001/04/xmldsig-more#";
constexpr std::string_view kXmlEnc = "http://www.w3.org/2001/04/xmlenc#";
constexpr std::string_view kC14N = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315";

struct Algoritmos {
  std::string assinatura;
  std::string resumo;
};

Algoritmos AlgoritmosDe(TSSLDgst digest) {
  switch (digest) {
    case dgstSHA256:
      return {std::string(kDSigMore) + "rsa-sha256", std::string(kXmlEnc) + "sha256"};
    case dgstSHA512:
      return {std::string(kDSigMore) + "rsa-sha512", std::string(kXmlEnc) + "sha512"};
    // Every other digest value ends up as SHA-1, including one added to the enum later without a
    // case here.
    default:
      return {std::string(kDSig) + "rsa-sha1", std::string(kDSig) + "sha1"};
  }
}

}  // namespace

bool DocumentoTemAssinatura(std::string_view xml) {
  const std::string_view marca = "<signature";
  // Adding on the left side keeps the unsigned arithmetic from wrapping when the text is shorter
  // than the mark.
  for (std::size_t i = 0; i + marca.size() <= xml.size(); ++i) {
    if (core::EqualsIgnoreAsciiCase(xml.substr(i, marca.size()), marca)) return true;
  }
  return false;
}

std::string MontarModeloAssinatura(std::string_view idReferencia, bool comX509, std::string_view atributosExtras,
                                   TSSLDgst digest) {
  const Algoritmos alg = AlgoritmosDe(digest);
  // An id such as NFe35 becomes "#NFe35"; an empty id gives an empty URI, which in XML signatures
  // refers to the whole document.
  const std::string uri = idReferencia.empty() ? std::string() : "#" + EscaparAtributoXML(idReferencia);
  std::string s;
  // atributosExtras goes in unescaped right after the closing quote, so it must be well-formed and
  // begin with a space.
  s.append("<Signature xmlns=\"").append(kDSig).append("\"").append(atributosExtras).append(">");
  s.append("<SignedInfo>");
  s.append("<CanonicalizationMethod Algorithm=\"").append(kC14N).append("\" />");
  s.append("<SignatureMethod Algorithm=\"").append(alg.assinatura).append("\" />");
  s.append("<Reference URI=\"").append(uri).append("\">");
  s.append("<Transforms>");
  // Leaves the Signature element out of the digest; without it, inserting the signature into the
  // signed content would change that digest.
  s.append("<Transform Algorithm=\"").append(kDSig).append("enveloped-signature\" />");
  s.append("<Transform Algorithm=\"").append(kC14N).append("\" />");
  s.append("</Transforms>");
  s.append("<DigestMethod Algorithm=\"").append(alg.resumo).append("\" />");
  s.append("<DigestValue></DigestValue>");
  s.append("</Reference>");
  s.append("</SignedInfo>");
  s.append("<SignatureValue></SignatureValue>");
  s.append("<KeyInfo>");
  if (comX509) s.append("<X509Data><X509Certificate></X509Certificate></X509Data>");
  s.append("</KeyInfo>");
  s.append("</Signature>");
  return s;
}

// Returns the bare id, without the "#" that MontarModeloAssinatura adds: Id="NFe35" gives NFe35. A
// missing attribute gives an empty text, while a missing quote throws.
std::string ObterURIReferencia(std::string_view xml, std::string_view nomeAtributo) {
  const std::string procurado = std::string(nomeAtributo.empty() ? "Id" : nomeAtributo) + "=";
  const std::size_t inicio = xml.find(procurado);
  if (inicio == std::string_view::npos) return {};
  const std::size_t abre = xml.find('"', inicio + 2);
  if (abre == std::string_view::npos) throw EKVTDFeException("Não encontrei inicio do URI: aspas inicial");
  const std::size_t fecha = xml.find('"', abre + 1);
  if (fecha == std::string_view::npos) throw EKVTDFeException("Não encontrei inicio do URI: aspas final");
  return std::string(xml.substr(abre + 1, fecha - abre - 1));
}

}  // namespace kvt::nfe
