// The XML text writer: field kinds, lengths and alerts, groups and their
// tag path, indentation, escaping, party numbers and saving.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "core/money/currency.h"
#include "core/types/date_time.h"
#include "nfe/model/xml/analise_xml.h"
#include "nfe/model/xml/gerador.h"

namespace kvt::nfe {
namespace {

using core::DateTime;
using core::Value;

// Builds the alert line expected under the default FormatoAlerta. For path "<emit>", id C03, tag
// xNome and description "Nome" it gives "TAG:<emit> ID:C03/xNome(Nome) - " followed by the
// message. The final period is added here, so callers pass the message without one.
std::string AlertaDoCampo(std::string_view caminho, std::string_view id, std::string_view tag,
                          std::string_view descricao, std::string_view mensagem) {
  return "TAG:" + std::string(caminho) + " ID:" + std::string(id) + "/" + std::string(tag) + "(" +
         std::string(descricao) + ") - " + std::string(mensagem) + ".";
}

// Rows that hold only a time of day pass 1899-12-30 as the date; the written element shows nothing
// of it.
DateTime Instante(int ano, int mes, int dia, int hora = 0, int minuto = 0, int segundo = 0, int ms = 0) {
  return DateTime::FromParts({ano, mes, dia}, {hora, minuto, segundo, ms});
}

// ---- One field of each kind -------------------------------------------------

struct CasoCampo {
  // Also becomes the test's name once every character that is not a letter or digit is replaced,
  // so two rows must differ in more than spaces or punctuation.
  const char* caso;
  TnfeTipoCampo tipo;
  // ocorrencias 0 marks the field optional and 1 required. This decides whether an empty text or a
  // zero is left out or written.
  int min, max, ocorrencias;
  Value valor;
  // Empty means that nothing at all is written, which is not the same as the empty element "<v/>".
  std::string escrito;              // the element "v" as written
  // Only the message part; the test wraps each one with the fixed id X01, tag v, empty path and
  // empty description.
  std::vector<std::string> avisos;  // the messages of the alerts raised
  // The members from here on have defaults, so a row names them only when it departs from them.
  // They are positional: a row that turns off filtrar must also spell out decimal and
  // suprimirDecimais.
  char decimal = '.';
  bool suprimirDecimais = false;
  bool filtrar = true;
};

// One character over the limit of 60 used by the text fields. It must stay defined above kCampos,
// whose rows copy it while they are being initialised; objects of one source file are initialised
// in the order of their definitions.
const std::string k61(61, 'x');

// Length and rounding rules that are easy to break: lengths count characters, so "ação" fits a
// maximum of 4 though it takes 6 bytes in UTF-8; a minus sign counts towards the padded width, so
// -5 with minimum 3 gives "-05"; halves round away from zero on the decimal value, so 1.005 gives
// 1.01 although the nearest double lies just below it; a negative that rounds to zero loses its
// sign. Bad numbers are written as zero together with an alert.
const CasoCampo kCampos[] = {
    {"texto vazio obrigatorio", tcStr, 2, 60, 1, "", "<v/>", {"Nenhum valor informado"}},
    {"texto vazio opcional", tcStr, 2, 60, 0, "", "", {}},
    {"texto aparado", tcStr, 1, 60, 1, "  abc  ", "<v>abc</v>", {}},
    {"texto longo escrito inteiro",
     tcStr,
     2,
     60,
     1,
     k61,
     "<v>" + k61 + "</v>",
     {"Tamanho maior que o máximo permitido [" + k61 + "]"}},
    {"um caractere nunca e curto", tcStr, 2, 60, 1, "a", "<v>a</v>", {}},
    {"texto curto", tcStr, 3, 60, 1, "ab", "<v>ab</v>", {"Tamanho menor que o mínimo permitido [ab]"}},
    {"tamanho em caracteres", tcStr, 1, 4, 1, "ação", "<v>ação</v>", {}},
    {"filtro escapa", tcStr, 1, 60, 1, "a<b>&\"c'", "<v>a&lt;b&gt;&amp;&quot;c&#39;</v>", {}},
    {"sem filtro tambem escapa", tcStr, 1, 60, 1, "a<b>&\r\n", "<v>a&lt;b&gt;&amp;</v>", {}, '.', false, false},
    {"original nao aparado", tcStrOrig, 1, 60, 1, "  a  b  ", "<v>  a  b  </v>", {}, '.', false, false},
    {"quebra de linha vira ponto e virgula", tcStr, 1, 60, 1, "a\r\nb", "<v>a;b</v>", {}},
    {"inteiro com zeros", tcInt, 8, 8, 1, 42, "<v>00000042</v>", {}},
    {"inteiro negativo", tcInt, 3, 8, 1, -5, "<v>-05</v>", {}},
    {"inteiro invalido", tcInt, 8, 8, 1, "abc", "<v>00000000</v>", {"Conteúdo inválido [abc]"}},
    {"inteiro zero opcional", tcInt, 1, 8, 0, 0, "", {}},
    {"inteiro zero obrigatorio", tcInt, 1, 8, 1, 0, "<v>0</v>", {}},
    {"decimal zero opcional", tcDe2, 1, 15, 0, 0.0, "", {}},
    {"decimal zero obrigatorio", tcDe2, 1, 15, 1, 0.0, "<v>0.00</v>", {}},
    {"decimal com ponto", tcDe2, 1, 15, 1, 1234.5, "<v>1234.50</v>", {}},
    {"decimal com virgula", tcDe2, 1, 15, 1, 1234.5, "<v>1234,50</v>", {}, ','},
    {"decimais suprimidos", tcDe2, 1, 15, 1, 15.0, "<v>15</v>", {}, '.', true},
    {"decimais suprimidos so do inteiro", tcDe2, 1, 15, 1, 15.25, "<v>15.25</v>", {}, '.', true},
    {"metade para longe do zero", tcDe2, 1, 15, 1, 1.005, "<v>1.01</v>", {}},
    {"negativo arredondado", tcDe2, 1, 15, 1, -2.345, "<v>-2.35</v>", {}},
    {"negativo que vira zero", tcDe2, 1, 15, 1, -0.001, "<v>0.00</v>", {}},
    {"tres casas", tcDe3, 1, 15, 1, 0.0005, "<v>0.001</v>", {}},
    {"dez casas", tcDe10, 1, 21, 1, 0.1, "<v>0.1000000000</v>", {}},
    {"decimal em texto", tcDe4, 1, 15, 1, "2,5", "<v>2.5000</v>", {}},
    {"decimal invalido", tcDe2, 1, 15, 1, "abc", "<v>0.00</v>", {"Conteúdo inválido [abc]"}},
    {"decimal longo", tcDe2, 1, 5, 1, 12345.0, "<v>12345.00</v>", {"Tamanho maior que o máximo permitido [12345]"}},
    {"data", tcDat, 10, 10, 1, Value::Date(Instante(2024, 3, 5)), "<v>2024-03-05</v>", {}},
    {"data zero opcional", tcDat, 10, 10, 0, Value::Date(DateTime()), "", {}},
    {"data e hora sem milissegundos",
     tcDatHor,
     19,
     19,
     1,
     Value::Timestamp(Instante(2024, 3, 5, 14, 7, 9, 500)),
     "<v>2024-03-05T14:07:09</v>",
     {}},
    {"hora", tcHor, 8, 8, 1, Value::Time(Instante(1899, 12, 30, 14, 7, 9)), "<v>14:07:09</v>", {}},
    {"meia-noite opcional", tcHor, 8, 8, 0, Value::Time(DateTime()), "", {}},
    {"data CFe", tcDatCFe, 8, 8, 1, Value::Date(Instante(2024, 3, 5)), "<v>20240305</v>", {}},
    {"hora CFe", tcHorCFe, 6, 6, 1, Value::Time(Instante(1899, 12, 30, 14, 7, 9)), "<v>140709</v>", {}},
    {"vencimento", tcDatVcto, 10, 10, 1, Value::Date(Instante(2024, 3, 5)), "<v>05/03/2024</v>", {}},
    {"data e hora CFe",
     tcDatHorCFe,
     14,
     14,
     1,
     Value::Timestamp(Instante(2024, 3, 5, 14, 7, 9)),
     "<v>20240305140709</v>",
     {}},
    {"booleano", tcBoolStr, 4, 5, 1, true, "<v>true</v>", {}},
    {"especial so digitos", tcEsp, 4, 4, 1, "5102", "<v>5102</v>", {}},
    {"especial com letra", tcEsp, 4, 4, 1, "51a2", "<v>51a2</v>", {"Conteúdo inválido"}},
    {"especial vazio opcional", tcEsp, 0, 4, 0, "", "", {"Conteúdo inválido"}},
    {"numero em texto", tcNumStr, 5, 5, 1, "42", "<v>00042</v>", {}},
};

class CampoTest : public testing::TestWithParam<CasoCampo> {};

// Runs one row of kCampos through a fresh writer, so no alert or text carries over between rows.
TEST_P(CampoTest, EscreveEAlerta) {
  const CasoCampo& caso = GetParam();
  TGerador g;
  // Accent removal is on by default and would turn the "ação" of the table into "acao".
  g.Opcoes.RetirarAcentos = false;
  g.Opcoes.DecimalChar = caso.decimal;
  g.Opcoes.SuprimirDecimais = caso.suprimirDecimais;
  // The blanks after the tag name are deliberate: both the element and the alert must show plain
  // "v".
  g.wCampo(caso.tipo, "X01", "v  ", caso.min, caso.max, caso.ocorrencias, caso.valor, "", caso.filtrar);

  EXPECT_EQ(g.ArquivoFormatoXML, caso.escrito);
  std::vector<std::string> esperados;
  for (const std::string& aviso : caso.avisos) esperados.push_back(AlertaDoCampo("", "X01", "v", "", aviso));
  EXPECT_EQ(g.ListaDeAlertas, esperados);
  // A field that was left out gives an empty string, which is no XML document to check. For the
  // others an empty reason means well-formed.
  if (!caso.escrito.empty()) {
    EXPECT_EQ(MotivoXmlInvalido(caso.escrito), "");
  }
}

// GoogleTest allows only ASCII letters, digits and underscores in a parameter name, so "data CFe"
// becomes "data_CFe". The cast matters because isalnum is undefined for a negative char.
INSTANTIATE_TEST_SUITE_P(Tipos, CampoTest, testing::ValuesIn(kCampos), [](const auto& info) {
  std::string nome = info.param.caso;
  for (char& c : nome) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return nome;
});

// A date has no fallback: text that cannot be converted throws, whereas an invalid integer or
// decimal is written as zero with an alert.
TEST(GeradorTest, DataQueNaoConverteLancaErro) {
  TGerador g;
  EXPECT_THROW(g.wCampo(tcDat, "B09", "dEmi", 10, 10, 1, "ontem"), core::ConversionError);
}

// A currency unit is one ten-thousandth. 12350 units are 1.2350, a half that rounds up to 1.24,
// while 12349 units are 1.2349 and give 1.23. The zero amount is optional here and leaves no
// element.
TEST(GeradorTest, DinheiroUsaOValorExato) {
  TGerador g;
  g.wCampo(tcDe2, "W16", "vNF", 1, 15, 1, core::Currency::FromUnits(12350));
  g.wCampo(tcDe2, "W16", "vNF", 1, 15, 1, core::Currency::FromUnits(12349));
  g.wCampo(tcDe10, "I10", "vUnCom", 1, 21, 1, core::Currency::FromUnits(-12345));
  g.wCampo(tcDe2, "W07", "vST", 1, 15, 0, core::Currency());
  EXPECT_EQ(g.ArquivoFormatoXML, "<vNF>1.24</vNF><vNF>1.23</vNF><vUnCom>-1.2345000000</vUnCom>");
  EXPECT_TRUE(g.ListaDeAlertas.empty());
}

// Runs with the default options: accents are dropped and each run of blanks inside the text
// shrinks to one.
TEST(GeradorTest, FiltroRetiraAcentosEEspacos) {
  TGerador g;
  g.wCampo(tcStr, "C03", "xNome", 2, 60, 1, "José  da   Conceição");
  EXPECT_EQ(g.ArquivoFormatoXML, "<xNome>Jose da Conceicao</xNome>");
}

// Line feed and tab in an attribute must be written as character references, since an XML parser
// turns the raw characters into spaces. The outer blanks of the attribute value are kept, unlike
// those of a filtered text field.
TEST(GeradorTest, ElementoVazioNaFormaLongaEAtributosEscapados) {
  TGerador g;
  g.Opcoes.TagVaziaNoFormatoResumido = false;
  g.wCampo(tcStr, "Z05", "xTexto", 1, 60, 1, "", "", true, {{"xCampo", " a\"<&>\n\t "}});
  g.wCampo(tcStr, "Z05", "xTexto", 1, 60, 1, "ok", "", true, {{"a", "1"}, {"b", "'"}});
  EXPECT_EQ(g.ArquivoFormatoXML,
            "<xTexto xCampo=\" a&quot;&lt;&amp;&gt;&#10;&#9; \"></xTexto><xTexto a=\"1\" b=\"&#39;\">ok</xTexto>");
}

// ---- Alerts -------------------------------------------------------------------

TEST(GeradorTest, AlertaLevaOCaminhoDosGrupos) {
  TGerador g;
  // Groups matched by this list stay out of the tag path. With the declaration, NFe and infNFe
  // listed, the alerts below carry just "<emit>". The entries hold the name followed by the first
  // attribute, so the order of the attributes passed to wGrupo matters.
  g.FIgnorarTagNivel = "|?xml version|NFe xmlns|infNFe versao|obsCont|obsFisco|";
  // The third argument is false because the declaration has no closing tag; no matching close
  // follows below.
  g.wGrupo("?xml", "", false, {{"version", "1.0"}, {"encoding", "UTF-8"}});
  g.wGrupo("NFe", "", true, {{"xmlns", "http://www.portalfiscal.inf.br/nfe"}});
  g.wGrupo("infNFe", "A01", true, {{"versao", "4.00"}, {"Id", "NFe1"}});
  g.wGrupo("emit", "C01");
  g.wCampo(tcStr, "C03", "xNome  ", 2, 60, 1, k61, "Razão Social ou Nome");
  g.wCampo(tcStr, "C04", "xFant", 1, 60, 1, "", "Nome fantasia");
  g.wGrupo("/emit");
  g.wGrupo("/infNFe");
  g.wGrupo("/NFe");

  EXPECT_EQ(g.ListaDeAlertas, (std::vector<std::string>{
                                  AlertaDoCampo("<emit>", "C03", "xNome", "Razão Social ou Nome",
                                                "Tamanho maior que o máximo permitido [" + k61 + "]"),
                                  AlertaDoCampo("<emit>", "C04", "xFant", "Nome fantasia", "Nenhum valor informado"),
                              }));
  // Each opened group was closed, so nothing may be left on the path.
  EXPECT_EQ(g.TagNivel(), "");
  EXPECT_EQ(MotivoXmlInvalido(g.ArquivoFormatoXML), "");
}

TEST(GeradorTest, ModeloDeAlertaTrocaCadaMarcadorUmaVez) {
  TGerador g;
  // The value texts below contain markers themselves. They must come out as typed: replacing
  // markers again inside text already inserted would turn "%ID% no texto" into "E02 no texto".
  g.Opcoes.FormatoAlerta = "%MSG%|%TAG%|%ID%|%DESCRICAO%|%TAGNIVEL%";
  g.wGrupo("dest", "E01");
  g.wAlerta("E02", "CNPJ", "  %ID% no texto  ", "valor %TAGNIVEL%");
  // A message of blanks only raises no alert, which is why the list holds a single line.
  g.wAlerta("E02", "CNPJ", "vazio", "   ");
  EXPECT_EQ(g.ListaDeAlertas, std::vector<std::string>{"valor %TAGNIVEL%|CNPJ|E02|%ID% no texto|<dest>"});
}

// What a user reads of each alert: the field in words, the rule and its
// bounds, without the XML path, the layout's id or the element's name.
TEST(GeradorTest, CadaAlertaViraUmaFraseComOCampoARegraEOsLimites) {
  // Each case raises exactly one alert through its own writer call and names the sentence a user
  // should read for it.
  struct Caso {
    const char* nome;
    std::function<void(TGerador&)> escrever;
    std::string frase;
  };
  // The bounds pick the wording: 15 to 1000 gives "de 15 a 1.000", a minimum of 1 leaves only "no
  // máximo", and equal bounds give "exatamente". Integers count "dígitos" instead of "caracteres".
  // A known tag such as xNome has its own noun, which wins over the description passed in; xObs
  // falls back to "O campo" plus its description.
  const Caso casos[] = {
      {"correção curta", [](TGerador& g) { g.wCampo(tcStr, "HP20", "xCorrecao", 15, 1000, 1, "curta"); },
       "A correção deve ter de 15 a 1.000 caracteres."},
      {"justificativa curta", [](TGerador& g) { g.wCampo(tcStr, "HP21", "xJust", 15, 255, 1, "curto"); },
       "A justificativa deve ter de 15 a 255 caracteres."},
      {"nome longo", [](TGerador& g) { g.wCampo(tcStr, "C03", "xNome", 2, 60, 1, k61, "Razão Social ou Nome"); },
       "O nome deve ter de 2 a 60 caracteres."},
      {"sem valor", [](TGerador& g) { g.wCampo(tcStr, "C04", "xFant", 1, 60, 1, "", "Nome fantasia"); },
       "Informe o nome fantasia."},
      {"campo pela descrição",
       [](TGerador& g) { g.wCampo(tcStr, "Z01", "xObs", 1, 10, 1, "abcdefghijkl", "Observação"); },
       "O campo Observação deve ter no máximo 10 caracteres."},
      {"tamanho exato", [](TGerador& g) { g.wCampo(tcStr, "HP12", "chNFe", 44, 44, 1, "123"); },
       "A chave de acesso deve ter exatamente 44 caracteres."},
      {"número", [](TGerador& g) { g.wCampo(tcInt, "HP17", "nSeqEvento", 1, 2, 1, 123); },
       "A sequência do evento deve ter no máximo 2 dígitos."},
      {"valor inválido", [](TGerador& g) { g.wAlerta("C02", "CNPJ", "CNPJ(MF)", "Conteúdo inválido [abc]"); },
       "O valor do CNPJ não é válido: abc."},
      {"regra própria", [](TGerador& g) { g.wAlerta("HP12", "chNFe", "", "Chave de NFe inválida"); },
       "Chave de NFe inválida."},
      {"linha reescrita",
       [](TGerador& g) {
         // Puts a finished line straight into the list, bypassing wCampo and wAlerta, so the
         // sentence has to be obtained from the line's text alone.
         g.ListaDeAlertas.push_back(AlertaDoCampo("<total>", "W16", "vNF", "Valor Total", "Nenhum valor informado"));
       },
       "Informe o campo Valor Total."},
  };
  for (const Caso& c : casos) {
    TGerador g;
    // Leaves a group open so that the alerts carry a path, which must not show up in the sentence.
    g.wGrupo("evento", "HP01");
    c.escrever(g);
    // Must stop the test on failure, because the next check reads the first element of the list.
    ASSERT_EQ(g.ListaDeAlertas.size(), 1u) << c.nome;
    EXPECT_EQ(g.FrasesDosAlertas(), std::vector<std::string>{c.frase}) << c.nome << ": " << g.ListaDeAlertas[0];
    // With a single alert the joined message is the bare sentence, with nothing put around it.
    EXPECT_EQ(g.MensagemDosAlertas(), c.frase) << c.nome;
  }
}

// Validation alone still has to track groups: the alert for the empty name carries "<emit>" even
// though no tag was written.
TEST(GeradorTest, SomenteValidarNaoEscreveNada) {
  TGerador g;
  g.Opcoes.SomenteValidar = true;
  g.wGrupo("emit", "C01");
  g.wCampo(tcStr, "C03", "xNome", 2, 60, 1, "");
  g.wCampo(tcDe2, "W16", "vNF", 1, 15, 1, 10.0);
  g.wTexto("<a/>");
  g.wGrupo("/emit");
  EXPECT_EQ(g.ArquivoFormatoXML, "");
  EXPECT_EQ(g.ListaDeAlertas,
            std::vector<std::string>{AlertaDoCampo("<emit>", "C03", "xNome", "", "Nenhum valor informado")});
}

// ---- Groups -------------------------------------------------------------------

TEST(GeradorTest, CaminhoDoItemComAtributo) {
  TGerador g;
  g.wGrupo("det", "H01", true, {{"nItem", "1"}});
  EXPECT_EQ(g.TagNivel(), "<det nItem=\"1\">");
  g.wGrupo("prod", "I01");
  // The name detExport starts with det, so a close that searched the path for the bare letters
  // "det" could remove the item instead.
  g.wGrupo("detExport", "I50");
  g.wGrupo("/detExport");
  // Closing detExport leaves the item and its product on the path.
  EXPECT_EQ(g.TagNivel(), "<det nItem=\"1\"><prod>");
  g.wGrupo("/prod");
  g.wGrupo("/det");
  EXPECT_EQ(g.TagNivel(), "");
  EXPECT_EQ(g.NivelIdentacao(), 0);
}

// Each level indents by three spaces and each line ends in CR LF. The slash after "vazio" writes
// an empty element that opens no level, so it needs no closing call and "</b>" returns to three
// spaces.
TEST(GeradorTest, IndentacaoPorNivel) {
  TGerador g;
  g.Opcoes.IdentarXML = true;
  g.wGrupo("a");
  g.wGrupo("b");
  g.wCampo(tcStr, "", "c", 1, 9, 1, "x");
  g.wGrupo("vazio/", "", true, {{"k", "v"}});
  g.wGrupo("/b");
  g.wGrupo("/a");
  EXPECT_EQ(g.ArquivoFormatoXML,
            "<a>\r\n   <b>\r\n      <c>x</c>\r\n      <vazio k=\"v\"/>\r\n   </b>\r\n</a>\r\n");
}

TEST(GeradorTest, ErrosDeProgramaLancam) {
  TGerador g;
  // Attributes go in their own argument; a name that already contains one is refused.
  EXPECT_THROW(g.wGrupo("det nItem=\"1\""), std::invalid_argument);
  EXPECT_THROW(g.wCampo(tcStr, "", "x y", 0, 9, 1, "v"), std::invalid_argument);
  EXPECT_THROW(g.wGrupo("a", "", true, {{"1x", "v"}}), std::invalid_argument);
  g.wGrupo("a");
  // Groups close in strict reverse order, and only the innermost open one may be closed.
  EXPECT_THROW(g.wGrupo("/b"), std::logic_error);
  // Raw text must be balanced on its own. "</a><a>" has as many closing as opening tags, yet it
  // would close the surrounding group, so it is refused too.
  EXPECT_THROW(g.wTexto("<b>"), ErroXml);
  EXPECT_THROW(g.wTexto("</a><a>"), ErroXml);
  // None of the refused calls may leave a partial trace in the output.
  EXPECT_EQ(g.ArquivoFormatoXML, "<a>");
  // Accepted raw text is copied as it stands, with its single quotes and comment.
  g.wTexto("<b x='1'>t</b><!-- c -->");
  g.wGrupo("/a");
  EXPECT_EQ(g.ArquivoFormatoXML, "<a><b x='1'>t</b><!-- c --></a>");
}

// The prefix goes after the slash in a closing tag, so "/Rps" becomes "</ns1:Rps>" and still
// matches its opening.
TEST(GeradorTest, PrefixoDosGruposECamposNFSe) {
  TGerador g;
  g.Prefixo = "ns1:";
  g.wGrupoNFSe("Rps");
  g.wCampoNFSe(tcInt, "", "Numero ", 1, 15, 1, 7);
  g.wGrupoNFSe("/Rps");
  EXPECT_EQ(g.ArquivoFormatoXML, "<ns1:Rps><ns1:Numero>7</ns1:Numero></ns1:Rps>");
}

// ---- CNPJ and CPF -------------------------------------------------------------

struct CasoDocumento {
  const char* numero;
  bool obrigatorio;
  // When true, a short number is filled with zeros on the left up to the length of its kind.
  bool preencheZeros;
  std::string escrito;
  std::vector<std::string> alertas;
};

// The digit count picks the element: 5 or 11 digits go to CPF, 13 or more to CNPJ. The 13 digits
// 1234567000195 gain one zero in front, and a 15th digit is cut off. An empty required number
// becomes a CNPJ of zeros with an alert. Without padding, "12345" raises a second alert under the
// joint id, after the one for the CPF.
TEST(GeradorTest, CNPJOuCPF) {
  const std::string cnpjInvalido = AlertaDoCampo("", "C02", "CNPJ", "CNPJ", "Conteúdo inválido");
  const std::string cpfInvalido = AlertaDoCampo("", "C02a", "CPF", "CPF", "Conteúdo inválido");
  const CasoDocumento casos[] = {
      {"529.982.247-25", true, true, "<CPF>52998224725</CPF>", {}},
      {"", false, true, "", {}},
      {"11.222.333/0001-81", true, true, "<CNPJ>11222333000181</CNPJ>", {}},
      {"1234567000195", true, true, "<CNPJ>01234567000195</CNPJ>", {}},
      {"112223330001819", true, true, "<CNPJ>11222333000181</CNPJ>", {}},
      {"12345", true, true, "<CPF>00000012345</CPF>", {cpfInvalido}},
      {"", true, true, "<CNPJ>00000000000000</CNPJ>", {cnpjInvalido}},
      {"12345",
       true,
       false,
       "<CPF>12345</CPF>",
       {cpfInvalido, AlertaDoCampo("", "C02-C02a", "CNPJ-CPF", "CNPJ/CPF", "Conteúdo inválido")}},
  };
  for (const CasoDocumento& caso : casos) {
    SCOPED_TRACE(caso.numero);
    TGerador g;
    g.wCampoCNPJCPF("C02", "C02a", caso.numero, caso.obrigatorio, caso.preencheZeros);
    EXPECT_EQ(g.ArquivoFormatoXML, caso.escrito);
    EXPECT_EQ(g.ListaDeAlertas, caso.alertas);
  }
}

// With 1058 the number is written and checked; wrong check digits are still written, but raise an
// alert. With 249 the element is left empty without an alert, even when a valid number was given.
TEST(GeradorTest, CNPJECPFSoDeParteBrasileira) {
  TGerador g;
  g.wCampoCNPJ("E02", "11.222.333/0001-81", 1058, true);
  g.wCampoCNPJ("E02", "11222333000100", 1058, true);
  g.wCampoCNPJ("E02", "11222333000181", 249, true);
  g.wCampoCPF("E03", "529.982.247-25", 1058, true);
  g.wCampoCPF("E03", "", 249, false);
  EXPECT_EQ(g.ArquivoFormatoXML,
            "<CNPJ>11222333000181</CNPJ><CNPJ>11222333000100</CNPJ><CNPJ/><CPF>52998224725</CPF><CPF/>");
  EXPECT_EQ(g.ListaDeAlertas,
            std::vector<std::string>{AlertaDoCampo("", "E02", "CNPJ", "CNPJ(MF)", "Conteúdo inválido")});
}

// ---- Saving -------------------------------------------------------------------

TEST(GeradorTest, SalvaEmUTF8ComQuebraNoFim) {
  const auto caminho = std::filesystem::temp_directory_path() / "kvt_nfed_gerador_salvar.xml";
  TGerador g;
  g.Opcoes.RetirarAcentos = false;
  g.wCampo(tcStr, "", "xNome", 1, 60, 1, "Conceição");
  EXPECT_TRUE(g.SalvarArquivo(caminho));
  // Binary mode keeps the CR LF visible to the comparison on platforms that translate line ends.
  std::ifstream arquivo(caminho, std::ios::binary);
  std::stringstream lido;
  lido << arquivo.rdbuf();
  // The line break at the end comes from saving; the text held in memory has none.
  EXPECT_EQ(lido.str(), "<xNome>Conceição</xNome>\r\n");
  std::filesystem::remove(caminho);
  // The parent folders do not exist, so this shows that saving reports the failure by throwing and
  // does not create them.
  EXPECT_THROW(g.SalvarArquivo(caminho / "sem" / "pasta.xml"), std::runtime_error);
}

}  // namespace
}  // namespace kvt::nfe
