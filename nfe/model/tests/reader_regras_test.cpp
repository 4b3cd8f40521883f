// The reader's rules on small notes written for each case: the frame
// (Id, version, what is an NF-e), layout versions, defaults of absent
// tags, the ICMS/IPI situations the group names decide, and every refusal
// of bad input with the group and tag it names.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/money/currency.h"
#include "core/types/date_time.h"
#include "nfe/model/document/nfe.h"
#include "nfe/model/reader/nfe_r.h"
#include "testing/nfe/documentos_nfe.h"
#include "nfe/model/xml/analise_xml.h"

namespace kvt::nfe {
namespace {

namespace documentos = teste::documentos;

using core::Currency;
using core::DateTime;

// Turns a literal into the type of the model's amount fields, so comparisons are made on
// Currency's four decimals.
Currency Moeda(double valor) { return Currency(valor); }

// Builds an item that has both required groups, prod and imposto. A tag passed in prodExtra
// overrides the default of the same name: with "<qCom>1,2,3</qCom>" the item holds two qCom and
// the bad one is read.
std::string ItemSimples(int nItem = 1, const std::string& prodExtra = {}, const std::string& impostoExtra = {}) {
  // The first element of a name is the one read: the extras come first.
  return "<det nItem=\"" + std::to_string(nItem) + "\"><prod>" + prodExtra +
         "<cProd>A</cProd><qCom>1</qCom><vUnCom>1</vUnCom><indTot>1</indTot></prod><imposto>" + impostoExtra +
         "</imposto></det>";
}

// A note cut down to what each test looks at; every part can be replaced.
struct Nota {
  // Raw text of the attributes, quotes included, so a test can drop one, misspell it or change the
  // kind of quote.
  std::string atributos = "versao=\"4.00\" Id=\"NFe" + std::string(documentos::kChave) + "\"";
  // The note is an exit (tpNF 1) unless a test replaces this, which matters to the tests on the
  // IPI situation.
  std::string ide = "<ide><cNF>1</cNF><tpNF>1</tpNF><dhEmi>2019-05-10T14:30:00-03:00</dhEmi></ide>";
  std::string emit = "<emit><CNPJ>11222333000181</CNPJ><enderEmit><UF>SP</UF></enderEmit></emit>";
  std::string dest = "<dest><CPF>12345678909</CPF><indIEDest>9</indIEDest></dest>";
  // One item. Tests either replace the text or append further items to it.
  std::string itens = ItemSimples();
  std::string total = "<total><ICMSTot><vNF>1.00</vNF></ICMSTot></total>";
  std::string transp = "<transp><modFrete>9</modFrete></transp>";
  std::string pag = "<pag><detPag><tPag>01</tPag><vPag>1.00</vPag></detPag></pag>";
  std::string depois;  // after the payment, inside infNFe
  std::string fora;    // after infNFe, inside NFe

  // Joins the parts without checking them: clearing a part removes its group altogether, and a
  // malformed part goes to the reader as it is. The default note has no signature, protocol or
  // billing group.
  std::string Texto() const {
    return "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe " + atributos + ">" + ide + emit + dest +
           itens + total + transp + pag + depois + "</infNFe>" + fora + "</NFe>";
  }
};

// Reads through TNFe::SetXMLString, the model's own entry point, and lets its exceptions out. For
// expected refusals use EXPECT_THROW or ErroAoLer.
TNFe LerNota(const std::string& xml) {
  TNFe nfe;
  nfe.SetXMLString(xml);
  return nfe;
}
TNFe LerNota(const Nota& nota) { return LerNota(nota.Texto()); }

// The message of the error reading `xml` raises; empty when it reads.
std::string ErroAoLer(const std::string& xml) {
  try {
    // The note that was read is thrown away; what counts is whether reading it raises. Catching
    // std::exception lets the same helper report any refusal by its message, whatever its type.
    LerNota(xml);
  } catch (const std::exception& e) {
    return e.what();
  }
  return {};
}

// Takes the default note, applies one change and returns it, so a test states just what differs
// from a note that reads well.
Nota Com(const std::function<void(Nota&)>& mudar) {
  Nota nota;
  mudar(nota);
  return nota;
}

TEST(LeitorNFeQuadro, VersaoEId) {
  struct Caso {
    std::string atributos;
    double versao;
    // Empty when the attributes must be accepted; versao is compared in that case alone.
    std::string erro;
  };
  const std::string id = "Id=\"NFe" + std::string(documentos::kChave) + "\"";
  // The version may use a comma, so "3,10" is 3.1, and single quotes are accepted. An Id of just
  // "NFe", with no key after it, counts as missing. A version that is not a number, negative or
  // zero gets the same message as an absent one.
  const Caso casos[] = {
      {"versao=\"4.00\" " + id, 4.0, ""},
      {"versao=\"3,10\" " + id, 3.1, ""},
      {"versao='2.00' Id='NFe123'", 2.0, ""},
      {"versao=\"4.00\" Id=\"NFe\"", 0, "Não encontrei o atributo: Id"},
      {"versao=\"4.00\"", 0, "Não encontrei o atributo: Id"},
      {id, 0, "Não encontrei o atributo: versao"},
      {"versao=\"quatro\" " + id, 0, "Não encontrei o atributo: versao"},
      {"versao=\"-1\" " + id, 0, "Não encontrei o atributo: versao"},
      {"versao=\"0\" " + id, 0, "Não encontrei o atributo: versao"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.atributos);
    const Nota nota = Com([&](Nota& n) { n.atributos = caso.atributos; });
    EXPECT_EQ(ErroAoLer(nota.Texto()), caso.erro);
    // Refused rows are not read again, since LerNota would throw and end the test.
    if (caso.erro.empty()) {
      EXPECT_EQ(LerNota(nota).infNFe.Versao(), caso.versao);
    }
  }
}

TEST(LeitorNFeQuadro, TextoQueNaoEhNFe) {
  const std::string naoNFe = "O XML não é de uma NF-e: grupos <NFe> e <infNFe> não encontrados";
  // Text that is well-formed but of another kind gets this message, and so does an empty text. The
  // wrapper alone is not enough: <NFe> without <infNFe> is refused as well.
  EXPECT_EQ(ErroAoLer(""), naoNFe);
  EXPECT_EQ(ErroAoLer("<CTe><infCte versao=\"3.00\" Id=\"CTe1\"/></CTe>"), naoNFe);
  EXPECT_EQ(ErroAoLer("<NFe><outro/></NFe>"), naoNFe);
  // Broken XML is a different error type, ErroXml, so a caller can tell a damaged text from a
  // document of another kind.
  EXPECT_THROW(LerNota("<NFe><infNFe>"), ErroXml);
  EXPECT_THROW(LerNota("texto solto"), ErroXml);
  // A DTD could define entities: refused by the parser, never expanded.
  EXPECT_THROW(LerNota("<!DOCTYPE NFe [<!ENTITY x \"y\">]><NFe/>"), ErroXml);
}

TEST(LeitorNFeQuadro, GruposObrigatorios) {
  struct Caso {
    // Changes the default note so that one group is missing; the rest stays readable, so the
    // refusal has a single cause.
    std::function<void(Nota&)> mudar;
    std::string erro;
  };
  // The message names the missing group and the path of its parent. Repeated groups are numbered
  // from one by position: a second item without prod is det[2]. The recipient is not in this table
  // because it is optional, as the test on absent values shows.
  const Caso casos[] = {
      {[](Nota& n) { n.ide.clear(); }, "Grupo obrigatório <ide> não encontrado em <NFe/infNFe>"},
      {[](Nota& n) { n.emit.clear(); }, "Grupo obrigatório <emit> não encontrado em <NFe/infNFe>"},
      {[](Nota& n) { n.itens.clear(); }, "Grupo obrigatório <det> não encontrado em <NFe/infNFe>"},
      {[](Nota& n) { n.total.clear(); }, "Grupo obrigatório <total> não encontrado em <NFe/infNFe>"},
      {[](Nota& n) { n.total = "<total/>"; }, "Grupo obrigatório <ICMSTot> não encontrado em <NFe/infNFe/total>"},
      {[](Nota& n) { n.transp.clear(); }, "Grupo obrigatório <transp> não encontrado em <NFe/infNFe>"},
      {[](Nota& n) { n.pag.clear(); }, "Grupo obrigatório <pag> não encontrado em <NFe/infNFe>"},
      {[](Nota& n) { n.itens += "<det nItem=\"2\"><imposto/></det>"; },
       "Grupo obrigatório <prod> não encontrado em <NFe/infNFe/det[2]>"},
      {[](Nota& n) { n.itens = "<det nItem=\"1\"><prod><cProd>A</cProd></prod></det>"; },
       "Grupo obrigatório <imposto> não encontrado em <NFe/infNFe/det[1]>"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.erro);
    // The whole message is compared, so a change to its wording or to the path format has to be
    // made here too.
    EXPECT_EQ(ErroAoLer(Com(caso.mudar).Texto()), caso.erro);
  }
}

TEST(LeitorNFeQuadro, ValoresMalFormadosNomeiamGrupoETag) {
  struct Caso {
    std::function<void(Nota&)> mudar;
    std::string erro;
  };
  // Two messages are told apart: invalid content, which quotes the text found, and a required
  // value that is absent. The rows also fix what is checked beyond the form: amounts too large for
  // the field, a month 13, a 30 February, an offset without minutes, and a dhEmi with no time. An
  // item number of 0 is refused although items are numbered by their order.
  const Caso casos[] = {
      {[](Nota& n) { n.itens = ItemSimples(1, "<qCom>1,2,3</qCom>"); },
       "Conteúdo inválido em qCom do grupo <NFe/infNFe/det[1]/prod>: 1,2,3"},
      {[](Nota& n) { n.itens = ItemSimples(1, "<vUnCom>dez</vUnCom>"); },
       "Conteúdo inválido em vUnCom do grupo <NFe/infNFe/det[1]/prod>: dez"},
      {[](Nota& n) { n.total = "<total><ICMSTot><vNF>99999999999999999.00</vNF></ICMSTot></total>"; },
       "Conteúdo inválido em vNF do grupo <NFe/infNFe/total/ICMSTot>: 99999999999999999.00"},
      {[](Nota& n) { n.ide = "<ide><cUF>3S</cUF></ide>"; }, "Conteúdo inválido em cUF do grupo <NFe/infNFe/ide>: 3S"},
      {[](Nota& n) { n.ide = "<ide><dhEmi>2019-13-01T10:00:00-03:00</dhEmi></ide>"; },
       "Conteúdo inválido em dhEmi do grupo <NFe/infNFe/ide>: 2019-13-01T10:00:00-03:00"},
      {[](Nota& n) { n.ide = "<ide><dhEmi>2019-05-10T14:30:00-3</dhEmi></ide>"; },
       "Conteúdo inválido em dhEmi do grupo <NFe/infNFe/ide>: 2019-05-10T14:30:00-3"},
      {[](Nota& n) { n.ide = "<ide><dhEmi>2019-05-10</dhEmi></ide>"; },
       "Conteúdo inválido em dhEmi do grupo <NFe/infNFe/ide>: 2019-05-10"},
      {[](Nota& n) { n.depois = "<cobr><dup><dVenc>10/06/2019</dVenc></dup></cobr>"; },
       "Conteúdo inválido em dVenc do grupo <NFe/infNFe/cobr/dup[1]>: 10/06/2019"},
      {[](Nota& n) { n.itens = ItemSimples(1, "<rastro><dVal>2019-02-30</dVal></rastro>"); },
       "Conteúdo inválido em dVal do grupo <NFe/infNFe/det[1]/prod/rastro[1]>: 2019-02-30"},
      {[](Nota& n) { n.itens = "<det nItem=\"x\"><prod/><imposto/></det>"; },
       "Conteúdo inválido em nItem do grupo <NFe/infNFe/det[1]>: x"},
      {[](Nota& n) { n.itens = "<det nItem=\"0\"><prod/><imposto/></det>"; },
       "Conteúdo inválido em nItem do grupo <NFe/infNFe/det[1]>: 0"},
      {[](Nota& n) { n.itens = "<det><prod/><imposto/></det>"; }, "Falta nItem no grupo <NFe/infNFe/det[1]>"},
      {[](Nota& n) { n.transp = "<transp><modFrete>0</modFrete><retTransp><vServ>1</vServ></retTransp></transp>"; },
       "Falta cMunFG no grupo <NFe/infNFe/transp/retTransp>"},
      {[](Nota& n) { n.depois = "<cana><forDia><qtde>1</qtde></forDia></cana>"; },
       "Falta dia no grupo <NFe/infNFe/cana/forDia[1]>"},
      {[](Nota& n) { n.depois = "<cana><forDia dia=\"um\"><qtde>1</qtde></forDia></cana>"; },
       "Conteúdo inválido em dia do grupo <NFe/infNFe/cana/forDia[1]>: um"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.erro);
    EXPECT_EQ(ErroAoLer(Com(caso.mudar).Texto()), caso.erro);
  }
}

TEST(LeitorNFeQuadro, CodigoDesconhecidoEhErro) {
  struct Caso {
    std::function<void(Nota&)> mudar;
    std::string erro;
  };
  // These values are well formed but have no meaning in their table, so they are refused instead
  // of falling back to a default. Note the path for a bad CST: it stops at ICMS and does not name
  // the inner group ICMS00.
  const Caso casos[] = {
      {[](Nota& n) { n.ide = "<ide><tpNF>7</tpNF></ide>"; }, "Código desconhecido em tpNF do grupo <NFe/infNFe/ide>: 7"},
      {[](Nota& n) { n.itens = ItemSimples(1, {}, "<ICMS><ICMS00><CST>11</CST></ICMS00></ICMS>"); },
       "Código desconhecido em CST do grupo <NFe/infNFe/det[1]/imposto/ICMS>: 11"},
      {[](Nota& n) { n.itens = ItemSimples(1, {}, "<ICMS><ICMSSN102><CSOSN>0</CSOSN></ICMSSN102></ICMS>"); },
       "Código desconhecido em CSOSN do grupo <NFe/infNFe/det[1]/imposto/ICMS>: 0"},
      {[](Nota& n) { n.itens = ItemSimples(1, "<indTot>2</indTot>"); },
       "Código desconhecido em indTot do grupo <NFe/infNFe/det[1]/prod>: 2"},
      {[](Nota& n) { n.pag = "<pag><detPag><tPag>7</tPag></detPag></pag>"; },
       "Código desconhecido em tPag do grupo <NFe/infNFe/pag/detPag[1]>: 7"},
      {[](Nota& n) { n.emit = "<emit><CRT>5</CRT></emit>"; }, "Código desconhecido em CRT do grupo <NFe/infNFe/emit>: 5"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.erro);
    EXPECT_EQ(ErroAoLer(Com(caso.mudar).Texto()), caso.erro);
  }
}

// Counterpart of the test above: codes 4 and 17 are accepted by the layout but have no member in
// the enumerations. They must neither be refused nor lost, so the field keeps the text and gives
// it back when converted.
TEST(LeitorNFeQuadro, CodigoQueOLeiauteAceitaSemMembroNaTabelaFicaComoTexto) {
  const TNFe nfe = LerNota(Com([](Nota& n) {
    n.emit = "<emit><CRT>4</CRT></emit>";
    n.pag = "<pag><detPag><tPag>17</tPag><vPag>1.00</vPag></detPag></pag>";
  }));
  EXPECT_EQ(nfe.Emit.CRT.TextoNaoTabelado(), "4");
  // Falling back to the default regime unnoticed would change the meaning of the note, so the kept
  // code must differ from it.
  EXPECT_NE(nfe.Emit.CRT, crtRegimeNormal);
  EXPECT_EQ(CRTToStr(nfe.Emit.CRT), "4");
  // The payment code goes through its own conversion function and must come back unchanged too.
  EXPECT_EQ(FormaPagamentoToStr(nfe.pag[0].tPag), "17");

  // A member given later replaces the kept text.
  TNFe copia = nfe;
  // Assigning a member has to drop the kept text, or the conversion would still give "4".
  copia.Emit.CRT = crtSimplesNacional;
  EXPECT_EQ(CRTToStr(copia.Emit.CRT), "1");
  EXPECT_EQ(copia.Emit.CRT, crtSimplesNacional);
}

// Reads a rich document and then a small one with the same reader into the same note. Whatever the
// second lacks must return to its default.
TEST(LeitorNFeQuadro, LeitorReutilizadoNaoGuardaNadaDaNotaAnterior) {
  TNFe nfe;
  TNFeR leitor(nfe);
  leitor.Leitor.SetArquivo(documentos::DocumentoNFeProc(4));
  leitor.LerXml();
  ASSERT_EQ(nfe.Det.size(), 4u);
  // A value set by hand that the small note does not contain. Overwriting the tags found would
  // leave it in place; it disappears only if the reader resets the note before reading.
  nfe.Emit.IEST = "valor posto à mão";

  const Nota pequena;
  leitor.Leitor.SetArquivo(pequena.Texto());
  leitor.LerXml();
  // The reused note must equal one read from scratch. The lines after it name likely leftovers, so
  // a failure shows where to look.
  EXPECT_TRUE(nfe == LerNota(pequena));
  EXPECT_EQ(nfe.Det.size(), 1u);
  EXPECT_EQ(nfe.Emit.IEST, "");
  EXPECT_EQ(nfe.Ide.NFref.size(), 0u);
  EXPECT_EQ(nfe.signature.DigestValue, "");
  EXPECT_EQ(nfe.procNFe.cStat, 0);
  EXPECT_EQ(nfe.Cobr, TCobr());
}

TEST(LeitorNFeQuadro, ErroDeixaOQueFoiLidoAntes) {
  TNFe nfe;
  // The fault is placed in the totals, which the reader reaches after the issuer and the items.
  const Nota nota = Com([](Nota& n) { n.total = "<total><ICMSTot><vNF>x</vNF></ICMSTot></total>"; });
  // A refusal is not rolled back: the parts read before the fault stay in the note. A caller that
  // catches the error must not use the note as if it were complete.
  EXPECT_THROW(nfe.SetXMLString(nota.Texto()), ErroLeituraNFe);
  EXPECT_EQ(nfe.Emit.CNPJCPF, "11222333000181");
  EXPECT_EQ(nfe.Det.size(), 1u);
}

// In layout 2.00 the reader takes the date-only tags and passes over tags that came with later
// layouts, even when the text contains them.
TEST(LeitorNFeVersoes, Layout200LeDatasSemHoraEIgnoraOQueNaoExistia) {
  const TNFe nfe = LerNota(Com([](Nota& n) {
    n.atributos = "versao=\"2.00\" Id=\"NFe1\"";
    // Gives both dEmi of 2010 and dhEmi of 2019, so the date that ends up in the model shows which
    // tag was used.
    n.ide =
        "<ide><indPag>1</indPag><dEmi>2010-05-10</dEmi><dSaiEnt>2010-05-11</dSaiEnt><hSaiEnt>08:15:30</hSaiEnt>"
        "<dhEmi>2019-05-10T14:30:00-03:00</dhEmi><idDest>3</idDest><indFinal>1</indFinal><indPres>9</indPres></ide>";
    n.dest = "<dest><idEstrangeiro>X1</idEstrangeiro><indIEDest>2</indIEDest><IM>9</IM></dest>";
    n.total = "<total><ICMSTot/><ISSQNtot><vServ>10.00</vServ><dCompet>2010-05-10</dCompet></ISSQNtot></total>";
  }));
  EXPECT_EQ(nfe.infNFe.Versao(), 2.0);
  EXPECT_EQ(nfe.Ide.indPag, ipPrazo);
  EXPECT_EQ(nfe.Ide.dEmi, DateTime::FromDate(2010, 5, 10));
  // A date without a time has no offset to keep.
  EXPECT_EQ(nfe.Ide.dEmiFuso, "");
  EXPECT_EQ(nfe.Ide.dSaiEnt, DateTime::FromDate(2010, 5, 11));
  // Here the exit time has its own tag and field, apart from the date in dSaiEnt.
  EXPECT_EQ(nfe.Ide.hSaiEnt, DateTime::FromTime(8, 15, 30));
  // The note says 3, 1 and 9 in these tags, yet the defaults must stay, because the layout does
  // not have them.
  EXPECT_EQ(nfe.Ide.idDest, doInterna);
  EXPECT_EQ(nfe.Ide.indFinal, cfNao);
  EXPECT_EQ(nfe.Ide.indPres, pcNao);
  EXPECT_EQ(nfe.Dest.idEstrangeiro, "");
  // Default of a recipient whose indIEDest was not read. It differs from the value given when a
  // 4.00 note has no recipient at all, tested further down.
  EXPECT_EQ(nfe.Dest.indIEDest, inContribuinte);
  EXPECT_EQ(nfe.Dest.IM, "");
  EXPECT_EQ(nfe.Total.ISSQNtot.vServ, Moeda(10));
  // vServ of the same group is read while dCompet is ignored, so the version is checked tag by tag
  // and not for the group.
  EXPECT_EQ(nfe.Total.ISSQNtot.dCompet, DateTime());
  EXPECT_EQ(nfe.pag, TpagCollection());  // no payments before 3.00
}

TEST(LeitorNFeVersoes, Layout310TemUmPagPorPagamento) {
  const TNFe nfe = LerNota(Com([](Nota& n) {
    n.atributos = "versao=\"3.10\" Id=\"NFe1\"";
    n.pag = "<pag><tPag>01</tPag><vPag>10.00</vPag></pag><pag><tPag>03</tPag><vPag>5.00</vPag><card>"
            "<CNPJ>01425787000104</CNPJ><tBand>06</tBand><cAut>A1</cAut></card></pag>";
  }));
  ASSERT_EQ(nfe.pag.Count(), 2);
  // Paid in cash, with no card group: bcVisa is again just the default brand.
  EXPECT_EQ(nfe.pag[0], (TpagCollectionItem{ipNenhum, fpDinheiro, Moeda(10), tiNaoInformado, "", bcVisa, ""}));
  EXPECT_EQ(nfe.pag[1],
            (TpagCollectionItem{ipNenhum, fpCartaoCredito, Moeda(5), tiNaoInformado, "01425787000104", bcElo, "A1"}));
  EXPECT_EQ(nfe.Ide.dEmiFuso, "-03:00");
}

TEST(LeitorNFeCabecalho, DataHoraGuardaOFusoInformado) {
  struct Caso {
    std::string texto;
    DateTime momento;
    std::string fuso;
  };
  // Shared by all the rows: neither the offset nor a fraction of a second changes the moment
  // stored. "Z" is normalised to "+00:00", .250 is dropped, and a text with no offset is accepted
  // and leaves the offset empty.
  const DateTime momento = DateTime::FromParts({2019, 5, 10}, {14, 30, 0, 0});
  const Caso casos[] = {
      {"2019-05-10T14:30:00-03:00", momento, "-03:00"},
      {"2019-05-10T14:30:00+05:30", momento, "+05:30"},
      {"2019-05-10T14:30:00Z", momento, "+00:00"},
      {"2019-05-10T14:30:00.250-04:00", momento, "-04:00"},
      {"2019-05-10T14:30:00", momento, ""},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.texto);
    const TNFe nfe = LerNota(Com([&](Nota& n) { n.ide = "<ide><dhCont>" + caso.texto + "</dhCont></ide>"; }));
    EXPECT_EQ(nfe.Ide.dhCont, caso.momento);
    EXPECT_EQ(nfe.Ide.dhContFuso, caso.fuso);
  }
}

TEST(LeitorNFeCabecalho, ValoresAusentesEPredefinicoes) {
  const TNFe nfe = LerNota(Com([](Nota& n) {
    n.ide = "<ide><cNF>00000000</cNF></ide>";
    // A country code of 0 is treated like an absent one, so the address falls back to 1058 and
    // "BRASIL".
    n.emit = "<emit><CPF>12345678909</CPF><enderEmit><cPais>0</cPais></enderEmit></emit>";
    n.dest.clear();
  }));
  EXPECT_EQ(nfe.Ide.cNF, -2);  // the key keeps 00000000 instead of drawing a code
  EXPECT_EQ(nfe.Ide.indPag, ipNenhum);
  // With tpNF absent the note reads as an entry, unlike the default Nota, which states an exit.
  EXPECT_EQ(nfe.Ide.tpNF, tnEntrada);
  EXPECT_EQ(nfe.Emit.CNPJCPF, "12345678909");
  EXPECT_EQ(nfe.Emit.CRT, crtRegimeNormal);
  EXPECT_EQ(nfe.Emit.EnderEmit.cPais, 1058);
  EXPECT_EQ(nfe.Emit.EnderEmit.xPais, "BRASIL");
  // A note with no recipient group is taken as having a recipient that pays no ICMS.
  EXPECT_EQ(nfe.Dest.indIEDest, inNaoContribuinte);
  EXPECT_EQ(nfe.Dest.CNPJCPF, "");
  // An absent cNF and one made of zeros lead to the same -2.
  EXPECT_EQ(LerNota(Com([](Nota& n) { n.ide = "<ide/>"; })).Ide.cNF, -2);
}

TEST(LeitorNFeItens, NumeracaoPelaOrdemEQuantidades) {
  const TNFe nfe = LerNota(Com([](Nota& n) {
    // The numbers 5, 9 and 10 in the text become 1, 2 and 3: the model numbers items by their
    // order and does not keep the attribute's value.
    n.itens = ItemSimples(5, "<qCom>1.23456</qCom><vUnCom>1.23456</vUnCom><indTot>01</indTot>") +
              ItemSimples(9, "<qCom>-0.00005</qCom>") + "<det nItem=\"10\"><prod/><imposto/></det>";
  }));
  ASSERT_EQ(nfe.Det.size(), 3u);
  EXPECT_EQ(nfe.Det[0].Prod.nItem, 1);
  EXPECT_EQ(nfe.Det[1].Prod.nItem, 2);
  EXPECT_EQ(nfe.Det[0].Prod.qCom, Currency::FromUnits(12346));  // four decimals, halves away from zero
  // The price is a double, so the fifth decimal that qCom loses is kept here.
  EXPECT_DOUBLE_EQ(nfe.Det[0].Prod.vUnCom, 1.23456);
  // Written as "01" in the text: a leading zero does not make the code unknown.
  EXPECT_EQ(nfe.Det[0].Prod.IndTot, itSomaTotalNFe);
  // Negative side of the same rounding: -0.00005 is half a unit and goes to -0.0001, not to zero.
  EXPECT_EQ(nfe.Det[1].Prod.qCom, Currency::FromUnits(-1));
  EXPECT_EQ(nfe.Det[2].Prod.IndTot, itNaoSomaTotalNFe);  // left out: not summed
}

// The same three tags are read under two versions: in 3.10 they are passed over and the defaults
// stay, in 4.00 they are read. The default Nota is already 4.00.
TEST(LeitorNFeItens, EscalaSoDesdeLayout400) {
  const std::string extra = "<indEscala>S</indEscala><CNPJFab>11222333000181</CNPJFab><cBenef>SP123</cBenef>";
  const TNFe nfe310 = LerNota(Com([&](Nota& n) {
    n.atributos = "versao=\"3.10\" Id=\"NFe1\"";
    n.itens = ItemSimples(1, extra);
  }));
  EXPECT_EQ(nfe310.Det[0].Prod.indEscala, ieNenhum);
  EXPECT_EQ(nfe310.Det[0].Prod.CNPJFab, "");
  const TNFe nfe400 = LerNota(Com([&](Nota& n) { n.itens = ItemSimples(1, extra); }));
  EXPECT_EQ(nfe400.Det[0].Prod.indEscala, ieRelevante);
  EXPECT_EQ(nfe400.Det[0].Prod.CNPJFab, "11222333000181");
  EXPECT_EQ(nfe400.Det[0].Prod.cBenef, "SP123");
}

// An IPI group with neither IPINT nor IPITrib has no code of its own, so the reader derives one
// from tpNF: 0 gives ipi03 and 1 gives ipi53. A code that is present wins. This depends on the
// identification being read before the items.
TEST(LeitorNFeItens, SituacaoDoIpiSemGrupoProprioSegueOSentidoDaNota) {
  struct Caso {
    std::string tpNF;
    std::string ipi;
    TnfeCstIpi cst;
  };
  const Caso casos[] = {
      {"0", "<IPI><cEnq>999</cEnq></IPI>", ipi03},  // untaxed entry
      {"1", "<IPI><cEnq>999</cEnq></IPI>", ipi53},  // untaxed exit
      {"0", "<IPI><cEnq>999</cEnq><IPINT><CST>02</CST></IPINT></IPI>", ipi02},
      {"1", "<IPI><cEnq>999</cEnq><IPITrib><CST>99</CST><qUnid>2.5</qUnid><vUnid>0.1234</vUnid></IPITrib></IPI>",
       ipi99},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.ipi);
    const TNFe nfe = LerNota(Com([&](Nota& n) {
      n.ide = "<ide><tpNF>" + caso.tpNF + "</tpNF></ide>";
      n.itens = ItemSimples(1, {}, caso.ipi);
    }));
    EXPECT_EQ(nfe.Det[0].Imposto.IPI.CST, caso.cst);
  }
  // Reads the last row again, with the default note, to check that tax by quantity fills qUnid and
  // vUnid.
  const TNFe tributado = LerNota(Com([&](Nota& n) { n.itens = ItemSimples(1, {}, casos[3].ipi); }));
  EXPECT_EQ(tributado.Det[0].Imposto.IPI.qUnid, Moeda(2.5));
  EXPECT_EQ(tributado.Det[0].Imposto.IPI.vUnid, Moeda(0.1234));
}

TEST(LeitorNFeItens, GruposIcmsQueRepetemCst) {
  struct Caso {
    std::string icms;
    TnfeCSTIcms cst;
  };
  // Codes 90 and 60 also exist in ICMSPart and ICMSST, where they must become the separate members
  // cstPart90 and cstRep60. The last row uses a group named after its own code, ICMS41.
  const Caso casos[] = {
      {"<ICMSPart><CST>90</CST></ICMSPart>", cstPart90},
      {"<ICMSST><CST>60</CST></ICMSST>", cstRep60},
      {"<ICMS90><CST>90</CST></ICMS90>", cst90},
      {"<ICMS41><CST>41</CST></ICMS41>", cst41},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.icms);
    const TNFe nfe = LerNota(Com([&](Nota& n) { n.itens = ItemSimples(1, {}, "<ICMS>" + caso.icms + "</ICMS>"); }));
    EXPECT_EQ(nfe.Det[0].Imposto.ICMS.CST, caso.cst);
  }
}

TEST(LeitorNFeItens, ServicoDevolucaoESubstituicao) {
  const TNFe nfe = LerNota(Com([](Nota& n) {
    // Written out by hand because impostoDevol sits beside imposto inside det, a place ItemSimples
    // cannot reach.
    n.itens =
        "<det nItem=\"1\"><prod><cProd>S</cProd></prod><imposto><ISSQN><vBC>100.00</vBC><vAliq>5.00</vAliq>"
        "<vISSQN>5.00</vISSQN><cMunFG>3550308</cMunFG><cListServ>16.01</cListServ><vISSRet>1.00</vISSRet>"
        "<indISS>1</indISS><cServico>1601</cServico><cMun>3550308</cMun><cPais>1058</cPais>"
        "<indIncentivo>2</indIncentivo></ISSQN><PISST><vBC>10.00</vBC><pPIS>1.65</pPIS><vPIS>0.17</vPIS></PISST>"
        "<COFINSST><qBCProd>3.0000</qBCProd><vAliqProd>0.5000</vAliqProd><vCOFINS>1.50</vCOFINS></COFINSST>"
        "<II><vBC>50.00</vBC><vDespAdu>2.00</vDespAdu><vII>5.00</vII><vIOF>0.50</vIOF></II></imposto>"
        "<impostoDevol><pDevol>50.00</pDevol><IPI><vIPIDevol>3.21</vIPIDevol></IPI></impostoDevol></det>";
  }));
  const TDetCollectionItem& det = nfe.Det[0];
  const TISSQN& iss = det.Imposto.ISSQN;
  EXPECT_EQ(iss.vBC, Moeda(100));
  EXPECT_EQ(iss.vAliq, Moeda(5));
  // 5% of 100.
  EXPECT_EQ(iss.vISSQN, Moeda(5));
  EXPECT_EQ(iss.cMunFG, 3550308);
  EXPECT_EQ(iss.cListServ, "16.01");
  EXPECT_EQ(iss.vISSRet, Moeda(1));
  EXPECT_EQ(iss.indISS, iiExigivel);
  EXPECT_EQ(iss.cServico, "1601");
  EXPECT_EQ(iss.cPais, 1058);
  EXPECT_EQ(iss.indIncentivo, iiNao);
  // 1.65% of 10.00 is 0.165, written as 0.17; the members for tax by quantity, between rate and
  // value, stay zero.
  EXPECT_EQ(det.Imposto.PISST, (TPISST{Moeda(10), Moeda(1.65), Moeda(0), Moeda(0), Moeda(0.17)}));
  // Taxed by quantity: 3 units at 0.50 make 1.50, and the base and the percentage stay zero.
  EXPECT_EQ(det.Imposto.COFINSST, (TCOFINSST{Moeda(0), Moeda(0), Moeda(3), Moeda(0.5), Moeda(1.5)}));
  EXPECT_EQ(det.Imposto.II, (TII{Moeda(50), Moeda(2), Moeda(5), Moeda(0.5)}));
  EXPECT_EQ(det.pDevol, Moeda(50));
  EXPECT_EQ(det.vIPIDevol, Moeda(3.21));
  EXPECT_EQ(det.Imposto.IPI, TIPI());  // the returned IPI is not the item's IPI
}

TEST(LeitorNFeItens, VeiculoEArma) {
  const TNFe nfe = LerNota(Com([](Nota& n) {
    n.itens = ItemSimples(1,
                          "<veicProd><tpOp>2</tpOp><chassi>9BWZZZ377VT004251</chassi><cCor>01</cCor>"
                          "<xCor>BRANCO</xCor><pot>100</pot><cilin>1600</cilin><pesoL>1.2000</pesoL>"
                          "<tpComb>16</tpComb><anoMod>2019</anoMod><anoFab>2018</anoFab><tpVeic>6</tpVeic>"
                          "<condVeic>3</condVeic><lota>5</lota><tpRest>0</tpRest></veicProd>") +
              ItemSimples(2, "<arma><tpArma>1</tpArma><nSerie>S1</nSerie><nCano>C1</nCano><descr>PISTOLA</descr>"
                             "</arma>");
  }));
  const TveicProd& v = nfe.Det[0].Prod.veicProd;
  EXPECT_EQ(v.tpOP, toFaturamentoDireto);
  EXPECT_EQ(v.chassi, "9BWZZZ377VT004251");
  EXPECT_EQ(v.Cilin, "1600");
  // Engine size and weight are kept as text, so the trailing zeros survive; a numeric field would
  // lose them.
  EXPECT_EQ(v.pesoL, "1.2000");
  // The description is looked up from the code 16 in tpComb; the note itself carries no such text.
  EXPECT_EQ(v.CombDescricao(), "16 - ALCOOL/GASOLINA");
  EXPECT_EQ(v.anoMod, 2019);
  EXPECT_EQ(v.tpVeic, 6);
  EXPECT_EQ(v.condVeic, cvSemiAcabado);
  EXPECT_EQ(v.lota, 5);
  // The weapons are a collection and belong to the second item, which shows that groups of one
  // item do not spill into the other.
  EXPECT_EQ(nfe.Det[1].Prod.arma, (TarmaCollection{{taUsoRestrito, "S1", "C1", "PISTOLA"}}));
}

TEST(LeitorNFeRodape, QrCodeAssinaturaETotaisDeServico) {
  const TNFe nfe = LerNota(Com([](Nota& n) {
    n.total =
        "<total><ICMSTot/><ISSQNtot><vServ>100.00</vServ><dCompet>2019-05-10</dCompet><vISSRet>1.00</vISSRet>"
        "<cRegTrib>6</cRegTrib></ISSQNtot></total>";
    // The two links escape the ampersand alike, but one is inside CDATA and the other is plain
    // text, so they must read differently.
    n.fora = "<infNFeSupl><qrCode><![CDATA[https://nfce.example/qr?p=1&amp;x=2]]></qrCode>"
             "<urlChave>https://nfce.example/consulta?a=1&amp;b=2</urlChave></infNFeSupl>";
    n.depois = "<infAdic><infCpl><![CDATA[LINHA <1>]]></infCpl><obsCont><xTexto>SEM CAMPO</xTexto></obsCont>"
               "</infAdic>";
  }));
  EXPECT_EQ(nfe.Total.ISSQNtot.dCompet, DateTime::FromDate(2019, 5, 10));
  EXPECT_EQ(nfe.Total.ISSQNtot.vISSRet, Moeda(1));
  EXPECT_EQ(nfe.Total.ISSQNtot.cRegTrib, RTISSMEEPP);
  // A CDATA section is text as written; an escaped text is decoded.
  EXPECT_EQ(nfe.infNFeSupl.qrCode, "https://nfce.example/qr?p=1&amp;x=2");
  EXPECT_EQ(nfe.infNFeSupl.urlChave, "https://nfce.example/consulta?a=1&b=2");
  EXPECT_EQ(nfe.InfAdic.infCpl, "LINHA <1>");
  // An observation without its field name is kept with an empty one instead of being dropped.
  EXPECT_EQ(nfe.InfAdic.obsCont, (TobsContCollection{{"", "SEM CAMPO"}}));
  // The note has no signature, so its texts stay empty and URI() can still be called.
  EXPECT_EQ(nfe.signature.URI(), "");
  EXPECT_EQ(nfe.signature.DigestValue, "");
  EXPECT_EQ(nfe.signature.X509Certificate, "");
}

TEST(LeitorNFeRodape, CobrancaSemGrupoCobrNaoLeFaturas) {
  // The word "fat" occurs as plain text and there is no cobr group: invoices must be found by
  // element, never by searching the text.
  const TNFe nfe = LerNota(Com([](Nota& n) { n.depois = "<infAdic><infCpl>fat</infCpl></infAdic>"; }));
  EXPECT_EQ(nfe.Cobr, TCobr());
}

}  // namespace
}  // namespace kvt::nfe

namespace kvt::nfe {
namespace {

// Every value of a whole note spoilt in turn: the read either copes or
// refuses with a message naming the group; it never fails another way.
TEST(LeitorNFeRobustez, CadaValorEstragadoTemRespostaClara) {
  const std::string original = documentos::DocumentoNFeProc(4);
  int recusas = 0, valores = 0;
  // Walks from one ">" to the next; what lies between it and the following "<" is the value of an
  // element.
  for (std::size_t fim = original.find('>'); fim != std::string::npos; fim = original.find('>', fim + 1)) {
    const std::size_t proximo = original.find('<', fim);
    // Skips tags with nothing between them and the end of the text, where no "<" follows.
    if (proximo == std::string::npos || proximo == fim + 1) continue;
    ++valores;
    // A fresh copy in each round keeps the damage to one value, and the positions found in
    // original stay valid although the replacement changes the length.
    std::string estragado = original;
    estragado.replace(fim + 1, proximo - fim - 1, "?!");
    try {
      TNFe nfe;
      nfe.SetXMLString(estragado);
    } catch (const ErroLeituraNFe& e) {
      ++recusas;
      EXPECT_NE(std::string(e.what()).find("grupo <"), std::string::npos) << e.what();
    }
  }
  // Guards the loop itself: if the fixture shrank or the search broke, the test would otherwise
  // pass having tried little.
  EXPECT_GT(valores, 300);
  // Numbers, dates and codes must refuse "?!", while free text may accept it, so a majority is
  // required and not the full count.
  EXPECT_GT(recusas, valores / 2);
}

TEST(LeitorNFeRobustez, NotaCortadaEhXmlMalFormado) {
  const std::string original = documentos::DocumentoNFeProc(2);
  // Makes about forty cuts. It starts at 1 because an empty text gets the other message, and it
  // stops short of the full size, which is a valid document. The text must have at least 40
  // characters, or the step would be zero.
  for (std::size_t tamanho = 1; tamanho < original.size(); tamanho += original.size() / 40) {
    EXPECT_THROW(LerNota(original.substr(0, tamanho)), ErroXml) << tamanho;
  }
}

}  // namespace
}  // namespace kvt::nfe

namespace kvt::nfe {
namespace {

// Some systems write the namespace with a prefix on every element.
TEST(LeitorNFeQuadro, ElementosComPrefixoDeNamespace) {
  // Takes the bare element, not the whole document: the loop below would also put the prefix into
  // an XML declaration.
  const std::string original = documentos::ElementoNFe(2);
  std::string prefixado;
  // Copies the text and adds "n:" after each "<", or after "</" in a closing tag: <ide> becomes
  // <n:ide> and </ide> becomes </n:ide>.
  for (std::size_t i = 0; i < original.size(); ++i) {
    prefixado += original[i];
    if (original[i] != '<') continue;
    if (original[i + 1] == '/') prefixado += original[++i];
    prefixado += "n:";
  }
  const std::string xmlns = "xmlns=\"" + std::string(documentos::kNamespace) + "\"";
  // Binds the prefix to the namespace that used to be the default, without which the prefixed
  // names would be undeclared. The first match is the one replaced.
  prefixado.replace(prefixado.find(xmlns), xmlns.size(), "xmlns:n=\"" + std::string(documentos::kNamespace) + "\"");
  // Confirms that the first default namespace left in the text is the signature's own.
  ASSERT_EQ(prefixado.find("xmlns="), prefixado.find("xmlns=\"http://www.w3.org/2000/09/xmldsig#\""));

  TNFe nfe = LerNota(prefixado);
  // The signed note is kept as written, prefixes and all; the rest reads alike.
  EXPECT_EQ(nfe.procNFe.XML_NFe, prefixado);
  // Levels out the one expected difference, so the comparison below covers the rest of the model.
  nfe.procNFe.XML_NFe = original;
  EXPECT_TRUE(nfe == LerNota(original));
  EXPECT_EQ(nfe.Det.size(), 2u);
  EXPECT_EQ(nfe.Det[1].Imposto.ICMS.CST, cst10);
  EXPECT_EQ(nfe.signature.DigestValue, "q83vEjRWeJCgt1XKlbPqAAAAAAA=");
}

}  // namespace
}  // namespace kvt::nfe
