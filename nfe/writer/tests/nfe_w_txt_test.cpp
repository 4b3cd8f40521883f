// The TXT image of a note: the layouts of each version, the image the
// writer fills in the same pass as the XML (golden images, the records'
// edge cases, the text writer's hooks on a small layout), and every value of
// the image against the XML written with it.

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/text/ascii.h"
#include "nfe/writer/txt/layouts_txt.h"
#include "testing/nfe/documento_completo.h"
#include "testing/nfe/escrita_nfe.h"

namespace kvt::teste {
namespace {

using nfe::LayoutTXT;
using nfe::ObterLayoutTXT;
using nfe::TGerador;

// Checks the TXT image from three sides: the layout text of each version, the text writer driven
// by hand on a small layout, and whole notes run through the writer with the image option on.
// Small helpers cut layouts and images into lines and pick records out of them. The last test
// turns the XML into a list of leaves in document order, looks up the image's filled values there
// and marks the leaves it used; what stays unused in 4.00 must equal a fixed list. Layout lines
// end in LF CR but image lines are parted by CR LF, so the separator passed matters.
std::vector<std::string> Linhas(std::string_view texto, std::string_view separador) {
  std::vector<std::string> linhas;
  // The test is <= so that a separator at the very end yields one last empty piece: "a|" cut at
  // "|" gives "a" and "". An empty text gives one empty line. The separator must not be empty, or
  // the position would stop moving.
  for (std::size_t pos = 0; pos <= texto.size();) {
    // When no separator is left, find returns npos, the largest value, and min turns it into the
    // end of the text. The position then passes the size and the loop ends.
    const std::size_t fim = std::min(texto.find(separador, pos), texto.size());
    linhas.emplace_back(texto.substr(pos, fim - pos));
    pos = fim + separador.size();
  }
  return linhas;
}

// The lines of a layout text, without the LF CR after each.
std::vector<std::string> LinhasDoLayout(std::string_view versao) {
  const std::string texto = ObterLayoutTXT(versao);
  std::vector<std::string> linhas = Linhas(texto, "\n\r");
  // The terminator after the last line leaves an empty piece, dropped here so that counts mean
  // real lines. An unknown version, whose layout text is empty, therefore gives no lines.
  if (!linhas.empty() && linhas.back().empty()) linhas.pop_back();
  return linhas;
}

// Takes the record name between "> " and the first "|": in "<B01> A|4.00|^ID^" the ">" is at 4 and
// the "|" at 7, so one character from position 6, "A". Without a "|" the length becomes huge and
// substr stops at the end of the line. The line must contain a ">".
std::string Registro(const std::string& linha) {
  return linha.substr(linha.find('>') + 2, linha.find('|') - linha.find('>') - 2);
}

// The image's lines whose record is `registro`.
std::vector<std::string> LinhasDoRegistro(std::string_view imagem, std::string_view registro) {
  std::vector<std::string> achadas;
  for (const std::string& linha : Linhas(imagem, "\r\n")) {
    // The whole name up to the first "|" is compared, case included, so asking for C does not
    // return the C02 lines. A record without fields has no "|" and is compared as a whole.
    if (linha.substr(0, linha.find('|')) == registro) achadas.push_back(linha);
  }
  return achadas;
}

std::string LerArquivo(const std::string& caminho) {
  // Binary mode keeps the CR LF pairs as they are in the file on every platform. A file that
  // cannot be opened gives an empty text, which makes the comparison fail.
  std::ifstream arquivo(caminho, std::ios::binary);
  std::stringstream texto;
  texto << arquivo.rdbuf();
  return texto.str();
}

// The path starts from the source directory given at build time, so the tests do not depend on the
// directory they are run from.
std::string Dados(std::string_view nome) {
  return std::string(KVT_SOURCE_DIR) + "/nfe/writer/tests/dados/" + std::string(nome);
}

// Writes the note with its image; the XML's alerts fail the test.
std::string Imagem(TNFe& nfe) {
  TNFeW w = Escritor(nfe);
  w.Opcoes.GerarTXTSimultaneamente = true;
  EXPECT_TRUE(Gerar(w)) << Alertas(w);
  return w.Gerador.ArquivoFormatoTXT;
}

// ---- The layouts ----

TEST(LayoutTXT, CadaVersaoEmMaiusculasComLFCRDepoisDeCadaLinhaERegistrosUnicos) {
  for (const std::string_view versao : {"1.10", "2.00", "3.10", "4.00"}) {
    SCOPED_TRACE(versao);
    const std::string texto = ObterLayoutTXT(versao);
    ASSERT_TRUE(texto.ends_with("\n\r"));
    // The layout text is wholly upper case, although image records may carry lower case letters,
    // as C02a and I05a do further down.
    EXPECT_EQ(texto, core::UpperAscii(texto));
    std::set<std::string> registros;
    for (const std::string& linha : LinhasDoLayout(versao)) {
      EXPECT_TRUE(linha.starts_with("<")) << linha;
      // The second member returned by insert is false for a name already seen. Unique names matter
      // because the last test of this file looks records up by name alone.
      EXPECT_TRUE(registros.insert(Registro(linha)).second) << "record twice: " << linha;
    }
  }
  EXPECT_EQ(LinhasDoLayout("4.00").size(), 118u);
  // Near misses such as "4.0" or "4.00 " must find nothing: the version is matched exactly, with
  // no trimming or rounding.
  for (const std::string_view outra : {"", "3.00", "4.0", "4.00 ", "4,00"})
    EXPECT_EQ(ObterLayoutTXT(outra), "") << outra;
}

// The earlier layouts come from the later ones through their change lists.
TEST(LayoutTXT, VersoesAnterioresTrazemSuasMudancas) {
  struct Caso {
    std::string_view versao;
    std::string_view linha;  // present as it is, or a record that must be absent when it has no "|"
  };
  const Caso casos[] = {
      {"4.00", "<B01> A|4.00|^ID^"},
      {"4.00", "<L01 COMB> LA|CPRODANP¨|DESCANP¨|PGLP¨|PGNN¨|PGNI¨|VPART¨|CODIF¨|QTEMP¨|UFCONS¨"},
      {"4.00", "<YA01A> YA|INDPAG¨|TPAG¨|VPAG¨|CARD¨|CNPJ¨|TBAND¨|CAUT¨"},
      {"3.10", "<B01> A|3.10|^ID^"},
      {"3.10", "<W02> W04C|VFCPUFDEST¨"},
      {"3.10", "<I01> I05C|CEST¨"},
      {"3.10", "<YA01> YA|TPAG¨|VPAG¨|CARD¨|CNPJ¨|TBAND¨|CAUT¨"},
      {"3.10", "I80"},
      {"3.10", "YA09"},
      {"2.00", "<B01> A|2.00|^ID^"},
      {"2.00", "<L01 ARMA> L|TPARMA¨|NSERIE¨|NCANO¨|DESCR¨"},
      {"2.00", "<L01 COMB> L01|CPRODANP¨|CODIF¨|QTEMP¨|UFCONS¨"},
      {"2.00", "<B12A> B20I|REFCTE¨"},
      {"2.00", "NA"},
      {"2.00", "YA"},
      {"2.00", "I05A"},
      {"1.10", "<B01> A|1.10|^ID^"},
      {"1.10", "<F01> F|CNPJ¨|XLGR¨|NRO¨|XCPL¨|XBAIRRO¨|CMUN¨|XMUN¨|UF¨"},
      {"1.10", "Z07"},
      {"1.10", "B20A"},
      {"1.10", "N10A"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(std::string(caso.versao) + " " + std::string(caso.linha));
    const std::vector<std::string> linhas = LinhasDoLayout(caso.versao);
    // A "|" marks a full line that must be in the layout exactly so, fields and order included; a
    // bare name must not be the record of any line.
    if (caso.linha.find('|') != std::string_view::npos) {
      EXPECT_NE(std::find(linhas.begin(), linhas.end(), caso.linha), linhas.end());
    } else {
      for (const std::string& linha : linhas) EXPECT_NE(Registro(linha), caso.linha);
    }
  }
  // A change puts its records where the first it replaces stood.
  const std::vector<std::string> l310 = LinhasDoLayout("3.10");
  // The first two checks need W02 to exist, hence the ASSERT before stepping on from it. Four
  // records are expected between W02 and W17's own place minus one: W04C right after it, W04G
  // third, W17 fourth.
  const auto w02 = std::find_if(l310.begin(), l310.end(), [](const std::string& l) { return Registro(l) == "W02"; });
  ASSERT_NE(w02, l310.end());
  EXPECT_EQ(Registro(*(w02 + 1)), "W04C");
  EXPECT_EQ(Registro(*(w02 + 3)), "W04G");
  EXPECT_EQ(Registro(*(w02 + 4)), "W17");
}

// ---- The text writer's hooks, on a small layout ----

std::shared_ptr<const LayoutTXT> LayoutPequeno() {
  // The lines end in CR LF, LF, CR and LF CR by turns, so reading must accept them all and find
  // six records. They cover one group with two records, one of them tied to the tag X, a group
  // with two untagged records, the ^ID^ place, and V1, which has no fields.
  return std::make_shared<const LayoutTXT>(
      "<G1> R|A¨|B¨\r\n<G2> S|C¨\n<G2> T1A|D¨\r<G1 X> U|A¨|^ID^\n\r<G3> V1\n<G4> W|E¨");
}

TEST(ImagemTXT, GruposAbremRegistrosECamposPreenchemOGrupoMaisInterno) {
  TGerador g;
  g.SetLayoutArquivoTXT(LayoutPequeno());
  EXPECT_EQ(g.LayoutArquivoTXT().size(), 6u);
  // Opening G1 under the tag x starts both R and U, since the tag in the layout is matched without
  // regard to case. The field A that follows fills the two of them.
  g.wGrupo("x", "G1");
  EXPECT_EQ(g.IDNivel(), "G1");
  g.wCampo(nfe::tcStr, "", "a", 0, 9, 1, std::string("a1"));
  // The group is asked for in lower case and still finds the G2 of the layout.
  g.wGrupo("y", "g2");
  g.wCampo(nfe::tcStr, "", "c", 0, 9, 1, std::string("c1"));
  g.wCampo(nfe::tcStr, "", "a", 0, 9, 1, std::string("nao"));  // G2 has no A: nowhere
  g.wGrupo("/y");
  EXPECT_EQ(g.IDNivel(), "G1");
  // After its sub-group closed, the group's own fields fill its records.
  g.wCampo(nfe::tcStr, "", "B", 0, 9, 1, std::string("b1"));
  g.wGrupo("vazio", "G3");
  g.wGrupo("/vazio");
  g.wGrupo("/x");
  g.wGrupo("z", "G1");  // no U: another tag
  g.wCampo(nfe::tcStr, "", "B", 0, 9, 1, std::string("b2"));
  g.wGrupo("/z");
  // Settles the image at the end: the identifier takes the ^ID^ place, and records with fields
  // that got no value are dropped.
  g.gtAjustarRegistros("ID9");
  // In the order the groups opened; T1a was never filled, V1 has no place
  // to fill and stays.
  EXPECT_EQ(g.ArquivoFormatoTXT, "R|a1|b1\r\nU|a1|ID9\r\nS|c1\r\nV1\r\nR||b2");
  EXPECT_TRUE(g.ListaDeAlertas.empty());
}

TEST(ImagemTXT, SemLayoutNadaSeFazEOXmlEhOMesmo) {
  TGerador com;
  com.SetLayoutArquivoTXT(LayoutPequeno());
  TGerador sem;
  // Both writers get exactly the same calls, so a difference could come only from the layout.
  for (TGerador* g : {&com, &sem}) {
    g->wGrupo("x", "G1", true, {{"a", "1"}});
    // Opens the record for a field that has no group of its own; without it E would look for a
    // place in G1, which has none.
    g->gtNivelCampo("G4");
    g->wCampo(nfe::tcStr, "", "E", 0, 9, 1, std::string("e"));
    g->wGrupo("/x");
    g->gtAjustarRegistros("ID");
  }
  EXPECT_EQ(com.ArquivoFormatoXML, sem.ArquivoFormatoXML);
  // The attribute a given with the group fills the field A just as an element would, in R and U
  // alike.
  EXPECT_EQ(com.ArquivoFormatoTXT, "R|1|\r\nU|1|ID\r\nW|e");
  EXPECT_EQ(sem.ArquivoFormatoTXT, "");
  EXPECT_TRUE(sem.LayoutArquivoTXT().empty());
  EXPECT_EQ(sem.IDNivel(), "");
}

TEST(ImagemTXT, SeparadorNoValorEhRetiradoComAlerta) {
  TGerador g;
  g.SetLayoutArquivoTXT(LayoutPequeno());
  g.wGrupo("x", "G1");
  g.wCampo(nfe::tcStr, "R02", "A", 0, 20, 1, std::string("um|dois\r\ntres"), "Campo A");
  g.wGrupo("/x");
  g.gtAjustarRegistros("");
  // The XML's text (its line break as ";"), less the separator, which the
  // alert names.
  EXPECT_EQ(g.ArquivoFormatoTXT, "R|umdois;tres|\r\nU|umdois;tres|");
  // The value goes to two records, R and U, but is reported once, with R named as the record. The
  // ASSERT guards the index used below.
  ASSERT_EQ(g.ListaDeAlertas.size(), 1u);
  EXPECT_NE(g.ListaDeAlertas[0].find("ID:R02/A(Campo A)"), std::string::npos) << g.ListaDeAlertas[0];
  EXPECT_NE(g.ListaDeAlertas[0].find("registro TXT R"), std::string::npos) << g.ListaDeAlertas[0];
  // Only the image loses the separator. The XML keeps it, since "|" has no special meaning there.
  EXPECT_NE(g.ArquivoFormatoXML.find("<A>um|dois;tres</A>"), std::string::npos) << g.ArquivoFormatoXML;
}

// ---- The writer's image ----

TEST(NFeWTXT, ImagensDeReferenciaDe400ComDoisItensEDe200) {
  TNFe duasVersoes[] = {NotaComItens(2), NotaValida(2.0)};
  // One item has the extra text and the other does not, so the reference image covers a filled and
  // an empty place of the same record.
  duasVersoes[0].Det[1].infAdProd = "SEGUNDO ITEM";
  const std::string_view arquivos[] = {"nfe_400_dois_itens.txt", "nfe_200.txt"};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(arquivos[i]);
    const std::string imagem = Imagem(duasVersoes[i]);
    // The comparison is byte for byte. A change to the layouts, to number formats or to the sample
    // notes makes these reference files out of date.
    EXPECT_EQ(imagem, LerArquivo(Dados(arquivos[i])));
  }
}

TEST(NFeWTXT, OXmlEhOMesmoComOuSemImagemESemOpcaoNaoHaImagem) {
  TNFe nfe = NotaComItens(3);
  // Two writers over the same note, one without the option, show that producing the image leaves
  // the XML untouched.
  TNFeW sem = Escritor(nfe);
  ASSERT_TRUE(Gerar(sem)) << Alertas(sem);
  EXPECT_EQ(sem.Gerador.ArquivoFormatoTXT, "");
  EXPECT_TRUE(sem.Gerador.LayoutArquivoTXT().empty());
  TNFeW com = Escritor(nfe);
  com.Opcoes.GerarTXTSimultaneamente = true;
  ASSERT_TRUE(Gerar(com)) << Alertas(com);
  EXPECT_EQ(com.Gerador.ArquivoFormatoXML, sem.Gerador.ArquivoFormatoXML);
  EXPECT_NE(com.Gerador.ArquivoFormatoTXT, "");
  EXPECT_EQ(com.Gerador.LayoutArquivoTXT().size(), 118u);
  const std::filesystem::path arquivo = std::filesystem::path(::testing::TempDir()) / "nfe_w_txt_imagem.txt";
  ASSERT_TRUE(com.Gerador.SalvarArquivo(arquivo, nfe::fgTXT));
  // The image has no line break after its last record; saving adds one, so the file is the image
  // plus CR LF.
  EXPECT_EQ(LerArquivo(arquivo.string()), com.Gerador.ArquivoFormatoTXT + "\r\n");
  std::filesystem::remove(arquivo);
  // Each run starts a fresh image.
  ASSERT_TRUE(Gerar(com));
  EXPECT_EQ(LinhasDoRegistro(com.Gerador.ArquivoFormatoTXT, "A").size(), 1u);
}

TEST(NFeWTXT, RegistrosDaNota) {
  TNFe nfe = NotaComItens(2);
  nfe.Emit.xFant = "FANTASIA";
  // An empty IEST in the middle must still hold its place, which is the double bar between
  // 111222333444 and 12345 in the C record.
  nfe.Emit.IEST = "";
  nfe.Emit.IM = "12345";
  nfe.Emit.CNAE = "4930202";
  nfe.Det[0].infAdProd = "PRIMEIRO";
  const std::string imagem = Imagem(nfe);
  const std::vector<std::string> linhas = Linhas(imagem, "\r\n");
  ASSERT_GE(linhas.size(), 3u);
  EXPECT_EQ(linhas[0], "NOTA FISCAL|1");
  EXPECT_EQ(linhas[1], "A|4.00|" + nfe.infNFe.ID);
  // The emitter's fields written after its address reach the C line.
  EXPECT_EQ(LinhasDoRegistro(imagem, "C"),
            (std::vector<std::string>{"C|EMPRESA DE TESTE LTDA|FANTASIA|111222333444||12345|4930202|3"}));
  EXPECT_EQ(LinhasDoRegistro(imagem, "C02"), (std::vector<std::string>{"C02|11222333000181"}));
  EXPECT_TRUE(LinhasDoRegistro(imagem, "C02a").empty());
  // Items in order; the second item's empty place stays empty.
  EXPECT_EQ(LinhasDoRegistro(imagem, "H"), (std::vector<std::string>{"H|1|PRIMEIRO", "H|2|"}));
  EXPECT_EQ(LinhasDoRegistro(imagem, "I").size(), 2u);
  EXPECT_EQ(LinhasDoRegistro(imagem, "N02").size(), 2u);
  EXPECT_EQ(LinhasDoRegistro(imagem, "Q02").size(), 2u);
  // A doubled line break would mean an empty record, and a left over "¨" a field mark copied from
  // the layout instead of being replaced.
  EXPECT_EQ(imagem.find("\r\n\r\n"), std::string::npos);
  EXPECT_EQ(imagem.find("¨"), std::string::npos);
}

TEST(NFeWTXT, EmitenteComCPFDaC02aComAMinuscula) {
  TNFe nfe = NotaValida();
  // Eleven digits make the emitter a person, and its record is then C02a in place of C02. GerarXml
  // is called directly, so alerts about this note do not fail the test.
  nfe.Emit.CNPJCPF = "12345678909";
  TNFeW w = Escritor(nfe);
  w.Opcoes.GerarTXTSimultaneamente = true;
  w.GerarXml();
  const std::string& imagem = w.Gerador.ArquivoFormatoTXT;
  EXPECT_EQ(LinhasDoRegistro(imagem, "C02a"), (std::vector<std::string>{"C02a|12345678909"}));
  EXPECT_TRUE(LinhasDoRegistro(imagem, "C02").empty());
}

// Both images of the note carry the same text: the filtered one of the
// XML (accents and doubled blanks gone, line breaks as ";"), without its
// escapes.
TEST(NFeWTXT, TextoComAcentoSaiNaImagemComoNoXML) {
  TNFe nfe = NotaValida();
  nfe.Emit.xFant = "AÇÃO  VIAGENS & CIA";
  // Covers three changes at once: accents are removed, the line break becomes ";", and the result
  // has to be the same in both outputs.
  nfe.InfAdic.infCpl = "acentuação ÇÃO\r\nsegunda linha";
  TNFeW w = Escritor(nfe);
  w.Opcoes.GerarTXTSimultaneamente = true;
  ASSERT_TRUE(Gerar(w)) << Alertas(w);
  EXPECT_NE(w.Gerador.ArquivoFormatoXML.find("<xFant>ACAO VIAGENS &amp; CIA</xFant>"), std::string::npos);
  EXPECT_NE(w.Gerador.ArquivoFormatoTXT.find("|ACAO VIAGENS & CIA|"), std::string::npos);
  EXPECT_NE(w.Gerador.ArquivoFormatoXML.find("<infCpl>acentuacao CAO;segunda linha</infCpl>"), std::string::npos);
  // The first place of Z is empty because the note fills just infCpl, the second one.
  EXPECT_EQ(LinhasDoRegistro(w.Gerador.ArquivoFormatoTXT, "Z"),
            (std::vector<std::string>{"Z||acentuacao CAO;segunda linha"}));
}

TEST(NFeWTXT, VersaoSemLayoutNaoTemImagem) {
  // This version has no layout, as the list of unknown versions above also shows. The option is
  // then without effect and the XML is written as usual.
  TNFe nfe = NotaValida(3.0);
  TNFeW w = Escritor(nfe);
  w.Opcoes.GerarTXTSimultaneamente = true;
  w.GerarXml();
  EXPECT_NE(w.Gerador.ArquivoFormatoXML, "");
  EXPECT_EQ(w.Gerador.ArquivoFormatoTXT, "");
}

// NVE and nRECOPI are written without a group, each in a record of its own;
// the weapon and the fuel share an identifier and differ by their tag.
TEST(NFeWTXT, CamposSemGrupoEArmaECombustivel) {
  TNFe nfe = NotaComItens(2);
  nfe::TProd& prod = nfe.Det[0].Prod;
  prod.NVE.push_back({"AA0001"});
  prod.NVE.push_back({"AB0002"});
  prod.nRECOPI = "20130000000000000000";
  prod.arma.push_back({nfe::taUsoPermitido, "S1", "C1", "PISTOLA"});
  nfe::TProd& comb = nfe.Det[1].Prod;
  comb.comb.cProdANP = 320102001;
  comb.comb.descANP = "GASOLINA C COMUM";
  comb.comb.UFcons = "SP";
  // The CIDE values agree, 100 at 0.1 giving 10, and come out with four, four and two decimals in
  // LA07.
  comb.comb.CIDE.qBCProd = core::Currency(100);
  comb.comb.CIDE.vAliqProd = core::Currency(0.1);
  comb.comb.CIDE.vCIDE = core::Currency(10);
  TNFeW w = Escritor(nfe);
  w.Opcoes.GerarTXTSimultaneamente = true;
  w.GerarXml();
  const std::string& imagem = w.Gerador.ArquivoFormatoTXT;
  EXPECT_EQ(LinhasDoRegistro(imagem, "I05a"), (std::vector<std::string>{"I05a|AA0001", "I05a|AB0002"}));
  EXPECT_EQ(LinhasDoRegistro(imagem, "LB"), (std::vector<std::string>{"LB|20130000000000000000"}));
  EXPECT_EQ(LinhasDoRegistro(imagem, "L"), (std::vector<std::string>{"L|0|S1|C1|PISTOLA"}));
  // Six fields lie between the description and the UF in the LA record and none is filled, which
  // gives the seven bars in a row.
  EXPECT_EQ(LinhasDoRegistro(imagem, "LA"), (std::vector<std::string>{"LA|320102001|GASOLINA C COMUM|||||||SP"}));
  EXPECT_EQ(LinhasDoRegistro(imagem, "LA07"), (std::vector<std::string>{"LA07|100.0000|0.1000|10.00"}));
  // The fields after NVE go back to the product's record.
  ASSERT_EQ(LinhasDoRegistro(imagem, "I").size(), 2u);
  EXPECT_NE(LinhasDoRegistro(imagem, "I")[0].find("|5102|"), std::string::npos);
}

// A signed note read back is written as it was read; its image is that of
// the same note, and the model stays as it was read.
TEST(NFeWTXT, NotaAssinadaLidaTemImagemEFicaComoLida) {
  const std::string documento = documentos::DocumentoNFeProc(2);
  TNFe lida;
  lida.SetXMLString(documento);
  // The copy is taken before writing, so the comparison after it shows whether the writer changed
  // the model.
  const TNFe comoLida = lida;
  TNFeW w = Escritor(lida);
  w.Opcoes.GerarTXTSimultaneamente = true;
  w.GerarXml();
  // The stored text comes back unchanged from the root element on; what precedes "<nfeProc" in the
  // sample is not part of the result.
  EXPECT_EQ(w.Gerador.ArquivoFormatoXML, documento.substr(documento.find("<nfeProc")));
  EXPECT_TRUE(lida == comoLida);

  TNFe copia = comoLida;
  // Without the stored XML the second writer has to build the note from its fields, which gives an
  // independent image to compare with.
  copia.procNFe.XML_NFe.clear();
  TNFeW outro = Escritor(copia);
  outro.Opcoes.GerarTXTSimultaneamente = true;
  outro.GerarXml();
  outro.Gerador.gtAjustarRegistros(comoLida.infNFe.ID);  // the sample's check digit is no real one
  EXPECT_EQ(w.Gerador.ArquivoFormatoTXT, outro.Gerador.ArquivoFormatoTXT);
  EXPECT_EQ(LinhasDoRegistro(w.Gerador.ArquivoFormatoTXT, "A"),
            (std::vector<std::string>{"A|4.00|NFe" + std::string(documentos::kChave)}));
}

// ---- Every value of the image is the value of its tag in the XML ----

struct Folha {
  std::string caminho;  // element names from the root, without positions
  std::string nome;     // upper case
  std::string valor;
  // Set when a value of the image is matched to this leaf. Later records prefer leaves not yet
  // marked, and those never marked show what the layout does not carry.
  bool usada = false;
};

// Walks the tree depth first and adds an element's attributes before its content, so the position
// in the list follows the document. That order is what the search by distance relies on. An
// element with child elements adds no value of its own; it just lengthens the path.
void Folhas(xmlNodePtr no, const std::string& caminho, std::vector<Folha>& folhas) {
  for (xmlAttrPtr a = no->properties; a != nullptr; a = a->next) {
    // libxml2 allocates this string and returns null for an empty attribute, hence the check
    // before use and the xmlFree after it. The second argument starts at the attribute's own
    // children, and the last one resolves entities, so the value is the unescaped text that the
    // image also carries.
    xmlChar* valor = xmlNodeListGetString(no->doc, a->children, 1);
    const std::string nome = reinterpret_cast<const char*>(a->name);
    folhas.push_back({caminho + "/@" + nome, core::UpperAscii(nome), valor ? reinterpret_cast<char*>(valor) : ""});
    xmlFree(valor);
  }
  bool temFilho = false;
  for (xmlNodePtr filho = no->children; filho != nullptr; filho = filho->next) {
    // Skips text and comments. It also keeps the recursion to elements, the nodes whose properties
    // field may be read.
    if (filho->type != XML_ELEMENT_NODE) continue;
    temFilho = true;
    Folhas(filho, caminho + "/" + reinterpret_cast<const char*>(filho->name), folhas);
  }
  if (!temFilho) {
    // Again an allocated copy that has to be freed. It is unescaped, so "&amp;" compares equal to
    // the plain "&" of the image.
    xmlChar* valor = xmlNodeGetContent(no);
    const std::string nome = reinterpret_cast<const char*>(no->name);
    folhas.push_back({caminho, core::UpperAscii(nome), valor ? reinterpret_cast<char*>(valor) : ""});
    xmlFree(valor);
  }
}

std::vector<Folha> FolhasDoXml(const std::string& xml) {
  xmlDocPtr doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr, XML_PARSE_NONET);
  std::vector<Folha> folhas;
  // A text that does not parse gives an empty list; the caller asserts that the list is not empty,
  // so this is not taken for a match.
  if (doc == nullptr) return folhas;
  xmlNodePtr raiz = xmlDocGetRootElement(doc);
  Folhas(raiz, reinterpret_cast<const char*>(raiz->name), folhas);
  xmlFreeDoc(doc);
  return folhas;
}

// The leaf nearest to `cursor` that `aceita`, either way.
template <typename Criterio>
std::vector<Folha>::iterator Proxima(std::vector<Folha>& folhas, std::size_t cursor, const Criterio& aceita) {
  auto melhor = folhas.end();
  // Starts above any distance between two positions in the list, so the first leaf accepted wins
  // at once. The comparison below is strict, so on a tie the earlier leaf stays: with the cursor
  // at 10, leaves 8 and 12 give 8.
  std::size_t distancia = folhas.size();
  for (std::size_t i = 0; i < folhas.size(); ++i) {
    // The positions are unsigned, so the smaller is taken from the larger to avoid wrapping round.
    const std::size_t d = i > cursor ? i - cursor : cursor - i;
    if (d < distancia && aceita(folhas[i])) {
      distancia = d;
      melhor = folhas.begin() + static_cast<std::ptrdiff_t>(i);
    }
  }
  return melhor;
}

// Each value of each record, matched with the XML value of its field's name
// nearest to where the record before it matched, one not matched yet when
// there is one; what cannot be matched is reported. The XML's values
// that no record took stay unused.
std::string ConferirImagem(const std::string& imagem, const std::string& versao, std::vector<Folha>& folhas) {
  std::map<std::string, const LayoutTXT::Registro*> registros;
  // Has to outlive the map, whose pointers lead into the records this layout owns.
  const auto layout = nfe::LayoutTXTDaVersao(versao);
  for (const LayoutTXT::Registro& r : layout->Registros()) registros[r.identificador] = &r;
  std::string erros;
  std::size_t cursor = 0;
  for (const std::string& linha : Linhas(imagem, "\r\n")) {
    const std::vector<std::string> valores = Linhas(linha, "|");
    const auto achado = registros.find(valores[0]);
    if (achado == registros.end()) {
      erros += "record not in the layout: " + linha + "\n";
      continue;
    }
    const std::vector<LayoutTXT::Item>& itens = achado->second->itens;
    // The record name takes the first place, hence the + 1. A wrong count is reported, and the
    // values present on both sides are still compared.
    if (valores.size() != itens.size() + 1) erros += "wrong number of values: " + linha + "\n";
    // The size of the list stands for "nothing matched yet" and also works as the start value for
    // the minimum taken below.
    std::size_t primeira = folhas.size();
    for (std::size_t i = 0; i < itens.size() && i + 1 < valores.size(); ++i) {
      const std::string& valor = valores[i + 1];
      // Fixed items such as the identifier's place are not fields, and an empty value claims
      // nothing about the XML, so neither is looked up.
      if (!itens[i].campo || valor.empty()) continue;
      // Name and value must both agree. The leaf names were put in upper case when collected, to
      // compare with the layout's field names.
      const auto mesmo = [&](const Folha& f) { return f.nome == itens[i].texto && f.valor == valor; };
      auto folha = Proxima(folhas, cursor, [&](const Folha& f) { return !f.usada && mesmo(f); });
      // A group's records may share a field (the IPI amount in O07, O10
      // and O11): the same value again.
      if (folha == folhas.end()) folha = Proxima(folhas, cursor, mesmo);
      if (folha == folhas.end()) {
        erros += linha + ": " + itens[i].texto + "=" + valor + " is not in the XML\n";
        continue;
      }
      folha->usada = true;
      primeira = std::min(primeira, static_cast<std::size_t>(folha - folhas.begin()));
    }
    // Moves to the earliest leaf this record matched, not to the last. A record like C also takes
    // fields written after the address, and following those would start the next search too far
    // on. A record with no match leaves the cursor where it was.
    if (primeira < folhas.size()) cursor = primeira;
  }
  return erros;
}

// What the 4.00 layout has no place for, of what the complete documents
// fill (attributes other than an item's number, an observation's name and a
// day of cane supply never belong to a record).
const std::set<std::string> kNaoCarregados400 = {
    "NFe/infNFe/@Id",
    "NFe/infNFe/@versao",
    "NFe/infNFe/det/imposto/COFINSST/indSomaCOFINSST",
    "NFe/infNFe/det/imposto/ICMS/ICMS/CST",
    "NFe/infNFe/det/imposto/ICMS/ICMS/orig",
    "NFe/infNFe/det/imposto/ICMS/ICMS02/CST",
    "NFe/infNFe/det/imposto/ICMS/ICMS02/adRemICMS",
    "NFe/infNFe/det/imposto/ICMS/ICMS02/orig",
    "NFe/infNFe/det/imposto/ICMS/ICMS02/qBCMono",
    "NFe/infNFe/det/imposto/ICMS/ICMS02/vICMSMono",
    "NFe/infNFe/det/imposto/ICMS/ICMS10/motDesICMSST",
    "NFe/infNFe/det/imposto/ICMS/ICMS10/vICMSSTDeson",
    "NFe/infNFe/det/imposto/ICMS/ICMS15/CST",
    "NFe/infNFe/det/imposto/ICMS/ICMS15/adRemICMS",
    "NFe/infNFe/det/imposto/ICMS/ICMS15/adRemICMSReten",
    "NFe/infNFe/det/imposto/ICMS/ICMS15/motRedAdRem",
    "NFe/infNFe/det/imposto/ICMS/ICMS15/orig",
    "NFe/infNFe/det/imposto/ICMS/ICMS15/pRedAdRem",
    "NFe/infNFe/det/imposto/ICMS/ICMS15/qBCMono",
    "NFe/infNFe/det/imposto/ICMS/ICMS15/qBCMonoReten",
    "NFe/infNFe/det/imposto/ICMS/ICMS15/vICMSMono",
    "NFe/infNFe/det/imposto/ICMS/ICMS15/vICMSMonoReten",
    "NFe/infNFe/det/imposto/ICMS/ICMS20/indDeduzDeson",
    "NFe/infNFe/det/imposto/ICMS/ICMS30/indDeduzDeson",
    "NFe/infNFe/det/imposto/ICMS/ICMS30/orig",
    "NFe/infNFe/det/imposto/ICMS/ICMS40/indDeduzDeson",
    "NFe/infNFe/det/imposto/ICMS/ICMS51/cBenefRBC",
    "NFe/infNFe/det/imposto/ICMS/ICMS51/pFCPDif",
    "NFe/infNFe/det/imposto/ICMS/ICMS51/vFCPDif",
    "NFe/infNFe/det/imposto/ICMS/ICMS51/vFCPEfet",
    "NFe/infNFe/det/imposto/ICMS/ICMS53/CST",
    "NFe/infNFe/det/imposto/ICMS/ICMS53/adRemICMS",
    "NFe/infNFe/det/imposto/ICMS/ICMS53/adRemICMSDif",
    "NFe/infNFe/det/imposto/ICMS/ICMS53/orig",
    "NFe/infNFe/det/imposto/ICMS/ICMS53/pDif",
    "NFe/infNFe/det/imposto/ICMS/ICMS53/qBCMono",
    "NFe/infNFe/det/imposto/ICMS/ICMS53/qBCMonoDif",
    "NFe/infNFe/det/imposto/ICMS/ICMS53/vICMSMono",
    "NFe/infNFe/det/imposto/ICMS/ICMS53/vICMSMonoDif",
    "NFe/infNFe/det/imposto/ICMS/ICMS53/vICMSMonoOp",
    "NFe/infNFe/det/imposto/ICMS/ICMS60/vICMSSubstituto",
    "NFe/infNFe/det/imposto/ICMS/ICMS61/CST",
    "NFe/infNFe/det/imposto/ICMS/ICMS61/adRemICMSRet",
    "NFe/infNFe/det/imposto/ICMS/ICMS61/qBCMonoRet",
    "NFe/infNFe/det/imposto/ICMS/ICMS61/vICMSMonoRet",
    "NFe/infNFe/det/imposto/ICMS/ICMS70/indDeduzDeson",
    "NFe/infNFe/det/imposto/ICMS/ICMS70/motDesICMSST",
    "NFe/infNFe/det/imposto/ICMS/ICMS70/vICMSSTDeson",
    "NFe/infNFe/det/imposto/ICMS/ICMS90/indDeduzDeson",
    "NFe/infNFe/det/imposto/ICMS/ICMS90/motDesICMSST",
    "NFe/infNFe/det/imposto/ICMS/ICMS90/vICMSSTDeson",
    "NFe/infNFe/det/imposto/ICMS/ICMSPart/pFCPST",
    "NFe/infNFe/det/imposto/ICMS/ICMSPart/vBCFCPST",
    "NFe/infNFe/det/imposto/ICMS/ICMSPart/vFCPST",
    "NFe/infNFe/det/imposto/PISST/indSomaPISST",
    "NFe/infNFe/det/obsItem/obsCont/@xCampo",
    "NFe/infNFe/det/obsItem/obsCont/xTexto",
    "NFe/infNFe/det/obsItem/obsFisco/@xCampo",
    "NFe/infNFe/det/obsItem/obsFisco/xTexto",
    "NFe/infNFe/det/prod/cBarra",
    "NFe/infNFe/det/prod/cBarraTrib",
    "NFe/infNFe/det/prod/comb/origComb/cUFOrig",
    "NFe/infNFe/det/prod/comb/origComb/indImport",
    "NFe/infNFe/det/prod/comb/origComb/pOrig",
    "NFe/infNFe/det/prod/comb/pBio",
    "NFe/infNFe/det/prod/gCred/cCredPresumido",
    "NFe/infNFe/det/prod/gCred/pCredPresumido",
    "NFe/infNFe/det/prod/gCred/vCredPresumido",
    "NFe/infNFe/det/prod/infProdEmb/qVolEmb",
    "NFe/infNFe/det/prod/infProdEmb/uEmb",
    "NFe/infNFe/det/prod/infProdEmb/xEmb",
    "NFe/infNFe/det/prod/infProdNFF/cOperNFF",
    "NFe/infNFe/det/prod/infProdNFF/cProdFisco",
    "NFe/infNFe/det/prod/med/xMotivoIsencao",
    "NFe/infNFe/entrega/CEP",
    "NFe/infNFe/entrega/IE",
    "NFe/infNFe/entrega/cPais",
    "NFe/infNFe/entrega/email",
    "NFe/infNFe/entrega/fone",
    "NFe/infNFe/entrega/xNome",
    "NFe/infNFe/entrega/xPais",
    "NFe/infNFe/ide/NFref/refCTe",
    "NFe/infNFe/ide/NFref/refNFeSig",
    "NFe/infNFe/ide/indIntermed",
    "NFe/infNFe/infAdic/procRef/tpAto",
    "NFe/infNFe/infIntermed/CNPJ",
    "NFe/infNFe/infIntermed/idCadIntTran",
    "NFe/infNFe/infRespTec/CNPJ",
    "NFe/infNFe/infRespTec/email",
    "NFe/infNFe/infRespTec/fone",
    "NFe/infNFe/infRespTec/idCSRT",
    "NFe/infNFe/infRespTec/xContato",
    "NFe/infNFe/infSolicNFF/xSolic",
    "NFe/infNFe/pag/detPag/CNPJPag",
    "NFe/infNFe/pag/detPag/UFPag",
    "NFe/infNFe/pag/detPag/card/CNPJReceb",
    "NFe/infNFe/pag/detPag/card/idTermPag",
    "NFe/infNFe/pag/detPag/card/tpIntegra",
    "NFe/infNFe/pag/detPag/dPag",
    "NFe/infNFe/pag/detPag/xPag",
    "NFe/infNFe/retirada/CEP",
    "NFe/infNFe/retirada/IE",
    "NFe/infNFe/retirada/cPais",
    "NFe/infNFe/retirada/email",
    "NFe/infNFe/retirada/fone",
    "NFe/infNFe/retirada/xNome",
    "NFe/infNFe/retirada/xPais",
    "NFe/infNFe/total/ICMSTot/qBCMono",
    "NFe/infNFe/total/ICMSTot/qBCMonoRet",
    "NFe/infNFe/total/ICMSTot/qBCMonoReten",
    "NFe/infNFe/total/ICMSTot/vICMSMono",
    "NFe/infNFe/total/ICMSTot/vICMSMonoRet",
    "NFe/infNFe/total/ICMSTot/vICMSMonoReten",
    "NFe/infNFe/transp/balsa",
    "NFe/infNFe/transp/vagao",
    "NFe/infNFeSupl/qrCode",
    "NFe/infNFeSupl/urlChave",
};

TEST(NFeWTXT, CadaValorDaImagemEhOValorDaTagNoXml) {
  std::set<std::string> naoCarregados;
  std::set<std::string> carregados;
  for (const std::string& documento : documentos::DocumentosCompletos()) {
    // Each complete document is written in three versions, so fields that exist in one of them
    // alone are matched against the layout of that version.
    for (const double versao : {4.0, 3.1, 2.0}) {
      TNFe nfe;
      nfe.SetXMLString(documento);
      // With the stored XML the note would be written as it was read; clearing it makes the writer
      // build from the fields, so the version set next takes effect.
      nfe.procNFe.XML_NFe.clear();
      nfe.infNFe.SetVersao(versao);
      TNFeW w = Escritor(nfe);
      w.Opcoes.GerarTXTSimultaneamente = true;
      w.GerarXml();
      const std::string& imagem = w.Gerador.ArquivoFormatoTXT;
      SCOPED_TRACE(std::to_string(versao) + "\n" + imagem);
      // These are ASSERTs because an empty image or an empty list of leaves would leave the
      // comparison below with nothing real to compare.
      ASSERT_NE(imagem, "");
      std::vector<Folha> folhas = FolhasDoXml(w.Gerador.ArquivoFormatoXML);
      ASSERT_FALSE(folhas.empty());
      EXPECT_EQ(ConferirImagem(imagem, w.Versao(), folhas), "");
      // The fixed list describes the 4.00 layout, so the other versions stop after their values
      // have been compared.
      if (versao != 4.0) continue;
      // Sorts the leaves by whether a record took them. The same path can land in both sets, as
      // when one item's value is matched and another's is not. The signature is skipped because it
      // is no part of the note's data.
      for (const Folha& f : folhas) {
        if (f.caminho.starts_with("NFe/Signature")) continue;
        (f.usada ? carregados : naoCarregados).insert(f.caminho);
      }
    }
  }
  // A path counts as not carried only if no occurrence of it, in any of the documents, was
  // matched; one match is enough to take it out.
  std::set<std::string> nunca;
  for (const std::string& caminho : naoCarregados) {
    if (!carregados.contains(caminho)) nunca.insert(caminho);
  }
  // Builds the result in the form of the entries of the list above, so that a failure shows it
  // ready for comparison.
  std::string lista;
  for (const std::string& caminho : nunca) lista += "\"" + caminho + "\",\n";
  // Equality works both ways: a newly written field without a place in the layout fails the test,
  // and so does a listed path that a record has begun to carry.
  EXPECT_EQ(nunca, kNaoCarregados400) << lista;
}

}  // namespace
}  // namespace kvt::teste
