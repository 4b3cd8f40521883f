// Notes that fill one group each, the way a real note would, written in
// layout 4.00: each must be written without alerts, and Gerar then checks
// it against the schema.

#include <gtest/gtest.h>

#include <functional>

#include "testing/nfe/escrita_nfe.h"

namespace kvt::nfe {
namespace {

using namespace teste;
using core::Currency;
using core::DateTime;

// One case of the table: the name labels a failure, and the function edits a valid note in place.
// It should set only what its group needs, since whatever it leaves alone comes from the valid
// note.
struct Caso {
  const char* nome;
  std::function<void(TNFe&)> preencher;
};

TEST(NFeWEsquema, FilledGroupsAreAcceptedByTheSchema) {
  const Caso casos[] = {
      {"vehicle",
       [](TNFe& n) {
         // Values are matched to the fields by position. A field added to or moved within the
         // model's struct would shift those after it, and neighbouring strings would still
         // compile.
         n.Det[0].Prod.veicProd = {toVendaConcessionaria, "9BWZZZ377VT004251", "0001", "BRANCO", "100", "1000",
                                   "1000", "1200", "123456789", "02", "MOTOR123", "1500.0000", "2500", 2024, 2023,
                                   "S", 6, 1, "N", cvAcabado, "123456", "01", 5, 0};
       }},
      {"weapon", [](TNFe& n) { n.Det[0].Prod.arma.push_back({taUsoPermitido, "S123", "C456", "PISTOLA .380"}); }},
      {"medicine",
       [](TNFe& n) {
         // Only the code and the last price are given. The lot, the quantity and both dates stay
         // empty, and in 4.00 this must not raise an alert.
         n.Det[0].Prod.med.push_back({"1234567890123", "", Currency(), DateTime(), DateTime(), Currency(19.9)});
       }},
      {"import",
       [](TNFe& n) {
         n.Det[0].Prod.CFOP = "3102";
         // The declaration is completed, its addition included, before it is pushed into the item.
         // The list receives a copy, so anything set on di after that would not reach the note.
         TDICollectionItem di;
         di.nDi = "261234567890";
         di.dDi = DateTime::FromDate(2026, 1, 10);
         di.xLocDesemb = "SANTOS";
         di.UFDesemb = "SP";
         di.dDesemb = DateTime::FromDate(2026, 1, 12);
         di.tpViaTransp = tvMaritima;
         di.vAFRMM = Currency(12.5);
         di.tpIntermedio = tiContaOrdem;
         di.CNPJ = "11444777000161";
         di.UFTerceiro = "RJ";
         di.cExportador = "EXP1";
         di.adi.push_back({1, 1, "FABRICANTE", Currency(1), "261234560"});
         n.Det[0].Prod.DI.push_back(di);
         n.Det[0].Imposto.II = {Currency(10), Currency(1), Currency(2), Currency(0.5)};
         // Repeats the 2 given as the item's import tax, so that total and item agree.
         n.Total.ICMSTot.vII = Currency(2);
       }},
      {"stand-alone issuer",
       [](TNFe& n) {
         n.Ide.procEmi = peAvulsaFisco;
         n.Avulsa = {"11444777000161", "SEFAZ SP", "123", "AGENTE", "1133334444", "SP", "DAR1",
                     DateTime::FromDate(2024, 3, 15), Currency(10), "POSTO FISCAL", DateTime::FromDate(2024, 3, 15)};
       }},
      {"places",
       [](TNFe& n) {
         n.Entrega = {"11222333000181", "RUA DA ENTREGA", "22", "FUNDOS", "CENTRO", 3304557, "RIO DE JANEIRO", "RJ"};
       }},
      {"services total and retentions",
       [](TNFe& n) {
         TISSQNtot& t = n.Total.ISSQNtot;
         // t refers to the note's own total, so this assignment fills the note directly. All the
         // amounts and the date are set by position to have the whole group written.
         t = {Currency(100), Currency(100), Currency(5), Currency(1), Currency(2), DateTime::FromDate(2024, 3, 1),
              Currency(1), Currency(1), Currency(1), Currency(1), Currency(1), RTISSMEEPP};
         n.Total.retTrib = {Currency(1), Currency(1), Currency(1), Currency(1), Currency(1), Currency(1), Currency(1)};
       }},
      {"carrier",
       [](TNFe& n) {
         n.Transp.modFrete = mfContaTerceiros;
         n.Transp.Transporta = {"11444777000161", "TRANSPORTES LTDA", "123456789", "RUA X", "SAO PAULO", "SP"};
         n.Transp.retTransp = {Currency(100), Currency(100), Currency(12), Currency(12), "5352", 3550308};
         n.Transp.veicTransp = {"ABC1234", "SP", "RNTC1"};
         // The trailer has no RNTC, unlike the vehicle above. The empty text must simply be left
         // out, without an alert.
         n.Transp.Reboque.push_back({"XYZ9876", "RJ", ""});
       }},
      {"closing groups",
       [](TNFe& n) {
         // Each inner pair of braces is a list with one entry: a taxpayer's note, a fiscal note
         // and a referenced process.
         n.InfAdic = {"FISCO", "CONTRIBUINTE", {{"A", "B"}}, {{"C", "D"}}, {{"PROC1", ipSEFAZ}}};
         n.exporta = {"", "", "SP", "SANTOS", "SANTOS"};
         n.compra = {"EMP1", "PED1", "CONT1"};
         n.cana.safra = "2023/2024";
         n.cana.ref = "03/2024";
         n.cana.fordia.push_back({1, 10.0});
         // Both totals equal the single day's supply of 10. The values below agree in the same
         // way: 100 less the deduction of 1 leaves 99.
         n.cana.qTotMes = n.cana.qTotGer = 10;
         n.cana.deduc.push_back({"TAXA", Currency(1)});
         n.cana.vFor = Currency(100);
         n.cana.vTotDed = Currency(1);
         n.cana.vLiqFor = Currency(99);
       }},
      {"deferral and relief",
       [](TNFe& n) {
         TICMS& i = n.Det[0].Imposto.ICMS;
         // Clears what the valid item brought for its own situation, so that only fields meant for
         // CST 51 are written.
         i = TICMS{};
         i.CST = cst51;
         i.vBC = Currency(10);
         i.pICMS = Currency(18);
         // The tax of the operation is 18% of 10, or 1.80. With 100% deferred, vICMSDif is the
         // same 1.80 and vICMS keeps the zero of the reset.
         i.vICMSOp = Currency(1.8);
         i.pDif = Currency(100);
         i.vICMSDif = Currency(1.8);
         TDetCollectionItem isento = ItemValido(2);
         isento.Imposto.ICMS = TICMS{};
         isento.Imposto.ICMS.CST = cst40;
         isento.Imposto.ICMS.vICMSDeson = Currency(3);
         isento.Imposto.ICMS.motDesICMS = mdiOutros;
         n.Det.push_back(isento);
       }},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // Each case starts from a fresh note, so groups cannot affect one another and the order of the
    // table does not matter.
    TNFe nfe = NotaValida(4.0);
    c.preencher(nfe);
    TNFeW w = Escritor(nfe);
    EXPECT_TRUE(Gerar(w)) << Alertas(w);
  }
}

// Values the schema refuses are alerted and left out; their neighbours it
// accepts are written without an alert (Gerar then checks the document
// against the schema).
TEST(NFeWEsquema, AValueIsAlertedExactlyWhenTheSchemaRefusesIt) {
  struct Valor {
    const char* nome;
    std::function<void(TNFe&)> preencher;
    const char* tag;  // the element or attribute the alert names
    bool recusado;
  };
  // Builds the function that fills a case. The inner lambda outlives this call inside the table,
  // so it captures the two values by copy; references to the parameters would dangle.
  const auto desonerado = [](TnfeCSTIcms cst, TnfeMotivoDesoneracaoICMS motivo) {
    return [cst, motivo](TNFe& n) {
      TICMS& i = n.Det[0].Imposto.ICMS;
      i = TICMS{};
      i.CST = cst;
      // CST 20 needs its reduced base as well, or missing fields would raise alerts of their own.
      // A 10% reduction takes a base of 10 to 9, and 18% of 9 is 1.62.
      if (cst == cst20) {
        i.pRedBC = Currency(10);
        i.vBC = Currency(9);
        i.pICMS = Currency(18);
        i.vICMS = Currency(1.62);
      }
      i.vICMSDeson = Currency(1);
      i.motDesICMS = motivo;
    };
  };
  const auto combustivel = [](const char* descricao) {
    return [descricao](TNFe& n) {
      n.Det[0].Prod.comb.cProdANP = 320102001;
      n.Det[0].Prod.comb.descANP = descricao;
      n.Det[0].Prod.comb.UFcons = "SP";
    };
  };
  // Refused values stand next to accepted ones of the same field, so a check that is too strict
  // fails just as one that is too lax does.
  const Valor valores[] = {
      {"relief 2 under CST 20", desonerado(cst20, mdiDeficienteFisico), "motDesICMS", true},
      {"relief 9 under CST 20", desonerado(cst20, mdiOutros), "motDesICMS", false},
      {"relief 12 under CST 40", desonerado(cst40, mdiOrgaoFomento), "motDesICMS", true},
      {"relief 16 under CST 40", desonerado(cst40, mdiOlimpiadaRio2016), "motDesICMS", false},
      {"emission type 8", [](TNFe& n) { n.Ide.tpEmis = teSVCSP; }, "tpEmis", true},
      {"payment indicator 2", [](TNFe& n) { n.pag.Items[0].indPag = ipOutras; }, "indPag", true},
      {"payment indicator 1", [](TNFe& n) { n.pag.Items[0].indPag = ipPrazo; }, "indPag", false},
      {"vehicle and wagon",
       [](TNFe& n) {
         // Either group is valid alone, as the next case shows for the wagon. Together, the
         // vehicle stays and the alert falls on vagao.
         n.Transp.veicTransp = {"ABC1234", "SP", ""};
         n.Transp.vagao = "VAGAO1";
       },
       "vagao", true},
      {"wagon alone", [](TNFe& n) { n.Transp.vagao = "VAGAO1"; }, "vagao", false},
      {"NCM of 7 digits", [](TNFe& n) { n.Det[0].Prod.NCM = "8471301"; }, "NCM", true},
      {"negative total", [](TNFe& n) { n.Total.ICMSTot.vTotTrib = Currency(-1); }, "vTotTrib", true},
      {"field name with blanks", [](TNFe& n) { n.InfAdic.obsCont.push_back({" PEDIDO ", "123"}); }, "xCampo", true},
      {"field name", [](TNFe& n) { n.InfAdic.obsCont.push_back({"PEDIDO", "123"}); }, "xCampo", false},
      {"fuel description of 1 character", combustivel("G"), "descANP", true},
      {"fuel description", combustivel("GASOLINA C COMUM"), "descANP", false},
      {"authorisation of 128 characters",
       [](TNFe& n) {
         // The payment already in the note supplies vPag. The braced list is evaluated in full
         // before the assignment, so the old amount is read before it is replaced.
         n.pag.Items[0] = {ipVista, fpCartaoCredito, n.pag.Items[0].vPag, tiPagIntegrado, "11222333000181",
                           bcMasterCard, std::string(128, 'A')};
       },
       "cAut", false},
  };
  for (const Valor& v : valores) {
    SCOPED_TRACE(v.nome);
    TNFe nfe = NotaValida(4.0);
    v.preencher(nfe);
    TNFeW w = Escritor(nfe);
    Gerar(w);
    const std::string alertas = Alertas(w);
    // The slash and the parenthesis enclose the tag as it stands in an alert, such as
    // /mod(Modelo), so a longer tag that contains this one does not count as a match.
    EXPECT_EQ(alertas.find("/" + std::string(v.tag) + "(") != std::string::npos, v.recusado) << alertas;
    // Stricter than the line above: an accepted value may not cause an alert about any other field
    // either.
    EXPECT_EQ(alertas.empty(), !v.recusado) << alertas;
    if (v.recusado) {
      // xCampo is an attribute and the other refused tags are elements, hence the two forms of the
      // path.
      const std::string xpath = std::string_view(v.tag) == "xCampo" ? "//@xCampo" : "//n:" + std::string(v.tag);
      EXPECT_EQ(Contar(w.Gerador.ArquivoFormatoXML, xpath), 0u) << w.Gerador.ArquivoFormatoXML;
    }
  }
}

// Layout 3.10 has no schema here: its ICMS60, which carries the transfer
// of CST 60, has no place for the destination's values.
TEST(NFeWEsquema, TransferInLayout310KeepsOutTheDestinationValues) {
  for (const bool comDestino : {false, true}) {
    SCOPED_TRACE(comDestino);
    TNFe nfe = NotaValida(3.1);
    TICMS& i = nfe.Det[0].Imposto.ICMS;
    i = TICMS{};
    i.CST = cstRep60;
    i.vBCSTRet = Currency(10);
    i.vICMSSTRet = Currency(1.8);
    // The only difference between the two passes. ICMS60 must have the same four children in both;
    // with the amount set, the loss is reported by the N31 alert and Gerar returns false.
    if (comDestino) i.vBCSTDest = Currency(10);
    TNFeW w = Escritor(nfe);
    EXPECT_EQ(Gerar(w), !comDestino) << Alertas(w);
    EXPECT_EQ(Filhos(w.Gerador.ArquivoFormatoXML, "//n:ICMS60"), (std::vector<std::string>{"orig", "CST", "vBCSTRet",
                                                                                            "vICMSSTRet"}));
    EXPECT_EQ(Alertas(w).find("ID:N31/vBCSTDest") != std::string::npos, comDestino);
  }
}

}  // namespace
}  // namespace kvt::nfe
