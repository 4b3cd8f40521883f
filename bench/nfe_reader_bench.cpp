// NF-e notes of 10 and 500 items read into the document model, in notes
// per second (items_per_second) and bytes of XML per second. The reference,
// measured in the same run on the same text, is the guarded libxml2 parse
// alone, which every read begins with: the difference is the reader's own
// walk over the groups and its conversions.

#include <benchmark/benchmark.h>

#include <string>

#include "nfe/model/document/nfe.h"
#include "nfe/model/reader/nfe_r.h"
#include "testing/nfe/documentos_nfe.h"
#include "nfe/model/xml/analise_xml.h"

namespace {

using namespace kvt::nfe;
namespace documentos = kvt::teste::documentos;

void LerNota(benchmark::State& state) {
  const std::string xml = documentos::DocumentoNFeProc(static_cast<int>(state.range(0)));
  TNFe nfe;
  TNFeR leitor(nfe);
  for (auto _ : state) {
    leitor.Leitor.SetArquivo(xml);
    leitor.LerXml();
    benchmark::DoNotOptimize(nfe.Det.data());
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * xml.size()));
  state.counters["itens"] = static_cast<double>(nfe.Det.size());
}

// Reference: parsing the same text, nothing read from it.
void AnalisarSomente(benchmark::State& state) {
  const std::string xml = documentos::DocumentoNFeProc(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    DocumentoXml documento = AnalisarXml(xml);
    benchmark::DoNotOptimize(documento.get());
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * xml.size()));
}

BENCHMARK(LerNota)->Arg(10)->Arg(500)->Unit(benchmark::kMicrosecond);
BENCHMARK(AnalisarSomente)->Arg(10)->Arg(500)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
