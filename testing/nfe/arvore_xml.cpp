/*
 * Compares XML trees, edits a node's text and lists what the schema files allow, all through
 * libxml2. Each public function parses its own documents, held by owning pointers, and works on
 * raw node pointers that stay valid only while their document lives. Avaliar runs the XPath
 * queries behind the editing and the schema lookups, while the comparison walks both trees side by
 * side.
 */
#include "testing/nfe/arvore_xml.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <filesystem>
#include <memory>
#include <regex>
#include <set>

#include "core/text/ascii.h"
#include "testing/nfe/documentos_nfe.h"

namespace kvt::teste {
namespace {

using Documento = std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)>;

// A text that does not parse gives a null document, which the callers test. Blank nodes are
// dropped here, so indentation never reaches the comparison, and nothing is fetched from the
// network.
Documento Ler(std::string_view xml) {
  return Documento(
      xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr, XML_PARSE_NONET | XML_PARSE_NOBLANKS),
      &xmlFreeDoc);
}

std::string Texto(const xmlChar* t) { return t == nullptr ? std::string() : reinterpret_cast<const char*>(t); }

std::string Conteudo(const xmlNode* no) {
  xmlChar* c = xmlNodeGetContent(no);
  std::string texto = Texto(c);
  xmlFree(c);
  return texto;
}

std::vector<const xmlNode*> Filhos(const xmlNode* no) {
  std::vector<const xmlNode*> filhos;
  for (const xmlNode* f = no->children; f != nullptr; f = f->next) {
    if (f->type == XML_ELEMENT_NODE) filhos.push_back(f);
  }
  return filhos;
}

// Kept in document order, so the same attributes in another order count as a difference. Namespace
// declarations are not in this list and are not compared.
std::vector<std::string> Atributos(const xmlNode* no) {
  std::vector<std::string> atributos;
  for (const xmlAttr* a = no->properties; a != nullptr; a = a->next) {
    atributos.push_back(Texto(a->name) + "=" + Conteudo(reinterpret_cast<const xmlNode*>(a)));
  }
  return atributos;
}

void Comparar(const xmlNode* a, const xmlNode* b, const std::string& caminho, std::vector<std::string>& difs) {
  if (Texto(a->name) != Texto(b->name)) {
    difs.push_back(caminho + ": <" + Texto(a->name) + "> esperado, <" + Texto(b->name) + "> obtido");
    // Under different names the contents would differ throughout, so only the name is reported.
    return;
  }
  if (Atributos(a) != Atributos(b)) difs.push_back(caminho + ": atributos diferentes");
  const std::vector<const xmlNode*> fa = Filhos(a), fb = Filhos(b);
  // Text is compared only when both are leaves. If just one side has child elements, the loop
  // below reports each of them as missing or extra.
  if (fa.empty() && fb.empty()) {
    if (Conteudo(a) != Conteudo(b)) difs.push_back(caminho + ": '" + Conteudo(a) + "' esperado, '" + Conteudo(b) + "' obtido");
    return;
  }
  for (std::size_t i = 0; i < std::max(fa.size(), fb.size()); ++i) {
    const std::string nome = Texto((i < fa.size() ? fa[i] : fb[i])->name);
    // The index is the place among all the element children, not among those of the same name: an
    // `emit` that follows `ide` is written emit[2].
    const std::string filho = caminho + "/" + nome + "[" + std::to_string(i + 1) + "]";
    if (i >= fa.size()) {
      difs.push_back(filho + ": a mais no obtido");
    } else if (i >= fb.size()) {
      difs.push_back(filho + ": falta no obtido");
    } else {
      Comparar(fa[i], fb[i], filho, difs);
    }
  }
}

// The members are destroyed in reverse order, so the result goes before its context. Nos copies
// out pointers to nodes the document owns, so callers may keep them after a temporary Avaliacao is
// gone.
struct Avaliacao {
  std::unique_ptr<xmlXPathContext, decltype(&xmlXPathFreeContext)> contexto{nullptr, &xmlXPathFreeContext};
  std::unique_ptr<xmlXPathObject, decltype(&xmlXPathFreeObject)> resultado{nullptr, &xmlXPathFreeObject};
  std::vector<xmlNode*> Nos() const {
    std::vector<xmlNode*> nos;
    if (!resultado || resultado->nodesetval == nullptr) return nos;
    for (int i = 0; i < resultado->nodesetval->nodeNr; ++i) nos.push_back(resultado->nodesetval->nodeTab[i]);
    return nos;
  }
};

Avaliacao Avaliar(xmlDoc* doc, std::string_view xpath) {
  Avaliacao a;
  a.contexto.reset(xmlXPathNewContext(doc));
  xmlXPathRegisterNs(a.contexto.get(), BAD_CAST "n", BAD_CAST std::string(documentos::kNamespace).c_str());
  xmlXPathRegisterNs(a.contexto.get(), BAD_CAST "xs", BAD_CAST "http://www.w3.org/2001/XMLSchema");
  a.resultado.reset(xmlXPathEvalExpression(BAD_CAST std::string(xpath).c_str(), a.contexto.get()));
  return a;
}

Documento LerEsquema(std::string_view arquivo) {
  const std::string caminho = std::string(KVT_ESQUEMAS_NFE) + "/" + std::string(arquivo);
  return Documento(xmlReadFile(caminho.c_str(), nullptr, XML_PARSE_NONET), &xmlFreeDoc);
}

// The values of the restriction below `no`, or of the named type `no` refers to.
void ValoresDaRestricao(xmlDoc* doc, xmlDoc* basicos, xmlNode* no, std::vector<std::string>& valores) {
  xmlDoc* alvo = doc;
  std::string xpath = "descendant-or-self::xs:restriction";
  if (xmlChar* tipo = xmlGetProp(no, BAD_CAST "type")) {
    std::string nome = Texto(tipo);
    xmlFree(tipo);
    xpath = "//xs:simpleType[@name='" + nome + "']/xs:restriction";
    // The named type is not declared in the file itself, so it is looked up in the basic types.
    if (Avaliar(doc, xpath).Nos().empty()) alvo = basicos;
  }
  Avaliacao a = Avaliar(alvo, xpath);
  // A path relative to `no` needs `no` as the context node, which Avaliar does not set; the first
  // result is freed and the path evaluated again from there.
  if (alvo == doc && xpath.starts_with("descendant")) {
    xmlXPathFreeObject(a.resultado.release());
    a.contexto->node = no;
    a.resultado.reset(xmlXPathEvalExpression(BAD_CAST xpath.c_str(), a.contexto.get()));
  }
  for (xmlNode* restricao : a.Nos()) {
    for (const xmlNode* f : Filhos(restricao)) {
      xmlChar* v = xmlGetProp(f, BAD_CAST "value");
      const std::string valor = Texto(v);
      xmlFree(v);
      const std::string nome = Texto(f->name);
      std::smatch m;
      if (nome == "enumeration") {
        // Only a pattern that is wholly a count of digits is expanded; others add nothing. For
        // "[0-9]{2}" digitos is 2 and limite 100, and n = 7 is padded to "07", giving "00" to
        // "99".
        valores.push_back(valor);
      } else if (nome == "pattern" && std::regex_match(valor, m, std::regex(R"(\[0-9\]\{(\d)\})"))) {
        const int digitos = std::stoi(m[1]);
        int limite = 1;
        for (int i = 0; i < digitos; ++i) limite *= 10;
        for (int n = 0; n < limite; ++n) {
          std::string texto = std::to_string(n);
          valores.push_back(std::string(static_cast<std::size_t>(digitos) - texto.size(), '0') + texto);
        }
      }
    }
  }
}

}  // namespace

std::vector<std::string> DiferencasXml(std::string_view esperado, std::string_view obtido) {
  Documento a = Ler(esperado), b = Ler(obtido);
  if (!a || !b) return {"XML mal formado"};
  std::vector<std::string> difs;
  const xmlNode* ra = xmlDocGetRootElement(a.get());
  const xmlNode* rb = xmlDocGetRootElement(b.get());
  Comparar(ra, rb, Texto(ra->name), difs);
  return difs;
}

std::string ComTexto(std::string_view xml, std::string_view xpath, std::string_view valor) {
  Documento doc = Ler(xml);
  if (!doc) return std::string(xml);
  const std::vector<xmlNode*> nos = Avaliar(doc.get(), xpath).Nos();
  if (nos.empty()) return std::string(xml);
  // The node is emptied first because the next call appends. That call takes raw text, so an "&"
  // in `valor` is escaped on output rather than read as an entity.
  xmlNodeSetContent(nos.front(), nullptr);
  xmlNodeAddContentLen(nos.front(), BAD_CAST std::string(valor).c_str(), static_cast<int>(valor.size()));
  xmlChar* texto = nullptr;
  int tamanho = 0;
  xmlDocDumpMemoryEnc(doc.get(), &texto, &tamanho, "UTF-8");
  std::string resultado(reinterpret_cast<const char*>(texto), static_cast<std::size_t>(tamanho));
  xmlFree(texto);
  return resultado;
}

std::vector<std::string> ValoresDoEsquema(std::string_view arquivo, std::string_view xpath) {
  Documento doc = LerEsquema(arquivo);
  Documento basicos = LerEsquema("tiposBasico_v4.00.xsd");
  std::vector<std::string> valores;
  // If either file cannot be read the list is empty, so a caller should check that it got values.
  if (!doc || !basicos) return valores;
  for (xmlNode* no : Avaliar(doc.get(), xpath).Nos()) ValoresDaRestricao(doc.get(), basicos.get(), no, valores);
  return valores;
}

std::vector<std::string> PadroesDosEsquemas() {
  // The set drops repeated patterns and leaves the result sorted, whatever order the directory is
  // read in.
  std::set<std::string> padroes;
  for (const auto& entrada : std::filesystem::directory_iterator(KVT_ESQUEMAS_NFE)) {
    if (entrada.path().extension() != ".xsd") continue;
    Documento doc = LerEsquema(entrada.path().filename().string());
    if (!doc) continue;
    for (xmlNode* no : Avaliar(doc.get(), "//xs:pattern").Nos()) {
      xmlChar* valor = xmlGetProp(no, BAD_CAST "value");
      padroes.insert(Texto(valor));
      xmlFree(valor);
    }
  }
  return {padroes.begin(), padroes.end()};
}

}  // namespace kvt::teste
