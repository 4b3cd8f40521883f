/*
 * Builds small notes in the document model, runs the writer over them and looks into the XML that
 * comes out. A test takes a note, changes it, wraps it with Escritor and calls Gerar; the look-ups
 * then query the text left in w.Gerador.ArquivoFormatoXML. Each look-up parses that text again
 * through ParaCada and copies out strings or a count, so no libxml2 object outlives the call. The
 * amounts of items, totals and payment are fixed numbers that must agree.
 */
#include "testing/nfe/escrita_nfe.h"

#include <libxml/parser.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <memory>

#include <gtest/gtest.h>

#include "core/money/currency.h"

namespace kvt::teste {

using namespace kvt::nfe;

namespace {

using core::Currency;
using core::DateTime;

Currency C(double v) { return Currency(v); }

using Documento = std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)>;

Documento Ler(std::string_view xml) {
  return Documento(xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr, XML_PARSE_NONET),
                   &xmlFreeDoc);
}

// Calls f on each node selected. A text that does not parse, an expression that fails and one
// whose result is no node set, such as count(//n:det), end without a call, so the look-ups report
// nothing found. The nodes die with the document on return: f must copy what it keeps.
template <typename F>
void ParaCada(std::string_view xml, std::string_view xpath, F&& f) {
  Documento doc = Ler(xml);
  if (!doc) return;
  // Declared after the document so that it is freed first; the result below goes before both.
  std::unique_ptr<xmlXPathContext, decltype(&xmlXPathFreeContext)> ctx(xmlXPathNewContext(doc.get()),
                                                                        &xmlXPathFreeContext);
  xmlXPathRegisterNs(ctx.get(), BAD_CAST "n", BAD_CAST std::string(kNamespace).c_str());
  xmlXPathRegisterNs(ctx.get(), BAD_CAST "ds", BAD_CAST "http://www.w3.org/2000/09/xmldsig#");
  std::unique_ptr<xmlXPathObject, decltype(&xmlXPathFreeObject)> res(
      xmlXPathEvalExpression(BAD_CAST std::string(xpath).c_str(), ctx.get()), &xmlXPathFreeObject);
  if (!res || res->nodesetval == nullptr) return;
  for (int i = 0; i < res->nodesetval->nodeNr; ++i) f(res->nodesetval->nodeTab[i]);
}

}  // namespace

// The amounts agree: 2 units at 5.00 make 10.00, the base of each tax; 18% gives 1.80, 7.6% gives
// 0.76 and 1.65% gives 0.165, kept as 0.17. Nota multiplies these same figures, so both change
// together.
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

namespace {

// The note of NotaValida with `itens` items: every total is the item's times their number.
TNFe Nota(double versao, int modelo, int itens) {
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

  for (int n = 1; n <= itens; ++n) nfe.Det.push_back(ItemValido(n));

  TICMSTot& tot = nfe.Total.ICMSTot;
  // Multiples of the rounded item values, as a sum over the items would give: with 3 items vPIS is
  // 3 x 0.17 = 0.51, not 1.65% of 30.00.
  tot.vBC = C(10) * itens;
  tot.vICMS = C(1.8) * itens;
  tot.vProd = C(10) * itens;
  tot.vPIS = C(0.17) * itens;
  tot.vCOFINS = C(0.76) * itens;
  tot.vNF = C(10) * itens;

  nfe.Transp.modFrete = mfSemFrete;
  TpagCollectionItem& pag = nfe.pag.Add();
  pag.tPag = fpDinheiro;
  pag.vPag = C(10) * itens;
  return nfe;
}

}  // namespace

TNFe NotaValida(double versao, int modelo) { return Nota(versao, modelo, 1); }

TNFe NotaComItens(int itens) { return Nota(4.0, 55, itens); }

TNFeW Escritor(TNFe& nfe) {
  TNFeW w(nfe);
  w.Agora = [] { return DateTime::FromDate(2026, 12, 14); };
  w.Sorteio = [](std::uint32_t) { return std::uint32_t{41}; };
  return w;
}

bool Gerar(TNFeW& w) {
  const bool semAlertas = w.GerarXml();
  // ErrosEsquema checks against the 4.00 schemas only, so older layouts are left out. EXPECT_EQ
  // records a failure and goes on: the value returned speaks of the alerts alone.
  if (semAlertas && w.NFe().infNFe.Versao() >= 4.0) {
    const std::string erros = ErrosEsquema(w.Gerador.ArquivoFormatoXML);
    EXPECT_EQ(erros, "") << "a 4.00 document without alerts that the schema refuses:\n"
                         << w.Gerador.ArquivoFormatoXML;
  }
  return semAlertas;
}

std::string Alertas(const TNFeW& w) { return Alertas(w.Gerador.ListaDeAlertas); }

std::string Alertas(const std::vector<std::string>& alertas) {
  std::string texto;
  for (const std::string& a : alertas) texto += a + "\n";
  return texto;
}

std::vector<std::string> Textos(std::string_view xml, std::string_view xpath) {
  std::vector<std::string> textos;
  ParaCada(xml, xpath, [&](xmlNodePtr no) {
    // libxml2 hands over a copy that the caller must free; a null one becomes an empty text, which
    // keeps one entry per node.
    xmlChar* conteudo = xmlNodeGetContent(no);
    textos.emplace_back(conteudo != nullptr ? reinterpret_cast<const char*>(conteudo) : "");
    xmlFree(conteudo);
  });
  return textos;
}

std::string Texto(std::string_view xml, std::string_view xpath) {
  const std::vector<std::string> textos = Textos(xml, xpath);
  // An element that is present but empty gives "", which tells it from an absent one.
  return textos.empty() ? std::string("<none>") : textos.front();
}

std::vector<std::string> Filhos(std::string_view xml, std::string_view xpath) {
  std::vector<std::string> nomes;
  bool primeiro = true;
  ParaCada(xml, xpath, [&](xmlNodePtr no) {
    // ParaCada has no early stop, so the flag passes over the nodes after the first.
    if (!primeiro) return;
    primeiro = false;
    for (xmlNodePtr f = no->children; f != nullptr; f = f->next) {
      // Leaves out the text nodes that blanks between tags make, and comments.
      if (f->type == XML_ELEMENT_NODE) nomes.emplace_back(reinterpret_cast<const char*>(f->name));
    }
  });
  return nomes;
}

std::vector<std::string> Palavras(std::string_view texto) {
  std::vector<std::string> palavras;
  std::size_t i = 0;
  while (i < texto.size()) {
    // Without a further blank the word runs to the end of the text. Two blanks in a row add no
    // empty word: in "a  b" the second one is found at i = 2 itself, so fim equals i and the scan
    // moves on to 3.
    const std::size_t fim = std::min(texto.find(' ', i), texto.size());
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

}  // namespace kvt::teste
