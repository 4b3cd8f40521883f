// Totals, transport, billing, payment, additional information, export,
// purchase and sugar-cane supply.

#include <gtest/gtest.h>

#include "testing/nfe/escrita_nfe.h"

namespace kvt::nfe {
namespace {

using namespace teste;
using core::Currency;
using core::DateTime;
using V = std::vector<std::string>;

// The alerts of the last run, kept apart from the writer.
struct Avisos {
  std::vector<std::string> ListaDeAlertas;
};

// Each call builds a new writer over the caller's note and runs it once. The writer is local, so
// its alerts would be gone on return; when avisos is given they are copied out and replace the
// list left there by an earlier call. The result of Gerar is ignored, which lets tests pass notes
// that raise alerts.
std::string EscreverRodape(TNFe& nfe, Avisos* avisos = nullptr) {
  TNFeW w = Escritor(nfe);
  Gerar(w);
  if (avisos != nullptr) avisos->ListaDeAlertas = w.Gerador.ListaDeAlertas;
  return w.Gerador.ArquivoFormatoXML;
}

// Joins the copied alerts into one text through the shared helper; as the expected strings below
// show, a line break follows each alert.
std::string AlertasDoRodape(const Avisos& a) { return teste::Alertas(a.ListaDeAlertas); }

TEST(NFeWRodape, TotalsByVersion) {
  struct Caso {
    double versao;
    const char* campos;
  };
  const Caso casos[] = {
      {2.0, "vBC vICMS vBCST vST vProd vFrete vSeg vDesc vII vIPI vPIS vCOFINS vOutro vNF"},
      {3.1, "vBC vICMS vICMSDeson vBCST vST vProd vFrete vSeg vDesc vII vIPI vPIS vCOFINS vOutro vNF"},
      {4.0, "vBC vICMS vICMSDeson vFCP vBCST vST vFCPST vFCPSTRet vProd vFrete vSeg vDesc vII vIPI vIPIDevol vPIS "
            "vCOFINS vOutro vNF"},
  };
  for (const Caso& c : casos) {
    TNFe nfe = NotaValida(c.versao);
    EXPECT_EQ(Filhos(EscreverRodape(nfe), "//n:ICMSTot"), Palavras(c.campos)) << c.versao;
  }
  // The note is kept and changed from here on, so later runs see the earlier settings too. The
  // optional amounts are set to show where they land: index 3 is the place right after vBC, vICMS
  // and vICMSDeson, and vTotTrib closes the group.
  TNFe nfe = NotaValida(3.1);
  nfe.Total.ICMSTot.vTotTrib = Currency(2);
  nfe.Total.ICMSTot.vICMSUFDest = Currency(1);
  nfe.Total.ISSQNtot.dCompet = DateTime::FromDate(2024, 3, 1);  // alone it writes no ISSQNtot
  nfe.Total.retTrib.vIRRF = Currency(3);
  const std::string xml = EscreverRodape(nfe);
  EXPECT_EQ(Filhos(xml, "//n:total"), (V{"ICMSTot", "retTrib"}));
  EXPECT_EQ(Filhos(xml, "//n:ICMSTot")[3], "vICMSUFDest");
  EXPECT_EQ(Filhos(xml, "//n:ICMSTot").back(), "vTotTrib");
  EXPECT_EQ(Filhos(xml, "//n:retTrib"), V{"vIRRF"});

  // An amount opens ISSQNtot, and the dCompet set earlier now comes out with it. RTISSNenhum
  // leaves cRegTrib out, while RTISSMEI below writes it.
  nfe.Total.ISSQNtot.vServ = Currency(5);
  nfe.Total.ISSQNtot.cRegTrib = RTISSNenhum;
  EXPECT_EQ(Filhos(EscreverRodape(nfe), "//n:ISSQNtot"), (V{"vServ", "dCompet"}));
  nfe.Total.ISSQNtot.cRegTrib = RTISSMEI;
  EXPECT_EQ(Filhos(EscreverRodape(nfe), "//n:ISSQNtot"), (V{"vServ", "dCompet", "cRegTrib"}));
}

TEST(NFeWRodape, Transport) {
  TNFe nfe = NotaValida();
  TTransp& t = nfe.Transp;
  t.modFrete = mfContaEmitente;
  t.Transporta.UF = "SP";
  // With just the municipality filled, retTransp is still opened and its four amounts are written
  // along with it.
  t.retTransp.cMunFG = 3550308;
  t.veicTransp = {"ABC1234", "SP", ""};
  // Six trailers are one more than the five the alert names. The expected list still has six
  // reboque elements, so going over the limit is reported but cuts nothing.
  t.Reboque.assign(6, TreboqueCollectionItem{"XYZ9876", "RJ", "RNTC1"});
  // The two empty texts leave no element behind, each seal becomes its own lacres, and the weight
  // 1.5 comes out with three decimals as 1.500.
  t.Vol.push_back({2, "CAIXA", "", "", Currency(1.5), Currency(2), {{"L1"}, {"L2"}}});
  Avisos w;
  const std::string xml = EscreverRodape(nfe, &w);
  EXPECT_EQ(Filhos(xml, "//n:transp"), (V{"modFrete", "transporta", "retTransp", "veicTransp", "reboque", "reboque",
                                          "reboque", "reboque", "reboque", "reboque", "vol"}));
  EXPECT_EQ(Filhos(xml, "//n:transporta"), V{"UF"});
  EXPECT_EQ(Filhos(xml, "//n:retTransp"), (V{"vServ", "vBCRet", "pICMSRet", "vICMSRet", "cMunFG"}));
  EXPECT_EQ(Filhos(xml, "//n:vol"), (V{"qVol", "esp", "pesoL", "pesoB", "lacres", "lacres"}));
  EXPECT_EQ(Texto(xml, "//n:vol/n:pesoL"), "1.500");
  // retTransp without its CFOP is alerted by the text writer (and the
  // empty element, which the schema refuses, left out); the trailer
  // alert comes before the trailers.
  EXPECT_EQ(w.ListaDeAlertas,
            (V{"TAG:<transp><retTransp> ID:X16/CFOP(CFOP) - Conteúdo inválido.",
               "TAG:<transp><retTransp> ID:X16/CFOP(CFOP) - Nenhum valor informado.",
               "TAG:<transp> ID:X22/reboque(Reboque) - Número de ocorrências maior que o máximo permitido - Máximo 5."}));
}

TEST(NFeWRodape, TransportCarrierIsento) {
  TNFe nfe = NotaValida();
  // The CNPJ is given with its punctuation. The schema takes none, so the final schema check
  // passes only if the writer strips it. The word ISENTO must reach the IE as it stands.
  nfe.Transp.Transporta = {"11.222.333/0001-81", "TRANSPORTADORA", "ISENTO", "RUA X", "SAO PAULO", "SP"};
  const std::string xml = EscreverRodape(nfe);
  EXPECT_EQ(Filhos(xml, "//n:transporta"), (V{"CNPJ", "xNome", "IE", "xEnder", "xMun", "UF"}));
  EXPECT_EQ(Texto(xml, "//n:transporta/n:IE"), "ISENTO");
  EXPECT_EQ(ErrosEsquema(xml), "");
}

TEST(NFeWRodape, Billing) {
  TNFe nfe = NotaValida(4.0);
  // An instalment without any invoice data gives a cobr that holds dup alone, and the schema
  // accepts it.
  nfe.Cobr.Dup.push_back({"001", DateTime::FromDate(2024, 4, 15), Currency(10)});
  std::string xml = EscreverRodape(nfe);
  EXPECT_EQ(Filhos(xml, "//n:cobr"), V{"dup"});
  EXPECT_EQ(ErrosEsquema(xml), "");

  // One amount is enough to open fat in 4.00, and the two amounts left at zero are then written as
  // well, as 0.00.
  nfe.Cobr.Fat.vLiq = Currency(10);
  Avisos avisos;
  xml = EscreverRodape(nfe, &avisos);
  // The required nFat is empty: alerted and left out, not written empty.
  EXPECT_EQ(Filhos(xml, "//n:fat"), (V{"vOrig", "vDesc", "vLiq"}));
  EXPECT_NE(AlertasDoRodape(avisos).find("ID:Y03/nFat"), std::string::npos) << AlertasDoRodape(avisos);
  EXPECT_EQ(Texto(xml, "//n:fat/n:vOrig"), "0.00");

  // In 3.10 the same fat shrinks to the amount that has a value, and an instalment without number
  // and date keeps just vDup.
  nfe.infNFe.SetVersao(3.1);
  nfe.Cobr.Dup[0] = {"", DateTime(), Currency(10)};
  xml = EscreverRodape(nfe);
  EXPECT_EQ(Filhos(xml, "//n:fat"), V{"vLiq"});
  EXPECT_EQ(Filhos(xml, "//n:dup"), V{"vDup"});

  // 121 copies are one above the maximum of 120 and all of them are written. The test looks at the
  // last alert, so alerts raised earlier in the note do not matter to it.
  nfe.Cobr.Dup.assign(121, nfe.Cobr.Dup[0]);
  Avisos w;
  EXPECT_EQ(Contar(EscreverRodape(nfe, &w), "//n:dup"), 121u);
  EXPECT_EQ(w.ListaDeAlertas.back(),
            "TAG:<cobr> ID:Y07/dup(Numero do item) - Número de ocorrências maior que o máximo permitido - Máximo 120.");
}

TEST(NFeWRodape, Payment) {
  TNFe nfe = NotaValida(4.0, 65);
  // The card brand is set but does not appear by itself: with CNPJ and cAut empty, card holds
  // tpIntegra alone. Once both are filled below, tBand comes out between them.
  nfe.pag.Items[0] = {ipVista, fpCartaoCredito, Currency(10), tiPagNaoIntegrado, "", bcVisa, ""};
  nfe.pag.vTroco = Currency(0.5);
  std::string xml = EscreverRodape(nfe);
  EXPECT_EQ(Filhos(xml, "//n:pag"), (V{"detPag", "vTroco"}));
  EXPECT_EQ(Filhos(xml, "//n:detPag"), (V{"indPag", "tPag", "vPag", "card"}));
  EXPECT_EQ(Filhos(xml, "//n:card"), V{"tpIntegra"});

  nfe.pag.Items[0].CNPJ = "11222333000181";
  nfe.pag.Items[0].cAut = "A1";
  xml = EscreverRodape(nfe);
  EXPECT_EQ(Filhos(xml, "//n:card"), (V{"tpIntegra", "CNPJ", "tBand", "cAut"}));
  EXPECT_EQ(ErrosEsquema(xml), "");

  // Any means of payment keeps the card data the model has.
  nfe.pag.Items[0].tPag = fpDinheiro;
  xml = EscreverRodape(nfe);
  EXPECT_EQ(Filhos(xml, "//n:card"), (V{"tpIntegra", "CNPJ", "tBand", "cAut"}));
  EXPECT_EQ(ErrosEsquema(xml), "");

  // 4.00 always has pag; without payments it is written empty and alerted.
  nfe.pag = TpagCollection{};
  Avisos w;
  xml = EscreverRodape(nfe, &w);
  EXPECT_EQ(Contar(xml, "//n:pag"), 1u);
  EXPECT_EQ(Filhos(xml, "//n:pag"), V{});
  EXPECT_EQ(AlertasDoRodape(w),
            "TAG:<pag> ID:YA01a/detPag(Grupo Detalhamento do Pagamento) - Nenhum valor informado.\n");
  // The writer hands over a document the schema refuses here, so the alert is what tells the
  // caller about the lack of payments.
  EXPECT_NE(ErrosEsquema(xml), "");

  // Before 4.00, one pag per payment and no change.
  nfe.infNFe.SetVersao(3.1);
  // Neither integration, CNPJ nor cAut is filled, so no card group appears although the brand
  // still holds bcVisa. The change amount set next has no place in this form either.
  nfe.pag.Items.assign(2, TpagCollectionItem{ipNenhum, fpDinheiro, Currency(5), tiNaoInformado, "", bcVisa, ""});
  nfe.pag.vTroco = Currency(1);
  xml = EscreverRodape(nfe);
  EXPECT_EQ(Contar(xml, "//n:pag"), 2u);
  EXPECT_EQ(Filhos(xml, "//n:pag[1]"), (V{"tPag", "vPag"}));
}

TEST(NFeWRodape, AdditionalInformationEscapesItsAttributes) {
  TNFe nfe = NotaValida();
  TInfAdic& inf = nfe.InfAdic;
  inf.infCpl = "PEDIDO 123";
  // The three observation names take different paths: this one, with blanks around it and
  // characters that need escaping, is refused; the one of obsFisco is trimmed to FISCO; the one of
  // 21 letters is too long. Both obsCont elements remain, and they precede obsFisco although the
  // model was filled in another order.
  inf.obsCont.push_back({" LOJA \"A\" & <B> ", "TEXTO"});
  inf.obsFisco.push_back({"  FISCO  ", "TEXTO"});
  inf.obsCont.push_back({std::string(21, 'X'), "TEXTO"});
  inf.procRef.push_back({"PROC1", ipJusticaFederal});
  Avisos w;
  const std::string xml = EscreverRodape(nfe, &w);
  EXPECT_EQ(Filhos(xml, "//n:infAdic"), (V{"infCpl", "obsCont", "obsCont", "obsFisco", "procRef"}));
  // Surrounding blanks are refused by the schema: the name is left out.
  EXPECT_EQ(Texto(xml, "//n:obsCont[1]/@xCampo"), "<none>");
  EXPECT_EQ(Texto(xml, "//n:obsFisco/@xCampo"), "FISCO");
  // obsCont stays out of the alert's tag path.
  EXPECT_EQ(AlertasDoRodape(w),
            "TAG:<infAdic> ID:/xCampo() - Conteúdo recusado pelo esquema [ LOJA \"A\" & <B> ].\n"
            "TAG:<infAdic> ID:Z05/xCampo(Identificação do Campo) - Tamanho maior que o máximo permitido.\n");
}

TEST(NFeWRodape, ExportPurchaseAndCane) {
  TNFe nfe = NotaValida(2.0);
  // Both sets of fields are filled at once, so the version alone decides: 2.00 takes the first two
  // values, 4.00 the last three.
  nfe.exporta = {"SP", "SANTOS", "PR", "PARANAGUA", "CURITIBA"};
  nfe.compra = {"", "PED-9", ""};
  std::string xml = EscreverRodape(nfe);
  EXPECT_EQ(Filhos(xml, "//n:exporta"), (V{"UFEmbarq", "xLocEmbarq"}));
  EXPECT_EQ(Filhos(xml, "//n:compra"), V{"xPed"});
  nfe.infNFe.SetVersao(4.0);
  xml = EscreverRodape(nfe);
  EXPECT_EQ(Filhos(xml, "//n:exporta"), (V{"UFSaidaPais", "xLocExporta", "xLocDespacho"}));
  EXPECT_EQ(ErrosEsquema(xml), "");

  TCana& cana = nfe.cana;
  cana.safra = "2023/2024";
  cana.ref = "03/2024";
  // 31 days of 1.5 add up to the 46.5 put in both totals below, and 31 entries are exactly the
  // most allowed, so no alert is expected.
  for (int dia = 1; dia <= 31; ++dia) cana.fordia.push_back({dia, 1.5});
  cana.qTotMes = cana.qTotGer = 46.5;
  cana.deduc.push_back({"TAXA", Currency(1)});
  Avisos w;
  xml = EscreverRodape(nfe, &w);
  EXPECT_EQ(Contar(xml, "//n:forDia"), 31u);
  EXPECT_EQ(Texto(xml, "//n:forDia[31]/@dia"), "31");
  EXPECT_EQ(Texto(xml, "//n:forDia[1]/n:qtde"), "1.5000000000");
  EXPECT_EQ(AlertasDoRodape(w), "");
  EXPECT_EQ(ErrosEsquema(xml), "");
  // One more entry breaks two rules at once, the count of 31 and the range of the day, hence two
  // alerts. The clean list from the run before is overwritten by this call.
  cana.fordia.push_back({32, 1.0});
  EscreverRodape(nfe, &w);
  // The schema knows no day 32 either: its attribute is refused.
  EXPECT_EQ(AlertasDoRodape(w),
            "TAG:<cana> ID:ZC04/forDia(Grupo de Fornecimento diário de cana) - Número de ocorrências "
            "maior que o máximo permitido - Máximo 31.\n"
            "TAG:<cana> ID:/dia() - Conteúdo recusado pelo esquema [32].\n");
}

}  // namespace
}  // namespace kvt::nfe
