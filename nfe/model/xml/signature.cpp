/*
 * Writes and reads the Signature element of a signed document. GerarXML emits the groups in
 * document order through the block's own Gerador, and LerXML fills the same four values from a
 * reader. The reference is stored bare in uri_, so every way in passes through SetURI or copies a
 * value that already did. The algorithm identifiers are constants written on each call, and LerXML
 * does not compare them with what a document declares.
 */
#include "nfe/model/xml/signature.h"

#include "nfe/model/xml/leitor.h"

namespace kvt::nfe {
namespace {

constexpr const char* kNamespaceXmlDsig = "http://www.w3.org/2000/09/xmldsig#";
constexpr const char* kCanonicalXml = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315";
constexpr const char* kRsaSha1 = "http://www.w3.org/2000/09/xmldsig#rsa-sha1";
constexpr const char* kEnvelopedSignature = "http://www.w3.org/2000/09/xmldsig#enveloped-signature";
constexpr const char* kSha1 = "http://www.w3.org/2000/09/xmldsig#sha1";

// The values are Base64 and the signing layer fills them in place, so they
// bypass the text filter; they are still escaped.
constexpr bool kSemFiltro = false;

}  // namespace

// Both "#NFe35" and "##NFe35" are kept as "NFe35"; an empty text or one of only "#" leaves uri_
// empty, which GerarXML writes as a reference to the whole document.
void TSignature::SetURI(std::string_view uri) {
  const std::size_t inicio = uri.find_first_not_of('#');
  uri_ = inicio == std::string_view::npos ? std::string() : std::string(uri.substr(inicio));
}

void TSignature::Clear() {
  uri_.clear();
  DigestValue.clear();
  SignatureValue.clear();
  X509Certificate.clear();
}

void TSignature::Assign(const TSignature& origem) {
  uri_ = origem.uri_;
  DigestValue = origem.DigestValue;
  SignatureValue = origem.SignatureValue;
  X509Certificate = origem.X509Certificate;
}

bool TSignature::GerarXML() {
  TGerador& g = Gerador;
  // The writer is reused between calls, so old text would precede the new element and old alerts
  // would make the final check return false.
  g.ArquivoFormatoXML.clear();
  g.ListaDeAlertas.clear();
  g.Opcoes.TagVaziaNoFormatoResumido = false;

  // An empty URI refers to the whole document.
  const std::string referencia = uri_.empty() ? std::string() : "#" + uri_;

  g.wGrupo("Signature", "XS01", true, {{"xmlns", kNamespaceXmlDsig}});
  g.wGrupo("SignedInfo", "XS02");
  g.wGrupo("CanonicalizationMethod/", "XS03", true, {{"Algorithm", kCanonicalXml}});
  g.wGrupo("SignatureMethod/", "XS05", true, {{"Algorithm", kRsaSha1}});
  g.wGrupo("Reference", "XS07", true, {{"URI", referencia}});
  g.wGrupo("Transforms", "XS10");
  // Transforms apply in the order listed: the Signature element is first taken out of the signed
  // content, and the remainder is canonicalised before it is digested.
  g.wGrupo("Transform/", "SX12", true, {{"Algorithm", kEnvelopedSignature}});
  g.wGrupo("Transform/", "SX12", true, {{"Algorithm", kCanonicalXml}});
  g.wGrupo("/Transforms");
  g.wGrupo("DigestMethod/", "XS15", true, {{"Algorithm", kSha1}});
  g.wCampo(tcStr, "XS17", "DigestValue", 0, 999, 1, DigestValue, "Digest Value", kSemFiltro);
  g.wGrupo("/Reference");
  g.wGrupo("/SignedInfo");
  g.wCampo(tcStr, "XS18", "SignatureValue", 0, 999, 1, SignatureValue, "Signature Value", kSemFiltro);
  g.wGrupo("KeyInfo", "XS19");
  g.wGrupo("X509Data", "XS20");
  g.wCampo(tcStr, "XS21", "X509Certificate", 0, 999, 1, X509Certificate, "X509 Certificate", kSemFiltro);
  g.wGrupo("/X509Data");
  g.wGrupo("/KeyInfo");
  g.wGrupo("/Signature");
  return g.ListaDeAlertas.empty();
}

void TSignature::LerXML(TLeitor& leitor) {
  SetURI(leitor.rAtributo("Reference URI="));
  DigestValue = leitor.rCampo(tcStr, "DigestValue").AsText();
  SignatureValue = leitor.rCampo(tcStr, "SignatureValue").AsText();
  X509Certificate = leitor.rCampo(tcStr, "X509Certificate").AsText();
}

}  // namespace kvt::nfe
