// Identification, referenced documents, parties and places.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "testing/nfe/escrita_nfe.h"

namespace kvt::nfe {
namespace {

using namespace teste;
using core::DateTime;
using V = std::vector<std::string>;

// Counts alerts, not occurrences: an alert that holds the fragment twice still adds 1. Exact
// counts let a test notice an alert raised twice, which a search in the joined text would miss.
std::size_t ContarAlertas(const TNFeW& w, std::string_view trecho) {
  std::size_t n = 0;
  for (const std::string& a : w.Gerador.ListaDeAlertas) n += a.find(trecho) != std::string::npos;
  return n;
}

TEST(NFeWCabecalho, IdentificationByVersion) {
  TNFe nfe = NotaValida(4.0);
  // The fraction of a day gives the hour, so 8.0 / 24 is 08:00. Layout 4.00 takes day and hour of
  // departure from this one value; hSaiEnt below matters only for layout 2.00, which writes the
  // hour in an element of its own.
  nfe.Ide.dSaiEnt = DateTime::FromDate(2024, 3, 16) + 8.0 / 24;
  nfe.Ide.hSaiEnt = DateTime::FromTime(8, 0);
  nfe.Ide.dhCont = DateTime::FromDate(2024, 3, 15) + 9.0 / 24;
  nfe.Ide.xJust = "SEFAZ FORA DO AR HA MAIS DE UMA HORA";
  nfe.Ide.tpEmis = teSVCAN;
  nfe.Ide.NFref.push_back({"35240311222333000181550010000001231123456788", "", {}, {}, {}});
  TNFeW w = Escritor(nfe);
  ASSERT_TRUE(Gerar(w)) << Alertas(w);
  std::string xml = w.Gerador.ArquivoFormatoXML;
  EXPECT_EQ(ErrosEsquema(xml), "");
  EXPECT_EQ(Filhos(xml, "//n:ide"),
            (V{"cUF", "cNF", "natOp", "mod", "serie", "nNF", "dhEmi", "dhSaiEnt", "tpNF", "idDest", "cMunFG", "tpImp",
               "tpEmis", "cDV", "tpAmb", "finNFe", "indFinal", "indPres", "procEmi", "verProc", "dhCont", "xJust",
               "NFref"}));
  EXPECT_EQ(Texto(xml, "//n:ide/n:dhEmi"), "2024-03-15T10:30:00-03:00");
  EXPECT_EQ(Texto(xml, "//n:ide/n:dhCont"), "2024-03-15T09:00:00-03:00");

  // The offset comes from the writer's own setting, or from the model when
  // it kept the one it was read with.
  w.FusoHorario.SetModoDeteccao(tzManual);
  // Only the suffix follows the setting: the issue time stays 10:30:00 and is not converted from
  // -03:00 to -05:00.
  w.FusoHorario.SetTimeZoneStr("-05:00");
  // An offset kept in the model belongs to its own field and wins over the writer's, so dhSaiEnt
  // ends in -02:00 while dhEmi of the same document ends in -05:00.
  nfe.Ide.dSaiEntFuso = "-02:00";
  Gerar(w);
  xml = w.Gerador.ArquivoFormatoXML;
  EXPECT_EQ(Texto(xml, "//n:ide/n:dhEmi"), "2024-03-15T10:30:00-05:00");
  EXPECT_EQ(Texto(xml, "//n:ide/n:dhSaiEnt"), "2024-03-16T08:00:00-02:00");

  // The same writer is used again and sees the change, so it works from this very note, which has
  // to outlive it. In 2.00 idDest, indFinal and indPres disappear, indPag appears, NFref moves up
  // before tpImp, and dates and times carry no offset.
  nfe.infNFe.SetVersao(2.0);
  Gerar(w);
  xml = w.Gerador.ArquivoFormatoXML;
  EXPECT_EQ(Filhos(xml, "//n:ide"),
            (V{"cUF", "cNF", "natOp", "indPag", "mod", "serie", "nNF", "dEmi", "dSaiEnt", "hSaiEnt", "tpNF", "cMunFG",
               "NFref", "tpImp", "tpEmis", "cDV", "tpAmb", "finNFe", "procEmi", "verProc", "dhCont", "xJust"}));
  EXPECT_EQ(Texto(xml, "//n:ide/n:dEmi"), "2024-03-15");
  EXPECT_EQ(Texto(xml, "//n:ide/n:hSaiEnt"), "08:00:00");
  EXPECT_EQ(Texto(xml, "//n:ide/n:dhCont"), "2024-03-15T09:00:00");

  // hSaiEnt still holds 08:00 here. The hour is written only along with a departure date, so
  // clearing the date has to remove both.
  nfe.Ide.dSaiEnt = DateTime();
  Gerar(w);
  EXPECT_EQ(Contar(w.Gerador.ArquivoFormatoXML, "//n:ide/n:hSaiEnt"), 0u);
}

TEST(NFeWCabecalho, NfceHasNoDepartureDate) {
  TNFe nfe = NotaValida(4.0, 65);
  // The date is set on purpose: its absence from the output then comes from model 65 and not from
  // an empty field.
  nfe.Ide.dSaiEnt = DateTime::FromDate(2024, 3, 16);
  TNFeW w = Escritor(nfe);
  Gerar(w);
  EXPECT_EQ(Contar(w.Gerador.ArquivoFormatoXML, "//n:dhSaiEnt"), 0u);
}

TEST(NFeWCabecalho, ReferencedDocuments) {
  TNFe nfe = NotaValida(3.1);
  TNFrefCollectionItem ambos;
  // The dots are part of the input. The key must come out as its 44 bare digits, as the check of
  // refNFe below shows.
  ambos.refNFe = "3524.0311.2223.3300.0181.5500.1000.0001.2311.2345.6788";
  // The fields are filled by position: state 35, period 2403 (March 2024), CNPJ, model 2, series
  // 1, number 10. Model 2 is what raises the B18 alert in layout 3.10.
  ambos.RefNF = {35, "2403", "11222333000181", 2, 1, 10};
  nfe.Ide.NFref.push_back(ambos);
  TNFrefCollectionItem produtor;
  // Period 2313 is year 23, month 13, the source of the B20c alert. The eleven digits of the
  // document make the writer choose CPF for the producer.
  produtor.RefNFP = {35, "2313", "12345678909", "ISENTO", "04", 1, 5};
  // Both numbers are padded with zeros on the left to a fixed width: "1" becomes 001 in nECF and
  // "123" becomes 000123 in nCOO.
  produtor.RefECF = {ECFModRef2D, "1", "123"};
  nfe.Ide.NFref.push_back(produtor);
  TNFeW w = Escritor(nfe);
  EXPECT_FALSE(Gerar(w));
  const std::string& xml = w.Gerador.ArquivoFormatoXML;
  EXPECT_EQ(Filhos(xml, "//n:NFref[1]"), (V{"refNFe", "refNF"}));
  EXPECT_EQ(Texto(xml, "//n:NFref[1]/n:refNFe"), "35240311222333000181550010000001231123456788");
  EXPECT_EQ(Filhos(xml, "//n:NFref[2]"), (V{"refNFP", "refECF"}));
  EXPECT_EQ(Filhos(xml, "//n:refNFP"), (V{"cUF", "AAMM", "CPF", "IE", "mod", "serie", "nNF"}));
  EXPECT_EQ(Texto(xml, "//n:refNFP/n:mod"), "04");
  EXPECT_EQ(Texto(xml, "//n:refECF/n:nECF"), "001");
  EXPECT_EQ(Texto(xml, "//n:refECF/n:nCOO"), "000123");
  // Model 2 of a paper note exists only from 4.00; month 13 is no month.
  EXPECT_EQ(ContarAlertas(w, "ID:B18/mod(Modelo) - Modelo de documento inválido"), 1u) << Alertas(w);
  EXPECT_EQ(ContarAlertas(w, "ID:B20c/AAMM(Ano e Mês) - Periodo inválido"), 1u) << Alertas(w);
  // Two documents in one NFref are refused by the layout.
  EXPECT_EQ(ContarAlertas(w, "ID:B12a/NFref(Quantidade de Documento Fiscal) - Conteúdo inválido"), 2u) << Alertas(w);
  // The total closes the account: one alert for the model, one for the period and two for the
  // doubled references, one per NFref. A further alert of any other kind would fail here.
  EXPECT_EQ(w.Gerador.ListaDeAlertas.size(), 4u) << Alertas(w);

  nfe.infNFe.SetVersao(4.0);
  // Only the first entry stays, and without its key it holds a single document, the model 2 note.
  // The data refused under 3.10 must now pass without alerts and satisfy the schema.
  nfe.Ide.NFref.resize(1);
  nfe.Ide.NFref[0].refNFe.clear();
  EXPECT_TRUE(Gerar(w)) << Alertas(w);
  EXPECT_EQ(ErrosEsquema(w.Gerador.ArquivoFormatoXML), "");

  // One more than the limit of 500. The writer does not cut the list: all 501 are written, and the
  // excess is reported by a single alert rather than one for each reference.
  nfe.Ide.NFref.assign(501, TNFrefCollectionItem{"35240311222333000181550010000001231123456788", "", {}, {}, {}});
  EXPECT_FALSE(Gerar(w));
  EXPECT_EQ(Contar(w.Gerador.ArquivoFormatoXML, "//n:NFref"), 501u);
  EXPECT_EQ(Alertas(w), "TAG:<ide> ID:B12a/NFref(Quantidade de Documento Fiscal) - Número de ocorrências maior que o "
                        "máximo permitido - Máximo 500.\n");
}

TEST(NFeWCabecalho, EmitterRegistrationAndCountry) {
  TNFe nfe = NotaValida();
  // A foreign country on the issuer has no effect: cPais is expected as 1058 in each case and the
  // municipality keeps its name, unlike the recipient's address in the next test.
  nfe.Emit.EnderEmit.cPais = 5860;
  nfe.Emit.EnderEmit.nro = "7";
  nfe.Emit.IM = "12345";
  nfe.Emit.CNAE = "4711302";
  struct Caso {
    const char* ie;
    const char* escrito;
  };
  // The registration is trimmed, put in upper case and freed of punctuation: " isento " gives
  // ISENTO, and "111.222.333-444/ " gives 111222333444.
  for (const Caso& c : {Caso{"ISENTO", "ISENTO"}, Caso{" isento ", "ISENTO"}, Caso{"111.222.333-444/ ", "111222333444"}}) {
    nfe.Emit.IE = c.ie;
    TNFeW w = Escritor(nfe);
    Gerar(w);
    const std::string& xml = w.Gerador.ArquivoFormatoXML;
    EXPECT_EQ(Texto(xml, "//n:emit/n:IE"), c.escrito);
    EXPECT_EQ(Texto(xml, "//n:enderEmit/n:cPais"), "1058");
    EXPECT_EQ(Texto(xml, "//n:enderEmit/n:xMun"), "SAO PAULO");
    EXPECT_EQ(Texto(xml, "//n:enderEmit/n:nro"), "007");
    EXPECT_EQ(Filhos(xml, "//n:emit"), (V{"CNPJ", "xNome", "enderEmit", "IE", "IM", "CNAE", "CRT"}));
    EXPECT_EQ(ErrosEsquema(xml), "");
  }
}

TEST(NFeWCabecalho, RecipientAbroadAndRegistration) {
  TNFe nfe = NotaValida(3.1);
  // The foreign identification takes the place of CNPJ or CPF as the first child of dest. With the
  // country set to 5860, the address is written with the fixed code 9999999, the name EXTERIOR and
  // the state EX, whatever municipality the model holds.
  nfe.Dest.idEstrangeiro = "AB12345";
  nfe.Dest.EnderDest.cPais = 5860;
  nfe.Dest.EnderDest.xPais = "ESTADOS UNIDOS";
  nfe.Dest.IE = "123";
  TNFeW w = Escritor(nfe);
  Gerar(w);
  std::string xml = w.Gerador.ArquivoFormatoXML;
  EXPECT_EQ(Filhos(xml, "//n:dest"), (V{"idEstrangeiro", "xNome", "enderDest", "indIEDest", "IE"}));
  EXPECT_EQ(Texto(xml, "//n:enderDest/n:cMun"), "9999999");
  EXPECT_EQ(Texto(xml, "//n:enderDest/n:xMun"), "EXTERIOR");
  EXPECT_EQ(Texto(xml, "//n:enderDest/n:UF"), "EX");
  EXPECT_EQ(nfe.Dest.EnderDest.xMun, "SAO PAULO");  // the model keeps its own

  struct Caso {
    TnfeindIEDest ind;
    const char* ie;
    double versao;
    int modelo;
    std::size_t comIE;
  };
  // The last column is the number of IE elements expected. An exempt recipient loses even a filled
  // IE, and a blank one is left out for model 65, but layout 2.00 keeps the element for an empty
  // value, hence the 1 in the fourth case.
  const Caso casos[] = {
      {inIsento, "123", 4.0, 55, 0},      {inNaoContribuinte, "", 4.0, 55, 0}, {inContribuinte, "12.3", 4.0, 55, 1},
      {inContribuinte, "", 2.0, 55, 1},   {inContribuinte, "  ", 4.0, 65, 0},  {inContribuinte, "ISENTO", 4.0, 65, 0},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.ie);
    TNFe n = NotaValida(c.versao, c.modelo);
    n.Dest.indIEDest = c.ind;
    n.Dest.IE = c.ie;
    TNFeW wc = Escritor(n);
    Gerar(wc);
    EXPECT_EQ(Contar(wc.Gerador.ArquivoFormatoXML, "//n:dest/n:IE"), c.comIE);
    // From 3.10 an exempt recipient is told by indIEDest, not by its IE:
    // the schema refuses "ISENTO" there, so it is alerted and left out.
    const bool isentoEscrito = std::string_view(c.ie) == "ISENTO" && c.versao >= 3.1;
    // Compared as an equality, so the alert must appear for the ISENTO case and must be absent
    // from the other five.
    EXPECT_EQ(Alertas(wc).find("ID:E17/IE(Inscrição Estadual) - Conteúdo inválido") != std::string::npos, isentoEscrito);
  }
}

TEST(NFeWCabecalho, HomologationTexts) {
  TNFe nfe = NotaValida(4.0, 65);
  nfe.Ide.tpAmb = taHomologacao;
  // The second item is there to show that only the first product of a model 65 note receives the
  // fixed text; PRODUTO 2 keeps its name.
  nfe.Det.push_back(ItemValido(2));
  TNFeW w = Escritor(nfe);
  Gerar(w);
  const std::string& xml = w.Gerador.ArquivoFormatoXML;
  EXPECT_EQ(Texto(xml, "//n:dest/n:xNome"), "NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL");
  EXPECT_EQ(Textos(xml, "//n:prod/n:xProd"),
            (V{"NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL", "PRODUTO 2"}));
  // The fixed texts go to the document alone. If they reached the model, a later change to
  // production would still write them.
  EXPECT_EQ(nfe.Dest.xNome, "CLIENTE DE TESTE SA");
  EXPECT_EQ(nfe.Det[0].Prod.xProd, "PRODUTO 1");

  // The environment is still homologation; only the model changes. The product text belongs to
  // model 65, so item 1 gets its own name back.
  nfe.Ide.modelo = 55;
  Gerar(w);
  EXPECT_EQ(Texto(w.Gerador.ArquivoFormatoXML, "//n:prod/n:xProd"), "PRODUTO 1");
}

TEST(NFeWCabecalho, PlacesAndAuthorisedParties) {
  TNFe nfe = NotaValida();
  // The fourth value, the address complement, is empty, so no xCpl may appear. The punctuated
  // document has eleven digits and is written as CPF, while the fourteen of Entrega make a CNPJ.
  nfe.Retirada = {"123.456.789-09", "RUA DA RETIRADA", "1", "", "CENTRO", 3550308, "SAO PAULO", "SP"};
  nfe.Entrega = {"11222333000181", "RUA DA ENTREGA", "22", "FUNDOS", "CENTRO", 3304557, "RIO DE JANEIRO", "RJ"};
  // Eleven parties against a maximum of 10: all are written and one alert reports the excess.
  // Cutting the list to 10 below must clear the alert and satisfy the schema.
  nfe.autXML.assign(11, TautXMLCollectionItem{"11222333000181"});
  TNFeW w = Escritor(nfe);
  EXPECT_FALSE(Gerar(w));
  const std::string& xml = w.Gerador.ArquivoFormatoXML;
  EXPECT_EQ(Filhos(xml, "//n:retirada"), (V{"CPF", "xLgr", "nro", "xBairro", "cMun", "xMun", "UF"}));
  EXPECT_EQ(Texto(xml, "//n:retirada/n:nro"), "001");
  EXPECT_EQ(Texto(xml, "//n:entrega/n:xCpl"), "FUNDOS");
  EXPECT_EQ(Contar(xml, "//n:autXML"), 11u);
  EXPECT_EQ(Alertas(w), "TAG: ID:G50/autXML() - Número de ocorrências maior que o máximo permitido - Máximo 10.\n");

  nfe.autXML.resize(10);
  EXPECT_TRUE(Gerar(w)) << Alertas(w);
  EXPECT_EQ(ErrosEsquema(w.Gerador.ArquivoFormatoXML), "");
}

TEST(NFeWCabecalho, MunicipalityCompletionFromTheFiles) {
  // The process id keeps test processes that run at the same time out of each other's folder.
  const auto pasta = std::filesystem::temp_directory_path() / ("kvt_nfew_mun_" + std::to_string(::getpid()));
  std::filesystem::create_directories(pasta);
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before the writer reads it. The 35 in the file name is the state, the first two digits of
  // both codes.
  std::ofstream(pasta / "MunIBGE-UF35.txt") << "3550308 SÃO PAULO\n3509502 CAMPINAS\n";

  TNFe nfe = NotaValida();
  nfe.Emit.EnderEmit.cMun = 0;                 // found by name
  nfe.Dest.EnderDest.xMun = "";                 // found by code
  nfe.Dest.EnderDest.cMun = 3509502;
  TNFeW w = Escritor(nfe);
  Gerar(w);
  // Not asked to complete: the code 0, which the schema refuses, is left out.
  EXPECT_EQ(Texto(w.Gerador.ArquivoFormatoXML, "//n:enderEmit/n:cMun"), "<none>");

  // Options are changed on the existing writer and take effect at its next run. Code 0 is then
  // resolved from the name to 3550308, and the empty name from code 3509502 to CAMPINAS.
  w.Opcoes.NormatizarMunicipios = true;
  w.Opcoes.PathArquivoMunicipios = pasta.string();
  EXPECT_TRUE(Gerar(w)) << Alertas(w);
  const std::string& xml = w.Gerador.ArquivoFormatoXML;
  EXPECT_EQ(Texto(xml, "//n:enderEmit/n:cMun"), "3550308");
  EXPECT_EQ(Texto(xml, "//n:enderDest/n:xMun"), "CAMPINAS");
  // Completion fills the document only: the model must still have its code 0 and its empty name
  // afterwards.
  EXPECT_EQ(nfe.Emit.EnderEmit.cMun, 0);
  EXPECT_EQ(nfe.Dest.EnderDest.xMun, "");
  std::filesystem::remove_all(pasta);
}

}  // namespace
}  // namespace kvt::nfe
