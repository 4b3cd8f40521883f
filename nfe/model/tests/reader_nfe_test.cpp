// The reader over whole documents: the 4.00 fixture (valid against the
// official schema) read into the model with every value checked, and the
// authorised form with its protocol.

#include <gtest/gtest.h>

#include <string>

#include "core/money/currency.h"
#include "core/types/date_time.h"
#include "nfe/model/document/nfe.h"
#include "nfe/model/reader/nfe_r.h"
#include "testing/nfe/documentos_nfe.h"
#include "testing/nfe/esquema_nfe.h"

namespace kvt::nfe {
namespace {

using core::Currency;
using core::DateTime;

// Turns a literal into the type of the model's amount fields, so that expected values are compared
// as Currency and not as raw doubles, where a difference in the last bit would count.
Currency M(double valor) { return Currency(valor); }
DateTime Dia(int ano, int mes, int dia) { return DateTime::FromDate(ano, mes, dia); }
// The fourth part of the time is fixed at 0, so this helper can expect only moments on a whole
// second. It takes no offset either: the model keeps that as a text beside the date.
DateTime Momento(int ano, int mes, int dia, int h, int m, int s) {
  return DateTime::FromParts({ano, mes, dia}, {h, m, s, 0});
}

namespace documentos = teste::documentos;

// Drives TNFeR directly, where the other tests go through TNFe::SetXMLString. The reader fills the
// note it was constructed with, so the note is declared first and outlives it. A false result is
// reported with EXPECT because ASSERT needs a function returning void; the note is then still
// returned. An exception passes on to the caller.
TNFe Ler(const std::string& xml) {
  TNFe nfe;
  TNFeR leitor(nfe);
  leitor.Leitor.SetArquivo(xml);
  EXPECT_TRUE(leitor.LerXml());
  return nfe;
}

// ErroEsquema gives an empty text for a valid document, so a failure here prints the schema's
// complaint. If this test fails, suspect the fixture before the reader: the expectations below
// assume a valid note.
TEST(LeitorNFeDocumento, FixturesSaoValidasNoEsquemaOficial) {
  EXPECT_EQ(documentos::ErroEsquema("nfe_v4.00.xsd", documentos::DocumentoNFe(12)), "");
  EXPECT_EQ(documentos::ErroEsquema("procNFe_v4.00.xsd", documentos::DocumentoNFeProc(12)), "");
}

// Reads the twelve-item note once and shares it among the tests of this suite. N() hands it out as
// const, so no test can disturb the next one; a test that has to change a note must read its own,
// as the LeitorNFeProc tests do.
class LeitorNFe400 : public testing::Test {
 protected:
  // gtest calls this once before the first test of the suite and TearDownTestSuite once after the
  // last. N() may be called only between the two, since the pointer is null before them.
  static void SetUpTestSuite() { nfe_ = new TNFe(Ler(documentos::DocumentoNFe(12))); }
  static void TearDownTestSuite() { delete nfe_; }
  static const TNFe& N() { return *nfe_; }

 private:
  static TNFe* nfe_;
};
// A static data member that is not inline needs this one definition outside the class, or the
// program does not link.
TNFe* LeitorNFe400::nfe_ = nullptr;

TEST_F(LeitorNFe400, IdentificacaoComFusoHorario) {
  // The model keeps the Id attribute whole, with its "NFe" prefix in front of the access key.
  EXPECT_EQ(N().infNFe.ID, "NFe" + std::string(documentos::kChave));
  EXPECT_EQ(N().infNFe.Versao(), 4.0);
  const TIde& ide = N().Ide;
  EXPECT_EQ(ide.cUF, 35);
  EXPECT_EQ(ide.cNF, 12345678);
  EXPECT_EQ(ide.natOp, "VENDA DE MERCADORIA");
  EXPECT_EQ(ide.indPag, ipNenhum);  // 4.00 has no indPag in ide
  EXPECT_EQ(ide.modelo, 55);
  EXPECT_EQ(ide.serie, 1);
  EXPECT_EQ(ide.nNF, 123);
  // The clock time is stored as written and never shifted to another zone; the offset goes to
  // dEmiFuso as text. So 14:30:00-03:00 becomes 14:30:00 plus "-03:00".
  EXPECT_EQ(ide.dEmi, Momento(2019, 5, 10, 14, 30, 0));
  EXPECT_EQ(ide.dEmiFuso, "-03:00");
  EXPECT_EQ(ide.dSaiEnt, Momento(2019, 5, 10, 15, 45, 10));
  // Differs from the emission offset on purpose of the check: a reader that used one offset for
  // both dates would fail here.
  EXPECT_EQ(ide.dSaiEntFuso, "-02:00");
  // In this layout the exit time is part of dSaiEnt. The separate hSaiEnt is filled from layout
  // 2.00 notes and stays at its default here.
  EXPECT_EQ(ide.hSaiEnt, DateTime());
  EXPECT_EQ(ide.tpNF, tnSaida);
  EXPECT_EQ(ide.idDest, doInterestadual);
  EXPECT_EQ(ide.cMunFG, 3550308);
  EXPECT_EQ(ide.tpImp, tiRetrato);
  EXPECT_EQ(ide.tpEmis, teNormal);
  EXPECT_EQ(ide.cDV, 0);
  EXPECT_EQ(ide.tpAmb, taHomologacao);
  EXPECT_EQ(ide.finNFe, fnNormal);
  EXPECT_EQ(ide.indFinal, cfConsumidorFinal);
  EXPECT_EQ(ide.indPres, pcPresencial);
  EXPECT_EQ(ide.procEmi, peAplicativoContribuinte);
  EXPECT_EQ(ide.verProc, "KVT 1.0");
  // With no contingency in the note, the date and its offset both stay at their defaults.
  EXPECT_EQ(ide.dhCont, DateTime());
  EXPECT_EQ(ide.dhContFuso, "");
}

// The five entries each carry a different kind of reference. An entry has a member for each kind,
// and those its XML did not fill must still equal a default-constructed value.
TEST_F(LeitorNFe400, DocumentosReferenciados) {
  const TNFrefCollection& refs = N().Ide.NFref;
  // ASSERT and not EXPECT: the lines below index the collection, and going on with fewer entries
  // would read past its end.
  ASSERT_EQ(refs.size(), 5u);
  EXPECT_EQ(refs[0].refNFe, "35190411222333000181550010000000991000000991");
  EXPECT_EQ(refs[0].RefNF, TRefNF());
  EXPECT_EQ(refs[0].RefECF, TRefECF());

  // The year and month stay a four-character text, "1904", while the numbers around them are
  // integers.
  EXPECT_EQ(refs[1].RefNF, (TRefNF{35, "1904", "11222333000181", 1, 2, 456}));
  // ECFModRefVazio is the model value that marks an entry without a fiscal printer reference.
  EXPECT_EQ(refs[1].RefECF.modelo, ECFModRefVazio);
  EXPECT_EQ(refs[2].RefNFP, (TRefNFP{41, "1903", "12345678909", "ISENTO", "4", 0, 789}));
  EXPECT_EQ(refs[3].refCTe, "35190411222333000181570010000000011000000011");
  EXPECT_EQ(refs[4].RefECF, (TRefECF{ECFModRef2D, "12", "345678"}));
}

TEST_F(LeitorNFe400, Partes) {
  const TEmit& emit = N().Emit;
  EXPECT_EQ(emit.CNPJCPF, "11222333000181");
  // The document writes this name with &amp; and the model holds the decoded character.
  EXPECT_EQ(emit.xNome, "KVT TURISMO & TRANSPORTES LTDA");
  EXPECT_EQ(emit.xFant, "KVT");
  // Addresses are compared whole. The values follow the struct's member order, so a member added
  // or moved there has to be followed here.
  EXPECT_EQ(emit.EnderEmit, (TenderEmit{"RUA DAS FLORES", "100", "SALA 2", "CENTRO", 3550308, "SAO PAULO", "SP",
                                        1001000, 1058, "BRASIL", "1133334444"}));
  EXPECT_EQ(emit.IE, "111222333444");
  // A text tag absent from the note reads as an empty string.
  EXPECT_EQ(emit.IEST, "");
  EXPECT_EQ(emit.IM, "12345");
  EXPECT_EQ(emit.CNAE, "4930202");
  EXPECT_EQ(emit.CRT, crtRegimeNormal);

  const TDest& dest = N().Dest;
  EXPECT_EQ(dest.CNPJCPF, "99888777000166");
  EXPECT_EQ(dest.xNome, "CLIENTE EXEMPLO LTDA");
  EXPECT_EQ(dest.EnderDest, (TenderDest{"AV BRASIL", "2000", "", "JARDIM", 3304557, "RIO DE JANEIRO", "RJ",
                                        20040002, 1058, "BRASIL", ""}));
  EXPECT_EQ(dest.indIEDest, inContribuinte);
  EXPECT_EQ(dest.IE, "12345678");
  EXPECT_EQ(dest.Email, "compras@cliente.com.br");

  // An absent optional group leaves its struct equal to a default-constructed one; there is no
  // separate flag for presence.
  EXPECT_EQ(N().Avulsa, TAvulsa());
  EXPECT_EQ(N().Retirada, TRetirada());
  EXPECT_EQ(N().Entrega, (TEntrega{"99888777000166", "RUA DO PORTO", "S/N", "", "CAIS", 3304557, "RIO DE JANEIRO", "RJ"}));
  // The 14-digit and the 11-digit identifiers share one field, and the entries keep the order of
  // the document.
  EXPECT_EQ(N().autXML, (TautXMLCollection{{"12345678000195"}, {"12345678909"}, {"99888777000166"}}));
}

TEST_F(LeitorNFe400, ProdutoDoPrimeiroItem) {
  ASSERT_EQ(N().Det.size(), 12u);
  const TDetCollectionItem& det = N().Det[0];
  EXPECT_EQ(det.infAdProd, "ITEM 1 - LOTE L-01");
  const TProd& p = det.Prod;
  EXPECT_EQ(p.nItem, 1);
  EXPECT_EQ(p.cProd, "P1");
  EXPECT_EQ(p.cEAN, "SEM GTIN");
  EXPECT_EQ(p.xProd, "PRODUTO 1");
  EXPECT_EQ(p.NCM, "84713012");
  EXPECT_EQ(p.NVE, (TNVECollection{{"AA0001"}, {"AB0002"}}));
  EXPECT_EQ(p.CEST, "0100100");
  EXPECT_EQ(p.indEscala, ieRelevante);
  EXPECT_EQ(p.CFOP, "6102");
  EXPECT_EQ(p.uCom, "UN");
  // Quantities are Currency, with four decimals, whereas the unit price below is a double because
  // its nine decimals would not fit.
  EXPECT_EQ(p.qCom, M(2.5));
  EXPECT_DOUBLE_EQ(p.vUnCom, 10.123456789);
  // Agrees with the two values above: 2.5 x 10.123456789 = 25.3086, which rounds to 25.31.
  EXPECT_EQ(p.vProd, M(25.31));
  EXPECT_EQ(p.cEANTrib, "SEM GTIN");
  EXPECT_EQ(p.uTrib, "UN");
  EXPECT_EQ(p.qTrib, M(2.5));
  EXPECT_DOUBLE_EQ(p.vUnTrib, 10.123456789);
  EXPECT_EQ(p.vFrete, M(1.10));
  EXPECT_EQ(p.vSeg, M(2.20));
  EXPECT_EQ(p.vDesc, M(3.30));
  EXPECT_EQ(p.vOutro, M(4.40));
  EXPECT_EQ(p.IndTot, itSomaTotalNFe);
  EXPECT_EQ(p.xPed, "PED-77");
  EXPECT_EQ(p.nItemPed, "3");
  ASSERT_EQ(p.rastro.size(), 1u);
  EXPECT_EQ(p.rastro[0], (TrastroCollectionItem{"L-01", M(10.125), Dia(2019, 1, 15), Dia(2020, 1, 15), ""}));
  // An absent repeatable group gives an empty collection, while an absent single group gives a
  // default struct, as the next two lines expect.
  EXPECT_TRUE(p.DI.empty());
  EXPECT_EQ(p.comb, TComb());
  EXPECT_EQ(p.veicProd, TveicProd());
}

TEST_F(LeitorNFe400, ImportacaoEExportacao) {
  const TProd& p = N().Det[1].Prod;
  ASSERT_EQ(p.DI.size(), 2u);
  const TDICollectionItem& di = p.DI[0];
  EXPECT_EQ(di.nDi, "1900001");
  EXPECT_EQ(di.dDi, Dia(2019, 4, 1));
  EXPECT_EQ(di.xLocDesemb, "SANTOS");
  EXPECT_EQ(di.UFDesemb, "SP");
  EXPECT_EQ(di.dDesemb, Dia(2019, 4, 3));
  EXPECT_EQ(di.tpViaTransp, tvMaritima);
  EXPECT_EQ(di.vAFRMM, M(12.34));
  EXPECT_EQ(di.tpIntermedio, tiContaOrdem);
  EXPECT_EQ(di.CNPJ, "12345678000195");
  EXPECT_EQ(di.UFTerceiro, "PR");
  EXPECT_EQ(di.cExportador, "EXP-1");
  // The first two numbers of the rows run 1/1, 1/2 and 2/3, so a reader that mixed up the two, or
  // renumbered the second within each group, would be caught. Amounts left at zero and empty texts
  // stand for what a row does not give.
  EXPECT_EQ(di.adi, (TAdiCollection{{1, 1, "FAB-A", M(1.5), ""}, {1, 2, "FAB-B", M(0), ""},
                                    {2, 3, "FAB-C", M(0), "20190000001"}}));
  EXPECT_EQ(p.DI[1].tpViaTransp, tvAerea);
  EXPECT_EQ(p.DI[1].adi, (TAdiCollection{{0, 1, "FAB-D", M(0), ""}}));

  // The first entry has just its first member filled and the second has all four, which shows that
  // the nested export data is optional.
  EXPECT_EQ(p.detExport,
            (TdetExportCollection{{"20190000002", "", "", M(0)},
                                  {"20190000003", "190000000001", "35190411222333000181550010000000991000000991",
                                   M(3.5)}}));
}

// Fuel data sits on the third item and medicine on the fourth, hence the indices 2 and 3.
TEST_F(LeitorNFe400, CombustivelEMedicamento) {
  const TComb& c = N().Det[2].Prod.comb;
  EXPECT_EQ(c.cProdANP, 320102001);
  EXPECT_EQ(c.descANP, "GASOLINA C COMUM");
  EXPECT_EQ(c.pGLP, M(10.5));
  EXPECT_EQ(c.pGNn, M(20.25));
  EXPECT_EQ(c.pGNi, M(30.125));
  EXPECT_EQ(c.vPart, M(4.55));
  EXPECT_EQ(c.CODIF, "123456");
  // Uses all four decimals a Currency can hold, so a reader that rounded to cents would fail.
  EXPECT_EQ(c.qTemp, M(1000.1234));
  // The fuel's state of consumption; no ICMSCons group was there.
  EXPECT_EQ(c.UFcons, "SP");
  EXPECT_EQ(c.ICMSCons, TICMSCons());
  EXPECT_EQ(c.CIDE, (TCIDE{M(100), M(0.1), M(10)}));
  EXPECT_EQ(c.encerrante, (Tencerrante{1, 2, 3, M(1000), M(1100.5)}));

  const TmedCollection& med = N().Det[3].Prod.med;
  ASSERT_EQ(med.size(), 1u);
  EXPECT_EQ(med[0].cProdANVISA, "1234567890123");
  EXPECT_EQ(med[0].vPMC, M(99.9));
}

TEST_F(LeitorNFe400, SituacoesDeIcms) {
  // What one item must show. A row sets either cst or csosn and leaves the other at its Vazio
  // member, since an item is taxed under one of the two code tables.
  struct Caso {
    TnfeCSTIcms cst;
    TnfeCSOSNIcms csosn;
    Currency vBC, vICMS, vICMSST;
  };
  // CST of the Simples Nacional items: none was written, so the model's
  // own default stays.
  const Caso casos[] = {
      {cst00, csosnVazio, M(25.31), M(4.56), M(0)},     {cst10, csosnVazio, M(100), M(12), M(13.2)},
      {cst20, csosnVazio, M(66.67), M(12), M(0)},       {cst60, csosnVazio, M(0), M(0), M(0)},
      {cstPart10, csosnVazio, M(100), M(12), M(13.2)},  {cstRep41, csosnVazio, M(0), M(0), M(0)},
      {cstVazio, csosn101, M(0), M(0), M(0)},           {cstVazio, csosn102, M(0), M(0), M(0)},
      {cstVazio, csosn500, M(0), M(0), M(0)},           {cstVazio, csosn900, M(10), M(1.8), M(0)},
  };
  for (std::size_t i = 0; i < std::size(casos); ++i) {
    // The trace shows the item number counted from one, as nItem does, not the index.
    SCOPED_TRACE(i + 1);
    const TICMS& icms = N().Det[i].Imposto.ICMS;
    EXPECT_EQ(icms.CST, casos[i].cst);
    EXPECT_EQ(icms.CSOSN, casos[i].csosn);
    EXPECT_EQ(icms.vBC, casos[i].vBC);
    EXPECT_EQ(icms.vICMS, casos[i].vICMS);
    EXPECT_EQ(icms.vICMSST, casos[i].vICMSST);
  }
  // The substitution figures tie in with the table: 100 raised by the 40% margin gives 140, 18% of
  // it is 25.20, and less the item's own 12.00 leaves the 13.20 expected as vICMSST.
  const TICMS& icms10 = N().Det[1].Imposto.ICMS;
  EXPECT_EQ(icms10.orig, oeEstrangeiraImportacaoDireta);
  EXPECT_EQ(icms10.modBC, dbiMargemValorAgregado);
  EXPECT_EQ(icms10.modBCST, dbisMargemValorAgregado);
  EXPECT_EQ(icms10.pMVAST, M(40));
  EXPECT_EQ(icms10.vBCST, M(140));
  EXPECT_EQ(icms10.pICMSST, M(18));
  const TICMS& icms20 = N().Det[2].Imposto.ICMS;
  // A base of 100 cut by 33.33% leaves the 66.67 in the table, whose 18% is the 12.00 there; 18%
  // of the 33.33 cut away is the relieved 6.00.
  EXPECT_EQ(icms20.pRedBC, M(33.33));
  EXPECT_EQ(icms20.vICMSDeson, M(6));
  EXPECT_EQ(icms20.motDesICMS, mdiOutros);
  const TICMS& icms60 = N().Det[3].Imposto.ICMS;
  // Tax withheld earlier has its own fields (18% of 50 is 9), which is why vBC, vICMS and vICMSST
  // are zero in this item's row.
  EXPECT_EQ(icms60.vBCSTRet, M(50));
  EXPECT_EQ(icms60.pST, M(18));
  EXPECT_EQ(icms60.vICMSSTRet, M(9));
  // Carries code 10 like the second item, yet reads as cstPart10: the group's name tells them
  // apart, not the code.
  const TICMS& part = N().Det[4].Imposto.ICMS;
  EXPECT_EQ(part.pBCOp, M(100));
  EXPECT_EQ(part.UFST, "RJ");
  const TICMS& st = N().Det[5].Imposto.ICMS;
  // The destination state's amounts go to their own members and must not leak into vBC or vICMSST,
  // which the table expects at zero.
  EXPECT_EQ(st.vBCSTDest, M(50));
  EXPECT_EQ(st.vICMSSTDest, M(6));
  const TICMS& sn101 = N().Det[6].Imposto.ICMS;
  EXPECT_EQ(sn101.pCredSN, M(2.56));
  EXPECT_EQ(sn101.vCredICMSSN, M(0.65));
  // The situations repeat from item 11.
  EXPECT_EQ(N().Det[10].Imposto.ICMS.CST, cst00);
  EXPECT_EQ(N().Det[11].Imposto.ICMS.CST, cst10);
}

TEST_F(LeitorNFe400, OutrosImpostos) {
  const TImposto& i1 = N().Det[0].Imposto;
  EXPECT_EQ(i1.vTotTrib, M(3.5));
  // 5% of 25.31 is 1.2655, written as 1.27. The two zeros before the rate are the members for tax
  // by quantity, unused here.
  EXPECT_EQ(i1.IPI, (TIPI{"", "", "", 0, "999", ipi50, M(25.31), M(0), M(0), M(5), M(1.27)}));
  // 1.65% of 25.31 is 0.4176, written as 0.42.
  EXPECT_EQ(i1.PIS, (TPIS{pis01, M(25.31), M(1.65), M(0.42), M(0), M(0)}));
  EXPECT_EQ(i1.COFINS.CST, cof01);
  EXPECT_EQ(i1.COFINS.vBC, M(25.31));
  EXPECT_EQ(i1.COFINS.pCOFINS, M(7.6));
  EXPECT_EQ(i1.COFINS.vCOFINS, M(1.92));
  // Interstate split on the same 25.31: 2% is 0.51, and the difference between the rates 18% and
  // 12%, 6%, is 1.52, of which the destination gets 100%.
  EXPECT_EQ(i1.ICMSUFDest, (TICMSUFDest{M(25.31), M(25.31), M(2), M(18), M(12), M(100), M(0.51), M(1.52), M(0)}));
  EXPECT_EQ(i1.II, TII());
  EXPECT_EQ(i1.ISSQN, TISSQN());

  const TImposto& i2 = N().Det[1].Imposto;
  // An untaxed item: the code is read while the amounts stay zero.
  EXPECT_EQ(i2.IPI.CST, ipi53);
  EXPECT_EQ(i2.IPI.cEnq, "999");
  EXPECT_EQ(i2.PIS, (TPIS{pis07, M(0), M(0), M(0), M(0), M(0)}));
  EXPECT_EQ(i2.COFINS.CST, cof07);
  EXPECT_EQ(N().Det[1].pDevol, M(0));
}

TEST_F(LeitorNFe400, Totais) {
  const TICMSTot& t = N().Total.ICMSTot;
  // The totals are read from their own group, not summed over the items: the base 125.31 matches
  // the first two items (25.31 + 100), although the third has one of 66.67. The final value does
  // follow from its neighbours: 253.10 + 13.20 + 1.10 + 2.20 - 3.30 + 1.27 + 4.40 = 271.97.
  EXPECT_EQ(t, (TICMSTot{M(125.31), M(16.56), M(0), M(0.51), M(1.52), M(0), M(0), M(140), M(13.2), M(0), M(0),
                         M(253.10), M(1.10), M(2.20), M(3.30), M(0), M(1.27), M(0), M(0.42), M(1.92), M(4.40),
                         M(271.97), M(35)}));
  EXPECT_EQ(N().Total.retTrib, (TretTrib{M(1), M(0), M(2), M(0), M(0), M(0), M(0)}));
  EXPECT_EQ(N().Total.ISSQNtot, TISSQNtot());
}

TEST_F(LeitorNFe400, Transporte) {
  const TTransp& t = N().Transp;
  EXPECT_EQ(t.modFrete, mfContaEmitente);
  EXPECT_EQ(t.Transporta, (TTransporta{"44555666000177", "TRANSPORTADORA RAPIDA", "123456789", "ROD. BR 116 KM 10",
                                       "GUARULHOS", "SP"}));
  // Here too the figures agree: 12% of 100 is 12.
  EXPECT_EQ(t.retTransp, (TretTransp{M(100), M(100), M(12), M(12), "5352", 3518800}));
  EXPECT_EQ(t.veicTransp, (TveicTransp{"ABC1D23", "SP", "12345678"}));
  EXPECT_EQ(t.Reboque, (TreboqueCollection{{"XYZ9A87", "PR", ""}}));
  ASSERT_EQ(t.Vol.size(), 2u);
  // The seals form a collection inside their volume, so the second volume must come out with an
  // empty one instead of inheriting these.
  EXPECT_EQ(t.Vol[0], (TVolCollectionItem{2, "CAIXA", "KVT", "1-2", M(10.5), M(11.25), {{"L100"}, {"L101"}}}));
  EXPECT_EQ(t.Vol[1], (TVolCollectionItem{1, "PALETE", "", "", M(0), M(0), {}}));
  EXPECT_EQ(t.vagao, "");
  EXPECT_EQ(t.balsa, "");
}

TEST_F(LeitorNFe400, CobrancaEPagamento) {
  // 275.27 less the discount of 3.30 is 271.97, and the three instalments below add up to that
  // same amount.
  EXPECT_EQ(N().Cobr.Fat, (TFat{"FAT-123", M(275.27), M(3.30), M(271.97)}));
  EXPECT_EQ(N().Cobr.Dup, (TDupCollection{{"001", Dia(2019, 6, 10), M(90.65)},
                                          {"002", Dia(2019, 7, 10), M(90.66)},
                                          {"003", Dia(2019, 8, 10), M(90.66)}}));
  const TpagCollection& pag = N().pag;
  // The change belongs to the collection as a whole, not to one payment: 271.97 + 5.00 paid, less
  // 5.00 back, gives the note's value.
  EXPECT_EQ(pag.vTroco, M(5));
  ASSERT_EQ(pag.Count(), 2);
  // bcVisa is merely the default of the card brand. This payment is a bank slip, so the member
  // must not be taken as proof that a card was used.
  EXPECT_EQ(pag[0], (TpagCollectionItem{ipPrazo, fpBoletoBancario, M(271.97), tiNaoInformado, "", bcVisa, ""}));
  EXPECT_EQ(pag[1], (TpagCollectionItem{ipNenhum, fpCartaoCredito, M(5), tiPagNaoIntegrado, "01425787000104",
                                        bcMasterCard, "AUT123"}));
}

TEST_F(LeitorNFe400, InformacoesAdicionaisExportacaoCompraECana) {
  const TInfAdic& info = N().InfAdic;
  EXPECT_EQ(info.infAdFisco, "DOCUMENTO EMITIDO EM HOMOLOGACAO");
  // The angle brackets are part of the text: they arrive escaped and are decoded without being
  // taken for an element.
  EXPECT_EQ(info.infCpl, "PEDIDO 77 - ENTREGAR <URGENTE>");
  EXPECT_EQ(info.obsCont, (TobsContCollection{{"Pedido", "77"}, {"Vendedor", "MARIA"}}));
  EXPECT_EQ(info.obsFisco, (TobsFiscoCollection{{"Regime", "ESPECIAL"}}));
  EXPECT_EQ(info.procRef, (TprocRefCollection{{"PROC-1", ipJusticaFederal}}));

  EXPECT_EQ(N().exporta, (TExporta{"", "", "SP", "PORTO DE SANTOS", "SANTOS"}));
  EXPECT_EQ(N().compra, (TCompra{"NE-1", "PED-77", "CT-9"}));

  const TCana& cana = N().cana;
  EXPECT_EQ(cana.safra, "2018/2019");
  EXPECT_EQ(cana.ref, "04/2019");
  // Daily quantities are money-like fields (four decimals); the totals
  // keep all ten.
  EXPECT_EQ(cana.fordia, (TForDiaCollection{{1, 10.5}, {2, 20.1234567891}}));
  // The total is the sum of the days, 10.5 + 20.1234567891, and the general total below adds the
  // 100.0000000001 brought forward.
  EXPECT_DOUBLE_EQ(cana.qTotMes, 30.6234567891);
  EXPECT_DOUBLE_EQ(cana.qTotAnt, 100.0000000001);
  EXPECT_DOUBLE_EQ(cana.qTotGer, 130.6234567892);
  EXPECT_EQ(cana.deduc, (TDeducCollection{{"FRETE", M(5)}}));
  EXPECT_EQ(cana.vFor, M(300));
  EXPECT_EQ(cana.vTotDed, M(5));
  // 300 supplied less 5 in deductions.
  EXPECT_EQ(cana.vLiqFor, M(295));
}

TEST_F(LeitorNFe400, AssinaturaSemProtocolo) {
  // URI() gives the same text as infNFe.ID, with no leading "#".
  EXPECT_EQ(N().signature.URI(), "NFe" + std::string(documentos::kChave));
  EXPECT_EQ(N().signature.DigestValue, "q83vEjRWeJCgt1XKlbPqAAAAAAA=");
  EXPECT_EQ(N().signature.SignatureValue, "c2lnbmF0dXJl");
  EXPECT_EQ(N().signature.X509Certificate, "Y2VydGlmaWNhdGU=");
  EXPECT_EQ(N().infNFeSupl, TinfNFeSupl());
  // A note without its protocol leaves the status at 0 and the protocol text empty, which
  // distinguishes it from the authorised form below.
  EXPECT_EQ(N().procNFe.cStat, 0);
  EXPECT_EQ(N().procNFe.XML_prot, "");
}

TEST(LeitorNFeProc, DocumentoAutorizadoTrazOProtocolo) {
  // The same entry point takes both forms: Ler receives the nfeProc wrapper and the reader finds
  // the note and the protocol in it.
  const TNFe nfe = Ler(documentos::DocumentoNFeProc(3));
  EXPECT_EQ(nfe.infNFe.ID, "NFe" + std::string(documentos::kChave));
  EXPECT_EQ(nfe.Det.size(), 3u);
  EXPECT_EQ(nfe.signature.DigestValue, "q83vEjRWeJCgt1XKlbPqAAAAAAA=");
  const TProcNFe& p = nfe.procNFe;
  EXPECT_EQ(p.tpAmb, taHomologacao);
  EXPECT_EQ(p.verAplic, "SP_NFE_PL009_V4");
  EXPECT_EQ(p.chNFe, documentos::kChave);
  EXPECT_EQ(p.dhRecbto, Momento(2019, 5, 10, 14, 31, 5));
  EXPECT_EQ(p.nProt, "135190000000001");
  // The protocol repeats the digest of the signature checked above, which ties the receipt to this
  // very note.
  EXPECT_EQ(p.digVal, "q83vEjRWeJCgt1XKlbPqAAAAAAA=");
  EXPECT_EQ(p.cStat, 100);
  EXPECT_EQ(p.xMotivo, "Autorizado o uso da NF-e");
  EXPECT_EQ(p.Versao, "4.00");
  // The authority's own element, ready to be put back into an nfeProc.
  EXPECT_TRUE(p.XML_prot.starts_with("<protNFe")) << p.XML_prot;
  EXPECT_NE(p.XML_prot.find("<nProt>135190000000001</nProt>"), std::string::npos);
  EXPECT_TRUE(p.XML_prot.ends_with("</protNFe>"));
  // The signed note and the protocol byte for byte, and the receipt's offset.
  EXPECT_EQ(p.XML_NFe, documentos::ElementoNFe(3));
  EXPECT_EQ(p.XML_prot, documentos::Protocolo());
  EXPECT_EQ(p.dhRecbtoFuso, "-03:00");
}

// Shows that the wrapper changes procNFe and nothing else. The notes differ at first; once procNFe
// is copied across, any remaining difference would come from reading the wrapped note in another
// way.
TEST(LeitorNFeProc, ModeloLidoIgualAoDoElementoNFeSozinho) {
  TNFe sozinho = Ler(documentos::DocumentoNFe(5));
  const TNFe autorizado = Ler(documentos::DocumentoNFeProc(5));
  EXPECT_FALSE(sozinho == autorizado);
  sozinho.procNFe = autorizado.procNFe;
  EXPECT_TRUE(sozinho == autorizado);
}

}  // namespace
}  // namespace kvt::nfe

namespace kvt::nfe {
namespace {

// The same text in ISO-8859-1: every character of it is below U+0100.
std::string EmLatin1(std::string_view utf8) {
  std::string latin1;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto byte = static_cast<unsigned char>(utf8[i]);
    // ASCII has the same byte in both encodings.
    if (byte < 0x80) {
      latin1 += static_cast<char>(byte);
    } else {
      // A two-byte sequence carries the top two bits in the first byte and six in the second: for
      // Ç, C3 87 gives C0 | 07 = C7. The increment skips the second byte. The input has to be
      // well-formed UTF-8 with no character above U+00FF, since longer sequences are not handled.
      latin1 += static_cast<char>(((byte & 0x03) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3F));
    }
  }
  return latin1;
}

TEST(LeitorNFeCodificacao, DocumentoEmOutraCodificacaoEhConvertidoPelaDeclaracao) {
  std::string utf8 = documentos::DocumentoNFe(2);
  const std::string nome = "AÇÚCAR & CAFÉ SÃO JOSÉ";
  const std::string original = "<xNome>KVT TURISMO &amp; TRANSPORTES LTDA</xNome>";
  // The fixture must contain the name exactly as spelt in original; if find fails, replace throws
  // out_of_range.
  utf8.replace(utf8.find(original), original.size(), "<xNome>AÇÚCAR &amp; CAFÉ SÃO JOSÉ</xNome>");
  std::string latin1 = EmLatin1(utf8);
  // Done after the conversion so that the declaration matches the bytes. It relies on the first
  // "UTF-8" in the text being the one in the XML declaration.
  latin1.replace(latin1.find("UTF-8"), 5, "ISO-8859-1");
  ASSERT_NE(latin1, utf8);

  TNFe lidaUtf8, lidaLatin1;
  lidaUtf8.SetXMLString(utf8);
  lidaLatin1.SetXMLString(latin1);
  EXPECT_EQ(lidaLatin1.Emit.xNome, nome);
  // Compares the whole model, so an accented text spoilt in another field would show as well.
  EXPECT_TRUE(lidaLatin1 == lidaUtf8);
}

}  // namespace
}  // namespace kvt::nfe
