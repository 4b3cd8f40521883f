// The NF-e writer over a whole note (the tests' valid note, with 10 and
// with 500 items): documents per second and MB of XML per second, and the
// 500-item note again when it carries a signature (the writer then checks
// the signature's digest against what it wrote). The same notes again with
// their TXT image written in the same pass: what the image adds to the XML
// alone (goal: at most 50%), and the time per item at 500 items against that
// at 10 (goal: at most 1.5 times, so no pass grows faster than the note).

#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>
#include <libxml/c14n.h>
#include <openssl/evp.h>

#include <cstdio>
#include <map>
#include <string>

#include "bench/apoio/taxas_benchmark.h"
#include "nfe/writer/nfe_w.h"
#include "testing/nfe/escrita_nfe.h"

namespace {

using namespace kvt::nfe;
using kvt::teste::Escritor;
using kvt::teste::NotaComItens;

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

void Escrever(benchmark::State& state, int itens, bool assinada, bool txt = false) {
  TNFe nfe = NotaComItens(itens);
  TNFeW w = Escritor(nfe);
  w.Opcoes.GerarTXTSimultaneamente = txt;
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
  if (txt) {
    if (w.Gerador.ArquivoFormatoTXT.empty()) state.SkipWithError("no TXT image");
    state.counters["txt_bytes_per_doc"] = static_cast<double>(w.Gerador.ArquivoFormatoTXT.size());
  }
}

void BM_NFeW_10Itens(benchmark::State& state) { Escrever(state, 10, false); }
void BM_NFeW_10ItensTXT(benchmark::State& state) { Escrever(state, 10, false, true); }
void BM_NFeW_500Itens(benchmark::State& state) { Escrever(state, 500, false); }
void BM_NFeW_500ItensTXT(benchmark::State& state) { Escrever(state, 500, false, true); }
void BM_NFeW_500ItensAssinada(benchmark::State& state) { Escrever(state, 500, true); }

BENCHMARK(BM_NFeW_10Itens);
BENCHMARK(BM_NFeW_10ItensTXT);
BENCHMARK(BM_NFeW_500Itens);
BENCHMARK(BM_NFeW_500ItensTXT);
BENCHMARK(BM_NFeW_500ItensAssinada);

// Microseconds per item of a note of `itens` items written at `documentos` per second.
double MicrossegundosPorItem(double documentos, int itens) { return 1e6 / documentos / itens; }

void ImprimirTXT(std::map<std::string, double>& taxas) {
  const double xml10 = taxas["BM_NFeW_10Itens"], txt10 = taxas["BM_NFeW_10ItensTXT"];
  const double xml500 = taxas["BM_NFeW_500Itens"], txt500 = taxas["BM_NFeW_500ItensTXT"];
  if (xml10 <= 0 || txt10 <= 0 || xml500 <= 0 || txt500 <= 0) return;
  std::printf("\nTXT image in the same pass; reference: the XML alone\n");
  std::printf("  10 items:  XML %.0f docs/s, XML+TXT %.0f docs/s: the image adds %.1f%% (goal: at most 50%%)\n", xml10,
              txt10, 100.0 * (xml10 / txt10 - 1));
  std::printf("  500 items: XML %.0f docs/s, XML+TXT %.0f docs/s: the image adds %.1f%% (goal: at most 50%%)\n", xml500,
              txt500, 100.0 * (xml500 / txt500 - 1));
  std::printf("per item, 500 items against 10 (goal: at most 1.5 times)\n");
  std::printf("  XML:     %.2f us against %.2f us = %.2f times\n", MicrossegundosPorItem(xml500, 500),
              MicrossegundosPorItem(xml10, 10), MicrossegundosPorItem(xml500, 500) / MicrossegundosPorItem(xml10, 10));
  std::printf("  XML+TXT: %.2f us against %.2f us = %.2f times\n", MicrossegundosPorItem(txt500, 500),
              MicrossegundosPorItem(txt10, 10), MicrossegundosPorItem(txt500, 500) / MicrossegundosPorItem(txt10, 10));
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  std::map<std::string, double> taxas = kvt::bench::RodarComTaxas();
  ImprimirTXT(taxas);
  benchmark::Shutdown();
  return 0;
}
