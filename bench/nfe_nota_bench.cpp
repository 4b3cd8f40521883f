// NF-e notes of 10 and 500 items taken the whole way to sending through the
// note list (generate, sign, check against the schema, check the signature,
// check the business rules), in notes per second. The reference, measured in
// the same run on the same document and key, is the bare steps: the writer
// alone, xmlsec signing, libxml2's schema validation and xmlsec verification.
// The difference is what the note adds: checking at signing that nothing
// the writer reads changed since GerarXML, reading the signature back, the
// guarded parses, the certificate taken from the signature, the rules.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "bench/apoio/taxas_benchmark.h"
#include "bench/apoio_nfe/xmlsec_direto.h"
#include "nfe/services/component/kvt_dfe.h"
#include "nfe/services/component/notas_fiscais.h"
#include "nfe/writer/nfe_w.h"
#include "testing/nfe/escrita_nfe.h"
#include "testing/nfe/esquema_nfe.h"
#include "testing/nfe/nota_regras_documento.h"
#include "testing/nfe/nota_regras_itens.h"
#include "testing/pki_teste.h"

namespace {

using namespace kvt::nfe;
using kvt::teste::PkiTeste;

kvt::core::DateTime Agora() { return kvt::core::DateTime::FromDate(2026, 12, 14) + 10.0 / 24; }

TKVTDFe& Componente() {
  static TKVTDFe componente({}, [] { return Agora(); });
  static const bool pronto = [] {
    TConfiguracoesNFe& c = componente.Configuracoes();
    c.Certificados().SetDadosPFX(PkiTeste::Obter().empresa.DadosPFX());
    c.Certificados().SetSenha(PkiTeste::kSenhaPFX);
    c.WebServices().SetUF("SP");
    c.WebServices().SetAmbiente(taHomologacao);
    c.Geral().SetVersaoDF(ve400);
    c.Geral().SetSalvar(false);
    c.Arquivos().SetSalvar(false);
    return true;
  }();
  (void)pronto;
  return componente;
}

// A note of `itens` items issued by the certificate's company that breaks
// no rule.
const TNFe& Modelo(int itens) {
  static std::map<int, TNFe> notas;
  auto [posicao, nova] = notas.try_emplace(itens);
  if (nova) {
    TNFe nfe = kvt::teste::NotaSemQuebrasComItens(55, itens, Agora());
    nfe.Emit.CNPJCPF = PkiTeste::kCNPJEmpresa;
    kvt::teste::ComporChaveAcesso(nfe);
    posicao->second = std::move(nfe);
  }
  return posicao->second;
}

void PelaNota(benchmark::State& state, int itens) {
  const TNFe& modelo = Modelo(itens);
  TNotasFiscais notas(&Componente());
  for (auto _ : state) {
    notas.Clear();
    NotaFiscal& nota = notas.Add();
    nota.NFe = modelo;
    nota.GerarXML();
    nota.Assinar();
    nota.Validar();
    if (!nota.VerificarAssinatura()) state.SkipWithError(nota.ErroValidacao().c_str());
    if (!nota.ValidarRegrasdeNegocios()) state.SkipWithError(nota.ErroRegrasdeNegocios().c_str());
  }
  state.SetItemsProcessed(state.iterations());
}

void PassosDiretos(benchmark::State& state, int itens) {
  TNFe nfe = Modelo(itens);
  for (auto _ : state) {
    TNFeW escritor = kvt::teste::Escritor(nfe);
    escritor.GerarXml();
    const std::string& xml = escritor.Gerador.ArquivoFormatoXML;
    const std::string assinado = kvt::bench::AssinarDireto(xml, nfe.infNFe.ID);
    const auto queixas = kvt::teste::QueixasDoEsquema("nfe_v4.00.xsd", assinado);
    if (!queixas.empty()) {
      state.SkipWithError(queixas.front().c_str());
      break;
    }
    if (!kvt::bench::VerificarDireto(assinado)) state.SkipWithError("bare verification failed");
  }
  state.SetItemsProcessed(state.iterations());
}

void Nota10(benchmark::State& state) { PelaNota(state, 10); }
void Nota500(benchmark::State& state) { PelaNota(state, 500); }
void Direto10(benchmark::State& state) { PassosDiretos(state, 10); }
void Direto500(benchmark::State& state) { PassosDiretos(state, 500); }

BENCHMARK(Nota10)->Unit(benchmark::kMicrosecond);
BENCHMARK(Direto10)->Unit(benchmark::kMicrosecond);
BENCHMARK(Nota500)->Unit(benchmark::kMicrosecond);
BENCHMARK(Direto500)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  std::map<std::string, double> taxas = kvt::bench::RodarComTaxas();
  for (const int itens : {10, 500}) {
    const double nota = taxas["Nota" + std::to_string(itens)];
    const double direto = taxas["Direto" + std::to_string(itens)];
    if (nota > 0 && direto > 0) {
      std::printf(
          "\n%d-item note, generate, sign, schema, signature and rules: note %.1f notes/s, bare steps %.1f notes/s\n",
          itens, nota, direto);
      std::printf("  note at %.0f%% of the bare steps' speed (goal: 75%% or more)\n", 100.0 * nota / direto);
    }
  }
  benchmark::Shutdown();
  return 0;
}
