// Opening a row object maps the columns its class declares to the fields of
// the row set it read. The figure: that map for the fleet settings (32
// declared columns of a 59-column table), against the reference in the same
// run: the map row objects used to build from a text field list
// ("0=CHAVE, 1=NCHEMPRESA, ..."), parsing the text and then searching each
// name among the fields. Goal: the map costs less than the reference.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/apoio/fumaca.h"
#include "bench/apoio/taxas_benchmark.h"
#include "core/db/row_set.h"
#include "core/system_tables/configuracoes_frota.h"
#include "core/tables/coluna_tabela.h"
#include "core/text/ascii.h"

namespace {

namespace core = kvt::core;
using Frota = core::TBD_ConfiguracoesFrota;

// The table's fields: the declared columns first, as in TCONFIGFROTA, then
// the ones no accessor reads.
std::vector<core::db::FieldDef> CamposDaTabela() {
  std::vector<core::db::FieldDef> campos;
  for (const core::DescricaoColuna& c : Frota::kColunas) campos.push_back({std::string(c.nome), c.tipo, c.tamanho});
  for (int i = static_cast<int>(campos.size()); i < 59; ++i) {
    campos.push_back({"NOUTRA_COLUNA_" + std::to_string(i), core::DataType::Integer});
  }
  return campos;
}

std::string ListaEmTexto() {
  std::string lista;
  for (const core::DescricaoColuna& c : Frota::kColunas) {
    if (!lista.empty()) lista += ", ";
    lista += std::to_string(c.posicao) + "=" + std::string(c.nome);
  }
  return lista;
}

// The reference: the items of the text list, each searched among the fields.
std::vector<int> MapaPorTexto(std::string_view lista, const std::vector<core::db::FieldDef>& campos) {
  std::vector<std::string> nomes;
  std::string resto(lista);
  resto += ',';
  while (!resto.empty()) {
    const std::size_t igual = resto.find('=');
    const std::size_t virgula = resto.find(',');
    nomes.push_back(igual < virgula ? core::Trim(resto.substr(igual + 1, virgula - igual - 1))
                                    : core::Trim(resto.substr(0, virgula)));
    resto.erase(0, virgula + 1);
  }
  std::vector<int> mapa;
  for (const std::string& nome : nomes) {
    int achado = core::kColunaAusente;
    for (std::size_t i = 0; i < campos.size(); ++i) {
      if (core::EqualsIgnoreAsciiCase(campos[i].name, nome)) {
        achado = static_cast<int>(i);
        break;
      }
    }
    mapa.push_back(achado);
  }
  return mapa;
}

void MapaDeclarado(benchmark::State& state) {
  const std::vector<core::db::FieldDef> campos = CamposDaTabela();
  std::vector<int> mapa;
  for (auto _ : state) {
    core::MapearColunas(Frota::kColunas, campos, mapa);
    benchmark::DoNotOptimize(mapa.data());
  }
  state.SetItemsProcessed(state.iterations());
}

void ReferenciaListaEmTexto(benchmark::State& state) {
  const std::vector<core::db::FieldDef> campos = CamposDaTabela();
  const std::string lista = ListaEmTexto();
  for (auto _ : state) {
    std::vector<int> mapa = MapaPorTexto(lista, campos);
    benchmark::DoNotOptimize(mapa.data());
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(ReferenciaListaEmTexto)->Unit(benchmark::kNanosecond)->MinTime(kvt::bench::TempoMinimo(1.0));
BENCHMARK(MapaDeclarado)->Unit(benchmark::kNanosecond)->MinTime(kvt::bench::TempoMinimo(1.0));

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  std::map<std::string, double> rates = kvt::bench::RodarComTaxas();
  const double referencia = rates["ReferenciaListaEmTexto"];
  const double mapa = rates["MapaDeclarado"];
  if (referencia > 0 && mapa > 0) {
    std::printf("\nmaps per second, 32 declared columns of 59; reference: text field list %.0f\n", referencia);
    std::printf("  MapaDeclarado %.0f = %.1fx the reference (goal: above 1x)\n", mapa, mapa / referencia);
  }
  benchmark::Shutdown();
  return 0;
}
