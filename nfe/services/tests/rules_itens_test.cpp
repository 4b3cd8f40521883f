// The rules on a note's items, its totals and its payments: each rule
// broken alone by one change to a note that breaks none, the per-element
// rules, the fixed-point comparisons, and the rules skipped by model and
// layout.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/money/currency.h"
#include "core/types/date_time.h"
#include "nfe/services/rules/regras_negocio.h"
#include "nfe/services/settings/configuracoes_nfe.h"
#include "testing/nfe/nota_regras.h"
#include "testing/nfe/nota_regras_itens.h"

namespace kvt::nfe {
namespace {

using core::Currency;
using core::DateTime;
using teste::NotaSemQuebras;
using teste::NotaSemQuebrasComItens;
using teste::TotalizarItens;

// A fixed moment, ten in the morning, handed to the note builders and to the rules, so no result
// depends on the day the tests run.
const DateTime kAgoraDosItens = DateTime::FromDate(2026, 12, 14) + 10 * DateTime::kHour;

// Keeps the amounts in the tables short. The money type counts in ten-thousandths, so 9.9999 and
// 0.0001 are exact amounts here.
Currency C(double v) { return Currency(v); }

// The sentences the item, total and payment rules give for `nfe`.
std::string Regras(const TNFe& nfe) {
  // Environment, layout version and model are read from the note itself, so a case that changes
  // the version also changes which rules are applied to it. The clock runs five minutes past the
  // fixed moment.
  const ContextoRegras contexto{
      nfe, 35, nfe.Ide.tpAmb, teNormal, kAgoraDosItens + 300 * DateTime::kSecond, nfe.infNFe.Versao(), nfe.Ide.modelo};
  ErrosRegras erros;
  // The rules do not stop at the first failure: they add to the list, whose text comes back empty
  // when nothing was broken.
  ValidarRegrasItensTotaisPagamentos(contexto, erros);
  return erros.Texto();
}

// One sentence per rule's text, a full stop closing those without one.
std::string Frases(const std::vector<std::string>& mensagens) {
  // Builds the expected text in the shape the error list gives it, so the tables can hold the bare
  // rule texts. An empty list gives an empty string.
  std::string texto;
  for (const std::string& m : mensagens) {
    if (!texto.empty()) texto += " ";
    // Rule 610 already ends in a full stop and stays as it is, while rule 531 gains one. Adding it
    // blindly would leave two stops after 610.
    texto += m.ends_with('.') ? m : m + ".";
  }
  return texto;
}

// Gives a reference into the note, so assigning through it changes the note under test. A position
// past the last item throws instead of touching foreign memory.
TProd& Prod(TNFe& n, std::size_t i = 0) { return n.Det.at(i).Prod; }
TImposto& Imp(TNFe& n, std::size_t i = 0) { return n.Det.at(i).Imposto; }
TICMSTot& Tot(TNFe& n) { return n.Total.ICMSTot; }

// Liquefied petroleum gas sold by the kilo, its blend complete.
void GLP(TNFe& n) {
  // Fills what rules 854, 855 and 856 look at: the kilo as unit, shares of 60 + 30 + 10 = 100, and
  // a starting value above zero. The gas cases call this first and then spoil one field, so a
  // single rule answers.
  TProd& p = Prod(n);
  p.comb.cProdANP = 210203001;
  p.uTrib = "KG";
  p.comb.vPart = C(1);
  p.comb.pGLP = C(60);
  p.comb.pGNn = C(30);
  p.comb.pGNi = C(10);
}

// The ground the other tests stand on: they change one thing in these notes and compare the whole
// text, so a rule broken by the builder itself would show up in their results too.
TEST(RegrasItensTotais, TheNotesThatBreakNoRulePassBothModels) {
  for (const int modelo : {55, 65}) {
    const TNFe nfe = NotaSemQuebras(modelo, kAgoraDosItens);
    EXPECT_EQ(Regras(nfe), "") << "model " << modelo;
    TConfiguracoesNFe configuracoes;
    // The complete run takes its state and environment from the settings. The environment is
    // copied from the note so that the two agree.
    configuracoes.WebServices().SetUF("SP");
    configuracoes.WebServices().SetAmbiente(nfe.Ide.tpAmb);
    EXPECT_EQ(ValidarRegrasdeNegocios(nfe, configuracoes, kAgoraDosItens), "") << "model " << modelo;
  }
  // Many items with barcodes, as the benchmark measures them.
  EXPECT_EQ(Regras(NotaSemQuebrasComItens(55, 500, kAgoraDosItens)), "");
  // Repeated with many items, because sums and per-item rules could hold for one item and fail
  // over several.
  EXPECT_EQ(Regras(NotaSemQuebrasComItens(65, 20, kAgoraDosItens)), "");
}

// One row of a table. The change is a plain function pointer, so its lambdas can capture nothing
// and must work on the note they are given; a named function such as GLP fits as well.
struct CasoItens {
  const char* nome;
  int modelo;
  void (*mudar)(TNFe&);
  std::vector<std::string> linhas;  // what the rules say, in order
};

// Compares the full text rather than searching it, so a row fails when its rule is silent, when a
// second rule speaks up, or when the order changes. Many rows therefore carry an extra step whose
// job is to keep neighbouring rules quiet.
TEST(RegrasItensTotais, EachRuleBrokenAloneGivesItsLine) {
  const CasoItens casos[] = {
      {"NCM incomplete",
       55,
       [](TNFe& n) { Prod(n).NCM = "6109"; },
       {"777-Rejeição: Obrigatória a informação do NCM completo"}},
      {"CFOP out of the list", 65, [](TNFe& n) { Prod(n).CFOP = "5949"; }, {"725-Rejeição: NFC-e com CFOP inválido"}},
      {"CFOP only part of a listed code",
       65,
       [](TNFe& n) { Prod(n).CFOP = "510"; },
       {"725-Rejeição: NFC-e com CFOP inválido"}},
      {"CFOP without digits", 65, [](TNFe& n) { Prod(n).CFOP = ""; }, {"725-Rejeição: NFC-e com CFOP inválido"}},
      {"item out of the total",
       65,
       [](TNFe& n) {
         // Taking the item out of the total alters the sums, so the totals are worked out again.
         // Otherwise the differences between totals and items would be reported beside rule 774.
         Prod(n).IndTot = itNaoSomaTotalNFe;
         TotalizarItens(n);
       },
       {"774-Rejeição: NFC-e com indicador de item não participante do total"}},
      {"new vehicle",
       65,
       [](TNFe& n) { Prod(n).veicProd.chassi = "9BWZZZ377VT004251"; },
       {"736-Rejeição: NFC-e com grupo de Veículos novos"}},
      {"medicine", 65, [](TNFe& n) { Prod(n).med.emplace_back(); }, {"737-Rejeição: NFC-e com grupo de Medicamentos"}},
      {"weapon", 65, [](TNFe& n) { Prod(n).arma.emplace_back(); }, {"738-Rejeição: NFC-e com grupo de Armamentos"}},
      {"RECOPI",
       65,
       [](TNFe& n) { Prod(n).nRECOPI = "20130000001234567890"; },
       {"348-Rejeição: NFC-e com grupo RECOPI"}},
      {"CST 50", 65, [](TNFe& n) { Imp(n).ICMS.CST = cst50; }, {"766-Rejeição: NFC-e com CST 50-Suspensão"}},
      {"CST 51", 65, [](TNFe& n) { Imp(n).ICMS.CST = cst51; }, {"740-Rejeição: NFC-e com CST 51-Diferimento"}},
      {"ICMS shared, 10",
       65,
       [](TNFe& n) { Imp(n).ICMS.CST = cstPart10; },
       {"741-Rejeição: NFC-e com Partilha de ICMS entre UF"}},
      {"ICMS shared, 90",
       65,
       [](TNFe& n) { Imp(n).ICMS.CST = cstPart90; },
       {"741-Rejeição: NFC-e com Partilha de ICMS entre UF"}},
      {"IPI framing", 65, [](TNFe& n) { Imp(n).IPI.cEnq = "999"; }, {"742-Rejeição: NFC-e com grupo do IPI"}},
      {"IPI quantity", 65, [](TNFe& n) { Imp(n).IPI.qUnid = C(1); }, {"742-Rejeição: NFC-e com grupo do IPI"}},
      {"import tax", 65, [](TNFe& n) { Imp(n).II.vIOF = C(0.01); }, {"743-Rejeição: NFC-e com grupo do II"}},
      {"PIS-ST", 65, [](TNFe& n) { Imp(n).PISST.vPIS = C(1); }, {"746-Rejeição: NFC-e com grupo do PIS-ST"}},
      {"COFINS-ST", 65, [](TNFe& n) { Imp(n).COFINSST.vBC = C(1); }, {"749-Rejeição: NFC-e com grupo da COFINS-ST"}},
      {"gas without its starting value",
       55,
       [](TNFe& n) {
         // Starts from complete gas data, so the unit and the shares are right and the zero
         // starting value is the one thing left to report.
         GLP(n);
         Prod(n).comb.vPart = Currency();
       },
       {"856-Rejeição: Campo valor de partida não preenchido para produto GLP [nItem:0]"}},
      {"ICMS off base times rate",
       55,
       [](TNFe& n) {
         // Base 10 at 18% gives 1.80, so 1.82 is two cents away and refused. The table of passing
         // cases holds 1.81, which is still accepted.
         Imp(n).ICMS.vICMS = C(1.82);
         // Carries the altered tax into the note's total; without it rule 532 would report the
         // total as well.
         TotalizarItens(n);
       },
       {"528-Rejeição: Valor do ICMS difere do produto BC e Alíquota"}},
      {"ICMS off by a cent and a fraction",
       55,
       [](TNFe& n) {
         // 10.0001 x 18% = 1.800018: 1.79 is 0.010018 away.
         Imp(n).ICMS.vBC = C(10.0001);
         // The product must be compared with all its decimals. Rounded to four places it would be
         // 1.8000, exactly a cent from 1.79, and a difference of exactly one cent is accepted.
         Imp(n).ICMS.vICMS = C(1.79);
         TotalizarItens(n);
       },
       {"528-Rejeição: Valor do ICMS difere do produto BC e Alíquota"}},
      {"ICMS of a large base off by two cents",
       55,
       [](TNFe& n) {
         // 18% of a million is 180000.00, so the tax below is two cents over. The tolerance stays
         // at one cent and does not grow with the base.
         Imp(n).ICMS.vBC = C(1000000);
         Imp(n).ICMS.vICMS = C(180000.02);
         TotalizarItens(n);
       },
       {"528-Rejeição: Valor do ICMS difere do produto BC e Alíquota"}},
      {"SUFRAMA relief without registration",
       55,
       [](TNFe& n) { Imp(n).ICMS.motDesICMS = mdiSuframa; },
       {"625-Rejeição: Inscrição SUFRAMA deve ser informada na venda com isenção para ZFM"}},
      {"ISSQN without municipal registration",
       55,
       [](TNFe& n) { Imp(n).ISSQN.cListServ = "14.01"; },
       {"530-Rejeição: Operação com tributação de ISSQN sem informar a Inscrição Municipal"}},
      {"ISSQN municipality",
       55,
       [](TNFe& n) {
         // The municipal registration is filled in first, since an item with ISSQN data and no
         // registration would also break rule 530.
         n.Emit.IM = "12345";
         Imp(n).ISSQN.cMunFG = 3550307;
       },
       {"287-Rejeição: Código Município do FG - ISSQN: dígito inválido"}},
      // An invalid barcode has no valid prefix either.
      {"barcode check digit",
       55,
       [](TNFe& n) {
         // The digits before the last give 73 with weights 1 and 3 in turn, so the check digit
         // must be 7 and the 8 here is wrong. The code below for the taxed unit has the right one.
         Prod(n).cEAN = "7891000315508";
         Prod(n).cEANTrib = "7891000315507";
       },
       {"611-Rejeição: GTIN (cEAN) inválido [nItem:0]", "882-Rejeição: GTIN (cEAN) com prefixo inválido [nItem:0]"}},
      {"barcode prefix",
       55,
       [](TNFe& n) {
         // The check digit holds: 3 + 3 x 8 + 1 = 28, and 2 more make 30. That leaves the prefix
         // as the one fault, so rule 611 stays silent and 882 speaks alone.
         Prod(n).cEAN = "3810000000002";
         // A good barcode on the taxed unit keeps rule 885, which wants both units filled, out of
         // the result.
         Prod(n).cEANTrib = "7891000315507";
       },
       {"882-Rejeição: GTIN (cEAN) com prefixo inválido [nItem:0]"}},
      {"barcode without the taxed unit's",
       55,
       [](TNFe& n) {
         Prod(n).cEAN = "7891000315507";
         // The literal SEM GTIN states that there is no barcode. It satisfies the demand for a
         // filled field, but does not count as a barcode beside a real one on the other unit.
         Prod(n).cEANTrib = "SEM GTIN";
       },
       {"885-Rejeição: GTIN informado, mas não informado o GTIN da unidade tributável [nItem:0]"}},
      {"taxed unit's barcode check digit",
       55,
       [](TNFe& n) {
         // The mirror of the earlier check digit case: the sales unit is valid here, so both
         // messages come from the taxed unit's field.
         Prod(n).cEAN = "7891000315507";
         Prod(n).cEANTrib = "7891000315508";
       },
       {"612-Rejeição: GTIN da unidade tributável (cEANTrib) inválido [nItem:0]",
        "884-Rejeição: GTIN da unidade tributável (cEANTrib) com prefixo inválido [nItem:0]"}},
      {"taxed unit's barcode prefix",
       55,
       [](TNFe& n) {
         Prod(n).cEAN = "7891000315507";
         // Valid check digit with a refused prefix, as in the case for the sales unit, so rule 612
         // is not triggered.
         Prod(n).cEANTrib = "3810000000002";
       },
       {"884-Rejeição: GTIN da unidade tributável (cEANTrib) com prefixo inválido [nItem:0]"}},
      {"taxed unit's barcode alone",
       55,
       [](TNFe& n) { Prod(n).cEANTrib = "7891000315507"; },
       {"886-Rejeição: GTIN da unidade tributável informado, mas não informado o GTIN [nItem:0]"}},
      {"no barcode field",
       55,
       [](TNFe& n) { Prod(n).cEAN = "  "; },
       {"889-Rejeição: Obrigatória a informação do GTIN para o produto [nItem:0]"}},
      {"small-scale maker without CNPJ",
       55,
       [](TNFe& n) { Prod(n).indEscala = ieNaoRelevante; },
       {"879-Rejeição: Informado item Produzido em Escala NÃO Relevante e não informado CNPJ do Fabricante [nItem:0]"}},
      {"maker's CNPJ",
       55,
       [](TNFe& n) { Prod(n).CNPJFab = "11222333000180"; },
       {"489-Rejeição: CNPJFab informado inválido (DV ou zeros)"}},
      {"gas not by the kilo",
       55,
       [](TNFe& n) {
         GLP(n);
         // Set after the helper, which writes the kilo. In the other order the helper would
         // overwrite the wrong unit and nothing would be reported.
         Prod(n).uTrib = "UN";
       },
       {"854-Rejeição: Unidade Tributável (tag:uTrib) incompatível com produto informado [nItem:0]"}},
      {"made after the note",
       55,
       [](TNFe& n) {
         TrastroCollectionItem& lote = Prod(n).rastro.emplace_back();
         // A single second past the issue time is enough to break the rule, although its text
         // speaks of the processing date.
         lote.dFab = n.Ide.dEmi + DateTime::kSecond;
         // Expiry lies after manufacture, which keeps rule 870 out of this case.
         lote.dVal = n.Ide.dEmi + 400;
       },
       {"877-Rejeição: Data de fabricação maior que a data de processamento [nItem:0]"}},
      {"two batches made after the note",
       55,
       [](TNFe& n) {
         // Each late batch gives its own message, and equal messages are not merged: two batches
         // of the same item yield the same sentence twice.
         for (int i = 0; i < 2; ++i) {
           TrastroCollectionItem& lote = Prod(n).rastro.emplace_back();
           lote.dFab = n.Ide.dEmi + 1;
           lote.dVal = n.Ide.dEmi + 400;
         }
       },
       {"877-Rejeição: Data de fabricação maior que a data de processamento [nItem:0]",
        "877-Rejeição: Data de fabricação maior que a data de processamento [nItem:0]"}},
      {"expiring before made",
       55,
       [](TNFe& n) {
         TrastroCollectionItem& lote = Prod(n).rastro.emplace_back();
         // Made before the note was issued, so rule 877 is content, while the expiry below falls
         // earlier still and breaks rule 870.
         lote.dFab = n.Ide.dEmi - 10;
         lote.dVal = n.Ide.dEmi - 20;
       },
       {"870-Rejeição: Data de validade incompatível com data de fabricação [nItem:0]"}},
      {"medicine without batches",
       55,
       [](TNFe& n) { Prod(n).med.emplace_back().cProdANVISA = "1234567890123"; },
       {"873-Rejeição: Operação com medicamentos e não informado os campos de rastreabilidade [nItem:0]"}},
      {"gas shares on petrol",
       55,
       [](TNFe& n) {
         Prod(n).comb.cProdANP = 320102001;
         // The smallest amount the money type can hold. Any share above zero on a product that is
         // not this gas is refused, with no tolerance.
         Prod(n).comb.pGNi = C(0.0001);
       },
       {"461-Rejeição: Informado campos de percentual de GLP e/ou GLGNn e/ou GLGNi para produto diferente de GLP "
        "[nItem:0]"}},
      {"gas shares short of 100 by a ten-thousandth",
       55,
       [](TNFe& n) {
         GLP(n);
         // 60 + 30 + 9.9999 is 99.9999. The sum must be exactly 100, unlike the ICMS product,
         // which is allowed a cent.
         Prod(n).comb.pGNi = C(9.9999);
       },
       {"855-Rejeição: Somatório percentuais de GLP derivado do petróleo, GLGNn e GLGNi diferente de 100 [nItem:0]"}},
      {"interstate within one state",
       55,
       [](TNFe& n) { n.Ide.idDest = doInterestadual; },
       {"772-Rejeição: Operação Interestadual e UF de destino igual à UF do emitente"}},

      // Totals a ten-thousandth away from the items' sums.
      {"vBC",
       55,
       [](TNFe& n) { Tot(n).vBC += Currency::FromUnits(1); },
       {"531-Rejeição: Total da BC ICMS difere do somatório dos itens"}},
      {"vICMS",
       65,
       [](TNFe& n) { Tot(n).vICMS -= Currency::FromUnits(1); },
       {"532-Rejeição: Total do ICMS difere do somatório dos itens"}},
      {"vICMSDeson",
       55,
       [](TNFe& n) { Tot(n).vICMSDeson += Currency::FromUnits(1); },
       {"795-Rejeição: Total do ICMS desonerado difere do somatório dos itens"}},
      {"vBCST",
       55,
       [](TNFe& n) { Tot(n).vBCST += Currency::FromUnits(1); },
       {"533-Rejeição: Total da BC ICMS-ST difere do somatório dos itens"}},
      {"vST",
       55,
       [](TNFe& n) { Tot(n).vST += Currency::FromUnits(1); },
       {"534-Rejeição: Total do ICMS-ST difere do somatório dos itens"}},
      {"vProd",
       65,
       [](TNFe& n) { Tot(n).vProd += Currency::FromUnits(1); },
       {"564-Rejeição: Total do Produto / Serviço difere do somatório dos itens"}},
      {"vFrete",
       55,
       [](TNFe& n) { Tot(n).vFrete += Currency::FromUnits(1); },
       {"535-Rejeição: Total do Frete difere do somatório dos itens"}},
      {"vSeg",
       55,
       [](TNFe& n) { Tot(n).vSeg += Currency::FromUnits(1); },
       {"536-Rejeição: Total do Seguro difere do somatório dos itens"}},
      {"vDesc",
       55,
       [](TNFe& n) { Tot(n).vDesc += Currency::FromUnits(1); },
       {"537-Rejeição: Total do Desconto difere do somatório dos itens"}},
      {"vII",
       55,
       [](TNFe& n) { Tot(n).vII += Currency::FromUnits(1); },
       {"601-Rejeição: Total do II difere do somatório dos itens"}},
      {"vIPI",
       55,
       [](TNFe& n) { Tot(n).vIPI += Currency::FromUnits(1); },
       {"538-Rejeição: Total do IPI difere do somatório dos itens"}},
      {"vPIS",
       55,
       [](TNFe& n) { Tot(n).vPIS += Currency::FromUnits(1); },
       {"602-Rejeição: Total do PIS difere do somatório dos itens sujeitos ao ICMS"}},
      {"vCOFINS",
       55,
       [](TNFe& n) { Tot(n).vCOFINS += Currency::FromUnits(1); },
       {"603-Rejeição: Total da COFINS difere do somatório dos itens sujeitos ao ICMS"}},
      {"vOutro",
       55,
       [](TNFe& n) { Tot(n).vOutro += Currency::FromUnits(1); },
       {"604-Rejeição: Total do vOutro difere do somatório dos itens"}},
      {"vFCP",
       65,
       [](TNFe& n) { Tot(n).vFCP += Currency::FromUnits(1); },
       {"861-Rejeição: Total do FCP difere do somatório dos itens"}},
      {"vFCPST",
       55,
       [](TNFe& n) { Tot(n).vFCPST += Currency::FromUnits(1); },
       {"862-Rejeição: Total do FCP ST difere do somatório dos itens"}},
      {"vFCPSTRet",
       55,
       [](TNFe& n) { Tot(n).vFCPSTRet += Currency::FromUnits(1); },
       {"859-Rejeição: Total do FCP retido anteriormente por Substituição Tributária difere do somatório dos itens"}},
      {"vIPIDevol",
       55,
       [](TNFe& n) { Tot(n).vIPIDevol += Currency::FromUnits(1); },
       {"863-Rejeição: Total do IPI devolvido difere do somatório dos itens"}},
      {"vNF",
       55,
       [](TNFe& n) { Tot(n).vNF += Currency::FromUnits(1); },
       {"610-Rejeição: Total da NF difere do somatório dos Valores compõe o valor Total da NF."}},
      {"vTotTrib",
       55,
       [](TNFe& n) { Tot(n).vTotTrib += Currency::FromUnits(1); },
       {"685-Rejeição: Total do Valor Aproximado dos Tributos difere do somatório dos itens"}},

      // Payments.
      {"NFC-e 3.10 paid short",
       65,
       [](TNFe& n) {
         // The version decides which rule judges a short payment: under 3.10 it is 767, which
         // wants the sums equal, while the default layout of these notes answers a shortfall with
         // 865.
         n.infNFe.SetVersao(3.10);
         // Nine paid against a total of ten.
         n.pag[0].vPag = C(9);
       },
       {"767-Rejeição: NFC-e com somatório dos pagamentos diferente do total da Nota Fiscal"}},
      {"NFC-e sale without payment",
       65,
       [](TNFe& n) { n.pag[0].tPag = fpSemPagamento; },
       {"899-Rejeição: Informado incorretamente o campo meio de pagamento"}},
      {"NFC-e paid a ten-thousandth short",
       65,
       [](TNFe& n) { n.pag[0].vPag -= Currency::FromUnits(1); },
       {"865-Rejeição: Total dos pagamentos menor que o total da nota"}},
      {"paid over without change",
       55,
       [](TNFe& n) { n.pag[0].vPag += Currency::FromUnits(1); },
       {"866-Rejeição: Ausência de troco quando o valor dos pagamentos informados for maior que o total da nota"}},
      {"wrong change",
       55,
       [](TNFe& n) {
         // Twelve paid for a total of ten calls for change of 2, so the 1 declared below is wrong.
         // Leaving the change at zero would bring rule 866 instead.
         n.pag[0].vPag = C(12);
         n.pag.vTroco = C(1);
       },
       {"869-Rejeição: Valor do troco incorreto"}},
      {"return paid in cash",
       55,
       [](TNFe& n) { n.Ide.finNFe = fnDevolucao; },
       {"871-Rejeição: O campo Meio de Pagamento deve ser preenchido com a opção Sem Pagamento"}},
      {"return paid twice",
       55,
       [](TNFe& n) {
         n.Ide.finNFe = fnDevolucao;
         // The two payments still add up to the total, 4 + 6 = 10, so the amounts give no
         // complaint. Rule 871 looks at the payments one by one and therefore speaks twice.
         n.pag[0].vPag = C(4);
         n.pag.Add().vPag = C(6);
       },
       {"871-Rejeição: O campo Meio de Pagamento deve ser preenchido com a opção Sem Pagamento",
        "871-Rejeição: O campo Meio de Pagamento deve ser preenchido com a opção Sem Pagamento"}},
  };
  for (const CasoItens& caso : casos) {
    // Every row gets a newly built note, so no change leaks into the next one.
    TNFe nfe = NotaSemQuebras(caso.modelo, kAgoraDosItens);
    caso.mudar(nfe);
    EXPECT_EQ(Regras(nfe), Frases(caso.linhas)) << caso.nome << " (model " << caso.modelo << ")";
  }
}

// The counterpart of the table above: near misses, permitted exceptions, and changes whose rule
// does not apply to the model or layout. The expected text is fixed as empty, so the rows leave
// their list of lines empty and it is not read.
TEST(RegrasItensTotais, PassesWhatOnlyLooksLikeABreak) {
  const CasoItens casos[] = {
      {"CFOP with punctuation", 65, [](TNFe& n) { Prod(n).CFOP = "5.405"; }, {}},
      {"service item left out of the goods",
       55,
       [](TNFe& n) {
         // Rule 777 refuses the incomplete 6109, yet it lets 00 through. The totals are redone
         // after the change, so that they treat the item as the rules do.
         Prod(n).NCM = "00";
         TotalizarItens(n);
       },
       {}},
      {"ICMS a cent from base times rate",
       55,
       [](TNFe& n) {
         // Exactly one cent above 10 x 18% = 1.80: the limit itself is still accepted.
         Imp(n).ICMS.vICMS = C(1.81);
         TotalizarItens(n);
       },
       {}},
      {"ICMS of a large base a cent off",
       55,
       [](TNFe& n) {
         Imp(n).ICMS.vBC = C(1000000);
         // One cent below 180000.00, showing that the tolerance works in both directions and on
         // large amounts.
         Imp(n).ICMS.vICMS = C(179999.99);
         TotalizarItens(n);
       },
       {}},
      {"no barcode on either unit",
       55,
       [](TNFe& n) {
         // Both fields are filled, so rule 889 is satisfied, and neither holds a barcode, so rules
         // 885 and 886 find no mismatch between the units.
         Prod(n).cEAN = "SEM GTIN";
         Prod(n).cEANTrib = "SEM GTIN";
       },
       {}},
      {"gas complete", 55, GLP, {}},
      {"item out of the total adds nothing",
       55,
       [](TNFe& n) {
         // A copy of the first item, changed before it is added. The totals are deliberately not
         // redone: were this item summed, the ICMS base would come to 60 instead of 10 and rule
         // 531 would report it.
         TDetCollectionItem fora = n.Det.at(0);
         fora.Prod.IndTot = itNaoSomaTotalNFe;
         fora.Imposto.ICMS.vBC = C(50);
         // 18% of 50 is 9, so the extra item also keeps to rule 528, which compares tax with base
         // and rate.
         fora.Imposto.ICMS.vICMS = C(9);
         n.Det.push_back(fora);
       },
       {}},
      {"relieved ICMS added back to the total",
       55,
       [](TNFe& n) {
         Imp(n).ICMS.vICMSDeson = C(1);
         TotalizarItens(n);
         // With 1.00 of ICMS relieved, the rule also accepts a total that is higher by that same
         // amount than the one just worked out.
         Tot(n).vNF += C(1);
         // The payment follows the total. Left behind, it could bring in the payment rules and
         // blur what the case shows.
         n.pag[0].vPag = Tot(n).vNF;
       },
       {}},
      {"import with a total of its own",
       55,
       [](TNFe& n) {
         Prod(n).CFOP = "3102";
         // Three more than the items add up to. On a domestic item even a ten-thousandth breaks
         // rule 610, but the import CFOP takes the note's total out of that check.
         Tot(n).vNF += C(3);
         n.pag[0].vPag = Tot(n).vNF;
       },
       {}},
      {"interstate fuel consumed elsewhere",
       55,
       [](TNFe& n) {
         // On its own this breaks rule 772, because both parties are in the same state. Fuel with
         // a state of consumption other than that one is the exception.
         n.Ide.idDest = doInterestadual;
         Prod(n).comb.cProdANP = 320102001;
         Prod(n).comb.UFcons = "RJ";
       },
       {}},
      {"paid over with the right change",
       55,
       [](TNFe& n) {
         // 15 paid less a total of 10 leaves the 5 given as change.
         n.pag[0].vPag = C(15);
         n.pag.vTroco = C(5);
       },
       {}},
      {"return without payment",
       55,
       [](TNFe& n) {
         // A return must be marked as having no payment. The same purpose with the payment left in
         // cash breaks rule 871.
         n.Ide.finNFe = fnDevolucao;
         n.pag[0].tPag = fpSemPagamento;
       },
       {}},
      {"adjustment paid in cash, short",
       55,
       [](TNFe& n) {
         // The demand for no payment made of a return is not made of an adjustment, so cash is
         // accepted here.
         n.Ide.finNFe = fnAjuste;
         n.pag[0].vPag = C(1);
       },
       {}},
      // Rules of the other model, or of layout 4.00, are not applied.
      {"NF-e with CST 50", 55, [](TNFe& n) { Imp(n).ICMS.CST = cst50; }, {}},
      {"NF-e with a CFOP out of the NFC-e list", 55, [](TNFe& n) { Prod(n).CFOP = "5949"; }, {}},
      {"NF-e paid short", 55, [](TNFe& n) { n.pag[0].vPag = C(1); }, {}},
      {"NFC-e gas without its starting value",
       65,
       [](TNFe& n) {
         // The same change breaks rule 856 on model 55; on model 65 that rule is skipped.
         GLP(n);
         Prod(n).comb.vPart = Currency();
       },
       {}},
      {"NFC-e with an FCP-ST total of its own", 65, [](TNFe& n) { Tot(n).vFCPST += C(1); }, {}},
      {"NFC-e 3.10 without barcode field",
       65,
       [](TNFe& n) {
         // The empty barcode field is accepted under this layout, while a blank one in the default
         // layout breaks rule 889. The payment still equals the total, so the 3.10 payment rule is
         // satisfied too.
         n.infNFe.SetVersao(3.10);
         Prod(n).cEAN = "";
       },
       {}},
  };
  for (const CasoItens& caso : casos) {
    TNFe nfe = NotaSemQuebras(caso.modelo, kAgoraDosItens);
    caso.mudar(nfe);
    EXPECT_EQ(Regras(nfe), "") << caso.nome << " (model " << caso.modelo << ")";
  }
}

TEST(RegrasItensTotais, ItemMessagesCarryTheZeroBasedPosition) {
  // Three items, with faults in the second and third, so the position in the message cannot be
  // right by chance as it could be with a single item.
  TNFe nfe = NotaSemQuebrasComItens(55, 3, kAgoraDosItens);
  Prod(nfe, 1).cEAN = "";
  // The built items carry barcodes. Clearing the sales unit alone would leave a barcode on the
  // taxed unit and add rule 886 to the result.
  Prod(nfe, 1).cEANTrib = "SEM GTIN";
  Prod(nfe, 2).CNPJFab = "11222333000180";
  // Messages follow the order of the items. Rule 489 names no position, so its text does not tell
  // which item is meant.
  EXPECT_EQ(Regras(nfe), Frases({"889-Rejeição: Obrigatória a informação do GTIN para o produto [nItem:1]",
                                 "489-Rejeição: CNPJFab informado inválido (DV ou zeros)"}));
}

// The import CFOP alone is enough for rule 743, as no import tax value is set here.
TEST(RegrasItensTotais, AnImportItemInAnNFCeBreaksItsRulesAndLeavesTheTotalUnchecked) {
  TNFe nfe = NotaSemQuebras(65, kAgoraDosItens);
  Prod(nfe).CFOP = "3102";
  // One above the sum of the items, which rule 610 would report on a domestic sale. Its absence
  // from the expected text shows that the check was skipped.
  Tot(nfe).vNF += C(1);
  nfe.pag[0].vPag = Tot(nfe).vNF;
  EXPECT_EQ(Regras(nfe), Frases({"725-Rejeição: NFC-e com CFOP inválido", "743-Rejeição: NFC-e com grupo do II"}));
}

// The same note is judged three times, so the difference between the results comes from the sale
// type and the total alone.
TEST(RegrasItensTotais, DirectBillingLeavesTheSubstitutionOutOfTheTotal) {
  TNFe nfe = NotaSemQuebras(55, kAgoraDosItens);
  Imp(nfe).ICMS.vBCST = C(10);
  Imp(nfe).ICMS.vICMSST = C(2);
  TotalizarItens(nfe);  // vNF with the ST: 12
  EXPECT_EQ(Regras(nfe), "");
  // Under direct billing the substitution tax of 2 no longer belongs to the total, so the rule now
  // expects 10 and the 12 still on the note is refused.
  Prod(nfe).veicProd.tpOP = toFaturamentoDireto;
  EXPECT_EQ(Regras(nfe),
            Frases({"610-Rejeição: Total da NF difere do somatório dos Valores compõe o valor Total da NF."}));
  // Total and payment both come down to 10, which satisfies rule 610 and leaves no overpayment
  // behind.
  Tot(nfe).vNF = C(10);
  nfe.pag[0].vPag = C(10);
  EXPECT_EQ(Regras(nfe), "");
}

TEST(RegrasItensTotais, TheWholeRunHeadsTheSentencesWithTheNoteNumber) {
  TNFe nfe = NotaSemQuebras(55, kAgoraDosItens);
  // Breaks rule 531 alone, so the result shows one heading followed by one sentence. A run without
  // faults returns an empty text, heading included.
  Tot(nfe).vBC += C(1);
  TConfiguracoesNFe configuracoes;
  configuracoes.WebServices().SetUF("SP");
  configuracoes.WebServices().SetAmbiente(nfe.Ide.tpAmb);
  const std::string texto = ValidarRegrasdeNegocios(nfe, configuracoes, kAgoraDosItens);
  EXPECT_EQ(texto,
            "Erro(s) nas Regras de negócios da nota 123: 531-Rejeição: Total da BC ICMS difere do somatório dos "
            "itens.");
}

TEST(RegrasItensTotais, ASumBeyondTheMoneysRangeRaisesInsteadOfWrapping) {
  TNFe nfe = NotaSemQuebrasComItens(55, 2, kAgoraDosItens);
  // Each freight is 2^62 units and fits by itself. Two of them make 2^63, one more than a signed
  // 64-bit integer can hold.
  for (TDetCollectionItem& item : nfe.Det) item.Prod.vFrete = Currency::FromUnits(INT64_MAX / 2 + 1);
  // The exception must reach the caller. A wrapped sum would turn negative and be compared with
  // the total as if it were a real amount.
  EXPECT_THROW(Regras(nfe), core::CurrencyOverflow);
}

}  // namespace
}  // namespace kvt::nfe
