// The NF-e writer over a whole note: documents per second and MB of XML
// per second for a 10-item and a 500-item note, and the 500-item note again
// when it carries a signature (the writer then checks the signature's
// digest against what it wrote).

#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>
#include <libxml/c14n.h>
#include <openssl/evp.h>

#include <string>

#include "core/money/currency.h"
#include "core/types/date_time.h"
#include "nfe/writer/nfe_w.h"

namespace {

using kvt::core::Currency;
using kvt::core::DateTime;
using namespace kvt::nfe;

TDetCollectionItem Item(int n) {
  TDetCollectionItem item;
  TProd& p = item.Prod;
  p.nItem = n;
  p.cProd = "PROD-" + std::to_string(n);
  p.cEAN = "SEM GTIN";
  p.xProd = "Pacote de viagem com translado, hospedagem & café nº " + std::to_string(n);
  p.NCM = "00";
  p.CFOP = "5102";
  p.uCom = "UN";
  p.qCom = Currency(2);
  p.vUnCom = 123.4567;
  p.vProd = Currency(246.91);
  p.cEANTrib = "SEM GTIN";
  p.uTrib = "UN";
  p.qTrib = Currency(2);
  p.vUnTrib = 123.4567;
  TImposto& imp = item.Imposto;
  imp.vTotTrib = Currency(30);
  imp.ICMS.CST = cst00;
  imp.ICMS.vBC = Currency(246.91);
  imp.ICMS.pICMS = Currency(18);
  imp.ICMS.vICMS = Currency(44.44);
  imp.PIS.CST = pis01;
  imp.PIS.vBC = Currency(246.91);
  imp.PIS.pPIS = Currency(1.65);
  imp.PIS.vPIS = Currency(4.07);
  imp.COFINS.CST = cof01;
  imp.COFINS.vBC = Currency(246.91);
  imp.COFINS.pCOFINS = Currency(7.6);
  imp.COFINS.vCOFINS = Currency(18.77);
  return item;
}

TNFe Nota(int itens) {
  TNFe nfe;
  nfe.infNFe.SetVersao(4.0);
  TIde& ide = nfe.Ide;
  ide.cUF = 35;
  ide.cNF = 12345678;
  ide.natOp = "VENDA";
  ide.modelo = 55;
  ide.serie = 1;
  ide.nNF = 1;
  ide.dEmi = DateTime::FromDate(2024, 3, 15) + 0.5;
  ide.tpNF = tnSaida;
  ide.cMunFG = 3550308;
  ide.tpImp = tiRetrato;
  ide.verProc = "KVTNFe";
  nfe.Emit.CNPJCPF = "11222333000181";
  nfe.Emit.xNome = "KVT Turismo e Transportes Ltda";
  nfe.Emit.EnderEmit = {"Avenida Paulista", "1000", "", "Bela Vista", 3550308, "São Paulo", "SP", 1310100, 1058,
                        "BRASIL", "1133334444"};
  nfe.Emit.IE = "111222333444";
  nfe.Dest.CNPJCPF = "11444777000161";
  nfe.Dest.xNome = "Cliente Corporativo S.A.";
  nfe.Dest.EnderDest = nfe.Emit.EnderEmit;
  nfe.Dest.indIEDest = inNaoContribuinte;
  for (int i = 1; i <= itens; ++i) nfe.Det.push_back(Item(i));
  nfe.Total.ICMSTot.vProd = Currency(246.91) * itens;
  nfe.Total.ICMSTot.vNF = nfe.Total.ICMSTot.vProd;
  nfe.Transp.modFrete = mfSemFrete;
  nfe.pag.Add() = {ipVista, fpDinheiro, nfe.Total.ICMSTot.vNF, tiNaoInformado, "", bcVisa, ""};
  return nfe;
}

// The SHA-1 digest of the canonical infNFe, so the writer keeps the signature.
std::string Digest(const std::string& xml) {
  xmlDocPtr doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr, XML_PARSE_NONET);
  xmlXPathContextPtr ctx = xmlXPathNewContext(doc);
  xmlXPathRegisterNs(ctx, BAD_CAST "n", BAD_CAST "http://www.portalfiscal.inf.br/nfe");
  xmlXPathObjectPtr nos =
      xmlXPathEvalExpression(BAD_CAST "(//. | //@* | //namespace::*)[ancestor-or-self::n:infNFe]", ctx);
  xmlChar* canonico = nullptr;
  const int tamanho = xmlC14NDocDumpMemory(doc, nos->nodesetval, XML_C14N_1_0, nullptr, 0, &canonico);
  unsigned char resumo[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  EVP_Digest(canonico, static_cast<std::size_t>(tamanho), resumo, &n, EVP_sha1(), nullptr);
  std::string base64(4 * ((n + 2) / 3) + 1, '\0');
  base64.resize(static_cast<std::size_t>(
      EVP_EncodeBlock(reinterpret_cast<unsigned char*>(base64.data()), resumo, static_cast<int>(n))));
  xmlFree(canonico);
  xmlXPathFreeObject(nos);
  xmlXPathFreeContext(ctx);
  xmlFreeDoc(doc);
  return base64;
}

void Escrever(benchmark::State& state, int itens, bool assinada) {
  TNFe nfe = Nota(itens);
  TNFeW w(nfe);
  w.Agora = [] { return DateTime::FromDate(2026, 12, 14); };
  if (!w.GerarXml()) state.SkipWithError("the note raised alerts");
  if (assinada) {
    nfe.signature.DigestValue = Digest(w.Gerador.ArquivoFormatoXML);
    nfe.signature.SignatureValue = "c2lnbmF0dXJl";
    nfe.signature.X509Certificate = "Y2VydGlmaWNhdGU=";
    w.GerarXml();
    if (w.Gerador.ArquivoFormatoXML.find("<Signature") == std::string::npos) {
      state.SkipWithError("the signature was not kept");
    }
  }
  std::size_t bytes = 0;
  for (auto _ : state) {
    w.GerarXml();
    bytes += w.Gerador.ArquivoFormatoXML.size();
    benchmark::DoNotOptimize(w.Gerador.ArquivoFormatoXML.data());
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  state.counters["bytes_per_doc"] = static_cast<double>(w.Gerador.ArquivoFormatoXML.size());
}

void BM_NFeW_10Itens(benchmark::State& state) { Escrever(state, 10, false); }
void BM_NFeW_500Itens(benchmark::State& state) { Escrever(state, 500, false); }
void BM_NFeW_500ItensAssinada(benchmark::State& state) { Escrever(state, 500, true); }

BENCHMARK(BM_NFeW_10Itens);
BENCHMARK(BM_NFeW_500Itens);
BENCHMARK(BM_NFeW_500ItensAssinada);

}  // namespace

BENCHMARK_MAIN();
