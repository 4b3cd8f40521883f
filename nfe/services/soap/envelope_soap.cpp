/*
 * Classifies a SOAP answer and cuts XML text out of it. LerEnvelopeSoap parses the text once and
 * hands the tree over to the LeituraSoap it returns; the content functions walk that tree later
 * and return strings of their own. Elements are matched by local name alone, without looking at
 * their namespace.
 */
#include "nfe/services/soap/envelope_soap.h"

#include <libxml/tree.h>

#include <memory>

#include "core/text/ascii.h"
#include "nfe/model/xml/analise_xml.h"

namespace kvt::nfe {
namespace {

// libxml2 keeps the prefix apart from the name, so soap:Body and env:Body both match "Body"; case
// matters.
bool NomeLocal(const xmlNode* no, std::string_view nome) {
  return no->type == XML_ELEMENT_NODE && no->name != nullptr &&
         std::string_view(reinterpret_cast<const char*>(no->name)) == nome;
}

// Looks at direct children only, so a Body or Fault nested deeper in the payload is not taken for
// the envelope's own.
const xmlNode* Filho(const xmlNode* pai, std::string_view nome) {
  for (const xmlNode* no = pai->children; no != nullptr; no = no->next) {
    if (NomeLocal(no, nome)) return no;
  }
  return nullptr;
}

// First element of that local name below `pai`, in document order.
const xmlNode* Descendente(const xmlNode* pai, std::string_view nome) {
  for (const xmlNode* no = pai->children; no != nullptr; no = no->next) {
    if (no->type != XML_ELEMENT_NODE) continue;
    if (NomeLocal(no, nome)) return no;
    if (const xmlNode* achado = Descendente(no, nome)) return achado;
  }
  return nullptr;
}

// xmlNodeGetContent joins the text of all descendants in a buffer the caller owns, hence the
// xmlFree deleter.
std::string Texto(const xmlNode* no) {
  std::unique_ptr<xmlChar, decltype(xmlFree)> conteudo(xmlNodeGetContent(no), xmlFree);
  return conteudo ? core::Trim(reinterpret_cast<const char*>(conteudo.get())) : std::string();
}

const xmlNode* Corpo(const xmlDoc* documento) {
  const xmlNode* raiz = xmlDocGetRootElement(documento);
  if (raiz == nullptr || !NomeLocal(raiz, "Envelope")) return nullptr;
  return Filho(raiz, "Body");
}

// The child nodes of `elemento` as XML text; empty for none.
std::string Conteudo(xmlDoc* documento, const xmlNode* elemento) {
  if (elemento == nullptr) return {};
  std::unique_ptr<xmlBuffer, decltype(&xmlBufferFree)> buffer(xmlBufferCreate(), &xmlBufferFree);
  // Dumps the children and not the element itself: <a><b/></a> gives <b/>. The zeros ask for no
  // indentation.
  for (xmlNode* no = elemento->children; no != nullptr; no = no->next) {
    xmlNodeDump(buffer.get(), documento, no, 0, 0);
  }
  return core::Trim(std::string(reinterpret_cast<const char*>(xmlBufferContent(buffer.get())),
                                static_cast<std::size_t>(xmlBufferLength(buffer.get()))));
}

}  // namespace

LeituraSoap LerEnvelopeSoap(std::string_view texto) {
  LeituraSoap leitura;
  DocumentoXml documento;
  try {
    documento = AnalisarXml(texto);
  } catch (const ErroXml& erro) {
    leitura.motivo = erro.what();
    return leitura;
  }
  const xmlNode* corpo = Corpo(documento.get());
  if (corpo == nullptr) {
    leitura.motivo = "resposta não é um envelope SOAP";
    return leitura;
  }
  leitura.envelope = true;
  // Moving hands over ownership but leaves the tree where it is, so `corpo` stays valid below.
  leitura.documento = std::move(documento);
  if (const xmlNode* falha = Filho(corpo, "Fault")) {
    // SOAP 1.2 puts the reason in Text, 1.1 in faultstring; with neither, the text of the whole
    // Fault serves.
    const xmlNode* razao = Descendente(falha, "Text");
    if (razao == nullptr) razao = Descendente(falha, "faultstring");
    leitura.falha = Texto(razao != nullptr ? razao : falha);
    // The first Value is the main code, since a Subcode comes after it. "soap:Sender" sets the
    // flag; "soap:Receiver" or a missing code leaves it false, which TransmitirDados treats as
    // uncertain.
    const xmlNode* codigo = Descendente(falha, "Value");
    if (codigo == nullptr) codigo = Descendente(falha, "faultcode");
    const std::string valor = codigo != nullptr ? Texto(codigo) : std::string();
    leitura.falhaDoRemetente = valor.ends_with("Sender") || valor.ends_with("Client");
  }
  return leitura;
}

std::string ConteudoDoElementoSoap(const LeituraSoap& leitura, std::string_view nomeLocal) {
  if (!leitura.envelope || !leitura.documento) return {};
  xmlDoc* documento = leitura.documento.get();
  const xmlNode* corpo = Corpo(documento);
  const xmlNode* elemento = corpo != nullptr ? Descendente(corpo, nomeLocal) : nullptr;
  return Conteudo(documento, elemento);
}

std::string ConteudoDoCorpoSoap(const LeituraSoap& leitura) {
  if (!leitura.envelope || !leitura.documento) return {};
  return Conteudo(leitura.documento.get(), Corpo(leitura.documento.get()));
}

std::string ConteudoDoElementoSoap(std::string_view texto, std::string_view nomeLocal) {
  return ConteudoDoElementoSoap(LerEnvelopeSoap(texto), nomeLocal);
}

}  // namespace kvt::nfe
