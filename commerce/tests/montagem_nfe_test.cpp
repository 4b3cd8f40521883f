// An invoice written through the generic data API, with sales-order
// receivables behind it, assembled into the NF-e document model, written
// by the NF-e writer and checked against the layout's schema: the tax
// regime picks CST or CSOSN, cards carry their brand, other purposes
// reference their NF-e and pay nothing, payments add up to vNF, a barcode
// that is no GTIN says "SEM GTIN", and codes that are no numbers are
// refused before anything is read.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commerce/invoices/montagem_nfe.h"
#include "commerce/invoices/notas_fiscais.h"
#include "commerce/tests/nota_fiscal_teste.h"
#include "core/errors/excecoes_web_service.h"
#include "core/money/currency.h"
#include "nfe/model/document/nfe.h"
#include "testing/nfe/escrita_nfe.h"
#include "testing/nfe/esquema_nfe.h"

namespace kvt::commerce::testes {
namespace {

using nlohmann::json;

// Follows a stored invoice until it is NF-e XML. A test inserts the invoice, its items and its
// receivables through the inherited helpers, Montar loads the row by key and fills an in-memory
// document, and Escrever turns that into XML whose elements are read back by XPath. Items go in
// before receivables, because a receivable is tied to an item's key. The assembly reads the
// database when Montar runs, so rows changed before that call show in the document. The refusal
// test stops at Montar and looks at the exception and the item list.
constexpr const char* kChaveReferenciada = "35240311222333000181550010000001231000000417";

class MontagemNFeTest : public NotaFiscalTeste {
 protected:
  // The fields are loaded first because MontarNFe works from the row held in nota. The issue time
  // is fixed at 10:00 on 14 December 2026, the date plus 10/24 of a day, so that a test can
  // compare it exactly. With baseTeste true the document is for taHomologacao.
  NFeMontada Montar(int chave, nfe::TNFe& documento, bool baseTeste = false) {
    TBD_NotaFiscal nota(ctx());
    nota.ObterCampos(chave);
    return MontarNFe(ctx(), nota, documento, core::DateTime::FromDate(2026, 12, 14) + 10.0 / 24, baseTeste);
  }

  // The assembled document as the writer writes it; it must be one the
  // schema accepts.
  std::string Escrever(nfe::TNFe& documento) {
    documento.infNFe.SetVersao(4.0);
    // The writer works on the caller's document: after Gerar its Ide.cNF holds the drawn code,
    // which the identification test reads back.
    nfe::TNFeW w = kvt::teste::Escritor(documento);
    EXPECT_TRUE(kvt::teste::Gerar(w)) << kvt::teste::Alertas(w);
    const std::string xml = w.Gerador.ArquivoFormatoXML;
    EXPECT_EQ(kvt::teste::ErrosEsquema(xml), "") << xml;
    return xml;
  }

};


using kvt::teste::Texto;
using kvt::teste::Textos;
using Lista = std::vector<std::string>;

TEST_F(MontagemNFeTest, TheAssembledInvoiceIsASchemaValidDocumentOfTheDecidedForm) {
  struct Caso {
    const char* nome;
    // Columns that replace NovaNota's defaults. Empty braces make a null json, over which the
    // helper's loop runs zero times.
    json nota;
    std::vector<json> itens;
    // The values need not add up to vNF. In the first case they total 8.00 against 7.62: 762 × 5/8
    // is 476.25 cents, so 4.76, and 7.62 - 4.76 leaves 2.86.
    std::vector<std::pair<double, bool>> contas;  // value, paid by card
    // What the written document says.
    std::string icms;  // the ICMS code element and its value, "CST=00"
    Lista tPag;
    Lista vPag;
    // The default item gives 3 × 2.50 = 7.50 plus freight 0.125, written as 0.12, so 7.62. The
    // second item of the simples case adds 1 × 2.50 and freight 0.375: 10.00 plus 0.50 is 10.50.
    std::string vNF;
    std::string xLgrEmit;
    // A GTIN needs a valid length and check digit. For 789123456789 the weighted sum is 36 + 3 ×
    // 33 = 135, so the digit is 5: a final 4 is refused, and so is the three-digit 123.
    Lista cEAN;
    std::string tBand;   // of the first card payment, "<none>" without
    std::string refNFe;  // "<none>" without
  };
  const Caso casos[] = {
      {"normal regime, cash rescaled to vNF",
       {},
       {json::object()},
       {{5.0, false}, {3.0, false}},
       "CST=00",
       {"01", "01"},
       // 7.62 shared 5:3 in cents, the last taking the remainder.
       {"4.76", "2.86"},
       "7.62",
       "Rua das Flores",
       {"7891234567895"},
       "<none>",
       "<none>"},
      {"simples regime, card with its brand",
       {{"NEMIT_REGIME", 0}},
       {json::object(), {{"TCODIGO_BARRAS", "123"}, {"NVALOR_FRETE", 0.375}, {"NQUANTIDADE", 1.0}}},
       {{7.62, true}, {2.88, false}},
       "CSOSN=102",
       {"03", "01"},
       {"7.62", "2.88"},
       "10.50",
       "Rua das Flores",
       {"7891234567895", "SEM GTIN"},
       "02",
       "<none>"},
      {"return with its referenced NF-e pays nothing",
       {{"NFINALIDADE", 3}, {"TNFE_REFERENCIADA", kChaveReferenciada}},
       {json::object()},
       {{5.0, false}},
       "CST=00",
       {"90"},
       {"0.00"},
       "7.62",
       "Rua das Flores",
       {"7891234567895"},
       "<none>",
       kChaveReferenciada},
      {"street kind 7 writes no word, no receivable pays nothing",
       {{"NEMIT_TIPO_LOGRADOURO", 7}},
       {{{"TCODIGO_BARRAS", "7891234567894"}}},
       {},
       "CST=00",
       {"90"},
       {"0.00"},
       "7.62",
       "das Flores",
       {"SEM GTIN"},
       "<none>",
       "<none>"},
  };
  int numero = 0;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    const int nota = NovaNota(++numero, c.nota);
    // Key of the first item, 0 until one is stored.
    int primeiro = 0;
    for (const json& item : c.itens) {
      const int chave = NovoItem(nota, item);
      if (primeiro == 0) primeiro = chave;
    }
    // All receivables hang on the first item, each through a sales order of its own, so two of
    // them mean two orders behind one invoice item.
    for (const auto& [valor, cartao] : c.contas) NovaConta(primeiro, valor, cartao);

    nfe::TNFe documento;
    const NFeMontada montada = Montar(nota, documento);
    EXPECT_EQ(montada.ufWebServices, "SP");
    const std::string xml = Escrever(documento);

    // The wildcard stands for the ICMS group, whose element name changes with the tax code.
    // "CST=00" splits at the equals sign into the element CST and the value 00.
    const std::string grupo = "//n:det[1]/n:imposto/n:ICMS/*/n:" + c.icms.substr(0, c.icms.find('='));
    EXPECT_EQ(Texto(xml, grupo), c.icms.substr(c.icms.find('=') + 1));
    EXPECT_EQ(Textos(xml, "//n:pag/n:detPag/n:tPag"), c.tPag);
    EXPECT_EQ(Textos(xml, "//n:pag/n:detPag/n:vPag"), c.vPag);
    EXPECT_EQ(Texto(xml, "//n:total/n:ICMSTot/n:vNF"), c.vNF);
    EXPECT_EQ(Texto(xml, "//n:enderEmit/n:xLgr"), c.xLgrEmit);
    EXPECT_EQ(Textos(xml, "//n:det/n:prod/n:cEAN"), c.cEAN);
    // The items give only TCODIGO_BARRAS, so the taxable unit's barcode has to follow it, "SEM
    // GTIN" included.
    EXPECT_EQ(Textos(xml, "//n:det/n:prod/n:cEANTrib"), c.cEAN);
    EXPECT_EQ(Texto(xml, "//n:detPag/n:card/n:tBand"), c.tBand);
    EXPECT_EQ(Texto(xml, "//n:ide/n:NFref/n:refNFe"), c.refNFe);
    // The totals agree with the items the document carries.
    EXPECT_EQ(Texto(xml, "//n:total/n:ICMSTot/n:vFrete"), c.itens.size() == 2 ? "0.50" : "0.12");
    // The bill states the full vNF even where the payment is code 90 with 0.00.
    EXPECT_EQ(Texto(xml, "//n:cobr/n:fat/n:vLiq"), c.vNF);
  }
}

TEST_F(MontagemNFeTest, IdentificationFollowsTheRowAndTheKeyCodeIsTheWriters) {
  // NTIPO_EMISSAO holds the enum's ordinal, not the layout's code: 1 becomes teContingencia, which
  // is written as 2.
  const int nota = NovaNota(501, {{"NTIPO_EMISSAO", 1},
                                  {"NINDICADOR_PAGAMENTO", 1},
                                  {"NDEST_TIPO_PESSOA", "0"},
                                  {"TDEST_IE", "isento"},
                                  {"TDEST_CPF_CNPJ", "11444777000161"}});
  const int item = NovoItem(nota, {{"NQUANTIDADE", 1.2345}, {"NVALOR_UNITARIO", 2.0}});
  NovaConta(item, 9.99, true);
  // Changed after the card payment was stored but before Montar: the assembly takes debit and
  // brand from the operator's row as it stands then.
  Executar("UPDATE TOPERADORAS_CARTAO SET LDEBITO = 1, NBANDEIRA = 0");
  nfe::TNFe documento;
  const NFeMontada montada = Montar(nota, documento, true);
  EXPECT_EQ(montada.formaEmissao, nfe::teContingencia);
  EXPECT_EQ(montada.emissao, core::DateTime::FromDate(2026, 12, 14) + 10.0 / 24);
  const nfe::TIde& ide = documento.Ide;
  EXPECT_EQ(ide.tpNF, nfe::tnSaida);  // NULL in the row
  EXPECT_EQ(ide.tpEmis, nfe::teContingencia);
  EXPECT_EQ(ide.tpAmb, nfe::taHomologacao);
  EXPECT_EQ(ide.indPag, nfe::ipPrazo);
  EXPECT_EQ(ide.indFinal, nfe::cfConsumidorFinal);
  EXPECT_EQ(ide.cUF, 35);
  EXPECT_EQ(ide.cMunFG, 3550308);
  // Zero leaves the code for the writer to draw.
  EXPECT_EQ(ide.cNF, 0);
  EXPECT_EQ(documento.Dest.indIEDest, nfe::inIsento);
  EXPECT_EQ(documento.Dest.IE, "");
  // "01001-000" loses its hyphen and, as an integer, its leading zero.
  EXPECT_EQ(documento.Emit.EnderEmit.CEP, 1001000);
  EXPECT_EQ(documento.Dest.EnderDest.xLgr, "Avenida Paulista");
  const nfe::TProd& prod = documento.Det.at(0).Prod;
  EXPECT_EQ(prod.qCom, core::Currency(1.2345));
  // The same 1.2345 keeps four decimals in qCom and comes out with two in qTrib.
  EXPECT_EQ(prod.qTrib, core::Currency(1.23));
  EXPECT_EQ(prod.CFOP, "5102");
  // Fatal on failure, because the lines below index the first payment.
  ASSERT_EQ(documento.pag.Count(), 1);
  EXPECT_EQ(documento.pag[0].tPag, nfe::fpCartaoDebito);
  EXPECT_EQ(documento.pag[0].tBand, nfe::bcOutros);
  EXPECT_EQ(documento.pag[0].tpIntegra, nfe::tiPagNaoIntegrado);
  EXPECT_EQ(documento.pag[0].CNPJ, "11444777000161");
  EXPECT_EQ(documento.pag[0].cAut, "AUT-77");

  // The written key carries the writer's drawn code, never the invoice key.
  const std::string xml = Escrever(documento);
  const std::string cNF = Texto(xml, "//n:ide/n:cNF");
  // The XML pads the code with zeros to eight digits, so 417 would read 00000417. The unsigned
  // subtraction needs a code of at most eight digits.
  EXPECT_EQ(cNF, std::string(8 - std::to_string(documento.Ide.cNF).size(), '0') + std::to_string(documento.Ide.cNF));
  EXPECT_NE(documento.Ide.cNF, nota);
  EXPECT_EQ(Texto(xml, "//n:ide/n:tpAmb"), "2");
  EXPECT_EQ(Texto(xml, "//n:ide/n:tpEmis"), "2");
}

TEST_F(MontagemNFeTest, CodesThatAreNoNumbersAreRefusedByName) {
  struct Caso {
    json campos;
    std::string erro;
  };
  // The messages contain the invoice numbers, so the order of the cases matters. The third one
  // uses city 9002, since a city with its own IBGE code would replace the invoice's value.
  const Caso casos[] = {
      {{{"TEMIT_CEP", "ABC-DEF"}}, "O CEP do emitente da nota fiscal nº 601 não é um número válido: 'ABC-DEF'."},
      {{{"TDEST_CEP", ""}}, "O CEP do destinatário da nota fiscal nº 602 não é um número válido: ''."},
      {{{"NCHCIDADE_DEST", 9002}, {"TDEST_CODIGO_MUNICIPIO", "SP"}},
       "O código do município do destinatário da nota fiscal nº 603 não é um número válido: 'SP'."},
      {{{"NEMIT_REGIME", 7}}, "O valor 7 do campo NEMIT_REGIME da nota fiscal nº 604 não é válido."},
  };
  // Incremented before use, so the first case is invoice 601.
  int numero = 600;
  for (const Caso& c : casos) {
    const int nota = NovaNota(++numero, c.campos);
    // Without a stored item the final check on Det would hold even if the assembly had gone on to
    // read items.
    NovoItem(nota, json::object());
    nfe::TNFe documento;
    try {
      Montar(nota, documento);
      ADD_FAILURE() << "accepted: " << c.erro;
    } catch (const core::TExcecoesWebService& e) {
      EXPECT_EQ(std::string(e.what()), c.erro);
    }
    EXPECT_TRUE(documento.Det.empty()) << c.erro;
  }
}

}  // namespace
}  // namespace kvt::commerce::testes
