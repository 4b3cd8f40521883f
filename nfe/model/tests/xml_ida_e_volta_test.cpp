// What the writer puts into a document the reader gives back unchanged,
// for every readable kind, with and without indentation.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/money/currency.h"
#include "core/types/date_time.h"
#include "nfe/model/xml/analise_xml.h"
#include "nfe/model/xml/gerador.h"
#include "nfe/model/xml/leitor.h"

namespace kvt::nfe {
namespace {

using core::DateTime;
using core::Value;

// The value read back is given apart from the one written because its type may differ: dates and
// times go in as Date or Time but come back as Timestamp.
struct CasoIdaVolta {
  TnfeTipoCampo tipo;
  int min, max;
  Value escrito;
  Value lido;
  bool filtrar = true;
};

// No milliseconds, since the written formats stop at seconds and could not give them back.
const DateTime kMomento = DateTime::FromParts({2024, 3, 5}, {14, 7, 9});
const DateTime kDia = DateTime::FromDate(2024, 12, 31);
const DateTime kHora = DateTime::FromTime(23, 59, 58);

// Each decimal fits the places of its kind, so rounding cannot hide a loss: 1e-10 is the last
// place of tcDe10. The row with line breaks turns the filter off, because the filter would replace
// each break with a semicolon.
const CasoIdaVolta kIdasEVoltas[] = {
    {tcStr, 1, 60, "Conceição & <filhos> \"ltda\" 'x'", std::string("Conceição & <filhos> \"ltda\" 'x'")},
    {tcStr, 1, 60, "linha 1\r\nlinha 2\tfim", std::string("linha 1\r\nlinha 2\tfim"), false},
    {tcEsp, 4, 4, "0123", std::string("0123")},
    {tcInt, 8, 8, 42, Value(std::int64_t{42})},
    {tcInt, 1, 8, -15, Value(std::int64_t{-15})},
    {tcDe2, 1, 15, 1234.5, 1234.5},
    {tcDe3, 1, 15, -0.125, -0.125},
    {tcDe4, 1, 15, 0.0001, 0.0001},
    {tcDe6, 1, 15, 123.456789, 123.456789},
    {tcDe10, 1, 21, 1e-10, 1e-10},
    {tcDat, 10, 10, Value::Date(kDia), Value::Timestamp(kDia)},
    {tcDatHor, 19, 19, Value::Timestamp(kMomento), Value::Timestamp(kMomento)},
    {tcHor, 8, 8, Value::Time(kHora), Value::Timestamp(kHora)},
    {tcDatCFe, 8, 8, Value::Date(kDia), Value::Timestamp(kDia)},
    {tcHorCFe, 6, 6, Value::Time(kHora), Value::Timestamp(kHora)},
    {tcDatVcto, 10, 10, Value::Date(kDia), Value::Timestamp(kDia)},
    {tcDatHorCFe, 14, 14, Value::Timestamp(kMomento), Value::Timestamp(kMomento)},
};

class IdaEVoltaTest : public testing::TestWithParam<bool> {};

// Row i is written as element "v" plus i and read back under that name, so both loops must go over
// the same table in the same order.
TEST_P(IdaEVoltaTest, LeOsMesmosValores) {
  TGerador g;
  g.Opcoes.IdentarXML = GetParam();
  g.Opcoes.RetirarAcentos = false;
  const std::string atributo = " Id \"<&>'\r\n\t";
  g.wGrupo("doc", "", true, {{"Id", atributo}, {"versao", "4.00"}});
  for (std::size_t i = 0; i < std::size(kIdasEVoltas); ++i) {
    const CasoIdaVolta& caso = kIdasEVoltas[i];
    g.wCampo(caso.tipo, "", "v" + std::to_string(i), caso.min, caso.max, 1, caso.escrito, "", caso.filtrar);
  }
  // -98765 units are -9.8765, which rounds to -9.88 at two places.
  g.wCampo(tcDe2, "", "dinheiro", 1, 15, 1, core::Currency::FromUnits(-98765));
  g.wCampoCNPJCPF("", "", "529.982.247-25");
  g.wGrupo("/doc");
  // Stops here on any alert, since a field changed by the writer would make the reading checks
  // misleading.
  ASSERT_TRUE(g.ListaDeAlertas.empty()) << testing::PrintToString(g.ListaDeAlertas);
  ASSERT_EQ(MotivoXmlInvalido(g.ArquivoFormatoXML), "");

  TLeitor leitor;
  leitor.SetArquivo(g.ArquivoFormatoXML);
  // Selects the "doc" block that the field and attribute reads below draw from, so it has to come
  // first.
  ASSERT_TRUE(leitor.rExtrai(1, "doc"));
  for (std::size_t i = 0; i < std::size(kIdasEVoltas); ++i) {
    SCOPED_TRACE(i);
    const Value lido = leitor.rCampo(kIdasEVoltas[i].tipo, "v" + std::to_string(i));
    EXPECT_EQ(lido, kIdasEVoltas[i].lido) << lido.AsText();
  }
  EXPECT_EQ(leitor.rCampo(tcDe2, "dinheiro").AsReal(), -9.88);
  EXPECT_EQ(leitor.rCampoCNPJCPF(), "52998224725");
  // Attribute values come back trimmed; everything inside is kept.
  EXPECT_EQ(leitor.rAtributo("Id"), "Id \"<&>'");
  EXPECT_EQ(leitor.rAtributo("versao"), "4.00");
}

// Runs the whole trip twice, without and with indentation; the added line breaks and spaces must
// not leak into any value.
INSTANTIATE_TEST_SUITE_P(ComESemIndentacao, IdaEVoltaTest, testing::Bool());

}  // namespace
}  // namespace kvt::nfe
