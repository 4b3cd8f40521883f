/*
 * Parses XML with libxml2 under one set of limits and hands back a UTF-8 tree, or an ErroXml that
 * says why not. AnalisarXml is the gate: the two rewriting functions parse through it, edit the
 * tree in place and serialise the root again, while the two that give a reason discard the tree
 * and return the error's message. Finding the declared encoding and converting a loose excerpt
 * with iconv works on the raw bytes, without a tree.
 */
#include "nfe/model/xml/analise_xml.h"

#include <iconv.h>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlsave.h>

#include <mutex>

#include "core/text/ascii.h"
#include "core/text/format.h"
#include "core/text/utf8.h"

namespace kvt::nfe {
namespace {

constexpr std::string_view kMarcaDeOrdemUtf8 = "\xEF\xBB\xBF";

// The element that wraps a fragment while it is checked; a fragment cannot
// close it early without leaving text after the document's end.
constexpr std::string_view kInicioEnvelope = "<kvt-fragmento>";
constexpr std::string_view kFimEnvelope = "</kvt-fragmento>";

// Lets a unique_ptr own the parser context, so each throw in AnalisarXml still frees it.
struct LiberarContexto {
  void operator()(xmlParserCtxt* contexto) const { xmlFreeParserCtxt(contexto); }
};

// Set on the parser context when the document declares a DTD.
struct EstadoAnalise {
  bool temDtd = false;
};

// Stops the parse at the DOCTYPE, before any declaration of its subset is
// read, so that no entity is ever defined.
void RecusarDtd(void* contexto, const xmlChar*, const xmlChar*, const xmlChar*) {
  // libxml2 passes the parser context itself as the callback's argument, and AnalisarXml must have
  // stored the EstadoAnalise in _private before the parse starts.
  auto* ctxt = static_cast<xmlParserCtxt*>(contexto);
  static_cast<EstadoAnalise*>(ctxt->_private)->temDtd = true;
  xmlStopParser(ctxt);
}

void IniciarLibxml() {
  static std::once_flag iniciado;
  // Parses may start on several threads; the flag makes the library's global set-up run once, and
  // the others wait for it.
  std::call_once(iniciado, [] { xmlInitParser(); });
}

std::string DescreverErro(xmlParserCtxt* contexto) {
  const xmlError* erro = xmlCtxtGetLastError(contexto);
  if (erro == nullptr || erro->message == nullptr) return "XML mal formado";
  // The message belongs to the context, so it is formatted while that is still alive; trimming
  // drops the line feed libxml2 ends its messages with.
  return core::Format("XML mal formado: %s (linha %d)", core::TrimView(erro->message), erro->line);
}

// Whether the XML declaration at the start of the text names an encoding.
bool DeclaraCodificacao(std::string_view texto) {
  if (!texto.starts_with("<?xml")) return false;
  const std::size_t fim = texto.find("?>");
  // The search stops at "?>", so the word "encoding" in the body does not count.
  return fim != std::string_view::npos && texto.substr(0, fim).find("encoding") != std::string_view::npos;
}

}  // namespace

std::string CodificacaoDeclarada(std::string_view texto) {
  texto = SemMarcaDeOrdem(texto);
  if (!DeclaraCodificacao(texto)) return {};
  const std::string_view declaracao = texto.substr(0, texto.find("?>"));
  // The value ends at the same kind of quote that opens it: encoding='ISO-8859-1' gives
  // ISO-8859-1. A missing quote gives an empty result.
  std::size_t inicio = declaracao.find_first_of("\"'", declaracao.find("encoding"));
  if (inicio == std::string_view::npos) return {};
  const std::size_t fim = declaracao.find(declaracao[inicio], inicio + 1);
  if (fim == std::string_view::npos) return {};
  ++inicio;
  return std::string(declaracao.substr(inicio, fim - inicio));
}

// The bytes outrank the declaration: a text that declares ISO-8859-1 but is valid UTF-8 gives an
// empty result, meaning read it as UTF-8. A NUL is valid UTF-8 but forbidden in XML, so it sends
// the choice back to the declaration.
std::string CodificacaoDeLeitura(std::string_view texto) {
  texto = SemMarcaDeOrdem(texto);
  const bool utf8 = core::UTF8Valido(texto) && texto.find('\0') == std::string_view::npos;
  return utf8 ? std::string() : CodificacaoDeclarada(texto);
}

std::string TrechoEmUtf8(std::string_view trecho, std::string_view codificacao) {
  // Returned as it is, without checking that the bytes really are UTF-8.
  if (codificacao.empty() || core::EqualsIgnoreAsciiCase(codificacao, "UTF-8")) return std::string(trecho);
  const std::string nome(codificacao);
  const iconv_t conversor = iconv_open("UTF-8", nome.c_str());
  if (conversor == reinterpret_cast<iconv_t>(-1)) {
    throw ErroXml(core::Format("Codificação não suportada: %s", nome));
  }
  std::string saida(trecho.size() * 4, '\0');  // one byte of a one-byte encoding takes at most 4
  char* entrada = const_cast<char*>(trecho.data());
  std::size_t restante = trecho.size();
  char* destino = saida.data();
  std::size_t livre = saida.size();
  const std::size_t resultado = iconv(conversor, &entrada, &restante, &destino, &livre);
  // Closed before the result is tested, so the throw below does not leak the converter.
  iconv_close(conversor);
  if (resultado == static_cast<std::size_t>(-1)) {
    throw ErroXml(core::Format("XML com bytes que não são da codificação %s", nome));
  }
  // iconv lowers `livre` by what it writes: "São" in ISO-8859-1 is 3 bytes, reserves 12, leaves 8
  // free and so keeps 4.
  saida.resize(saida.size() - livre);
  return saida;
}

void LiberarDocumentoXml::operator()(_xmlDoc* documento) const { xmlFreeDoc(documento); }

std::string_view SemMarcaDeOrdem(std::string_view texto) {
  if (texto.starts_with(kMarcaDeOrdemUtf8)) texto.remove_prefix(kMarcaDeOrdemUtf8.size());
  return texto;
}

DocumentoXml AnalisarXml(std::string_view texto) {
  texto = SemMarcaDeOrdem(texto);
  if (texto.size() > kTamanhoMaximoXml) {
    throw ErroXml(core::Format("XML maior que o tamanho máximo permitido de %d bytes", kTamanhoMaximoXml));
  }
  if (core::TrimView(texto).empty()) throw ErroXml("XML vazio");
  IniciarLibxml();

  std::unique_ptr<xmlParserCtxt, LiberarContexto> contexto(xmlNewParserCtxt());
  if (!contexto) throw std::bad_alloc();
  EstadoAnalise estado;
  contexto->_private = &estado;
  contexto->sax->internalSubset = RecusarDtd;

  // No XML_PARSE_NOENT and no XML_PARSE_DTDLOAD: entities are never
  // substituted and no external subset is fetched. A text in the encoding
  // its declaration names (suppliers still send ISO-8859-1 files) is
  // converted by it; any other is UTF-8. Either way the tree holds UTF-8.
  constexpr int kOpcoes = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
  // Without a usable declared encoding the parser is told UTF-8 and to ignore the declaration,
  // which could otherwise switch it to the wrong one.
  const bool declarada = DeclaraCodificacao(texto) && !CodificacaoDeLeitura(texto).empty();
  DocumentoXml documento(xmlCtxtReadMemory(contexto.get(), texto.data(), static_cast<int>(texto.size()), nullptr,
                                           declarada ? nullptr : "UTF-8",
                                           declarada ? kOpcoes : kOpcoes | XML_PARSE_IGNORE_ENC));
  // Tested first, because stopping the parser also makes the parse fail and the DTD would be
  // reported as malformed XML.
  if (estado.temDtd) throw ErroXml("XML com declaração de DTD não é aceito");
  if (!documento || !contexto->wellFormed) throw ErroXml(DescreverErro(contexto.get()));
  return documento;
}

namespace {

constexpr std::string_view kDeclaracaoUtf8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

std::string_view NomeNo(const xmlNode* no) {
  return no == nullptr || no->name == nullptr ? std::string_view() : reinterpret_cast<const char*>(no->name);
}

// Comments dropped, CDATA sections made text, instructions refused, in
// `no` and everything after it at its level.
void ComoLido(xmlDoc* documento, xmlNode* no) {
  while (no != nullptr) {
    // Read before the branches below, which may free `no`.
    xmlNode* proximo = no->next;
    if (no->type == XML_PI_NODE) {
      throw MarcacaoRecusada(core::Format(
          "O XML traz a instrução de processamento <?%s?> dentro do elemento %s, e um documento fiscal não aceita "
          "instruções dentro do documento",
          NomeNo(no), NomeNo(no->parent)));
    }
    if (no->type == XML_COMMENT_NODE) {
      xmlUnlinkNode(no);
      // The texts on both sides stay separate nodes but are written together: a comment between
      // "a" and "b" leaves "ab".
      xmlFreeNode(no);
    } else if (no->type == XML_CDATA_SECTION_NODE) {
      xmlNode* texto = xmlNewDocText(documento, no->content);
      if (texto == nullptr) throw std::bad_alloc();
      // Replacing only unlinks the old node, so it still has to be freed. As text, its content is
      // escaped when written: "<" becomes "&lt;".
      xmlReplaceNode(no, texto);
      xmlFreeNode(no);
    } else if (no->type == XML_ELEMENT_NODE) {
      ComoLido(documento, no->children);
    }
    no = proximo;
  }
}

// Writes the root element alone under a fixed declaration, so the original declaration and
// whatever stands outside the root are left out.
std::string SerializarRaiz(xmlDoc* documento) {
  std::unique_ptr<xmlBuffer, decltype(&xmlBufferFree)> buffer(xmlBufferCreate(), &xmlBufferFree);
  xmlSaveCtxt* gravador = buffer ? xmlSaveToBuffer(buffer.get(), "UTF-8", XML_SAVE_NO_DECL | XML_SAVE_AS_XML) : nullptr;
  if (gravador == nullptr) throw std::bad_alloc();
  xmlSaveTree(gravador, xmlDocGetRootElement(documento));
  // Closing flushes the pending output into the buffer, so it must come before the content is
  // read.
  xmlSaveClose(gravador);
  std::string texto(kDeclaracaoUtf8);
  texto.append(reinterpret_cast<const char*>(xmlBufferContent(buffer.get())),
               static_cast<std::size_t>(xmlBufferLength(buffer.get())));
  return texto;
}

// Decides by the namespace address, as with xml:lang or xml:space, not by the prefix.
bool DoXml(const xmlNs* ns) { return ns != nullptr && xmlStrEqual(ns->href, XML_XML_NAMESPACE) != 0; }

void TirarAtributosDoXml(xmlNode* no) {
  for (; no != nullptr; no = no->next) {
    if (no->type != XML_ELEMENT_NODE) continue;
    for (xmlAttr* a = no->properties; a != nullptr;) {
      // xmlRemoveProp frees the attribute, so its successor is taken first.
      xmlAttr* proximo = a->next;
      if (DoXml(a->ns)) xmlRemoveProp(a);
      a = proximo;
    }
    TirarAtributosDoXml(no->children);
  }
}

}  // namespace

std::string DocumentoComoLido(std::string_view texto) {
  DocumentoXml documento = AnalisarXml(texto);
  xmlNode* raiz = xmlDocGetRootElement(documento.get());
  if (raiz == nullptr) throw ErroXml("XML sem elemento raiz");
  // Starts at the root's children, so an instruction outside the root is not refused; it just
  // disappears on serialising.
  ComoLido(documento.get(), raiz->children);
  return SerializarRaiz(documento.get());
}

std::string SemAtributosDoXml(std::string_view texto) {
  DocumentoXml documento = AnalisarXml(texto);
  TirarAtributosDoXml(xmlDocGetRootElement(documento.get()));
  return SerializarRaiz(documento.get());
}

// An empty result means the text was accepted. Only ErroXml becomes a reason; running out of
// memory still propagates.
std::string MotivoXmlInvalido(std::string_view texto) {
  try {
    AnalisarXml(texto);
    return {};
  } catch (const ErroXml& erro) {
    return erro.what();
  }
}

// Inside the envelope a fragment may be empty, bare text or several sibling elements, none of
// which is a document alone. The 31 bytes of the two tags count towards the size limit.
std::string MotivoFragmentoXmlInvalido(std::string_view fragmento) {
  std::string envelope;
  envelope.reserve(fragmento.size() + kInicioEnvelope.size() + kFimEnvelope.size());
  envelope.append(kInicioEnvelope).append(fragmento).append(kFimEnvelope);
  return MotivoXmlInvalido(envelope);
}

}  // namespace kvt::nfe
