/*
 * Recomputes the digest of an NF-e's infNFe element and compares it with a given DigestValue. The
 * text is parsed, the element's subtree is canonicalized into a memory buffer, and the hash of
 * those bytes is encoded in Base64 and compared. Any step that fails gives false, the same answer
 * as a digest that differs. Only the digest is judged: no key or certificate takes part.
 */
#include "nfe/writer/assinatura_conferida.h"

#include <libxml/c14n.h>
#include <libxml/tree.h>
#include <openssl/evp.h>

#include <memory>
#include <string>

#include "nfe/model/xml/analise_xml.h"

namespace kvt::nfe {
namespace {

// The nodes of the signed element's subtree, its attributes and the
// namespaces in scope on it: what a reference to its Id signs.
int NoDoElemento(void* elemento, xmlNodePtr no, xmlNodePtr pai) {
  // libxml2 passes namespace declarations as xmlNs structures cast to nodes; they have no parent
  // field to follow, so the climb starts at the element they are in scope on.
  xmlNodePtr atual = (no != nullptr && no->type != XML_NAMESPACE_DECL) ? no : pai;
  for (; atual != nullptr; atual = atual->parent) {
    if (atual == elemento) return 1;
  }
  return 0;
}

// Looks only at direct children of the root and returns the first match by local name, whatever
// its namespace.
xmlNodePtr AcharInfNFe(xmlNodePtr raiz) {
  if (raiz == nullptr) return nullptr;
  for (xmlNodePtr filho = raiz->children; filho != nullptr; filho = filho->next) {
    if (filho->type == XML_ELEMENT_NODE && xmlStrEqual(filho->name, BAD_CAST "infNFe")) return filho;
  }
  return nullptr;
}

// The length alone picks the algorithm: 20 bytes of SHA-1 make 28 Base64 characters, 32 of SHA-256
// make 44 and 64 of SHA-512 make 88. Other lengths give null, which the caller answers with false.
const EVP_MD* AlgoritmoPeloTamanho(std::size_t tamanhoBase64) {
  switch (tamanhoBase64) {
    case 28: return EVP_sha1();
    case 44: return EVP_sha256();
    case 88: return EVP_sha512();
    default: return nullptr;
  }
}

// Base64 in XML may be wrapped over lines; blanks left in would upset both the length test and the
// final comparison.
std::string SemBrancos(std::string_view texto) {
  std::string limpo;
  for (char c : texto) {
    if (c != ' ' && c != '\r' && c != '\n' && c != '\t') limpo += c;
  }
  return limpo;
}

struct LiberarBuffer {
  void operator()(xmlOutputBufferPtr buffer) const { xmlOutputBufferClose(buffer); }
};

}  // namespace

bool AssinaturaConfere(std::string_view nfe, std::string_view digestValue) {
  const std::string esperado = SemBrancos(digestValue);
  const EVP_MD* algoritmo = AlgoritmoPeloTamanho(esperado.size());
  if (algoritmo == nullptr) return false;

  DocumentoXml documento;
  try {
    documento = AnalisarXml(nfe);
  } catch (const ErroXml&) {
    return false;
  }
  xmlNodePtr infNFe = AcharInfNFe(xmlDocGetRootElement(documento.get()));
  if (infNFe == nullptr) return false;

  std::unique_ptr<xmlOutputBuffer, LiberarBuffer> saida(xmlAllocOutputBuffer(nullptr));
  if (!saida) return false;
  // Inclusive C14N 1.0 with comments left out. The callback is asked about each node, and what it
  // refuses, such as the Signature beside infNFe, stays out of the digest.
  if (xmlC14NExecute(documento.get(), NoDoElemento, infNFe, XML_C14N_1_0, nullptr, 0, saida.get()) < 0) return false;
  // Points into the buffer that `saida` owns, so it is valid only while `saida` lives.
  const unsigned char* canonico = xmlOutputBufferGetContent(saida.get());
  const std::size_t tamanho = xmlOutputBufferGetSize(saida.get());

  unsigned char resumo[EVP_MAX_MD_SIZE];
  unsigned int tamanhoResumo = 0;
  if (EVP_Digest(canonico, tamanho, resumo, &tamanhoResumo, algoritmo, nullptr) != 1) return false;
  // EVP_EncodeBlock also writes a terminating null, hence the extra byte. For SHA-1, 4 * ((20 + 2)
  // / 3) + 1 gives 29, and the resize below cuts it to the 28 characters written.
  std::string base64(4 * ((tamanhoResumo + 2) / 3) + 1, '\0');
  const int escrito = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(base64.data()), resumo,
                                      static_cast<int>(tamanhoResumo));
  base64.resize(static_cast<std::size_t>(escrito));
  return base64 == esperado;
}

}  // namespace kvt::nfe
