// NF-e notes of 10 and 500 items signed and their signature checked through
// the signing facade (TDFeSSL: text in, signed text out, checked from the
// text with the certificate it carries), in notes per second. The
// reference, measured in the same run on the same text and key, is the
// same work in bare xmlsec calls: parse, signature template, sign, write;
// parse again, verify with the key at hand. The difference is what the
// facade adds: finding the element and its Id, the checks of the text, the
// guarded parse and reading the key from the carried certificate.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include "bench/apoio/taxas_benchmark.h"
#include "bench/apoio_nfe/xmlsec_direto.h"
#include "nfe/services/ssl/dfe_ssl.h"
#include "testing/nfe/documentos_nfe.h"
#include "testing/pki_teste.h"

namespace {

using namespace kvt::nfe;
namespace documentos = kvt::teste::documentos;
using kvt::teste::PkiTeste;

const std::string& Nota(int itens) {
  static std::map<int, std::string> notas;
  auto [posicao, nova] = notas.try_emplace(itens);
  if (nova) posicao->second = documentos::DocumentoNFe(itens);
  return posicao->second;
}

TDFeSSL& Fachada() {
  static TDFeSSL ssl = [] {
    TDFeSSL criada;
    criada.SetDadosPFX(PkiTeste::Obter().empresa.DadosPFX());
    criada.SetSenha(TSenhaProtegida(PkiTeste::kSenhaPFX));
    criada.CarregarCertificado();
    return criada;
  }();
  return ssl;
}

void AssinarEVerificarPelaFachada(benchmark::State& state, int itens) {
  const std::string& xml = Nota(itens);
  TDFeSSL& ssl = Fachada();
  std::string erro;
  for (auto _ : state) {
    const std::string assinado = ssl.Assinar(xml, "NFe", "infNFe");
    if (!ssl.VerificarAssinatura(assinado, erro, "infNFe")) state.SkipWithError(erro.c_str());
    benchmark::DoNotOptimize(assinado.data());
  }
  state.SetItemsProcessed(state.iterations());
}

void AssinarEVerificarDireto(benchmark::State& state, int itens) {
  const std::string& xml = Nota(itens);
  for (auto _ : state) {
    const std::string assinado = kvt::bench::AssinarDireto(xml, "NFe" + std::string(documentos::kChave));
    if (!kvt::bench::VerificarDireto(assinado)) state.SkipWithError("bare verification failed");
    benchmark::DoNotOptimize(assinado.data());
  }
  state.SetItemsProcessed(state.iterations());
}

void Fachada10(benchmark::State& state) { AssinarEVerificarPelaFachada(state, 10); }
void Fachada500(benchmark::State& state) { AssinarEVerificarPelaFachada(state, 500); }
void XmlSecDireto10(benchmark::State& state) { AssinarEVerificarDireto(state, 10); }
void XmlSecDireto500(benchmark::State& state) { AssinarEVerificarDireto(state, 500); }

BENCHMARK(Fachada10)->Unit(benchmark::kMicrosecond);
BENCHMARK(XmlSecDireto10)->Unit(benchmark::kMicrosecond);
BENCHMARK(Fachada500)->Unit(benchmark::kMicrosecond);
BENCHMARK(XmlSecDireto500)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  std::map<std::string, double> taxas = kvt::bench::RodarComTaxas();
  for (const int itens : {10, 500}) {
    const double fachada = taxas["Fachada" + std::to_string(itens)];
    const double direto = taxas["XmlSecDireto" + std::to_string(itens)];
    if (fachada > 0 && direto > 0) {
      std::printf("\n%d-item note, sign and verify: facade %.1f notes/s, bare xmlsec %.1f notes/s\n", itens, fachada,
                  direto);
      std::printf("  facade at %.0f%% of the bare calls' speed (goal: 80%% or more)\n", 100.0 * fachada / direto);
    }
  }
  benchmark::Shutdown();
  return 0;
}
