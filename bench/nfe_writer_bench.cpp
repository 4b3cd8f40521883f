// The NF-e writer over a whole note (the tests' valid note, with 10 and
// with 500 items): documents per second and MB of XML per second, and the
// 500-item note again when it carries a signature (the writer then checks
// the signature's digest against what it wrote).

#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>
#include <libxml/c14n.h>
#include <openssl/evp.h>

#include <string>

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

void Escrever(benchmark::State& state, int itens, bool assinada) {
  TNFe nfe = NotaComItens(itens);
  TNFeW w = Escritor(nfe);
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
