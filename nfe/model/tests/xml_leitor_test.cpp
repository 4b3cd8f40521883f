// The XML text reader: groups by level and item, fields by kind, attributes,
// and what it does with documents that are malformed or hostile.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/types/date_time.h"
#include "nfe/model/xml/analise_xml.h"
#include "nfe/model/xml/leitor.h"

namespace kvt::nfe {
namespace {

using core::DateTime;

// Checks TLeitor by giving it XML text and comparing what it hands back. The fixture loads one
// shared note, while the tests outside it use small texts of their own. A test normally chooses a
// scope first, with rExtrai for a group or SelecionarDocumento for the whole text, and then reads
// fields with rCampo and attributes with rAtributo inside that scope. Several expectations hang on
// oddities of the shared note, such as its empty CNPJ, decimal comma, impossible date and
// single-quoted attribute, so a change to it can break tests far from it.
const char* const kNota =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
    "<infNFe versao=\"4.00\" Id=\"NFe35240311222333000181550010000000011000000019\">"
    "<emit><CNPJ>11222333000181</CNPJ><xNome>A &amp; B &#xE9;&#233; Ltda</xNome></emit>"
    "<dest><CNPJ></CNPJ><CPF>52998224725</CPF></dest>"
    "<det nItem=\"1\"><prod><cProd>A1</cProd></prod><imposto><ICMSUFDest><vBC>1</vBC></ICMSUFDest>"
    "<ICMS><ICMS00><orig>0</orig></ICMS00></ICMS></imposto></det>"
    "<det nItem=\"2\"><prod><cProd>B2</cProd><qCom>10,50</qCom></prod><infAdProd>depois</infAdProd></det>"
    "<det nItem='3'><prod><cProd>C3</cProd></prod></det>"
    "<total><vNF>10.50</vNF><vST>abc</vST><nItens>-15</nItens></total>"
    "<ide><dhEmi>2024-03-05T14:07:09-03:00</dhEmi><dEmi>2024-03-05</dEmi><hSaiEnt>23:59:58</hSaiEnt>"
    "<dVenc>07/08/2024</dVenc><dCFe>20240305</dCFe><hCFe>140709</hCFe><dhCFe>20240305140709</dhCFe>"
    "<indPres>true</indPres><dRuim>2024-02-30</dRuim><nRuim>12a</nRuim></ide>"
    "</infNFe></NFe>";

class LeitorTest : public testing::Test {
 protected:
  // GoogleTest builds a new fixture object for each test, so a group selected in one test cannot
  // carry over into another.
  void SetUp() override { leitor.SetArquivo(kNota); }
  TLeitor leitor;
};

TEST_F(LeitorTest, ItensPorNumero) {
  // The fourth argument picks the item. In the note, number and position coincide, so 2 is both
  // the second det and the one with nItem 2.
  ASSERT_TRUE(leitor.rExtrai(1, "det", "", 2));
  EXPECT_EQ(leitor.rAtributo("nItem"), "2");
  EXPECT_TRUE(leitor.Grupo().starts_with("<det nItem=\"2\"><prod>"));
  ASSERT_TRUE(leitor.rExtrai(1, "det", "det", 3));
  EXPECT_EQ(leitor.rAtributo("nItem"), "3");
  // The note has three items. Asking for a fourth empties level 1 instead of leaving item 3 there,
  // so the group text and the field read from it are both empty.
  EXPECT_FALSE(leitor.rExtrai(1, "det", "", 4));
  EXPECT_EQ(leitor.Grupo(), "");
  EXPECT_EQ(leitor.rCampo(tcStr, "cProd").AsText(), "");
}

TEST_F(LeitorTest, ItensEmQualquerOrdem) {
  // The sequence repeats an item, goes back and skips ahead, so a reader that could only move
  // forward through the items would fail.
  for (const int item : {1, 2, 2, 3, 1, 3, 2}) {
    SCOPED_TRACE(item);
    ASSERT_TRUE(leitor.rExtrai(1, "det", "", item));
    ASSERT_TRUE(leitor.rExtrai(2, "prod"));
    // The expected code is built from the number: item 2 takes the letter at index 1, B, and
    // appends 2, giving B2.
    EXPECT_EQ(leitor.rCampo(tcStr, "cProd").AsText(), std::string{"ABC"[item - 1]} + std::to_string(item));
    // Level 1 is selected again while level 2 holds a prod, which shows that a deeper selection
    // does not narrow the text level 1 searches.
    ASSERT_TRUE(leitor.rExtrai(1, "det", "", item));
    EXPECT_EQ(leitor.rAtributo("nItem"), std::to_string(item));
  }
}

TEST_F(LeitorTest, GrupoPeloNomeInteiro) {
  // ICMSUFDest stands before ICMS in the first item, so matching by the start of the name would
  // return the wrong group.
  ASSERT_TRUE(leitor.rExtrai(1, "ICMS"));
  EXPECT_EQ(leitor.Grupo(), "<ICMS><ICMS00><orig>0</orig></ICMS00></ICMS>");
}

TEST_F(LeitorTest, NiveisGuardamSeusGrupos) {
  ASSERT_TRUE(leitor.rExtrai(1, "det", "", 2));
  ASSERT_TRUE(leitor.rExtrai(2, "prod"));
  EXPECT_EQ(leitor.rCampo(tcStr, "cProd").AsText(), "B2");
  // A group missing at level 2 leaves level 2 as it was.
  EXPECT_FALSE(leitor.rExtrai(2, "veicProd"));
  // Level 3 searches inside the prod that level 2 still holds after the failed request for
  // veicProd. Its qCom is written 10,50, and the comma is taken as the decimal mark.
  ASSERT_TRUE(leitor.rExtrai(3, "qCom"));
  EXPECT_EQ(leitor.rCampo(tcDe4, "qCom").AsReal(), 10.5);
  // Levels 0 and 11 raise an exception instead of returning false, which is kept for a group that
  // was not found.
  EXPECT_THROW(leitor.rExtrai(11, "det"), std::out_of_range);
  EXPECT_THROW(leitor.rExtrai(0, "det"), std::out_of_range);
  // The third argument must name the same group as the second: det with det passes in
  // ItensPorNumero, det with prod is an invalid argument.
  EXPECT_THROW(leitor.rExtrai(1, "det", "prod"), std::invalid_argument);
}

TEST_F(LeitorTest, CamposPorTipo) {
  leitor.SelecionarDocumento();
  // The field name is trimmed and compared without regard to case. The value comes back decoded,
  // with the hexadecimal and the decimal reference both giving é.
  EXPECT_EQ(leitor.rCampo(tcStr, " XNOME ").AsText(), "A & B éé Ltda");
  EXPECT_EQ(leitor.rCampo(tcEsp, "xNome").AsText(), "A & B éé Ltda");
  EXPECT_EQ(leitor.rCampo(tcDe2, "qCom").AsReal(), 10.5);
  EXPECT_EQ(leitor.rCampo(tcDe2, "vNF").AsReal(), 10.5);
  // Decimal fields read unusable text such as abc as zero, whereas an integer field with 12a
  // throws, as ConteudoQueNaoEDoTipoLanca shows.
  EXPECT_EQ(leitor.rCampo(tcDe2, "vST").AsReal(), 0.0);
  EXPECT_EQ(leitor.rCampo(tcInt, "nItens").AsInteger(), -15);
  EXPECT_EQ(leitor.rCampo(tcInt, "ausente").AsInteger(), 0);
  EXPECT_EQ(leitor.rCampo(tcStr, "ausente").AsText(), "");

  const auto data = [&](TnfeTipoCampo tipo, const char* tag) { return leitor.rCampo(tipo, tag).AsDateTime(); };
  EXPECT_EQ(data(tcDatHor, "dhEmi"), DateTime::FromParts({2024, 3, 5}, {14, 7, 9}));
  EXPECT_EQ(data(tcDat, "dEmi"), DateTime::FromDate(2024, 3, 5));
  EXPECT_EQ(data(tcHor, "hSaiEnt"), DateTime::FromTime(23, 59, 58));
  // This kind is read as day, month, year, so 07/08/2024 is 7 August and not 8 July.
  EXPECT_EQ(data(tcDatVcto, "dVenc"), DateTime::FromDate(2024, 8, 7));
  EXPECT_EQ(data(tcDatCFe, "dCFe"), DateTime::FromDate(2024, 3, 5));
  EXPECT_EQ(data(tcHorCFe, "hCFe"), DateTime::FromTime(14, 7, 9));
  EXPECT_EQ(data(tcDatHorCFe, "dhCFe"), DateTime::FromParts({2024, 3, 5}, {14, 7, 9}));
  EXPECT_EQ(data(tcDat, "ausente"), DateTime());
}

TEST_F(LeitorTest, ConteudoQueNaoEDoTipoLanca) {
  leitor.SelecionarDocumento();
  // Returns the exception text, or a fixed phrase when nothing was thrown, so a missing exception
  // shows up as an ordinary failed comparison.
  const auto mensagem = [&](TnfeTipoCampo tipo, const char* tag) -> std::string {
    try {
      leitor.rCampo(tipo, tag);
    } catch (const core::ConversionError& erro) {
      return erro.what();
    }
    return "sem erro";
  };
  EXPECT_EQ(mensagem(tcBoolStr, "indPres"), "Tag <INDPRES> com conteúdo inválido. true");
  // The same -15 is a valid tcInt in CamposPorTipo. Here the minus sign makes it invalid, since
  // tcNumStr does not take a sign.
  EXPECT_EQ(mensagem(tcNumStr, "nItens"), "Tag <NITENS> com conteúdo inválido. -15");
  EXPECT_EQ(mensagem(tcInt, "nRuim"), "Tag <NRUIM> com conteúdo inválido. 12a");
  // The text has the right shape but February has no day 30, so the calendar is checked as well as
  // the format.
  EXPECT_EQ(mensagem(tcDat, "dRuim"), "Tag <DRUIM> com conteúdo inválido. 2024-02-30");
  EXPECT_EQ(mensagem(tcDatHor, "dEmi"), "Tag <DEMI> com conteúdo inválido. 2024-03-05");
}

TEST_F(LeitorTest, TagDeParada) {
  ASSERT_TRUE(leitor.rExtrai(1, "det", "", 2));
  // The third argument ends the search where that tag opens. Stopping at prod hides cProd, which
  // lies inside it, while stopping at infAdProd, which comes after prod, still finds B2.
  EXPECT_EQ(leitor.rCampo(tcStr, "cProd", "prod").AsText(), "");
  EXPECT_EQ(leitor.rCampo(tcStr, "cProd", "infAdProd").AsText(), "B2");
  EXPECT_EQ(leitor.rCampo(tcStr, "infAdProd", "prod").AsText(), "");
}

// A group whose children come in no particular order, with names repeated
// deeper, in other letter cases and with a prefix: every element is the
// first of its name in document order, whatever was read before it.
TEST(LeitorAvulsoTest, CamposEmQualquerOrdemDeLeitura) {
  TLeitor leitor;
  leitor.SetArquivo(
      "<nota><grupo><b>1</b><a><c>interno</c></a><c>direto</c><B>maiusculo</B><x:d xmlns:x=\"urn:x\">p</x:d>"
      "<PROD>caixa</PROD><prod><e>2</e></prod></grupo><c>fora</c></nota>");
  struct Caso {
    const char* tag;
    const char* parada;
    const char* esperado;
  };
  // With no stop tag, c is the nested "interno", as it precedes the direct one. Stopping at a
  // hides it, because a opens first. A field that is its own stop tag is still found, and a yields
  // the text of its child. The prefix x alone names nothing.
  const std::vector<Caso> casos = {
      {"c", "", "interno"}, {"b", "", "1"},    {"B", "", "1"},         {"d", "", "p"},        {"x:d", "", "p"},
      {"X:D", "", "p"},     {"e", "", "2"},    {"x", "", ""},          {"ausente", "", ""},   {"c", "a", ""},
      {"b", "c", "1"},      {"e", "PROD", ""}, {"prod", "e", "caixa"}, {"a", "a", "interno"},
  };
  ASSERT_TRUE(leitor.rExtrai(1, "grupo"));
  std::vector<std::size_t> ordem(casos.size());
  for (std::size_t i = 0; i < ordem.size(); ++i) ordem[i] = i;
  // The second pass makes the same reads backwards on the same reader, so a result that depended
  // on an earlier read would differ between passes.
  for (const bool invertida : {false, true}) {
    if (invertida) std::reverse(ordem.begin(), ordem.end());
    for (const std::size_t i : ordem) {
      const Caso& caso = casos[i];
      SCOPED_TRACE(std::string(caso.tag) + " / " + caso.parada);
      EXPECT_EQ(leitor.rCampo(tcStr, caso.tag, caso.parada).AsText(), caso.esperado);
    }
  }
  // Groups match their letter case: a first element named alike in other
  // letters is passed over.
  ASSERT_TRUE(leitor.rExtrai(2, "prod"));
  EXPECT_EQ(leitor.Grupo(), "<prod><e>2</e></prod>");
  ASSERT_TRUE(leitor.rExtrai(2, "PROD"));
  EXPECT_EQ(leitor.Grupo(), "<PROD>caixa</PROD>");
  EXPECT_FALSE(leitor.rExtrai(2, "Prod"));
  ASSERT_TRUE(leitor.rExtrai(1, "nota"));
  EXPECT_EQ(leitor.rCampo(tcStr, "c").AsText(), "interno");
}

TEST_F(LeitorTest, CNPJOuCPF) {
  ASSERT_TRUE(leitor.rExtrai(1, "emit"));
  // emit has a filled CNPJ. In dest the CNPJ element exists but is empty, and the CPF is returned
  // in its place.
  EXPECT_EQ(leitor.rCampoCNPJCPF(), "11222333000181");
  ASSERT_TRUE(leitor.rExtrai(1, "dest"));
  EXPECT_EQ(leitor.rCampoCNPJCPF(), "52998224725");
}

TEST_F(LeitorTest, Atributos) {
  leitor.SelecionarDocumento();
  // An attribute name may end in an equals sign, and its element may be given as the second
  // argument or in front of the name, as in "infNFe Id=". Without an element the search goes past
  // the root: versao is on infNFe.
  EXPECT_EQ(leitor.rAtributo("Id=", "infNFe"), "NFe35240311222333000181550010000000011000000019");
  EXPECT_EQ(leitor.rAtributo("versao"), "4.00");
  EXPECT_EQ(leitor.rAtributo("xmlns"), "http://www.portalfiscal.inf.br/nfe");
  EXPECT_EQ(leitor.rAtributo("nItem", "det"), "1");
  EXPECT_EQ(leitor.rAtributo("infNFe Id="), "NFe35240311222333000181550010000000011000000019");
  EXPECT_EQ(leitor.rAtributo("ausente"), "");
  ASSERT_TRUE(leitor.rExtrai(1, "det", "", 3));
  EXPECT_EQ(leitor.rAtributo("nItem="), "3");
}

// ---- Documents from outside ---------------------------------------------------

TEST(LeitorSegurancaTest, TextoDeValorNaoViraTag) {
  TLeitor leitor;
  // Tag-like text appears as escaped characters, inside a comment and inside CDATA. None of it may
  // count as an element, so the only CPF is the real one at the end.
  leitor.SetArquivo(
      "<a><xNome>&lt;CNPJ&gt;123&lt;/CNPJ&gt;</xNome><!-- <CPF>1</CPF> --><obs><![CDATA[<CPF>2</CPF>]]></obs>"
      "<CPF>52998224725</CPF></a>");
  leitor.SelecionarDocumento();
  EXPECT_EQ(leitor.rCampoCNPJCPF(), "52998224725");
  EXPECT_EQ(leitor.rCampo(tcStr, "xNome").AsText(), "<CNPJ>123</CNPJ>");
  EXPECT_EQ(leitor.rCampo(tcStr, "obs").AsText(), "<CPF>2</CPF>");
}

TEST(LeitorSegurancaTest, DocumentosRecusados) {
  struct Caso {
    const char* caso;
    std::string texto;
    const char* motivo;
  };
  // The first three DTD cases differ in content but share one reason, as the declaration itself is
  // refused. In the last case the body alone fills the limit, and the 7 characters of its tags
  // push it over.
  const Caso casos[] = {
      {"mal formado", "<a><b></a>", "XML mal formado"},
      {"entidades em cascata",
       "<!DOCTYPE a [<!ENTITY x \"xxxxxxxxxx\"><!ENTITY y \"&x;&x;&x;&x;&x;&x;&x;&x;\">]><a>&y;</a>",
       "XML com declaração de DTD não é aceito"},
      {"entidade externa", "<!DOCTYPE a [<!ENTITY s SYSTEM \"file:///etc/passwd\">]><a>&s;</a>",
       "XML com declaração de DTD não é aceito"},
      {"DTD externa", "<!DOCTYPE a SYSTEM \"http://127.0.0.1:9/a.dtd\"><a/>", "XML com declaração de DTD não é aceito"},
      {"entidade indefinida", "<a>&nada;</a>", "XML mal formado"},
      {"UTF-8 quebrado", "<a>\xC3</a>", "XML mal formado"},
      {"UTF-8 declarado quebrado", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>\xE9</a>", "XML mal formado"},
      {"grande demais", "<a>" + std::string(kTamanhoMaximoXml, 'x') + "</a>", "XML maior que o tamanho máximo"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.caso);
    TLeitor leitor;
    // Loading sits outside the try block: SetArquivo accepts the text as it is, and the error is
    // raised when the first group is requested.
    leitor.SetArquivo(caso.texto);
    try {
      leitor.rExtrai(1, "a");
      ADD_FAILURE() << "aceito";
    } catch (const ErroXml& erro) {
      EXPECT_TRUE(std::string(erro.what()).starts_with(caso.motivo)) << erro.what();
    }
  }
}

TEST(LeitorSegurancaTest, TextoVazioNaoTemGrupos) {
  TLeitor leitor;
  // A reader that was given no text acts as an empty document, with false and empty results, and
  // not as a malformed one that throws.
  EXPECT_FALSE(leitor.rExtrai(1, "a"));
  leitor.SelecionarDocumento();
  EXPECT_EQ(leitor.rCampo(tcStr, "a").AsText(), "");
  EXPECT_EQ(leitor.rAtributo("a"), "");
}

TEST(LeitorAvulsoTest, NomesComPrefixo) {
  TLeitor leitor;
  leitor.SetArquivo(
      "<ns2:retConsSitNFe xmlns:ns2=\"http://www.portalfiscal.inf.br/nfe\" ns2:versao=\"4.00\">"
      "<ns2:cStat>100</ns2:cStat></ns2:retConsSitNFe>");
  ASSERT_TRUE(leitor.rExtrai(1, "retConsSitNFe"));
  // Elements and attributes match with or without their prefix. The declaration xmlns:ns2 is read
  // by its full name, and the end name of a group is also compared without regard to prefix.
  EXPECT_EQ(leitor.rCampo(tcInt, "cStat").AsInteger(), 100);
  EXPECT_EQ(leitor.rCampo(tcInt, "ns2:cStat").AsInteger(), 100);
  EXPECT_EQ(leitor.rAtributo("versao"), "4.00");
  EXPECT_EQ(leitor.rAtributo("xmlns:ns2"), "http://www.portalfiscal.inf.br/nfe");
  EXPECT_TRUE(leitor.rExtrai(1, "ns2:retConsSitNFe"));
  EXPECT_TRUE(leitor.rExtrai(1, "retConsSitNFe", "ns2:retConsSitNFe"));
}

TEST(LeitorAvulsoTest, CarregaArquivoEFluxoComOuSemMarca) {
  const auto caminho = std::filesystem::temp_directory_path() / "kvt_nfed_leitor.xml";
  {
    // Binary mode writes the byte order mark untouched, and the enclosing block closes the file
    // before the reader opens it. Arquivo() then shows the text without the mark.
    std::ofstream arquivo(caminho, std::ios::binary);
    arquivo << "\xEF\xBB\xBF<a><b>é</b></a>";
  }
  TLeitor leitor;
  EXPECT_TRUE(leitor.CarregarArquivo(caminho));
  EXPECT_EQ(leitor.Arquivo(), "<a><b>é</b></a>");
  ASSERT_TRUE(leitor.rExtrai(1, "a"));
  EXPECT_EQ(leitor.rCampo(tcStr, "b").AsText(), "é");
  std::filesystem::remove(caminho);
  // A missing file throws instead of returning false.
  EXPECT_THROW(leitor.CarregarArquivo(caminho), std::runtime_error);

  std::istringstream fluxo("<a><b>x</b></a>");
  EXPECT_TRUE(leitor.CarregarArquivo(fluxo));
  ASSERT_TRUE(leitor.rExtrai(1, "b"));
  EXPECT_EQ(leitor.Grupo(), "<b>x</b>");
}

TEST(LeitorAvulsoTest, PosLastContaCaracteres) {
  // Positions count from 1 and in characters, not bytes: the last a of "çaçaç" is character 4,
  // though it is byte 6 in UTF-8. Zero means not found, and also answers an empty search text.
  EXPECT_EQ(TLeitor::PosLast("a", "banana"), 6u);
  EXPECT_EQ(TLeitor::PosLast("na", "banana"), 5u);
  EXPECT_EQ(TLeitor::PosLast("a", "çaçaç"), 4u);
  EXPECT_EQ(TLeitor::PosLast("x", "banana"), 0u);
  EXPECT_EQ(TLeitor::PosLast("", "banana"), 0u);
}

}  // namespace
}  // namespace kvt::nfe
