// The authorised-document wrapper: the nfeProc built from given texts, from
// a note file and the protocol fields, from a receipt-query answer and from
// a status-query answer, and every way it can fail.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/types/date_time.h"
#include "nfe/model/xml/analise_xml.h"
#include "nfe/model/xml/leitor.h"
#include "nfe/model/xml/proc_nfe.h"

namespace kvt::nfe {
namespace {

using core::DateTime;

// Drives TProcNFe by filling its public fields, calling GerarXML and comparing the document and
// alerts left in Gerador, along with the fields the call fills in. Small builders produce the
// note, the protocol, the status answer and the alert text, so expected documents are assembled
// from the same strings as the inputs. The fixture gives each test a temporary folder, and files
// must be written there before GerarXML reads their paths. A successful call returns true with a
// full nfeProc; the failing calls return false, and their document text stays empty.
const std::string kChaveSP = "35240311222333000181550010000000011000000019";
const std::string kNamespace = "http://www.portalfiscal.inf.br/nfe";

// The Id attribute carries the key after the letters NFe, which is where the wrapper finds it when
// only a note file is given. The escaped ampersand and the signature with its own namespace make
// any rewriting of the note visible; it must be copied character for character, since altered
// content would no longer match a signature.
std::string ElementoNFe(const std::string& chave) {
  return "<NFe xmlns=\"" + kNamespace + "\"><infNFe versao=\"4.00\" Id=\"NFe" + chave +
         "\"><ide><cUF>35</cUF><xObs>a &amp; b</xObs></ide></infNFe>"
         "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo/></Signature></NFe>";
}

// Holds just the two values the receipt search looks at, the key and the number. An empty number
// produces a protocol that counts as having none.
std::string ProtocoloSimples(const std::string& chave, const std::string& numero) {
  return "<protNFe versao=\"4.00\"><infProt><chNFe>" + chave + "</chNFe><nProt>" + numero +
         "</nProt></infProt></protNFe>";
}

// Builds an alert as the generator words it, closing full stop included: XR04, NFE, NFE and
// "Arquivo não encontrado" give "TAG: ID:XR04/NFE(NFE) - Arquivo não encontrado."
std::string Alerta(std::string_view id, std::string_view tag, std::string_view descricao, std::string_view mensagem) {
  return "TAG: ID:" + std::string(id) + "/" + std::string(tag) + "(" + std::string(descricao) + ") - " +
         std::string(mensagem) + ".";
}

class ProcNFeTest : public testing::Test {
 protected:
  void SetUp() override {
    // The folder carries the name of the running test, so different tests of this fixture do not
    // touch each other's files even when run in parallel.
    pasta_ = std::filesystem::temp_directory_path() /
             ("kvt_nfed_" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
    // A run that was aborted never reached TearDown, so leftovers are removed before the folder is
    // made.
    std::filesystem::remove_all(pasta_);
    std::filesystem::create_directories(pasta_);
  }
  void TearDown() override { std::filesystem::remove_all(pasta_); }

  std::filesystem::path Arquivo(const std::string& nome, const std::string& texto) {
    const auto caminho = pasta_ / nome;
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // when its path is returned. Binary mode keeps line ends and byte order marks as given.
    std::ofstream(caminho, std::ios::binary) << texto;
    return caminho;
  }

  std::filesystem::path pasta_;
};

TEST_F(ProcNFeTest, DosTextosDados) {
  const std::string protocolo = ProtocoloSimples(kChaveSP, "135240000000001");
  // The note arrives bare, after an XML declaration, and inside an earlier nfeProc with protocol
  // 9. All three must give the same document: the old declaration, wrapper and protocol are
  // dropped and the given protocol takes their place.
  for (const std::string& nota : {ElementoNFe(kChaveSP),
                                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + ElementoNFe(kChaveSP),
                                  "<nfeProc versao=\"4.00\" xmlns=\"" + kNamespace + "\">" + ElementoNFe(kChaveSP) +
                                      ProtocoloSimples(kChaveSP, "9") + "</nfeProc>"}) {
    SCOPED_TRACE(nota);
    TProcNFe proc;
    proc.XML_NFe = nota;
    proc.XML_prot = protocolo;
    proc.Versao = "4.00";
    EXPECT_TRUE(proc.GerarXML());
    EXPECT_EQ(proc.Gerador.ArquivoFormatoXML, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc versao=\"4.00\" xmlns=\"" +
                                                  kNamespace + "\">" + ElementoNFe(kChaveSP) + protocolo + "</nfeProc>");
  }
}

// One row of ProtocoloDosCampos: the values set on the wrapper and the receipt time expected in
// the protocol, where the offset is the part that varies.
struct CasoCampos {
  const char* caso;
  std::string chave;
  std::string verAplic;
  std::string versao;
  DateTime recebimento;
  std::string dhRecbto;  // as written
};

TEST_F(ProcNFeTest, ProtocoloDosCampos) {
  const DateTime marco = DateTime::FromParts({2024, 3, 5}, {10, 11, 12});
  // This date falls within Brazilian summer time, so states that observed it are an hour ahead of
  // their usual offset.
  const DateTime veraoDe2012 = DateTime::FromParts({2012, 2, 20}, {10, 0, 0});
  // The first two digits of a key are the state code; replacing 35 with 13 turns the São Paulo key
  // into one for Amazonas.
  const std::string chaveAM = "13" + kChaveSP.substr(2);
  // A state at the start of verAplic decides the offset: MS gives -03:00 in summer although the
  // key says 35. SVRS and SVAN name no state, so the key decides, giving -02:00 for 35 in summer
  // and -04:00 for 13. Version 2.00 writes the time without any offset.
  const CasoCampos casos[] = {
      {"estado da versao do aplicativo", kChaveSP, "SP_NFE_PL009_V4", "4.00", marco, "2024-03-05T10:11:12-03:00"},
      {"sem fuso antes de 3.10", kChaveSP, "SP_NFE_PL009_V4", "2.00", marco, "2024-03-05T10:11:12"},
      {"autorizador virtual usa a chave", kChaveSP, "SVRS202401", "4.00", veraoDe2012, "2012-02-20T10:00:00-02:00"},
      {"horario de verao de MS", kChaveSP, "MS_1.0", "3.10", veraoDe2012, "2012-02-20T10:00:00-03:00"},
      {"autorizador virtual do AM", chaveAM, "SVAN", "3.10", veraoDe2012, "2012-02-20T10:00:00-04:00"},
  };
  for (const CasoCampos& caso : casos) {
    SCOPED_TRACE(caso.caso);
    TProcNFe proc;
    // In this mode the offset comes from the state, which is what the rows vary.
    proc.FusoHorario.SetModoDeteccao(tzEstado);
    // The file starts with a byte order mark, and the later comparison of XML_NFe with the plain
    // element shows that it was stripped.
    proc.PathNFe = Arquivo("nota.xml", "\xEF\xBB\xBF" + ElementoNFe(caso.chave));
    proc.nProt = "135240000000001";
    proc.Versao = caso.versao;
    proc.verAplic = caso.verAplic;
    proc.tpAmb = taHomologacao;
    proc.dhRecbto = caso.recebimento;
    proc.digVal = "abc=";
    proc.cStat = 100;
    proc.xMotivo = "Autorizado o uso da NF-e";
    ASSERT_TRUE(proc.GerarXML()) << testing::PrintToString(proc.Gerador.ListaDeAlertas);

    // The protocol is written from the fields in this fixed element order, with Id made of the
    // letters ID and the number, and tpAmb 2 standing for taHomologacao.
    const std::string protocolo = "<protNFe versao=\"" + caso.versao + "\"><infProt Id=\"ID135240000000001\">"
                                  "<tpAmb>2</tpAmb><verAplic>" + caso.verAplic + "</verAplic><chNFe>" + caso.chave +
                                  "</chNFe><dhRecbto>" + caso.dhRecbto + "</dhRecbto><nProt>135240000000001</nProt>"
                                  "<digVal>abc=</digVal><cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo>"
                                  "</infProt></protNFe>";
    // The test never sets chNFe, so this value can only have been read from the note file.
    EXPECT_EQ(proc.chNFe, caso.chave);
    EXPECT_EQ(proc.XML_prot, protocolo);
    EXPECT_EQ(proc.XML_NFe, ElementoNFe(caso.chave));
    EXPECT_EQ(proc.Gerador.ArquivoFormatoXML, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc versao=\"" +
                                                  caso.versao + "\" xmlns=\"" + kNamespace + "\">" +
                                                  ElementoNFe(caso.chave) + protocolo + "</nfeProc>");
  }
}

TEST_F(ProcNFeTest, ValoresDoProtocoloEscapados) {
  TProcNFe proc;
  // A fixed manual offset keeps time zone detection out of this test.
  proc.FusoHorario.SetModoDeteccao(tzManual);
  proc.FusoHorario.SetTimeZoneStr("-03:00");
  proc.PathNFe = Arquivo("nota.xml", ElementoNFe(kChaveSP));
  // The quote would end the Id attribute early if it were not escaped. The number also begins with
  // ID already, and the expected attribute does not repeat that prefix.
  proc.nProt = "ID1\"2";
  proc.Versao = "4.00";
  proc.xMotivo = "Uso & <teste> \"autorizado\"";
  ASSERT_TRUE(proc.GerarXML());
  const std::string& documento = proc.Gerador.ArquivoFormatoXML;
  EXPECT_NE(proc.XML_prot.find("<infProt Id=\"ID1&quot;2\">"), std::string::npos);
  EXPECT_NE(proc.XML_prot.find("<xMotivo>Uso &amp; &lt;teste&gt; &quot;autorizado&quot;</xMotivo>"), std::string::npos);

  // Reading the finished document back must return the original characters, which proves the
  // values were escaped exactly once.
  TLeitor leitor;
  leitor.SetArquivo(documento);
  ASSERT_TRUE(leitor.rExtrai(1, "infProt"));
  EXPECT_EQ(leitor.rCampo(tcStr, "xMotivo").AsText(), proc.xMotivo);
  EXPECT_EQ(leitor.rAtributo("Id"), "ID1\"2");
}

// The answer holds both an authorisation, number 111, and a cancellation, number 222, so the outer
// cStat alone decides which one is used. The outer verAplic and xMotivo differ from the inner ones
// to show which level each value came from.
std::string RespostaSituacao(const std::string& cStat) {
  return "<retConsSitNFe versao=\"4.00\" xmlns=\"" + kNamespace + "\"><tpAmb>1</tpAmb>"
         "<verAplic>SP_NFE_PL009_V4</verAplic><cStat>" + cStat + "</cStat><xMotivo>Situacao &amp; motivo</xMotivo>"
         "<cUF>35</cUF><chNFe>" + kChaveSP + "</chNFe><protNFe versao=\"4.00\"><infProt Id=\"ID111\"><tpAmb>1</tpAmb>"
         "<verAplic>SP</verAplic><chNFe>" + kChaveSP + "</chNFe><dhRecbto>2024-03-05T10:00:00-03:00</dhRecbto>"
         "<nProt>111</nProt><digVal>dv=</digVal><cStat>100</cStat><xMotivo>Autorizado</xMotivo></infProt></protNFe>"
         "<retCancNFe versao=\"2.00\"><infCanc><tpAmb>1</tpAmb><cStat>101</cStat>"
         "<dhRecbto>2024-03-06T09:00:00-03:00</dhRecbto><nProt>222</nProt></infCanc></retCancNFe></retConsSitNFe>";
}

TEST_F(ProcNFeTest, ProtocoloDaRespostaDeSituacao) {
  struct Caso {
    const char* cStat;
    const char* dhRecbto;
    const char* nProt;
  };
  // Status 100 takes the time and number of the authorisation; 101 and 155 take those of the
  // cancellation.
  for (const Caso& caso : {Caso{"100", "2024-03-05T10:00:00-03:00", "111"}, Caso{"101", "2024-03-06T09:00:00-03:00", "222"},
                           Caso{"155", "2024-03-06T09:00:00-03:00", "222"}}) {
    SCOPED_TRACE(caso.cStat);
    TProcNFe proc;
    proc.PathNFe = Arquivo("nota.xml", ElementoNFe(kChaveSP));
    proc.PathRetConsSitNFe = Arquivo("sit.xml", RespostaSituacao(caso.cStat));
    proc.Versao = "4.00";
    ASSERT_TRUE(proc.GerarXML()) << testing::PrintToString(proc.Gerador.ListaDeAlertas);
    // verAplic, cStat and xMotivo come from the top of the answer, not from the inner protNFe. The
    // digest comes from protNFe even for a cancelled note, as the cancellation carries none.
    EXPECT_EQ(proc.XML_prot, "<protNFe versao=\"4.00\"><infProt Id=\"ID" + std::string(caso.nProt) +
                                 "\"><tpAmb>1</tpAmb><verAplic>SP_NFE_PL009_V4</verAplic><chNFe>" + kChaveSP +
                                 "</chNFe><dhRecbto>" + caso.dhRecbto + "</dhRecbto><nProt>" + caso.nProt +
                                 "</nProt><digVal>dv=</digVal><cStat>" + caso.cStat +
                                 "</cStat><xMotivo>Situacao &amp; motivo</xMotivo></infProt></protNFe>");
    EXPECT_EQ(MotivoXmlInvalido(proc.Gerador.ArquivoFormatoXML), "");
  }
}

TEST_F(ProcNFeTest, ProtocoloDoReciboEscolheONossoPelaChave) {
  const std::string outraChave = "41" + kChaveSP.substr(2);
  const std::string nosso = ProtocoloSimples(kChaveSP, "135240000000777");
  TProcNFe proc;
  proc.PathNFe = Arquivo("nota.xml", ElementoNFe(kChaveSP));
  // The protocol of the other key comes first, so taking the first one found would give 999
  // instead of ours.
  proc.PathRetConsReciNFe = Arquivo(
      "recibo.xml", "<retConsReciNFe versao=\"4.00\" xmlns=\"" + kNamespace + "\"><cStat>104</cStat>" +
                        ProtocoloSimples(outraChave, "999") + nosso + "</retConsReciNFe>");
  // A number set beforehand is replaced by the one found in the receipt answer.
  proc.nProt = "preenchido antes";
  proc.Versao = "4.00";
  EXPECT_TRUE(proc.GerarXML());
  EXPECT_TRUE(proc.Gerador.ListaDeAlertas.empty());
  EXPECT_EQ(proc.nProt, "135240000000777");
  EXPECT_EQ(proc.XML_prot, nosso);
  EXPECT_NE(proc.Gerador.ArquivoFormatoXML.find(nosso + "</nfeProc>"), std::string::npos);

  // Without our protocol every one visited leaves its alert.
  proc.XML_NFe.clear();
  // The first run left its note and protocol in these two fields, which also serve as input, so
  // both are emptied to make the second run start from the files.
  proc.XML_prot.clear();
  // The first protocol has a number but the wrong key, the second the right key but no number.
  // Neither qualifies, and each adds the same alert, hence two equal entries.
  proc.PathRetConsReciNFe = Arquivo("recibo2.xml", "<retConsReciNFe>" + ProtocoloSimples(outraChave, "1") +
                                                       ProtocoloSimples(kChaveSP, "") + "</retConsReciNFe>");
  EXPECT_FALSE(proc.GerarXML());
  const std::string semProtocolo = Alerta("XR01", "PROTOCOLO/NFe", "Numero do protocolo", "Nenhum valor informado");
  EXPECT_EQ(proc.Gerador.ListaDeAlertas, (std::vector<std::string>{semProtocolo, semProtocolo}));
  EXPECT_EQ(proc.Gerador.ArquivoFormatoXML, "");
}

TEST_F(ProcNFeTest, FalhaSempreQueNaoHaDocumento) {
  const std::string nota = ElementoNFe(kChaveSP);
  const std::string protocolo = ProtocoloSimples(kChaveSP, "1");
  const std::string arquivoNota = Arquivo("nota.xml", nota).string();
  const std::string recibo = Arquivo("recibo.xml", "<r>" + protocolo + "</r>").string();
  const std::string situacao = Arquivo("sit.xml", RespostaSituacao("100")).string();
  // Nothing is ever written at this path, so it stands for a missing file in the cases below.
  const std::string ausente = (pasta_ / "ausente.xml").string();

  // The rows fill these members by position, so a change to their order must be repeated in every
  // row.
  struct Caso {
    const char* caso;
    std::string xmlNFe, xmlProt, pathNFe, pathRecibo, pathSituacao, nProt;
    std::vector<std::string> alertas;
  };
  const std::string notaAusente = Alerta("XR04", "NFE", "NFE", "Arquivo não encontrado");
  const std::string semChave = Alerta("XR01", "ID/NFE", "Numero da chave da NFe", "Nenhum valor informado");
  const std::string semProtocolo = Alerta("XR06", "PROTOCOLO", "PROTOCOLO", "Nenhum valor informado");
  // Alerts are compared as a whole list, so their order matters: the note comes first, then the
  // key, then the protocol. A missing note also costs the key, as that is read from the note.
  // Giving both answers at once is treated like giving neither source, with the same alert as a
  // note alone.
  const Caso casos[] = {
      {"duas respostas", "", "", arquivoNota, recibo, situacao, "", {semProtocolo}},
      {"nota ausente com recibo", "", "", ausente, recibo, "", "", {notaAusente, semChave, Alerta("XR01", "PROTOCOLO/NFe", "Numero do protocolo", "Nenhum valor informado")}},
      {"nada para o protocolo", "", "", ausente, "", "", "",
       {notaAusente, semChave, Alerta("XR06", "RECIBO/SITUAÇÃO", "RECIBO/SITUAÇÃO", "Arquivo não encontrado")}},
      {"recibo ausente", "", "", arquivoNota, ausente, "", "", {Alerta("XR06", "PROTOCOLO", "PROTOCOLO", "Arquivo não encontrado")}},
      {"situacao ausente", "", "", arquivoNota, "", ausente, "", {Alerta("XR06", "SITUAÇÃO", "SITUAÇÃO", "Arquivo não encontrado")}},
      {"so a nota", nota, "", "", "", "", "", {semProtocolo}},
      {"texto sem NFe", "<outro/>", protocolo, "", "", "", "",
       {Alerta("XR04", "NFE", "NFE", "Conteúdo inválido [elemento NFe não encontrado]")}},
      {"protocolo sem protNFe", nota, "<infProt/>", "", "", "", "",
       {Alerta("XR06", "PROTOCOLO", "PROTOCOLO", "Conteúdo inválido [elemento protNFe não encontrado]")}},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.caso);
    // A new wrapper for each case keeps alerts and filled-in fields of one row out of the next.
    TProcNFe proc;
    proc.XML_NFe = caso.xmlNFe;
    proc.XML_prot = caso.xmlProt;
    proc.PathNFe = caso.pathNFe;
    proc.PathRetConsReciNFe = caso.pathRecibo;
    proc.PathRetConsSitNFe = caso.pathSituacao;
    proc.nProt = caso.nProt;
    proc.Versao = "4.00";
    EXPECT_FALSE(proc.GerarXML());
    EXPECT_EQ(proc.Gerador.ListaDeAlertas, caso.alertas);
    EXPECT_EQ(proc.Gerador.ArquivoFormatoXML, "");
  }
}

TEST_F(ProcNFeTest, TextoMalFormadoEAlertaComMotivo) {
  TProcNFe proc;
  proc.XML_NFe = ElementoNFe(kChaveSP);
  proc.XML_prot = "<protNFe><infProt></protNFe>";
  EXPECT_FALSE(proc.GerarXML());
  ASSERT_EQ(proc.Gerador.ListaDeAlertas.size(), 1u);
  // Only the start is compared, because the text after the colon is the parser's own description
  // of the error.
  EXPECT_TRUE(proc.Gerador.ListaDeAlertas[0].starts_with(
      "TAG: ID:XR06/PROTOCOLO(PROTOCOLO) - Conteúdo inválido [XML mal formado: "))
      << proc.Gerador.ListaDeAlertas[0];

  // The protocol is made valid first, so the next failure can only come from the note.
  proc.XML_prot = ProtocoloSimples(kChaveSP, "1");
  // The only closing NFe tag is inside a comment, so the element is never closed. A plain text
  // search for that tag would wrongly take the note as complete.
  proc.XML_NFe = "<NFe><!-- </NFe> -->";
  EXPECT_FALSE(proc.GerarXML());
  EXPECT_EQ(proc.Gerador.ArquivoFormatoXML, "");
}

TEST_F(ProcNFeTest, AssignCopiaTudoMenosOGerador) {
  // The text fields get values that differ from one another, so a field that was skipped or copied
  // into the wrong place changes the result.
  TProcNFe origem;
  origem.PathNFe = "a.xml";
  origem.PathRetConsReciNFe = "b.xml";
  origem.PathRetConsSitNFe = "c.xml";
  origem.tpAmb = taHomologacao;
  origem.verAplic = "SP";
  origem.chNFe = kChaveSP;
  origem.dhRecbto = DateTime::FromDate(2024, 3, 5);
  origem.nProt = "1";
  origem.digVal = "d";
  origem.cStat = 100;
  origem.xMotivo = "m";
  origem.Versao = "4.00";
  origem.XML_NFe = "n";
  origem.XML_prot = "p";
  // Gives the source generator some text, so that the empty text expected in the copy proves the
  // generator was left out.
  origem.Gerador.ArquivoFormatoXML = "texto do gerador";

  TProcNFe destino;
  destino.Assign(origem);
  EXPECT_EQ(destino.PathNFe, origem.PathNFe);
  EXPECT_EQ(destino.PathRetConsReciNFe, origem.PathRetConsReciNFe);
  EXPECT_EQ(destino.PathRetConsSitNFe, origem.PathRetConsSitNFe);
  EXPECT_EQ(destino.tpAmb, taHomologacao);
  // Joining the eight text fields checks them in one comparison: any that is missing or swapped
  // changes the joined string.
  EXPECT_EQ(destino.verAplic + destino.chNFe + destino.nProt + destino.digVal + destino.xMotivo + destino.Versao +
                destino.XML_NFe + destino.XML_prot,
            "SP" + kChaveSP + "1dm4.00np");
  EXPECT_EQ(destino.dhRecbto, origem.dhRecbto);
  EXPECT_EQ(destino.cStat, 100);
  EXPECT_EQ(destino.Gerador.ArquivoFormatoXML, "");
}

}  // namespace
}  // namespace kvt::nfe
