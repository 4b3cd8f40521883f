// A 500-item note written with the XML text writer and read back with the
// XML text reader, in bytes of XML per second. The references, measured in
// the same run, are libxml2 itself on the same document: serialising a
// parsed tree (for writing) and parsing alone (for reading), so the
// writer's and the reader's own overhead shows against the library's.

#include <benchmark/benchmark.h>
#include <libxml/tree.h>

#include <string>

#include "core/money/currency.h"
#include "core/types/date_time.h"
#include "nfe/model/xml/analise_xml.h"
#include "nfe/model/xml/gerador.h"
#include "nfe/model/xml/leitor.h"

namespace {

using kvt::core::Currency;
using kvt::core::DateTime;
using kvt::core::Value;
using namespace kvt::nfe;

constexpr int kItens = 500;
// EscreverNota writes this key after "NFe" as the Id of infNFe. It contains 11222333000181, the
// digits of the CNPJ written there for the issuer, so a change to one calls for the other.
const std::string kChave = "35240311222333000181550010000000011000000019";

// Serves both issuer and recipient, which differ only in the group name. The parent group must be
// open when it is called, and it closes what it opens.
void EscreverEndereco(TGerador& g, const char* grupo) {
  g.wGrupo(grupo, "C05");
  g.wCampo(tcStr, "C06", "xLgr", 2, 60, 1, "Avenida Paulista");
  g.wCampo(tcStr, "C07", "nro", 1, 60, 1, "1000");
  g.wCampo(tcStr, "C09", "xBairro", 2, 60, 1, "Bela Vista");
  g.wCampo(tcInt, "C10", "cMun", 7, 7, 1, 3550308);
  g.wCampo(tcStr, "C11", "xMun", 2, 60, 1, "São Paulo");
  g.wCampo(tcStr, "C12", "UF", 2, 2, 1, "SP");
  // Seven digits against a size of 8: the leading zero can't be typed here, since C++ would read
  // 01310100 as octal.
  g.wCampo(tcInt, "C13", "CEP", 8, 8, 1, 1310100);
  g.wGrupo("/" + std::string(grupo));
}

// The product code, description, quantity, product value and tax bases change with `n`, so the
// items are not copies of one another. Groups are closed in the reverse of the order they were
// opened.
void EscreverItem(TGerador& g, int n) {
  g.wGrupo("det", "H01", true, {{"nItem", std::to_string(n)}});
  g.wGrupo("prod", "I01");
  g.wCampo(tcStr, "I02", "cProd", 1, 60, 1, "PROD-" + std::to_string(n));
  g.wCampo(tcStr, "I03", "cEAN", 0, 14, 1, "SEM GTIN");
  // The ampersand has to be escaped for the text to parse back, and é and º take two bytes each in
  // UTF-8, so this field exercises more than plain ASCII.
  g.wCampo(tcStr, "I04", "xProd", 1, 120, 1, "Pacote de viagem com translado, hospedagem & café nº " + std::to_string(n));
  g.wCampo(tcStr, "I05", "NCM", 2, 8, 1, "00");
  g.wCampo(tcEsp, "I08", "CFOP", 4, 4, 1, "5102");
  g.wCampo(tcStr, "I09", "uCom", 1, 6, 1, "UN");
  g.wCampo(tcDe4, "I10", "qCom", 1, 15, 1, Currency::FromUnits(20000 + n));
  g.wCampo(tcDe10, "I10a", "vUnCom", 1, 21, 1, 123.4567);
  g.wCampo(tcDe2, "I11", "vProd", 1, 15, 1, Currency::FromUnits(2469134 + n));
  g.wCampo(tcInt, "I12b", "indTot", 1, 1, 1, 1);
  g.wGrupo("/prod");
  g.wGrupo("imposto", "M01");
  g.wGrupo("ICMS", "N01");
  g.wGrupo("ICMS00", "N02");
  g.wCampo(tcStr, "N11", "orig", 1, 1, 1, "0");
  g.wCampo(tcStr, "N12", "CST", 2, 2, 1, "00");
  g.wCampo(tcStr, "N13", "modBC", 1, 1, 1, "3");
  g.wCampo(tcDe2, "N15", "vBC", 1, 15, 1, Currency::FromUnits(2469134 + n));
  g.wCampo(tcDe4, "N16", "pICMS", 1, 7, 1, 18.0);
  // The same in every item: 18% of 2469134 units is 444444.12, without the fraction. It does not
  // follow the `n` added to vBC.
  g.wCampo(tcDe2, "N17", "vICMS", 1, 15, 1, Currency::FromUnits(444444));
  g.wGrupo("/ICMS00");
  g.wGrupo("/ICMS");
  g.wGrupo("PIS", "Q01");
  g.wGrupo("PISAliq", "Q02");
  g.wCampo(tcStr, "Q06", "CST", 2, 2, 1, "01");
  g.wCampo(tcDe2, "Q07", "vBC", 1, 15, 1, Currency::FromUnits(2469134 + n));
  g.wCampo(tcDe4, "Q08", "pPIS", 1, 7, 1, 1.65);
  g.wCampo(tcDe2, "Q09", "vPIS", 1, 15, 1, 40.74);
  g.wGrupo("/PISAliq");
  g.wGrupo("/PIS");
  g.wGrupo("/imposto");
  g.wCampo(tcStr, "V01", "infAdProd", 1, 500, 0, "Saída às 08:00; retorno às 18:00");
  g.wGrupo("/det");
}

// Builds the whole note from fixed values, so each call gives the same text. It is the timed work
// of BM_EscreverNota and the untimed preparation of the other three benchmarks.
std::string EscreverNota() {
  TGerador g;
  g.FIgnorarTagNivel = "|?xml version|NFe xmlns|infNFe versao|obsCont|obsFisco|";
  // Unlike the groups below, the declaration gets no closing call.
  g.wGrupo("?xml", "", false, {{"version", "1.0"}, {"encoding", "UTF-8"}});
  g.wGrupo("NFe", "", true, {{"xmlns", "http://www.portalfiscal.inf.br/nfe"}});
  g.wGrupo("infNFe", "A01", true, {{"versao", "4.00"}, {"Id", "NFe" + kChave}});
  g.wGrupo("ide", "B01");
  g.wCampo(tcInt, "B02", "cUF", 2, 2, 1, 35);
  g.wCampo(tcStr, "B04", "natOp", 1, 60, 1, "Venda de serviço turístico");
  g.wCampo(tcInt, "B07", "serie", 1, 3, 1, 1);
  g.wCampo(tcInt, "B08", "nNF", 1, 9, 1, 1);
  // Date and time to the second, as in 2024-03-05T14:07:09, take 19 characters.
  g.wCampo(tcDatHor, "B09", "dhEmi", 19, 19, 1, Value::Timestamp(DateTime::FromParts({2024, 3, 5}, {14, 7, 9})));
  g.wGrupo("/ide");
  g.wGrupo("emit", "C01");
  g.wCampoCNPJCPF("C02", "C02a", "11.222.333/0001-81");
  g.wCampo(tcStr, "C03", "xNome", 2, 60, 1, "Turismo & Transportes Ltda");
  EscreverEndereco(g, "enderEmit");
  g.wGrupo("/emit");
  g.wGrupo("dest", "E01");
  g.wCampoCNPJCPF("E02", "E03", "529.982.247-25");
  g.wCampo(tcStr, "E04", "xNome", 2, 60, 1, "José da Conceição");
  EscreverEndereco(g, "enderDest");
  g.wGrupo("/dest");
  for (int n = 1; n <= kItens; ++n) EscreverItem(g, n);
  g.wGrupo("total", "W01");
  g.wGrupo("ICMSTot", "W02");
  // A fixed amount, not a sum: the 500 vProd values come to 1234692250 units. Don't use this note
  // where totals must agree.
  g.wCampo(tcDe2, "W16", "vNF", 1, 15, 1, Currency::FromUnits(1234567890));
  g.wGrupo("/ICMSTot");
  g.wGrupo("/total");
  g.wGrupo("/infNFe");
  g.wGrupo("/NFe");
  // A field that raises an alert stops the run here, with the first alert as the message, instead
  // of a faulty note being measured.
  if (!g.ListaDeAlertas.empty()) throw std::runtime_error(g.ListaDeAlertas.front());
  // Returning a member of a local copies the string, so that copy is part of the writing time.
  return g.ArquivoFormatoXML;
}

// Reads what a note reader reads: the header groups and every field of
// every item, group by group.
double LerNota(const std::string& texto) {
  TLeitor l;
  l.SetArquivo(texto);
  // Numbers read are added up and returned so that the caller has a result to keep alive.
  double soma = 0;
  l.rExtrai(1, "infNFe");
  l.rAtributo("Id");
  l.rExtrai(2, "ide");
  soma += static_cast<double>(l.rCampo(tcInt, "nNF").AsInteger());
  l.rCampo(tcDatHor, "dhEmi");
  l.rExtrai(2, "emit");
  l.rCampoCNPJCPF();
  l.rCampo(tcStr, "xNome");
  // Items count from 1, and the failed extraction ends the loop: with 500 items, at n = 501.
  for (int n = 1; l.rExtrai(2, "det", "det", n); ++n) {
    l.rAtributo("nItem");
    l.rExtrai(3, "prod");
    for (const char* tag : {"cProd", "cEAN", "xProd", "NCM", "uCom"}) l.rCampo(tcStr, tag);
    l.rCampo(tcEsp, "CFOP");
    soma += l.rCampo(tcDe4, "qCom").AsReal() + l.rCampo(tcDe10, "vUnCom").AsReal() + l.rCampo(tcDe2, "vProd").AsReal();
    l.rExtrai(3, "imposto");
    // orig, CST and the amounts sit one level deeper, in ICMS00, which is never extracted by name:
    // they are looked up from ICMS. vPIS inside PISAliq and vNF inside ICMSTot are reached the
    // same way.
    l.rExtrai(4, "ICMS");
    for (const char* tag : {"orig", "CST", "modBC"}) l.rCampo(tcStr, tag);
    soma += l.rCampo(tcDe2, "vBC").AsReal() + l.rCampo(tcDe4, "pICMS").AsReal() + l.rCampo(tcDe2, "vICMS").AsReal();
    l.rExtrai(4, "PIS");
    soma += l.rCampo(tcDe2, "vPIS").AsReal();
    // infAdProd belongs to det itself, after imposto, while the last group extracted is PIS; the
    // item is therefore extracted again before reading it.
    l.rExtrai(2, "det", "det", n);
    l.rCampo(tcStr, "infAdProd", "prod");
  }
  l.rExtrai(2, "total");
  soma += l.rCampo(tcDe2, "vNF").AsReal();
  return soma;
}

void BM_EscreverNota(benchmark::State& state) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string texto = EscreverNota();
    bytes += texto.size();
    benchmark::DoNotOptimize(texto.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_EscreverNota)->Unit(benchmark::kMillisecond);

void BM_ReferenciaLibxml2Serializar(benchmark::State& state) {
  // Written and parsed once before the loop, so the iterations time serialisation alone.
  const DocumentoXml documento = AnalisarXml(EscreverNota());
  std::size_t bytes = 0;
  for (auto _ : state) {
    xmlChar* texto = nullptr;
    int tamanho = 0;
    // libxml2 allocates a new buffer on each call and leaves it to the caller, hence the xmlFree
    // in every iteration; both are inside the measured time.
    xmlDocDumpMemory(documento.get(), &texto, &tamanho);
    bytes += static_cast<std::size_t>(tamanho);
    xmlFree(texto);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_ReferenciaLibxml2Serializar)->Unit(benchmark::kMillisecond);

void BM_LerNota(benchmark::State& state) {
  const std::string texto = EscreverNota();
  // Each iteration builds a new TLeitor and loads the text again, so loading is measured together
  // with the field reads.
  for (auto _ : state) benchmark::DoNotOptimize(LerNota(texto));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * texto.size()));
}
BENCHMARK(BM_LerNota)->Unit(benchmark::kMillisecond);

void BM_ReferenciaLibxml2Analisar(benchmark::State& state) {
  const std::string texto = EscreverNota();
  // The temporary document lives until the end of this statement, so freeing the tree is timed
  // along with the parse.
  for (auto _ : state) benchmark::DoNotOptimize(AnalisarXml(texto).get());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * texto.size()));
}
BENCHMARK(BM_ReferenciaLibxml2Analisar)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
