/*
 * Collects element paths as strings in a set, so that what a schema allows can be compared with
 * what a document fills. For a schema, a first pass loads a file with its includes and imports and
 * indexes global elements and complex types by name; only then does a second pass walk down from
 * the root through references, named types and inline content. A document is walked directly, node
 * by node. When the starting file or the text cannot be parsed, the set comes back empty and no
 * error is raised.
 */
#include "testing/nfe/caminhos_xml.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <map>
#include <memory>
#include <vector>

#include "nfe/model/xml/texto_libxml.h"

namespace kvt::teste {
namespace {

using Documento = std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)>;

// A name given as "ds:SignatureType" is looked up by its local part: the
// files of the package never give two namespaces the same name.
std::string SemPrefixo(const std::string& nome) { return nome.substr(nome.find(':') + 1); }

// Only the local name is compared, so the prefix a schema file uses for its own vocabulary makes
// no difference.
bool EhDoEsquema(const xmlNode* no, std::string_view nome) {
  return no->type == XML_ELEMENT_NODE && nfe::TextoXml(no->name) == nome;
}

// The schema files reached from one file by its includes and imports, with
// their top-level elements and named complex types by name.
class Esquemas {
 public:
  explicit Esquemas(std::string_view arquivo) { Carregar(std::string(arquivo)); }

  void Caminhos(const std::string& raiz, std::set<std::string>& caminhos) {
    auto elemento = elementos_.find(raiz);
    if (elemento != elementos_.end()) Elemento(elemento->second, "", caminhos);
  }

 private:
  void Carregar(const std::string& arquivo) {
    if (lidos_.count(arquivo) != 0) return;
    const std::string caminho = std::string(KVT_ESQUEMAS_NFE) + "/" + arquivo;
    Documento doc(xmlReadFile(caminho.c_str(), nullptr, XML_PARSE_NONET), &xmlFreeDoc);
    if (!doc) return;
    // Marked before the children are walked, so files that include each other do not recurse for
    // ever.
    lidos_.insert(arquivo);
    for (xmlNode* no = xmlDocGetRootElement(doc.get())->children; no != nullptr; no = no->next) {
      // schemaLocation is taken as a name inside the one schema folder, not relative to the
      // including file.
      if (EhDoEsquema(no, "include") || EhDoEsquema(no, "import")) Carregar(nfe::AtributoXml(no, "schemaLocation"));
      if (EhDoEsquema(no, "element")) elementos_[nfe::AtributoXml(no, "name")] = no;
      if (EhDoEsquema(no, "complexType")) tipos_[nfe::AtributoXml(no, "name")] = no;
    }
    // The maps hold raw pointers into this tree. Moving the owner does not move the tree, so they
    // stay valid while documentos_ keeps it.
    documentos_.push_back(std::move(doc));
  }

  void Elemento(const xmlNode* declaracao, const std::string& pai, std::set<std::string>& caminhos) {
    const std::string ref = nfe::AtributoXml(declaracao, "ref");
    if (!ref.empty()) {
      auto alvo = elementos_.find(SemPrefixo(ref));
      if (alvo != elementos_.end()) Elemento(alvo->second, pai, caminhos);
      return;
    }
    // With pai NFe and name infNFe this gives NFe/infNFe.
    const std::string caminho = (pai.empty() ? "" : pai + "/") + nfe::AtributoXml(declaracao, "name");
    caminhos.insert(caminho);
    // Built-in and simple types are not in tipos_, so such an element adds its own path and
    // nothing below it.
    auto tipo = tipos_.find(SemPrefixo(nfe::AtributoXml(declaracao, "type")));
    if (tipo != tipos_.end()) Conteudo(tipo->second, caminho, caminhos);
    Conteudo(declaracao, caminho, caminhos);
  }

  // The elements a type, sequence or choice holds, at any depth of nesting.
  void Conteudo(const xmlNode* no, const std::string& caminho, std::set<std::string>& caminhos) {
    for (const xmlNode* f = no->children; f != nullptr; f = f->next) {
      if (EhDoEsquema(f, "element")) {
        Elemento(f, caminho, caminhos);
      } else if (EhDoEsquema(f, "complexType") || EhDoEsquema(f, "sequence") || EhDoEsquema(f, "choice") ||
                 EhDoEsquema(f, "all") || EhDoEsquema(f, "complexContent") || EhDoEsquema(f, "extension") ||
                 EhDoEsquema(f, "restriction")) {
        // Of these nodes only extension and restriction carry a base; its elements go under the
        // same path as those written in the node itself.
        auto base = tipos_.find(SemPrefixo(nfe::AtributoXml(f, "base")));
        if (base != tipos_.end()) Conteudo(base->second, caminho, caminhos);
        Conteudo(f, caminho, caminhos);
      }
    }
  }

  std::set<std::string> lidos_;
  std::vector<Documento> documentos_;
  std::map<std::string, const xmlNode*> elementos_;
  std::map<std::string, const xmlNode*> tipos_;
};

void CaminhosDoNo(const xmlNode* no, const std::string& pai, std::set<std::string>& caminhos) {
  const std::string caminho = (pai.empty() ? "" : pai + "/") + std::string(nfe::TextoXml(no->name));
  // Repeated elements, such as several det, give one path, which the set keeps once.
  caminhos.insert(caminho);
  for (const xmlNode* f = no->children; f != nullptr; f = f->next) {
    if (f->type == XML_ELEMENT_NODE) CaminhosDoNo(f, caminho, caminhos);
  }
}

}  // namespace

std::set<std::string> CaminhosDoEsquema(std::string_view arquivo, std::string_view raiz) {
  std::set<std::string> caminhos;
  Esquemas(arquivo).Caminhos(std::string(raiz), caminhos);
  return caminhos;
}

std::set<std::string> CaminhosDoDocumento(std::string_view xml) {
  std::set<std::string> caminhos;
  Documento doc(xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr, XML_PARSE_NONET),
                &xmlFreeDoc);
  if (doc) CaminhosDoNo(xmlDocGetRootElement(doc.get()), "", caminhos);
  return caminhos;
}

}  // namespace kvt::teste
