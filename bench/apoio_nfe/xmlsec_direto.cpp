/*
 * Signs and verifies an NFe through libxml2 and xmlsec alone. Both directions parse the text,
 * register the Id of infNFe through PrepararDocumento and lend the one shared key to a signature
 * context. Signing then fills a signature template in place and writes the document out, while
 * verifying works on the signature already present.
 */
#include "bench/apoio_nfe/xmlsec_direto.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/valid.h>
#include <xmlsec/crypto.h>
#include <xmlsec/strings.h>
#include <xmlsec/templates.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmlsec.h>
#include <xmlsec/xmltree.h>

#include <stdexcept>

#include "nfe/services/ssl/assinatura_xml.h"
#include "testing/pki_teste.h"

namespace kvt::bench {
namespace {

using kvt::teste::PkiTeste;

// The same certificate and key as an xmlsec key, made once.
xmlSecKeyPtr ChaveDireta() {
  // The static initialiser runs once, even with several threads; if it throws, the next call tries
  // again. xmlsec must be initialised before the PKCS#12 is loaded. Callers borrow the key and
  // must not free it.
  static xmlSecKeyPtr chave = [] {
    nfe::IniciarXmlSec();
    const std::string pfx = PkiTeste::Obter().empresa.DadosPFX();
    xmlSecKeyPtr lida =
        xmlSecOpenSSLAppPkcs12LoadMemory(reinterpret_cast<const xmlSecByte*>(pfx.data()),
                                         static_cast<xmlSecSize>(pfx.size()), PkiTeste::kSenhaPFX, nullptr, nullptr);
    if (lida == nullptr) throw std::runtime_error("PKCS#12 not loaded by xmlsec");
    return lida;
  }();
  return chave;
}

// Skips white space and comments between tags, which libxml2 keeps as nodes of their own.
xmlNodePtr PrimeiroElemento(xmlNodePtr no) {
  while (no != nullptr && no->type != XML_ELEMENT_NODE) no = no->next;
  return no;
}

// The NFe root, its infNFe with the Id registered, the old signature gone.
xmlNodePtr PrepararDocumento(xmlDocPtr doc, bool removerAssinatura) {
  // Expects the root's first child element to carry an Id. Without a DTD libxml2 does not know
  // that this attribute is an identifier, so xmlAddID registers it; otherwise the signature's
  // "#..." reference would find no element. Answers null when the old signature was removed or
  // none exists.
  xmlNodePtr nfe = xmlDocGetRootElement(doc);
  xmlNodePtr inf = PrimeiroElemento(nfe->children);
  xmlAttrPtr id = xmlHasProp(inf, BAD_CAST "Id");
  xmlChar* valor = xmlNodeListGetString(doc, id->children, 1);
  xmlAddID(nullptr, doc, valor, id);
  xmlFree(valor);
  xmlNodePtr assinatura = xmlSecFindChild(nfe, xmlSecNodeSignature, xmlSecDSigNs);
  if (removerAssinatura && assinatura != nullptr) {
    xmlUnlinkNode(assinatura);
    xmlFreeNode(assinatura);
    return nullptr;
  }
  return assinatura;
}

// xmlsec writes every certificate the key carries (the chain too); a note
// carries only its signer's, as the schema wants.
void SoOCertificadoDoSignatario(xmlNodePtr assinatura) {
  xmlNodePtr dados = xmlSecFindNode(assinatura, xmlSecNodeX509Data, xmlSecDSigNs);
  if (dados == nullptr) return;
  bool primeiro = true;
  for (xmlNodePtr no = dados->children; no != nullptr;) {
    // Read before the node may be freed, as its next pointer is gone afterwards.
    xmlNodePtr proximo = no->next;
    if (no->type == XML_ELEMENT_NODE && xmlStrEqual(no->name, xmlSecNodeX509Certificate)) {
      // Keeps the first certificate in document order: of three, the second and third go.
      if (!primeiro) {
        xmlUnlinkNode(no);
        xmlFreeNode(no);
      }
      primeiro = false;
    }
    no = proximo;
  }
}

}  // namespace

std::string AssinarDireto(const std::string& xml, const std::string& id) {
  xmlDocPtr doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr, XML_PARSE_NONET);
  PrepararDocumento(doc, true);
  xmlNodePtr modelo = xmlSecTmplSignatureCreate(doc, xmlSecTransformInclC14NId, xmlSecTransformRsaSha1Id, nullptr);
  xmlAddChild(xmlDocGetRootElement(doc), modelo);
  const std::string uri = "#" + id;
  xmlNodePtr referencia =
      xmlSecTmplSignatureAddReference(modelo, xmlSecTransformSha1Id, nullptr, BAD_CAST uri.c_str(), nullptr);
  // Transforms run in the order added: the signature is left out first, then the rest is
  // canonicalised and digested.
  xmlSecTmplReferenceAddTransform(referencia, xmlSecTransformEnvelopedId);
  xmlSecTmplReferenceAddTransform(referencia, xmlSecTransformInclC14NId);
  // The empty X509Data asks xmlsec to write the key's certificates there while signing.
  xmlSecTmplX509DataAddCertificate(xmlSecTmplKeyInfoAddX509Data(xmlSecTmplSignatureEnsureKeyInfo(modelo, nullptr)));
  xmlSecDSigCtxPtr contexto = xmlSecDSigCtxCreate(nullptr);
  contexto->signKey = ChaveDireta();
  // Only noted here, so that the context and document are released before the throw below.
  const bool ok = xmlSecDSigCtxSign(contexto, modelo) >= 0;
  contexto->signKey = nullptr;  // lent, not given: the key is made once
  xmlSecDSigCtxDestroy(contexto);
  // Can follow the signing because the signature covers SignedInfo and, through its digest,
  // infNFe, but not KeyInfo.
  SoOCertificadoDoSignatario(modelo);
  xmlChar* texto = nullptr;
  int tamanho = 0;
  xmlDocDumpMemoryEnc(doc, &texto, &tamanho, "UTF-8");
  std::string assinado(reinterpret_cast<const char*>(texto), static_cast<std::size_t>(tamanho));
  xmlFree(texto);
  xmlFreeDoc(doc);
  if (!ok) throw std::runtime_error("bare signing failed");
  return assinado;
}

bool VerificarDireto(const std::string& assinado) {
  xmlDocPtr doc = xmlReadMemory(assinado.data(), static_cast<int>(assinado.size()), nullptr, nullptr, XML_PARSE_NONET);
  xmlNodePtr assinatura = PrepararDocumento(doc, false);
  xmlSecDSigCtxPtr contexto = xmlSecDSigCtxCreate(nullptr);
  contexto->signKey = ChaveDireta();
  // A result of zero or more only says that the check could run; whether the signature matches is
  // in the status.
  const bool ok = xmlSecDSigCtxVerify(contexto, assinatura) >= 0 && contexto->status == xmlSecDSigStatusSucceeded;
  // Taken back first, since destroying the context would free the shared key.
  contexto->signKey = nullptr;
  xmlSecDSigCtxDestroy(contexto);
  xmlFreeDoc(doc);
  return ok;
}

}  // namespace kvt::bench
