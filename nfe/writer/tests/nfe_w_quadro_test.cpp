// The document frame: access key and its effects on the model, the body
// groups by version and model, infNFeSupl, the protocol of an authorised
// note, and repeated runs.

#include <gtest/gtest.h>

#include "testing/nfe/escrita_nfe.h"
#include "nfe/model/codes/chave_acesso.h"
#include "nfe/model/fiscal/excecoes_dfe.h"

namespace kvt::nfe {
namespace {

using namespace teste;

TEST(NFeWQuadro, MinimalNoteIsValidAndFillsTheKey) {
  TNFe nfe = NotaValida();
  TNFeW w = Escritor(nfe);
  ASSERT_TRUE(Gerar(w)) << Alertas(w);
  // A reference is enough here because the writer does not run again; tests that compare two runs
  // take a copy.
  const std::string& xml = w.Gerador.ArquivoFormatoXML;
  EXPECT_EQ(ErrosEsquema(xml), "") << xml;

  // 35 | 2403 | CNPJ | 55 | 001 | 000000123 | 1 | 12345678 | check digit
  const std::string chave = "3524031122233300018155001000000123112345678";
  // Starts at a value no digit can have. Under the key's modulo 11 rule the weighted sum of these
  // 43 digits is 476, which leaves 3, so the check digit is 11 - 3 = 8.
  int digito = -1;
  ASSERT_TRUE(CalcularDigitoChave(digito, chave));
  // The writer fills the model as it writes: the ID is "NFe" and the 44 digits, 47 characters in
  // all. Other tests cut pieces out of it by fixed offsets that count those three letters.
  EXPECT_EQ(nfe.infNFe.ID, "NFe" + chave + std::to_string(digito));
  EXPECT_EQ(nfe.Ide.cDV, digito);
  EXPECT_EQ(nfe.Ide.cNF, 12345678);
  EXPECT_EQ(Texto(xml, "/n:NFe/n:infNFe/@Id"), nfe.infNFe.ID);
  EXPECT_EQ(Texto(xml, "/n:NFe/n:infNFe/@versao"), "4.00");
  EXPECT_EQ(Texto(xml, "//n:ide/n:cNF"), "12345678");
  EXPECT_EQ(Texto(xml, "//n:ide/n:cDV"), std::to_string(digito));
  EXPECT_EQ(w.Versao(), "4.00");
  EXPECT_TRUE(w.Usar_tcDe4());
  EXPECT_EQ(w.ObterNomeArquivo(), chave + std::to_string(digito) + "-nfe.xml");
  EXPECT_EQ(Filhos(xml, "/n:NFe/n:infNFe"),
            (std::vector<std::string>{"ide", "emit", "dest", "det", "total", "transp", "pag"}));
}

TEST(NFeWQuadro, MissingNumericCodeIsDrawnAndKeptInTheModel) {
  // Both 0 and -1 ask for a drawn code.
  for (int codigo : {0, -1}) {
    TNFe nfe = NotaValida();
    nfe.Ide.cNF = codigo;
    TNFeW w = Escritor(nfe);
    Gerar(w);
    EXPECT_EQ(nfe.Ide.cNF, 42);  // the pinned draw 41, plus one
    EXPECT_EQ(Texto(w.Gerador.ArquivoFormatoXML, "//n:ide/n:cNF"), "00000042");
    EXPECT_EQ(ExtrairCodigoNumericoChave(nfe.infNFe.ID), 42);
    // The second run keeps the drawn code: the same document again.
    const std::string primeiro = w.Gerador.ArquivoFormatoXML;
    // From here a draw would throw. The run still succeeds because the first one left 42 in
    // Ide.cNF, which is then used like a code given by the caller.
    w.Sorteio = [](std::uint32_t) -> std::uint32_t { throw std::logic_error("drawn twice"); };
    Gerar(w);
    EXPECT_EQ(w.Gerador.ArquivoFormatoXML, primeiro);
  }
}

TEST(NFeWQuadro, CodeBelowMinusTwoStopsTheRun) {
  TNFe nfe = NotaValida();
  nfe.Ide.cNF = -3;
  TNFeW w = Escritor(nfe);
  // This code is refused with an exception, not with an alert like the wrong values in other
  // tests.
  EXPECT_THROW(w.GerarXml(), EKVTDFeException);
  // The writer is usable again afterwards.
  nfe.Ide.cNF = 1;
  EXPECT_TRUE(Gerar(w)) << Alertas(w);
}

TEST(NFeWQuadro, MissingEmissionDateIsAlerted) {
  // The date is written as dEmi in 2.00 and as dhEmi in 4.00, so both ways have to report a blank
  // one. The search uses the description, which the two alerts share.
  for (double versao : {2.0, 4.0}) {
    TNFe nfe = NotaValida(versao);
    nfe.Ide.dEmi = core::DateTime();
    TNFeW w = Escritor(nfe);
    EXPECT_FALSE(Gerar(w));
    EXPECT_NE(Alertas(w).find("(Data de emissão) - Nenhum valor informado."), std::string::npos) << Alertas(w);
  }
}

TEST(NFeWQuadro, StandAloneIssuerCnpjGoesIntoTheKey) {
  TNFe nfe = NotaValida();
  nfe.Avulsa.CNPJ = "11444777000161";
  TNFeW w = Escritor(nfe);
  Gerar(w);
  // Offset 9 skips "NFe", two digits of state and four of year and month; the next 14 are the
  // CNPJ. With Avulsa filled it is that CNPJ, not the issuer's usual one.
  EXPECT_EQ(nfe.infNFe.ID.substr(9, 14), "11444777000161");
  EXPECT_EQ(Contar(w.Gerador.ArquivoFormatoXML, "//n:avulsa"), 1u);
}

TEST(NFeWQuadro, BodyGroupsByVersionAndModel) {
  struct Caso {
    double versao;
    int modelo;
    bool comDest;
    bool pag;
  };
  // Version 0 stands for a note with no version set and is written as 2.00. The payment group
  // appears in 3.10 for model 65 only and in 4.00 for both models.
  const Caso casos[] = {
      {0, 55, true, false},  {2.0, 65, true, false}, {3.1, 55, true, false},
      {3.1, 65, false, true}, {4.0, 55, true, true},  {4.0, 65, false, true},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(testing::Message() << c.versao << " model " << c.modelo);
    TNFe nfe = NotaValida(c.versao, c.modelo);
    if (!c.comDest) nfe.Dest = TDest{};
    TNFeW w = Escritor(nfe);
    Gerar(w);
    const std::string& xml = w.Gerador.ArquivoFormatoXML;
    // The conditional binds more loosely than ||, so this reads as (comDest or model 55) ? 1 : 0.
    // Only a model 65 note may go without the group.
    EXPECT_EQ(Contar(xml, "//n:dest"), c.comDest || c.modelo == 55 ? 1u : 0u);
    EXPECT_EQ(Contar(xml, "//n:pag"), c.pag ? 1u : 0u);
    // The date and time field and idDest arrive with 3.00, while indIEDest, checked below, waits
    // until 3.10.
    const bool novo = c.versao >= 3.0;
    EXPECT_EQ(Contar(xml, "//n:ide/n:dhEmi"), novo ? 1u : 0u);
    EXPECT_EQ(Contar(xml, "//n:ide/n:dEmi"), novo ? 0u : 1u);
    EXPECT_EQ(Contar(xml, "//n:ide/n:idDest"), novo ? 1u : 0u);
    EXPECT_EQ(Contar(xml, "//n:dest/n:indIEDest"), c.versao >= 3.1 && c.comDest ? 1u : 0u);
    if (c.versao == 0) {
      EXPECT_EQ(Texto(xml, "/n:NFe/n:infNFe/@versao"), "2.00");
    }
  }
}

TEST(NFeWQuadro, NfceWithoutRecipientIsValid) {
  TNFe nfe = NotaValida(4.0, 65);
  nfe.Dest = TDest{};
  nfe.infNFeSupl.qrCode = "https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode?p=35240311222333000181650010000001231123456780"
      "|2|1|1|0123456789abcdef0123456789abcdef01234567";
  nfe.infNFeSupl.urlChave = "https://www.nfce.fazenda.sp.gov.br/consulta";
  TNFeW w = Escritor(nfe);
  EXPECT_TRUE(Gerar(w)) << Alertas(w);
  const std::string& xml = w.Gerador.ArquivoFormatoXML;
  EXPECT_EQ(ErrosEsquema(xml), "") << xml;
  // Searched in the raw text, because a parser hands back the same value with or without the CDATA
  // section.
  EXPECT_NE(xml.find("<qrCode><![CDATA[https://www.homologacao"), std::string::npos);
  EXPECT_EQ(Texto(xml, "//n:infNFeSupl/n:urlChave"), nfe.infNFeSupl.urlChave);
  // The supplement is a sibling of infNFe and comes after it, not one of its children.
  EXPECT_EQ(Filhos(xml, "/n:NFe"), (std::vector<std::string>{"infNFe", "infNFeSupl"}));
}

TEST(NFeWQuadro, SupplementaryDataByVersionAndUnsafeQrCode) {
  TNFe nfe = NotaValida(3.1, 65);
  nfe.infNFeSupl.qrCode = std::string(120, 'q');
  nfe.infNFeSupl.urlChave = "https://www.nfce.fazenda.sp.gov.br/consulta";
  TNFeW w = Escritor(nfe);
  Gerar(w);
  EXPECT_EQ(Contar(w.Gerador.ArquivoFormatoXML, "//n:infNFeSupl/n:qrCode"), 1u);
  EXPECT_EQ(Contar(w.Gerador.ArquivoFormatoXML, "//n:urlChave"), 0u);

  // A QR code that would close the CDATA section is not written.
  nfe.infNFe.SetVersao(4.0);
  // The sequence ]]> ends a CDATA section, so the rest would be parsed as an element of its own.
  // The whole group is dropped, urlChave included, and an alert tells why.
  nfe.infNFeSupl.qrCode = std::string(100, 'q') + "]]><evil/>";
  EXPECT_FALSE(Gerar(w));
  EXPECT_EQ(Contar(w.Gerador.ArquivoFormatoXML, "//n:infNFeSupl"), 0u);
  EXPECT_EQ(Contar(w.Gerador.ArquivoFormatoXML, "//evil"), 0u);
  EXPECT_NE(Alertas(w).find("ID:ZX02/qrCode"), std::string::npos);

  // An empty QR code also removes the group, this time although urlChave is still filled.
  nfe.infNFeSupl.qrCode.clear();
  Gerar(w);
  EXPECT_EQ(Contar(w.Gerador.ArquivoFormatoXML, "//n:infNFeSupl"), 0u);
}

TEST(NFeWQuadro, AuthorisedNoteCopiesTheAuthorityProtocol) {
  TNFe nfe = NotaValida();
  TNFeW w = Escritor(nfe);
  // This first run is needed for its effect on the model: it fills infNFe.ID, from which the
  // protocol below takes the key without its "NFe" prefix.
  Gerar(w);
  const std::string protocolo = "<protNFe versao=\"4.00\"><infProt Id=\"ID135240000000001\"><tpAmb>1</tpAmb>"
                                "<verAplic>SP_NFE_PL009_V4</verAplic><chNFe>" +
                                nfe.infNFe.ID.substr(3) +
                                "</chNFe><dhRecbto>2024-03-15T10:31:00-03:00</dhRecbto><nProt>135240000000001</nProt>"
                                "<digVal>AAAAAAAAAAAAAAAAAAAAAAAAAAA=</digVal><cStat>100</cStat>"
                                "<xMotivo>Autorizado o uso da NF-e</xMotivo></infProt></protNFe>";
  nfe.procNFe.nProt = "135240000000001";
  nfe.procNFe.XML_prot = protocolo;
  EXPECT_TRUE(Gerar(w)) << Alertas(w);
  const std::string& xml = w.Gerador.ArquivoFormatoXML;
  EXPECT_TRUE(xml.starts_with("<nfeProc versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><NFe"));
  // The stored text has to appear character by character, directly before the closing tag. Writing
  // it anew from the fields would not be a faithful copy.
  EXPECT_NE(xml.find(protocolo + "</nfeProc>"), std::string::npos);
  EXPECT_EQ(ErrosEsquema(xml), "");
}

TEST(NFeWQuadro, ProtocolBuiltFromFieldsIsEscaped) {
  TNFe nfe = NotaValida(3.1);
  TProcNFe& p = nfe.procNFe;
  p.tpAmb = taHomologacao;
  p.verAplic = "SP<1>";
  p.chNFe = "35240311222333000181550010000001231123456780";
  // Dates count in days, so 10.5 / 24 adds ten and a half hours and gives the 10:30:00 expected
  // below.
  p.dhRecbto = core::DateTime::FromDate(2024, 3, 15) + 10.5 / 24;
  p.nProt = "135240000000001";
  p.digVal = "abc=";
  p.cStat = 100;
  // Written without escaping, this text would close xMotivo early and add a second cStat. The list
  // of children and the value read back below would both show it.
  p.xMotivo = "Autorizado & </xMotivo><cStat>999</cStat>";
  TNFeW w = Escritor(nfe);
  Gerar(w);
  const std::string& xml = w.Gerador.ArquivoFormatoXML;
  EXPECT_EQ(Filhos(xml, "/n:nfeProc"), (std::vector<std::string>{"NFe", "protNFe"}));
  EXPECT_EQ(Texto(xml, "//n:protNFe/@versao"), "3.10");
  EXPECT_EQ(Filhos(xml, "//n:infProt"), (std::vector<std::string>{"tpAmb", "verAplic", "chNFe", "dhRecbto", "nProt",
                                                                   "digVal", "cStat", "xMotivo"}));
  EXPECT_EQ(Texto(xml, "//n:infProt/n:xMotivo"), p.xMotivo);
  EXPECT_EQ(Texto(xml, "//n:infProt/n:verAplic"), "SP<1>");
  EXPECT_EQ(Texto(xml, "//n:infProt/n:cStat"), "100");
  EXPECT_EQ(Texto(xml, "//n:infProt/n:tpAmb"), "2");
  EXPECT_EQ(Texto(xml, "//n:infProt/n:dhRecbto"), "2024-03-15T10:30:00-03:00");

  // A stored protocol that is not a protNFe element is not copied.
  p.XML_prot = "<retConsSitNFe/>";
  // The wrong element raises an alert, and the protocol is built from the fields again, so its
  // number is still in the output.
  EXPECT_FALSE(Gerar(w));
  EXPECT_EQ(Contar(w.Gerador.ArquivoFormatoXML, "//n:retConsSitNFe"), 0u);
  EXPECT_EQ(Texto(w.Gerador.ArquivoFormatoXML, "//n:infProt/n:nProt"), p.nProt);
}

// A fixed numeric code (-2) is taken from the note's identity: rewriting
// the note, or writing a copy of it, gives the same key.
TEST(NFeWQuadro, FixedNumericCodeGivesTheSameKeyEveryRun) {
  TNFe nfe = NotaValida();
  nfe.Ide.cNF = -2;
  // Copied before the first run, because the run replaces -2 in nfe with the code it worked out.
  // The copy still asks for a fixed code.
  const TNFe copia = nfe;
  TNFeW w = Escritor(nfe);
  EXPECT_TRUE(Gerar(w)) << Alertas(w);
  const std::string primeiro = w.Gerador.ArquivoFormatoXML;
  const std::string chave = nfe.infNFe.ID;
  EXPECT_GT(nfe.Ide.cNF, 0);
  // The code must not simply repeat the note's number, which is already in the key.
  EXPECT_NE(nfe.Ide.cNF, nfe.Ide.nNF);
  // Offset 38 is 3 for "NFe", then 2, 4, 14, 2, 3, 9 and 1 digits for the parts before the code;
  // the code takes the next eight.
  EXPECT_EQ(Texto(primeiro, "//n:ide/n:cNF"), chave.substr(38, 8));

  EXPECT_TRUE(Gerar(w));
  EXPECT_EQ(w.Gerador.ArquivoFormatoXML, primeiro);
  TNFe outra = copia;
  TNFeW w2 = Escritor(outra);
  // Here the code is worked out afresh from -2, unlike the second run above, which found it
  // already in the model.
  EXPECT_TRUE(Gerar(w2));
  EXPECT_EQ(outra.infNFe.ID, chave);

  // Another note number, another code.
  outra = copia;
  outra.Ide.nNF += 1;
  TNFeW w3 = Escritor(outra);
  Gerar(w3);
  EXPECT_NE(outra.infNFe.ID.substr(38, 8), chave.substr(38, 8));
}

TEST(NFeWQuadro, RepeatedRunsAreIdenticalAndClearTheAlerts) {
  TNFe nfe = NotaValida();
  nfe.Emit.xNome = std::string(61, 'X');  // too long: one alert
  TNFeW w = Escritor(nfe);
  EXPECT_FALSE(Gerar(w));
  // A copy, because the next run overwrites the writer's text and a reference would compare it
  // with itself.
  const std::string primeiro = w.Gerador.ArquivoFormatoXML;
  const std::size_t alertas = w.Gerador.ListaDeAlertas.size();
  EXPECT_FALSE(Gerar(w));
  EXPECT_EQ(w.Gerador.ArquivoFormatoXML, primeiro);
  // An equal count shows that each run starts with an empty list; otherwise the second would hold
  // the alerts twice.
  EXPECT_EQ(w.Gerador.ListaDeAlertas.size(), alertas);
  nfe.Emit.xNome = "EMPRESA";
  EXPECT_TRUE(Gerar(w)) << Alertas(w);
}

TEST(NFeWQuadro, TheModelChangesOnlyWhereDocumented) {
  TNFe nfe = NotaValida(3.0);
  nfe.Dest.indIEDest = inIsento;
  nfe.Ide.tpAmb = taHomologacao;
  nfe.Det[0].Imposto.IPI.vIPI = core::Currency(1);  // IPI written: cEnq becomes 999
  nfe.signature.DigestValue = "x";
  // Taken after the inputs are set and before the run. The changes allowed are then made to this
  // copy by hand, so the comparison of whole notes reveals one made anywhere else.
  TNFe esperado = nfe;
  TNFeW w = Escritor(nfe);
  Gerar(w);
  // These three are generated by the run and are taken over from the note; the two changes after
  // them are spelled out as fixed values.
  esperado.infNFe.ID = nfe.infNFe.ID;
  esperado.Ide.cDV = nfe.Ide.cDV;
  esperado.Ide.cNF = nfe.Ide.cNF;
  esperado.Dest.indIEDest = inContribuinte;
  esperado.Det[0].Imposto.IPI.cEnq = "999";
  EXPECT_TRUE(nfe == esperado);
  EXPECT_EQ(nfe.signature.URI(), "");
  // In homologation the recipient's name is replaced in the written text only, and the model keeps
  // the real one.
  EXPECT_EQ(nfe.Dest.xNome, "CLIENTE DE TESTE SA");
}

}  // namespace
}  // namespace kvt::nfe
