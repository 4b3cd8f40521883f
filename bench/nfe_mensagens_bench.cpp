// A batch result of 50 authorised notes (retConsReciNFe with 50 protNFe),
// as the batch-result service reads it: the answer's fields and, for every
// protocol, its fields and its whole element kept as a document of its own.
// The reference, measured in the same run, is libxml2 alone parsing the same
// text and walking to the same fields; the goal is at least half its rate.

#include <benchmark/benchmark.h>
#include <libxml/tree.h>

#include <cstdio>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>

#include "bench/apoio/fumaca.h"
#include "bench/apoio/rodadas_alternadas.h"
#include "bench/apoio/taxas_benchmark.h"
#include "nfe/model/xml/analise_xml.h"
#include "nfe/services/messages/status_recibo.h"
#include "testing/nfe/respostas_nfe.h"

namespace {

using namespace kvt::nfe;

constexpr int kProtocolos = 50;

const std::string& Resposta() {
  static const std::string texto = kvt::teste::respostas::RetConsReciNFe(kProtocolos);
  return texto;
}

// One read as the batch-result service makes it; false when it failed.
bool Ler() {
  TRetConsReciNFe ret;
  ret.Leitor.SetArquivo(Resposta());
  const bool ok = ret.LerXML() && ret.ProtNFe.size() == kProtocolos;
  benchmark::DoNotOptimize(ret.ProtNFe.data());
  return ok;
}

// Every element's text under `no` whose name is one of the fields asked.
std::size_t Campos(xmlNode* no, std::initializer_list<std::string_view> nomes, std::string* destino) {
  std::size_t achados = 0;
  for (xmlNode* filho = no->children; filho != nullptr; filho = filho->next) {
    if (filho->type != XML_ELEMENT_NODE) continue;
    const std::string_view nome(reinterpret_cast<const char*>(filho->name));
    std::size_t i = 0;
    for (const std::string_view pedido : nomes) {
      if (nome == pedido) {
        xmlChar* conteudo = xmlNodeGetContent(filho);
        destino[i] = reinterpret_cast<const char*>(conteudo);
        xmlFree(conteudo);
        ++achados;
      }
      ++i;
    }
  }
  return achados;
}

// The same fields with libxml2 alone; false when it failed.
bool LerComLibxml2() {
  {
    const DocumentoXml documento = AnalisarXml(Resposta());
    xmlNode* raiz = xmlDocGetRootElement(documento.get());
    std::string cabecalho[9];
    Campos(raiz, {"tpAmb", "verAplic", "nRec", "cStat", "xMotivo", "cUF", "cMsg", "xMsg", "dhRecbto"}, cabecalho);
    std::size_t protocolos = 0;
    for (xmlNode* prot = raiz->children; prot != nullptr; prot = prot->next) {
      if (prot->type != XML_ELEMENT_NODE || std::string_view(reinterpret_cast<const char*>(prot->name)) != "protNFe") {
        continue;
      }
      for (xmlNode* inf = prot->children; inf != nullptr; inf = inf->next) {
        if (inf->type != XML_ELEMENT_NODE) continue;
        std::string campos[8];
        Campos(inf, {"tpAmb", "verAplic", "chNFe", "dhRecbto", "nProt", "digVal", "cStat", "xMotivo"}, campos);
        benchmark::DoNotOptimize(campos);
      }
      ++protocolos;
    }
    return protocolos == kProtocolos;
  }
}

void LerRetConsReciNFe(benchmark::State& state) {
  for (auto _ : state) {
    if (!Ler()) {
      state.SkipWithError("leitura falhou");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(LerRetConsReciNFe)->MinTime(kvt::bench::TempoMinimo(1.0))->Unit(benchmark::kMicrosecond);

void ReferenciaLibxml2(benchmark::State& state) {
  for (auto _ : state) {
    if (!LerComLibxml2()) {
      state.SkipWithError("referência falhou");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ReferenciaLibxml2)->MinTime(kvt::bench::TempoMinimo(1.0))->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return kvt::bench::RodarEComparar(
      argc, argv,
      "batch results of " + std::to_string(kProtocolos) +
          " protocols read per second (TRetConsReciNFe) against bare libxml2 parse and walk of the same fields",
      "reads/s", [](double s) { return kvt::bench::TaxaDePassos(&Ler, s); },
      [](double s) { return kvt::bench::TaxaDePassos(&LerComLibxml2, s); }, 50);
}
