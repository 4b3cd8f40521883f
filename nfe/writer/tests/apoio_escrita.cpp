/*
 * Builds small notes with matching values, runs the writer on them under a fixed clock and a fixed
 * draw, and inspects the XML that comes out. A test takes a note from NotaValida, changes what it
 * is about, wraps it with Escritor and writes it with Gerar, which also holds alert-free 4.00
 * documents against the XSD schemas. The XPath readers share ParaCada, which parses the text anew
 * at each call, so the strings they return outlive the tree. The parsed schemas are the one state
 * kept between calls, behind a mutex.
 */
#include "apoio_escrita.h"

#include <libxml/parser.h>
#include <libxml/xmlschemas.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <memory>
#include <mutex>

#include <gtest/gtest.h>

#include "core/money/currency.h"
#include "nfe/model/fiscal/modelo_assinatura.h"

namespace kvt::nfe::teste {
namespace {

using core::Currency;
using core::DateTime;

Currency C(double v) { return Currency(v); }

using Documento = std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)>;

// Malformed XML gives a null Documento, which callers must test before use. XML_PARSE_NONET keeps
// the parser from fetching anything over the network.
Documento Ler(std::string_view xml) {
  return Documento(xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr, XML_PARSE_NONET),
                   &xmlFreeDoc);
}

// Parsing the schema set takes long; each schema is parsed once.
xmlSchemaPtr Esquema(const std::string& arquivo) {
  static std::mutex trava;
  static std::vector<std::pair<std::string, xmlSchemaPtr>> cache;
  // The lock is held through the parse as well, so two threads asking for the same schema cannot
  // both parse it.
  std::lock_guard<std::mutex> guarda(trava);
  for (const auto& [nome, esquema] : cache) {
    if (nome == arquivo) return esquema;
  }
  const std::string caminho = std::string(KVT_SHARED_DIR) + "/xsd/PL_009_V4/" + arquivo;
  xmlSchemaParserCtxtPtr parser = xmlSchemaNewParserCtxt(caminho.c_str());
  xmlSchemaPtr esquema = xmlSchemaParse(parser);
  xmlSchemaFreeParserCtxt(parser);
  // A failed parse is cached as null too: later calls get the null back without another attempt.
  // The schemas stay owned by the cache and are not freed, so callers must not free them.
  cache.emplace_back(arquivo, esquema);
  return esquema;
}

template <typename F>
void ParaCada(std::string_view xml, std::string_view xpath, F&& f) {
  Documento doc = Ler(xml);
  if (!doc) return;
  std::unique_ptr<xmlXPathContext, decltype(&xmlXPathFreeContext)> ctx(xmlXPathNewContext(doc.get()),
                                                                        &xmlXPathFreeContext);
  // XPath 1.0 does not apply a document's default namespace to unprefixed names, so expressions
  // must say n:infNFe or ds:Signature; a bare infNFe matches nothing in a note.
  xmlXPathRegisterNs(ctx.get(), BAD_CAST "n", BAD_CAST std::string(kNamespace).c_str());
  xmlXPathRegisterNs(ctx.get(), BAD_CAST "ds", BAD_CAST "http://www.w3.org/2000/09/xmldsig#");
  std::unique_ptr<xmlXPathObject, decltype(&xmlXPathFreeObject)> res(
      xmlXPathEvalExpression(BAD_CAST std::string(xpath).c_str(), ctx.get()), &xmlXPathFreeObject);
  // An invalid expression, a result that is not a node set and a search without matches all end
  // here with no call to f, just as malformed XML does above.
  if (!res || res->nodesetval == nullptr) return;
  for (int i = 0; i < res->nodesetval->nodeNr; ++i) f(res->nodesetval->nodeTab[i]);
}

}  // namespace

TDetCollectionItem ItemValido(int nItem) {
  TDetCollectionItem item;
  TProd& p = item.Prod;
  p.nItem = nItem;
  p.cProd = "P" + std::to_string(nItem);
  p.cEAN = "SEM GTIN";
  p.xProd = "PRODUTO " + std::to_string(nItem);
  p.NCM = "61091000";
  p.CFOP = "5102";
  p.uCom = "UN";
  // The amounts agree with each other: 2 x 5.00 = 10.00, ICMS 18% of 10 = 1.80, PIS 1.65% of 10 =
  // 0.165 rounded to 0.17, COFINS 7.6% of 10 = 0.76. A test that changes one of them has to change
  // those that depend on it.
  p.qCom = C(2);
  p.vUnCom = 5.0;
  p.vProd = C(10);
  p.cEANTrib = "SEM GTIN";
  p.uTrib = "UN";
  p.qTrib = C(2);
  p.vUnTrib = 5.0;
  p.IndTot = itSomaTotalNFe;
  TImposto& imp = item.Imposto;
  imp.ICMS.CST = cst00;
  imp.ICMS.vBC = C(10);
  imp.ICMS.pICMS = C(18);
  imp.ICMS.vICMS = C(1.8);
  imp.PIS.CST = pis01;
  imp.PIS.vBC = C(10);
  imp.PIS.pPIS = C(1.65);
  imp.PIS.vPIS = C(0.17);
  imp.COFINS.CST = cof01;
  imp.COFINS.vBC = C(10);
  imp.COFINS.pCOFINS = C(7.6);
  imp.COFINS.vCOFINS = C(0.76);
  return item;
}

TNFe NotaValida(double versao, int modelo) {
  TNFe nfe;
  nfe.infNFe.SetVersao(versao);
  TIde& ide = nfe.Ide;
  ide.cUF = 35;
  ide.cNF = 12345678;
  ide.natOp = "VENDA DE MERCADORIA";
  ide.indPag = ipVista;
  ide.modelo = modelo;
  ide.serie = 1;
  ide.nNF = 123;
  // DateTime counts in days, so 10.5 / 24 adds ten and a half hours: 15 March 2024, 10:30.
  ide.dEmi = DateTime::FromDate(2024, 3, 15) + 10.5 / 24;
  ide.tpNF = tnSaida;
  ide.idDest = doInterna;
  ide.cMunFG = 3550308;
  ide.tpImp = modelo == 65 ? tiNFCe : tiRetrato;
  ide.tpEmis = teNormal;
  ide.tpAmb = taProducao;
  ide.finNFe = fnNormal;
  ide.indFinal = cfConsumidorFinal;
  ide.indPres = pcPresencial;
  ide.procEmi = peAplicativoContribuinte;
  ide.verProc = "KVTNFe";

  TEmit& emit = nfe.Emit;
  emit.CNPJCPF = "11222333000181";
  emit.xNome = "EMPRESA DE TESTE LTDA";
  emit.EnderEmit = {"RUA DAS FLORES", "100", "", "CENTRO", 3550308, "SAO PAULO", "SP", 1001000, 1058, "BRASIL",
                    "1133334444"};
  emit.IE = "111.222.333.444";
  emit.CRT = crtRegimeNormal;

  TDest& dest = nfe.Dest;
  dest.CNPJCPF = "11444777000161";
  dest.xNome = "CLIENTE DE TESTE SA";
  dest.EnderDest = {"AVENIDA BRASIL", "2000", "SALA 3", "JARDIM", 3550308, "SAO PAULO", "SP", 1310100, 1058,
                    "BRASIL", ""};
  dest.indIEDest = inNaoContribuinte;

  nfe.Det.push_back(ItemValido(1));

  // These totals repeat the values of the single item above and are not summed from Det; the
  // payment of 10 below matches vNF. Adding an item leaves them as they are.
  TICMSTot& tot = nfe.Total.ICMSTot;
  tot.vBC = C(10);
  tot.vICMS = C(1.8);
  tot.vProd = C(10);
  tot.vPIS = C(0.17);
  tot.vCOFINS = C(0.76);
  tot.vNF = C(10);

  nfe.Transp.modFrete = mfSemFrete;
  TpagCollectionItem& pag = nfe.pag.Add();
  pag.tPag = fpDinheiro;
  pag.vPag = C(10);
  return nfe;
}

// The returned writer still refers to the caller's note, which must outlive it. The pinned draw
// matters for a note whose cNF asks for one; NotaValida sets its own code, 12345678.
TNFeW Escritor(TNFe& nfe) {
  TNFeW w(nfe);
  w.Agora = [] { return DateTime::FromDate(2026, 12, 14); };
  w.Sorteio = [](std::uint32_t) { return std::uint32_t{41}; };
  return w;
}

bool Gerar(TNFeW& w) {
  const bool semAlertas = w.GerarXml();
  // The schemas loaded here are those of layout 4.00, so older layouts are not validated, nor are
  // documents that raised alerts. A schema error marks the test as failed but does not change the
  // value returned.
  if (semAlertas && w.NFe().infNFe.Versao() >= 4.0) {
    const std::string erros = ErrosEsquema(w.Gerador.ArquivoFormatoXML);
    EXPECT_EQ(erros, "") << "a 4.00 document without alerts that the schema refuses:\n"
                         << w.Gerador.ArquivoFormatoXML;
  }
  return semAlertas;
}

std::string Alertas(const TNFeW& w) {
  std::string texto;
  for (const std::string& a : w.Gerador.ListaDeAlertas) texto += a + "\n";
  return texto;
}

std::string ErrosEsquema(std::string_view xml) {
  std::string texto(xml);
  const bool proc = texto.starts_with("<nfeProc");
  // The schema requires a signature, so an unsigned note gets a model one just before </NFe>, in a
  // local copy of the text.
  if (texto.find("<Signature") == std::string::npos) {
    const std::size_t fim = texto.find("</NFe>");
    const std::size_t id = texto.find("Id=\"");
    if (fim == std::string::npos || id == std::string::npos) return "sem NFe";
    // The 4 skips Id=" itself, and 47 is the length of the identifier: "NFe" plus the 44 digits of
    // the access key.
    const std::string chave = texto.substr(id + 4, 47);
    texto.insert(fim, MontarModeloAssinatura(chave, true, "", dgstSHA1));
  }
  Documento doc = Ler(texto);
  if (!doc) return "XML mal formado";
  xmlSchemaPtr esquema = Esquema(proc ? "procNFe_v4.00.xsd" : "nfe_v4.00.xsd");
  if (esquema == nullptr) return "esquema ilegível";
  std::string erros;
  std::unique_ptr<xmlSchemaValidCtxt, decltype(&xmlSchemaFreeValidCtxt)> validador(xmlSchemaNewValidCtxt(esquema),
                                                                                   &xmlSchemaFreeValidCtxt);
  // libxml2 hands each problem to this callback, with the address of erros as its first argument;
  // the messages pile up in one string.
  xmlSchemaSetValidStructuredErrors(
      validador.get(),
      [](void* destino, xmlError* e) {
        if (e != nullptr && e->message != nullptr) *static_cast<std::string*>(destino) += e->message;
      },
      &erros);
  // Validation can fail without leaving a message, and an empty result means valid to the callers,
  // so a fixed word stands in for the missing text.
  if (xmlSchemaValidateDoc(validador.get(), doc.get()) != 0 && erros.empty()) erros = "inválido";
  return erros;
}

std::vector<std::string> Textos(std::string_view xml, std::string_view xpath) {
  std::vector<std::string> textos;
  ParaCada(xml, xpath, [&](xmlNodePtr no) {
    // xmlNodeGetContent returns a newly allocated string, copied into the vector and then released
    // with xmlFree.
    xmlChar* conteudo = xmlNodeGetContent(no);
    textos.emplace_back(conteudo != nullptr ? reinterpret_cast<const char*>(conteudo) : "");
    xmlFree(conteudo);
  });
  return textos;
}

std::string Texto(std::string_view xml, std::string_view xpath) {
  const std::vector<std::string> textos = Textos(xml, xpath);
  return textos.empty() ? std::string("<none>") : textos.front();
}

std::vector<std::string> Filhos(std::string_view xml, std::string_view xpath) {
  std::vector<std::string> nomes;
  bool primeiro = true;
  ParaCada(xml, xpath, [&](xmlNodePtr no) {
    // ParaCada has no early exit, so the flag makes the matches after the first do nothing.
    if (!primeiro) return;
    primeiro = false;
    for (xmlNodePtr f = no->children; f != nullptr; f = f->next) {
      // Text nodes and comments between the elements are skipped; the names come in document
      // order, without prefix.
      if (f->type == XML_ELEMENT_NODE) nomes.emplace_back(reinterpret_cast<const char*>(f->name));
    }
  });
  return nomes;
}

std::vector<std::string> Palavras(std::string_view texto) {
  std::vector<std::string> palavras;
  std::size_t i = 0;
  while (i < texto.size()) {
    const std::size_t fim = std::min(texto.find(' ', i), texto.size());
    // Runs of spaces give no empty words: in "a  b" the step at index 2 finds a space at once, so
    // fim equals i and nothing is added.
    if (fim > i) palavras.emplace_back(texto.substr(i, fim - i));
    i = fim + 1;
  }
  return palavras;
}

std::size_t Contar(std::string_view xml, std::string_view xpath) {
  std::size_t n = 0;
  ParaCada(xml, xpath, [&](xmlNodePtr) { ++n; });
  return n;
}

}  // namespace kvt::nfe::teste
