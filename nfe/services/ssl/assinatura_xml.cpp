#include "nfe/services/ssl/assinatura_xml.h"

#include <libxml/tree.h>
#include <libxml/valid.h>
#include <libxml/xmlsave.h>
#include <xmlsec/base64.h>
#include <xmlsec/crypto.h>
#include <xmlsec/errors.h>
#include <xmlsec/openssl/evp.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmlsec.h>
#include <xmlsec/xmltree.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

#include "core/text/ascii.h"
#include "core/text/format.h"
#include "core/text/utf8.h"
#include "nfe/model/fiscal/excecoes_dfe.h"
#include "nfe/model/xml/analise_xml.h"
#include "nfe/model/xml/escape_xml.h"
#include "nfe/services/ssl/base64_texto.h"
#include "nfe/services/ssl/certificado_openssl.h"

namespace kvt::nfe {
namespace {

constexpr std::string_view kDSig = "http://www.w3.org/2000/09/xmldsig#";
constexpr std::string_view kEnveloped = "http://www.w3.org/2000/09/xmldsig#enveloped-signature";
constexpr std::string_view kC14N = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315";

struct LiberarContextoAssinatura {
  void operator()(xmlSecDSigCtx* c) const { xmlSecDSigCtxDestroy(c); }
};
using ContextoAssinatura = std::unique_ptr<xmlSecDSigCtx, LiberarContextoAssinatura>;
struct LiberarChaveXmlSec {
  void operator()(xmlSecKey* k) const { xmlSecKeyDestroy(k); }
};
using ChaveXmlSec = std::unique_ptr<xmlSecKey, LiberarChaveXmlSec>;
struct LiberarXmlChar {
  void operator()(xmlChar* t) const { xmlFree(t); }
};
using TextoXml = std::unique_ptr<xmlChar, LiberarXmlChar>;

// xmlsec reports through this; the caller turns a failure into its own
// message, so nothing reaches the process's standard error.
void SilenciarErro(const char*, int, const char*, const char*, const char*, int, const char*) {}

std::string_view Nome(const xmlNode* no) { return reinterpret_cast<const char*>(no->name); }

bool NoDSig(const xmlNode* no, std::string_view nome) {
  return no->type == XML_ELEMENT_NODE && Nome(no) == nome && no->ns != nullptr && no->ns->href != nullptr &&
         reinterpret_cast<const char*>(no->ns->href) == kDSig;
}

xmlNode* FilhoDSig(xmlNode* pai, std::string_view nome) {
  for (xmlNode* f = pai == nullptr ? nullptr : pai->children; f != nullptr; f = f->next) {
    if (NoDSig(f, nome)) return f;
  }
  return nullptr;
}

std::string Atributo(xmlNode* no, std::string_view nome) {
  const std::string n(nome);
  TextoXml valor(xmlGetNoNsProp(no, reinterpret_cast<const xmlChar*>(n.c_str())));
  return valor ? std::string(reinterpret_cast<const char*>(valor.get())) : std::string();
}

std::string_view NomeId(const AlvoAssinatura& alvo) { return alvo.idAttr.empty() ? "Id" : alvo.idAttr; }

// The first element of that name, in document order, that carries the Id
// attribute; else the first of that name at all (to say what is missing).
xmlNode* ProcurarElemento(xmlNode* no, std::string_view nome, std::string_view idAttr, xmlNode*& semId) {
  for (; no != nullptr; no = no->next) {
    if (no->type != XML_ELEMENT_NODE) continue;
    if (Nome(no) == nome) {
      const std::string a(idAttr);
      if (xmlHasProp(no, reinterpret_cast<const xmlChar*>(a.c_str())) != nullptr) return no;
      if (semId == nullptr) semId = no;
    }
    if (xmlNode* achado = ProcurarElemento(no->children, nome, idAttr, semId)) return achado;
  }
  return nullptr;
}

void ContarId(xmlNode* no, const std::string& idAttr, const std::string& valor, int& vezes) {
  for (; no != nullptr && vezes < 2; no = no->next) {
    if (no->type != XML_ELEMENT_NODE) continue;
    if (Atributo(no, idAttr) == valor) ++vezes;
    ContarId(no->children, idAttr, valor, vezes);
  }
}

struct ElementoAssinado {
  xmlNode* elemento;  // holds the Id
  xmlAttr* atributo;  // the Id attribute
  std::string id;
  xmlNode* destino;  // receives the Signature
};

// The Id of `elemento` and the element its signature belongs to. The
// reason comes back in `erro` when something is missing.
bool Completar(xmlDoc* documento, xmlNode* elemento, const AlvoAssinatura& alvo, ElementoAssinado& saida,
               std::string& erro) {
  const std::string idAttr(NomeId(alvo));
  saida.elemento = elemento;
  saida.atributo = xmlHasProp(elemento, reinterpret_cast<const xmlChar*>(idAttr.c_str()));
  saida.id = Atributo(elemento, idAttr);
  if (core::TrimView(saida.id).empty()) {
    erro = core::Format("Não encontrei o atributo %s do elemento: %s", idAttr, alvo.infElement);
    return false;
  }
  // Two elements with the same Id would let the signature cover one and the
  // reader take the other.
  // An xml:id is registered as an ID by the parser itself.
  int vezes = 0;
  ContarId(xmlDocGetRootElement(documento), idAttr, saida.id, vezes);
  const xmlAttr* registrado = xmlGetID(documento, reinterpret_cast<const xmlChar*>(saida.id.c_str()));
  if (vezes > 1 || (registrado != nullptr && registrado != saida.atributo)) {
    erro = core::Format("O Id %s aparece mais de uma vez no documento", saida.id);
    return false;
  }
  xmlNode* destino = elemento->parent;
  if (!alvo.docElement.empty()) {
    while (destino != nullptr && (destino->type != XML_ELEMENT_NODE || Nome(destino) != alvo.docElement)) {
      destino = destino->parent;
    }
  }
  if (destino == nullptr || destino->type != XML_ELEMENT_NODE) {
    erro = core::Format("Não encontrei final do elemento: </%s>", alvo.docElement);
    return false;
  }
  saida.destino = destino;
  return true;
}

// Finds the signed element, its Id and the element its signature belongs
// to. The reason comes back in `erro` when something is missing.
bool Localizar(xmlDoc* documento, const AlvoAssinatura& alvo, ElementoAssinado& saida, std::string& erro) {
  const std::string idAttr(NomeId(alvo));
  xmlNode* semId = nullptr;
  xmlNode* elemento = ProcurarElemento(xmlDocGetRootElement(documento), alvo.infElement, idAttr, semId);
  if (elemento == nullptr) {
    erro = semId != nullptr ? core::Format("Não encontrei o atributo %s do elemento: %s", idAttr, alvo.infElement)
                            : core::Format("Não encontrei o elemento: %s", alvo.infElement);
    return false;
  }
  return Completar(documento, elemento, alvo, saida, erro);
}

// Every element of that name, in document order.
void ProcurarTodos(xmlNode* no, std::string_view nome, std::vector<xmlNode*>& achados) {
  for (; no != nullptr; no = no->next) {
    if (no->type != XML_ELEMENT_NODE) continue;
    if (Nome(no) == nome) achados.push_back(no);
    ProcurarTodos(no->children, nome, achados);
  }
}

// Marks the Id attribute as an ID of the document, so that the reference
// "#Id" resolves to that element alone.
bool RegistrarId(xmlDoc* documento, ElementoAssinado& alvo) {
  const xmlAttr* registrado = xmlGetID(documento, reinterpret_cast<const xmlChar*>(alvo.id.c_str()));
  if (registrado != nullptr) return registrado == alvo.atributo;
  return xmlAddID(nullptr, documento, reinterpret_cast<const xmlChar*>(alvo.id.c_str()), alvo.atributo) != nullptr;
}

DocumentoXml Analisar(std::string_view xml, std::string_view contexto) {
  try {
    return AnalisarXml(xml);
  } catch (const ErroXml& erro) {
    throw EKVTDFeException(core::Format("%s: %s", contexto, erro.what()));
  }
}

// The Signature template inside `destino`, replacing an earlier one.
xmlNode* InserirModelo(xmlDoc* documento, const ElementoAssinado& alvo, const AlvoAssinatura& pedido, TSSLDgst digest) {
  if (xmlNode* anterior = FilhoDSig(alvo.destino, "Signature")) {
    xmlUnlinkNode(anterior);
    xmlFreeNode(anterior);
  }
  const std::string extras =
      pedido.idSignature.empty() ? std::string() : " Id=\"" + EscaparAtributoXML(pedido.idSignature) + "\"";
  const std::string modelo = MontarModeloAssinatura(alvo.id, true, extras, digest);
  DocumentoXml documentoModelo = Analisar(modelo, "Modelo de assinatura inválido");
  xmlNode* copia = xmlDocCopyNode(xmlDocGetRootElement(documentoModelo.get()), documento, 1);
  if (copia == nullptr || xmlAddChild(alvo.destino, copia) == nullptr) {
    xmlFreeNode(copia);
    throw EKVTDFeException("Assinatura Falhou.");
  }
  return copia;
}

// Every top-level node in document order, as UTF-8, without declaration,
// indentation or added line breaks.
std::string Serializar(xmlDoc* documento) {
  std::unique_ptr<xmlBuffer, decltype(&xmlBufferFree)> buffer(xmlBufferCreate(), &xmlBufferFree);
  xmlSaveCtxt* gravador = xmlSaveToBuffer(buffer.get(), "UTF-8", XML_SAVE_NO_DECL | XML_SAVE_AS_XML);
  if (gravador == nullptr) throw std::bad_alloc();
  for (xmlNode* no = documento->children; no != nullptr; no = no->next) xmlSaveTree(gravador, no);
  xmlSaveClose(gravador);
  return std::string(reinterpret_cast<const char*>(xmlBufferContent(buffer.get())),
                     static_cast<std::size_t>(xmlBufferLength(buffer.get())));
}

// The declaration the text starts with, when it names UTF-8 (what the
// signed text keeps).
std::string DeclaracaoUtf8(std::string_view xml) {
  const std::string_view inicio = xml.substr(0, 50);
  bool utf8 = false;
  constexpr std::string_view kMarca = "encoding=\"utf-8\"";
  for (std::size_t i = 0; !utf8 && i + kMarca.size() <= inicio.size(); ++i) {
    utf8 = core::EqualsIgnoreAsciiCase(inicio.substr(i, kMarca.size()), kMarca);
  }
  if (!utf8) return {};
  const std::size_t abre = xml.find("<?");
  const std::size_t fecha = abre == std::string_view::npos ? abre : xml.find("?>", abre);
  if (fecha == std::string_view::npos) return {};
  return std::string(xml.substr(abre, fecha + 2 - abre));
}

ChaveXmlSec ChaveDeAssinatura(X509* certificado, EVP_PKEY* chave) {
  EVP_PKEY_up_ref(chave);
  xmlSecKeyDataPtr dados = xmlSecOpenSSLEvpKeyAdopt(chave);
  if (dados == nullptr) {
    EVP_PKEY_free(chave);
    return nullptr;
  }
  ChaveXmlSec resultado(xmlSecKeyCreate());
  if (!resultado || xmlSecKeySetValue(resultado.get(), dados) < 0) {
    xmlSecKeyDataDestroy(dados);
    return nullptr;
  }
  xmlSecKeyDataPtr x509 = xmlSecKeyEnsureData(resultado.get(), xmlSecOpenSSLKeyDataX509Id);
  X509_up_ref(certificado);
  if (x509 == nullptr || xmlSecOpenSSLKeyDataX509AdoptCert(x509, certificado) < 0) {
    X509_free(certificado);
    return nullptr;
  }
  return resultado;
}

// The public keys of the last certificates met in signatures, by their
// exact DER bytes. Decoding a certificate costs OpenSSL more than checking a
// note's signature with it, and the notes checked come from a handful of
// signers. Only public keys are kept; a certificate not kept is decoded as
// ever.
class ChavesDeCertificados {
 public:
  // The certificate's public key (a reference of the caller's own); null
  // when the bytes are no certificate.
  ChavePtr Obter(std::string_view der) {
    {
      std::lock_guard guarda(trava_);
      for (auto it = chaves_.begin(); it != chaves_.end(); ++it) {
        if (it->first != der) continue;
        EVP_PKEY_up_ref(it->second.get());
        ChavePtr chave(it->second.get());
        if (it != chaves_.begin()) chaves_.splice(chaves_.begin(), chaves_, it);
        return chave;
      }
    }
    const unsigned char* inicio = reinterpret_cast<const unsigned char*>(der.data());
    X509Ptr certificado(d2i_X509(nullptr, &inicio, static_cast<long>(der.size())));
    if (!certificado) return nullptr;
    ChavePtr publica(X509_get_pubkey(certificado.get()));
    if (!publica) return nullptr;
    EVP_PKEY_up_ref(publica.get());
    ChavePtr guardada(publica.get());
    std::lock_guard guarda(trava_);
    chaves_.emplace_front(std::string(der), std::move(guardada));
    if (chaves_.size() > kGuardadas) chaves_.pop_back();
    return publica;
  }

 private:
  static constexpr std::size_t kGuardadas = 16;
  std::mutex trava_;
  std::list<std::pair<std::string, ChavePtr>> chaves_;  // the last used first
};

ChavesDeCertificados& ChavesConhecidas() {
  static ChavesDeCertificados chaves;
  return chaves;
}

// The certificate KeyInfo carries, as an xmlsec key of its public key;
// its DER bytes in `der`.
ChaveXmlSec ChaveDoCertificadoLevado(xmlNode* assinatura, std::string& erro, std::string& der) {
  xmlNode* no = FilhoDSig(FilhoDSig(FilhoDSig(assinatura, "KeyInfo"), "X509Data"), "X509Certificate");
  TextoXml base64(no == nullptr ? nullptr : xmlNodeGetContent(no));
  if (!base64 || core::TrimView(reinterpret_cast<const char*>(base64.get())).empty()) {
    erro = "Certificado Digital não encontrado na assinatura";
    return nullptr;
  }
  xmlSecSize tamanho = 0;
  const bool decodificado = xmlSecBase64DecodeInPlace(base64.get(), &tamanho) == 0;
  if (decodificado) der.assign(reinterpret_cast<const char*>(base64.get()), tamanho);
  ChavePtr publica = decodificado && tamanho > 0 ? ChavesConhecidas().Obter(der) : nullptr;
  xmlSecKeyDataPtr dados = publica ? xmlSecOpenSSLEvpKeyAdopt(publica.get()) : nullptr;
  if (dados == nullptr) {
    erro = "Certificado Digital da assinatura inválido";
    return nullptr;
  }
  publica.release();  // adopted by `dados`
  ChaveXmlSec chave(xmlSecKeyCreate());
  if (!chave || xmlSecKeySetValue(chave.get(), dados) < 0) {
    xmlSecKeyDataDestroy(dados);
    erro = "Certificado Digital da assinatura inválido";
    return nullptr;
  }
  return chave;
}

// One Reference, to "#" + the element's Id, with the enveloped and
// canonical transforms alone.
bool ReferenciaAceita(xmlNode* assinatura, const std::string& id, std::string& erro) {
  xmlNode* info = FilhoDSig(assinatura, "SignedInfo");
  std::vector<xmlNode*> referencias;
  for (xmlNode* f = info == nullptr ? nullptr : info->children; f != nullptr; f = f->next) {
    if (NoDSig(f, "Reference")) referencias.push_back(f);
  }
  if (referencias.size() != 1 || Atributo(referencias.front(), "URI") != "#" + id) {
    erro = core::Format("A assinatura deve ter uma única referência, ao Id %s", id);
    return false;
  }
  for (xmlNode* t = FilhoDSig(FilhoDSig(referencias.front(), "Transforms"), "Transform"); t != nullptr; t = t->next) {
    if (t->type != XML_ELEMENT_NODE) continue;
    const std::string algoritmo = Atributo(t, "Algorithm");
    if (!NoDSig(t, "Transform") || (algoritmo != kEnveloped && algoritmo != kC14N)) {
      erro = core::Format("Transformação não aceita na assinatura: %s", algoritmo);
      return false;
    }
  }
  return true;
}

// Every element of that local name, in any namespace, in document order.
std::vector<xmlNode*> TodosDeNome(xmlNode* raiz, std::string_view nome) {
  std::vector<xmlNode*> achados;
  if (raiz != nullptr && raiz->type == XML_ELEMENT_NODE && Nome(raiz) == nome) achados.push_back(raiz);
  if (raiz != nullptr) ProcurarTodos(raiz->children, nome, achados);
  return achados;
}

bool Dentro(const xmlNode* no, const xmlNode* ancestral) {
  for (; no != nullptr; no = no->parent) {
    if (no == ancestral) return true;
  }
  return false;
}

// A reader takes the first element of a name wherever it stands, and a
// comparison of digests the first DigestValue: whatever else of those
// names the document holds could show a reader something other than what
// was verified, so it is refused.
bool SemOutraLeitura(xmlDoc* documento, const ElementoAssinado& elemento, xmlNode* assinatura,
                     const AlvoAssinatura& alvo, std::string& erro) {
  xmlNode* raiz = xmlDocGetRootElement(documento);
  if (!alvo.docElement.empty() && TodosDeNome(raiz, alvo.docElement).size() != 1) {
    erro = core::Format("O documento traz mais de um elemento %s", alvo.docElement);
    return false;
  }
  const std::vector<xmlNode*> assinados = TodosDeNome(raiz, alvo.infElement);
  if (assinados.front() != elemento.elemento || TodosDeNome(elemento.destino, alvo.infElement).size() != 1) {
    erro = core::Format("O documento traz outro elemento %s além do assinado (Id %s)", alvo.infElement, elemento.id);
    return false;
  }
  const std::vector<xmlNode*> assinaturas = TodosDeNome(raiz, "Signature");
  for (xmlNode* outra : assinaturas) {
    if (outra == assinatura) continue;
    if (outra == assinaturas.front() || !NoDSig(outra, "Signature") || Dentro(outra, elemento.destino)) {
      erro = core::Format("O documento traz outro elemento Signature além da assinatura do Id %s", elemento.id);
      return false;
    }
  }
  if (TodosDeNome(assinatura, "DigestValue").size() != 1) {
    erro = "A assinatura deve trazer um único elemento DigestValue";
    return false;
  }
  return true;
}

// Whether a CDATA section holds markup: text a reader of the document's
// text could take for elements (an NFC-e's QR code, a plain CDATA text,
// holds none).
bool CDATAComMarcacao(const xmlNode* no) {
  return no->content != nullptr && std::strchr(reinterpret_cast<const char*>(no->content), '<') != nullptr;
}

// What no signature covers and a reader of the text could still take for
// the document: a processing instruction, or a CDATA section holding
// markup, can hold a whole note that the parser skips and a text search
// finds, and a comment is left out of every canonical form. A fiscal
// document has none inside its root (DocumentoComoLido drops the comments
// and writes CDATA as text before a reader and this check read it).
bool SemMarcacaoOculta(xmlNode* no, std::string& erro) {
  for (; no != nullptr; no = no->next) {
    const char* oQue = no->type == XML_PI_NODE        ? "uma instrução de processamento"
                       : no->type == XML_COMMENT_NODE ? "um comentário"
                       : no->type == XML_CDATA_SECTION_NODE && CDATAComMarcacao(no)
                           ? "uma seção CDATA com marcação"
                           : nullptr;
    if (oQue != nullptr) {
      erro = core::Format("O documento traz %s, que um documento fiscal não aceita", oQue);
      return false;
    }
    if (no->type == XML_ELEMENT_NODE && !SemMarcacaoOculta(no->children, erro)) return false;
  }
  return true;
}

// Whether `pai` holds only blanks and elements of the XML-DSig names in
// `aceitos`, each once; the reason in `erro` otherwise.
bool SomenteFilhos(xmlNode* pai, std::initializer_list<std::string_view> aceitos, std::string& erro) {
  std::vector<std::string_view> vistos;
  for (xmlNode* f = pai->children; f != nullptr; f = f->next) {
    if (f->type == XML_TEXT_NODE && xmlIsBlankNode(f) != 0) continue;
    const std::string_view nome = f->type == XML_ELEMENT_NODE ? Nome(f) : std::string_view("texto");
    bool aceito = false;
    for (const std::string_view a : aceitos) aceito = aceito || NoDSig(f, a);
    if (!aceito || std::find(vistos.begin(), vistos.end(), nome) != vistos.end()) {
      erro = core::Format("O elemento %s da assinatura traz %s%s, e só aceita %s", Nome(pai),
                          f->type == XML_ELEMENT_NODE ? "o elemento " : "", nome,
                          aceitos.size() == 1 ? std::string(*aceitos.begin()) : "SignedInfo, SignatureValue e KeyInfo");
      return false;
    }
    vistos.push_back(nome);
  }
  return true;
}

// The signature holds what XML-DSig verifies and the signer's certificate,
// nothing beside: an Object, or anything else, is content no signature
// covers, kept with the document.
bool SomenteOAssinado(xmlNode* assinatura, std::string& erro) {
  if (!SomenteFilhos(assinatura, {"SignedInfo", "SignatureValue", "KeyInfo"}, erro)) return false;
  xmlNode* chave = FilhoDSig(assinatura, "KeyInfo");
  if (chave == nullptr) return true;
  if (!SomenteFilhos(chave, {"X509Data"}, erro)) return false;
  xmlNode* dados = FilhoDSig(chave, "X509Data");
  return dados == nullptr || SomenteFilhos(dados, {"X509Certificate"}, erro);
}

// The xml:* attributes of `acima` that `raiz` lacks, put on it: the
// canonical form of an element carries those of its ancestors.
void HerdarAtributosDoXml(xmlDoc* copia, xmlNode* raiz, const xmlNode* acima) {
  for (const xmlAttr* a = acima->properties; a != nullptr; a = a->next) {
    if (a->ns == nullptr || xmlStrEqual(a->ns->href, XML_XML_NAMESPACE) == 0) continue;
    if (xmlHasNsProp(raiz, a->name, XML_XML_NAMESPACE) != nullptr) continue;
    TextoXml valor(xmlNodeGetContent(reinterpret_cast<const xmlNode*>(a)));
    xmlNs* ns = xmlSearchNsByHref(copia, raiz, XML_XML_NAMESPACE);
    if (ns == nullptr || xmlSetNsProp(raiz, ns, a->name, valor.get()) == nullptr) throw std::bad_alloc();
  }
}

// The element `no` as a document of its own, serialised from the parse.
// The namespaces it takes from its ancestors are declared on it (the
// nearest declaration of each prefix), and so are the xml:* attributes it
// inherits (the nearest of each name), so that its canonical form, and the
// signature over it, stay the ones verified.
std::string ElementoSerializado(xmlNode* no) {
  DocumentoXml copia(xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0")));
  xmlNode* raiz = copia ? xmlDocCopyNode(no, copia.get(), 1) : nullptr;
  if (raiz == nullptr) throw std::bad_alloc();
  xmlDocSetRootElement(copia.get(), raiz);
  for (xmlNode* acima = no->parent; acima != nullptr && acima->type == XML_ELEMENT_NODE; acima = acima->parent) {
    for (xmlNs* ns = acima->nsDef; ns != nullptr; ns = ns->next) {
      bool declarado = false;
      for (xmlNs* d = raiz->nsDef; d != nullptr && !declarado; d = d->next) {
        declarado = xmlStrEqual(d->prefix, ns->prefix) != 0;
      }
      if (!declarado) xmlNewNs(raiz, ns->href, ns->prefix);
    }
    HerdarAtributosDoXml(copia.get(), raiz, acima);
  }
  return Serializar(copia.get());
}

// What a layout lets the element holding a signed one carry beside it: the
// signed element first, then the element of its frame (when it has one),
// then its Signature; attributes only the one named (xml:* aside, which the
// signed element inherits and so the signature covers).
struct MolduraDoLeiaute {
  std::string_view documento;
  std::string_view assinado;
  std::string_view complemento;  // empty: none
  std::string_view atributo;     // empty: none
};
constexpr MolduraDoLeiaute kMolduras[] = {
    {"NFe", "infNFe", "infNFeSupl", ""},
    {"evento", "infEvento", "", "versao"},
};

const MolduraDoLeiaute* MolduraDe(std::string_view documento) {
  for (const MolduraDoLeiaute& m : kMolduras) {
    if (m.documento == documento) return &m;
  }
  return nullptr;
}

std::string Aceitos(const MolduraDoLeiaute& m) {
  return m.complemento.empty() ? core::Format("%s e Signature", m.assinado)
                               : core::Format("%s, %s e Signature", m.assinado, m.complemento);
}

[[noreturn]] void RecusarForaDaAssinatura(const MolduraDoLeiaute& m, const std::string& oQue) {
  throw ConteudoNaoAssinado(core::Format(
      "O elemento %s traz %s, que a assinatura não cobre: ele só aceita %s, nessa ordem, e nada foi gravado.",
      m.documento, oQue, Aceitos(m)));
}

// The position of child `f` in the frame `m` (0 the signed element, 1 its
// complement, 2 the Signature); -1 for anything else.
int PosicaoNaMoldura(const MolduraDoLeiaute& m, const xmlNode* f, const xmlNode* destino) {
  if (NoDSig(f, "Signature")) return 2;
  const bool mesmoNs = f->ns != nullptr && destino->ns != nullptr && xmlStrEqual(f->ns->href, destino->ns->href) != 0;
  if (f->ns == nullptr && destino->ns == nullptr) return Nome(f) == m.assinado ? 0 : -1;
  if (!mesmoNs) return -1;
  if (Nome(f) == m.assinado) return 0;
  return !m.complemento.empty() && Nome(f) == m.complemento ? 1 : -1;
}

// Refuses (ConteudoNaoAssinado) whatever the element holding the signed
// one carries beside what its layout allows.
void SomenteOAssinadoNaMoldura(const ElementoAssinado& elemento) {
  const MolduraDoLeiaute* m = MolduraDe(Nome(elemento.destino));
  if (m == nullptr || Nome(elemento.elemento) != m->assinado) return;
  for (const xmlAttr* a = elemento.destino->properties; a != nullptr; a = a->next) {
    const bool doXml = a->ns != nullptr && xmlStrEqual(a->ns->href, XML_XML_NAMESPACE) != 0;
    const std::string_view nome = reinterpret_cast<const char*>(a->name);
    if (!doXml && (a->ns != nullptr || nome != m->atributo)) {
      RecusarForaDaAssinatura(*m, core::Format("o atributo %s", nome));
    }
  }
  int anterior = -1;
  for (const xmlNode* f = elemento.destino->children; f != nullptr; f = f->next) {
    if (f->type == XML_COMMENT_NODE || f->type == XML_PI_NODE) continue;  // refused as hidden markup
    if ((f->type == XML_TEXT_NODE || f->type == XML_CDATA_SECTION_NODE) && xmlIsBlankNode(f) != 0) continue;
    if (f->type != XML_ELEMENT_NODE) {
      TextoXml conteudo(xmlNodeGetContent(f));
      const std::string_view texto = conteudo ? reinterpret_cast<const char*>(conteudo.get()) : "";
      RecusarForaDaAssinatura(*m, core::Format("o texto \"%s\"", core::TextoParaMensagem(core::TrimView(texto))));
    }
    const int posicao = PosicaoNaMoldura(*m, f, elemento.destino);
    if (posicao < 0) RecusarForaDaAssinatura(*m, core::Format("o elemento %s", Nome(f)));
    if (posicao <= anterior) RecusarForaDaAssinatura(*m, core::Format("o elemento %s fora de ordem", Nome(f)));
    anterior = posicao;
  }
}

// The DigestValue of the signature's one reference, as written.
std::string DigestDaReferencia(xmlNode* assinatura) {
  xmlNode* no = FilhoDSig(FilhoDSig(FilhoDSig(assinatura, "SignedInfo"), "Reference"), "DigestValue");
  TextoXml texto(no == nullptr ? nullptr : xmlNodeGetContent(no));
  return texto ? std::string(reinterpret_cast<const char*>(texto.get())) : std::string();
}

}  // namespace

void IniciarXmlSec() {
  static std::once_flag iniciado;
  std::call_once(iniciado, [] {
    xmlInitParser();
    if (xmlSecInit() < 0 || xmlSecCheckVersion() != 1 || xmlSecOpenSSLAppInit(nullptr) < 0 || xmlSecOpenSSLInit() < 0) {
      throw EKVTDFeException("Não foi possível iniciar a biblioteca de assinatura XML");
    }
    xmlSecErrorsSetCallback(SilenciarErro);
    // The authorities take Base64 values in one line; written so, the
    // signed text needs no normalising after signing. (The certificate
    // writer wants some line length: one no value reaches.)
    xmlSecBase64SetDefaultLineSize(1 << 30);
    xmlSecSetDefaultLineFeed(reinterpret_cast<const xmlChar*>(""));
  });
}

namespace {

// Signs one located element inside the parsed document.
void AssinarElemento(xmlDoc* documento, ElementoAssinado& elemento, const AlvoAssinatura& alvo, TSSLDgst digest,
                     X509* certificado, EVP_PKEY* chave) {
  xmlNode* modelo = InserirModelo(documento, elemento, alvo, digest);
  ChaveXmlSec chaveXml = ChaveDeAssinatura(certificado, chave);
  ContextoAssinatura contexto(xmlSecDSigCtxCreate(nullptr));
  if (!chaveXml || !contexto || !RegistrarId(documento, elemento)) {
    throw EKVTDFeException("Assinatura Falhou.");
  }
  contexto->enabledReferenceUris = xmlSecTransformUriTypeSameDocument;
  contexto->signKey = chaveXml.release();
  if (xmlSecDSigCtxSign(contexto.get(), modelo) < 0) throw EKVTDFeException("Assinatura Falhou.");
}

}  // namespace

std::string AssinarXML(std::string_view xml, const AlvoAssinatura& alvo, TSSLDgst digest, X509* certificado,
                       EVP_PKEY* chave) {
  if (certificado == nullptr || chave == nullptr) throw EKVTDFeException("Certificado Digital não carregado");
  IniciarXmlSec();
  DocumentoXml documento = Analisar(xml, "Assinatura Falhou. XML inválido");
  ElementoAssinado elemento{};
  std::string erro;
  if (!Localizar(documento.get(), alvo, elemento, erro)) throw EKVTDFeException(erro);
  AssinarElemento(documento.get(), elemento, alvo, digest, certificado, chave);
  return DeclaracaoUtf8(xml) + Serializar(documento.get());
}

std::string AssinarCadaXML(std::string_view xml, const AlvoAssinatura& alvo, TSSLDgst digest, X509* certificado,
                           EVP_PKEY* chave) {
  if (certificado == nullptr || chave == nullptr) throw EKVTDFeException("Certificado Digital não carregado");
  IniciarXmlSec();
  DocumentoXml documento = Analisar(xml, "Assinatura Falhou. XML inválido");
  std::vector<xmlNode*> elementos;
  ProcurarTodos(xmlDocGetRootElement(documento.get()), alvo.infElement, elementos);
  if (elementos.empty()) throw EKVTDFeException(core::Format("Não encontrei o elemento: %s", alvo.infElement));
  // All found before any is signed: a signature brings no element of that
  // name, but its template must not be searched.
  for (xmlNode* no : elementos) {
    ElementoAssinado elemento{};
    std::string erro;
    if (!Completar(documento.get(), no, alvo, elemento, erro)) throw EKVTDFeException(erro);
    AssinarElemento(documento.get(), elemento, alvo, digest, certificado, chave);
  }
  return DeclaracaoUtf8(xml) + Serializar(documento.get());
}

bool VerificarAssinaturaXML(std::string_view xml, const AlvoAssinatura& alvo, std::string& msgErro,
                            AssinaturaConferida* conferida) {
  msgErro.clear();
  IniciarXmlSec();
  DocumentoXml documento;
  try {
    documento = AnalisarXml(xml);
  } catch (const ErroXml& erro) {
    msgErro = erro.what();
    return false;
  }
  ElementoAssinado elemento{};
  if (!Localizar(documento.get(), alvo, elemento, msgErro)) return false;
  xmlNode* assinatura = FilhoDSig(elemento.destino, "Signature");
  if (assinatura == nullptr) {
    msgErro = "Assinatura não encontrada";
    return false;
  }
  if (!ReferenciaAceita(assinatura, elemento.id, msgErro)) return false;
  if (!SemOutraLeitura(documento.get(), elemento, assinatura, alvo, msgErro)) return false;
  xmlNode* raiz = xmlDocGetRootElement(documento.get());
  if (!SomenteOAssinado(assinatura, msgErro) || !SemMarcacaoOculta(raiz->children, msgErro)) return false;
  if (!alvo.docElement.empty()) SomenteOAssinadoNaMoldura(elemento);
  std::string der;
  ChaveXmlSec chave = ChaveDoCertificadoLevado(assinatura, msgErro, der);
  if (!chave) return false;
  ContextoAssinatura contexto(xmlSecDSigCtxCreate(nullptr));
  if (!contexto || !RegistrarId(documento.get(), elemento)) {
    msgErro = "Não foi possível verificar a assinatura";
    return false;
  }
  contexto->enabledReferenceUris = xmlSecTransformUriTypeSameDocument;
  contexto->flags |= XMLSEC_DSIG_FLAGS_IGNORE_MANIFESTS;
  for (xmlSecTransformId t : {xmlSecTransformEnvelopedId, xmlSecTransformInclC14NId, xmlSecTransformSha1Id,
                              xmlSecTransformSha256Id, xmlSecTransformSha512Id}) {
    xmlSecDSigCtxEnableReferenceTransform(contexto.get(), t);
  }
  for (xmlSecTransformId t :
       {xmlSecTransformInclC14NId, xmlSecTransformRsaSha1Id, xmlSecTransformRsaSha256Id, xmlSecTransformRsaSha512Id}) {
    xmlSecDSigCtxEnableSignatureTransform(contexto.get(), t);
  }
  contexto->signKey = chave.release();
  if (xmlSecDSigCtxVerify(contexto.get(), assinatura) < 0) {
    msgErro = "Assinatura inválida: algoritmo ou estrutura não aceitos";
    return false;
  }
  if (contexto->status == xmlSecDSigStatusSucceeded) {
    if (conferida == nullptr) return true;
    // What is kept is the element serialised from this parse; it must
    // still verify as it is written.
    std::string serializado = ElementoSerializado(elemento.destino);
    std::string erroSerializado;
    if (!VerificarAssinaturaXML(serializado, {.docElement = {}, .infElement = alvo.infElement, .idAttr = alvo.idAttr},
                                erroSerializado)) {
      msgErro = "O elemento assinado não pôde ser guardado como foi verificado: " + erroSerializado;
      return false;
    }
    *conferida = {.certificado = std::move(der),
                  .digest = DigestDaReferencia(assinatura),
                  .elemento = std::move(serializado)};
    return true;
  }
  auto* referencia = static_cast<xmlSecDSigReferenceCtx*>(xmlSecPtrListGetItem(&contexto->signedInfoReferences, 0));
  msgErro = referencia != nullptr && referencia->status != xmlSecDSigStatusSucceeded
                ? "Assinatura inválida: o conteúdo assinado foi alterado (DigestValue não confere)"
                : "Assinatura inválida: SignatureValue não confere com o certificado";
  return false;
}

std::optional<std::string> ElementoSerializadoXML(std::string_view xml, std::string_view nome) {
  DocumentoXml documento;
  try {
    documento = AnalisarXml(xml);
  } catch (const ErroXml&) {
    return std::nullopt;
  }
  const std::vector<xmlNode*> achados = TodosDeNome(xmlDocGetRootElement(documento.get()), nome);
  if (achados.empty()) return std::nullopt;
  return ElementoSerializado(achados.front());
}

bool MesmoDigest(std::string_view a, std::string_view b) {
  const std::optional<std::string> bytes = BytesDeBase64(a);
  return bytes && !bytes->empty() && bytes == BytesDeBase64(b);
}

}  // namespace kvt::nfe
