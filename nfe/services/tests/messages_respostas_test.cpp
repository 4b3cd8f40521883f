// The answer readers of the tax authorities' messages, on answers written
// in the official layouts (each checked against its schema here, where the
// package has one): the root found wherever the answer stands, fields read
// with their offsets and codes kept, the elements a service passes on kept
// as documents of their own, and every bad answer refused with a reason.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "core/mail/mensagem_mime.h"
#include "nfe/model/fiscal/excecoes_dfe.h"
#include "nfe/model/xml/analise_xml.h"
#include "nfe/model/xml/leitor.h"
#include "nfe/model/xml/proc_nfe.h"
#include "nfe/services/messages/cadastro.h"
#include "nfe/services/messages/consulta.h"
#include "nfe/services/messages/destinadas_download_csc.h"
#include "nfe/services/messages/distribuicao.h"
#include "nfe/services/messages/documentos_compactados.h"
#include "nfe/services/messages/inutilizacao.h"
#include "nfe/services/messages/status_recibo.h"
#include "nfe/services/tests/mensagens_teste.h"
#include "testing/nfe/documentos_nfe.h"
#include "testing/nfe/esquema_nfe.h"
#include "testing/nfe/respostas_nfe.h"

namespace kvt::nfe {
namespace {

using namespace teste_mensagens;
using core::DateTime;
using teste::respostas::ProtNFe;
using teste::respostas::RetConsReciNFe;

// Starts with a space, so it can be joined straight to a tag name. The sample answers below are
// built from it when the program starts, in the order they stand, so it has to stay above them.
const std::string kRaizNs = " xmlns=\"" + std::string(kNs) + "\"";

// The expected moment holds date and time as written, with no offset applied; the readers keep the
// offset apart, in their Fuso fields.
DateTime Instante(int a, int m, int d, int h, int mi, int s) {
  return DateTime::FromDate(a, m, d) + DateTime::FromTime(h, mi, s).Serial();
}

// The two dates carry different offsets, -03:00 and -02:00, so a reader that used one offset for
// both would be caught. The escaped ampersand in xObs tests the decoding.
const std::string kRetStatus = "<retConsStatServ" + kRaizNs +
                               R"( versao="4.00"><tpAmb>2</tpAmb><verAplic>SP_NFE_PL009_V4</verAplic>)"
                               "<cStat>107</cStat><xMotivo>Serviço em Operação</xMotivo><cUF>35</cUF>"
                               "<dhRecbto>2024-03-05T10:20:30-03:00</dhRecbto><tMed>1</tMed>"
                               "<dhRetorno>2024-03-05T12:00:00-02:00</dhRetorno><xObs>Sem &amp; obs</xObs>"
                               "</retConsStatServ>";

// Checks the samples themselves: if one strayed from its schema, the reader tests built on it
// would prove little about real answers.
TEST(MensagensRespostas, GoldenAnswersAreOfficialLayouts) {
  const std::pair<const char*, std::string> casos[] = {
      {"retConsStatServ_v4.00.xsd", kRetStatus},
      {"retConsReciNFe_v4.00.xsd", RetConsReciNFe(3)},
  };
  for (const auto& [esquema, xml] : casos) {
    EXPECT_EQ(teste::QueixasDoEsquema(esquema, xml), std::vector<std::string>{}) << xml;
  }
}

TEST(MensagensRespostas, StatusReadTheSameInsideAnEnvelope) {
  // The same answer is read bare and inside an envelope, and one set of expectations serves both,
  // so the reader has to find its root at either depth.
  for (const std::string& texto : {kRetStatus, NoEnvelope(kRetStatus)}) {
    TRetConsStatServ ret;
    // The text goes to the reader first, and LerXml then works on it; a later read needs a new
    // SetArquivo.
    ret.Leitor.SetArquivo(texto);
    ASSERT_TRUE(ret.LerXml()) << ret.MsgErro;
    EXPECT_EQ(ret.versao, "4.00");
    EXPECT_EQ(ret.tpAmb, taHomologacao);
    EXPECT_EQ(ret.verAplic, "SP_NFE_PL009_V4");
    EXPECT_EQ(ret.cStat, 107);
    EXPECT_EQ(ret.xMotivo, "Serviço em Operação");
    EXPECT_EQ(ret.cUF, 35);
    // The moment as the authority wrote it, with its offset kept.
    EXPECT_EQ(ret.dhRecbto, Instante(2024, 3, 5, 10, 20, 30));
    // Kept as text beside the moment, since the moment alone would not tell which offset the
    // authority used.
    EXPECT_EQ(ret.dhRecbtoFuso, "-03:00");
    EXPECT_EQ(ret.dhRetornoFuso, "-02:00");
    EXPECT_EQ(ret.tMed, 1);
    // Entities are decoded once: "&amp;" is "&", never anything more.
    EXPECT_EQ(ret.xObs, "Sem & obs");
  }
}

TEST(MensagensRespostas, BatchReceipt) {
  TretEnvNFe ret;
  ret.Leitor.SetArquivo(NoEnvelope("<retEnviNFe" + kRaizNs +
                                   R"( versao="4.00"><tpAmb>2</tpAmb><verAplic>SP</verAplic><cStat>103</cStat>)"
                                   "<xMotivo>Lote recebido com sucesso</xMotivo><cUF>35</cUF>"
                                   "<dhRecbto>2024-03-05T10:20:30-03:00</dhRecbto>"
                                   "<infRec><nRec>351000000012345</nRec><tMed>2</tMed></infRec></retEnviNFe>"));
  ASSERT_TRUE(ret.LerXml()) << ret.MsgErro;
  EXPECT_EQ(ret.cStat, 103);
  EXPECT_EQ(ret.infRec.nRec, "351000000012345");
  EXPECT_EQ(ret.infRec.tMed, 2);
  // The date stands in the root of the answer, outside infRec, yet the reader stores it with the
  // receipt, so a caller finds the receipt and its time together.
  EXPECT_EQ(ret.infRec.dhRecbtoFuso, "-03:00");

  TretEnvNFe semRecibo;
  semRecibo.Leitor.SetArquivo("<retEnviNFe" + kRaizNs + R"( versao="4.00"><cStat>225</cStat></retEnviNFe>)");
  // A refused batch has no infRec group. The read still succeeds, and the receipt keeps its blank
  // values, so a caller has to look at nRec or cStat and not at the result alone.
  ASSERT_TRUE(semRecibo.LerXml());
  EXPECT_EQ(semRecibo.infRec.nRec, "");
  EXPECT_EQ(semRecibo.infRec.tMed, 0);
}

// Each protocol of a processed batch keeps its whole element, which
// declares the namespace it stood in and so wraps the note into an
// authorised document the schema accepts.
TEST(MensagensRespostas, BatchResultKeepsEveryProtocol) {
  TRetConsReciNFe ret;
  ret.Leitor.SetArquivo(NoEnvelope(RetConsReciNFe(3)));
  ASSERT_TRUE(ret.LerXML()) << ret.MsgErro;
  EXPECT_EQ(ret.cStat, 104);
  EXPECT_EQ(ret.nRec, "351000000012345");
  ASSERT_EQ(ret.ProtNFe.size(), 3u);
  for (std::size_t i = 0; i < ret.ProtNFe.size(); ++i) {
    const TProtNFeCollectionItem& p = ret.ProtNFe[i];
    // The sample numbers its protocols from 1, so the expected numbers end in 1, 2 and 3, and a
    // protocol read twice or out of order shows up here.
    EXPECT_EQ(p.nProt, "13524010000000" + std::to_string(i + 1));
    EXPECT_EQ(p.cStat, 100);
    EXPECT_EQ(p.dhRecbtoFuso, "-03:00");
    // In the answer the namespace may stand on the root alone. The kept element has to declare it
    // itself, or it would lose its namespace once taken out.
    EXPECT_TRUE(p.XMLprotNFe.starts_with("<protNFe" + kRaizNs)) << p.XMLprotNFe;
    EXPECT_NE(p.XMLprotNFe.find("<nProt>" + p.nProt + "</nProt>"), std::string::npos);
  }

  TProcNFe proc;
  proc.XML_NFe = teste::documentos::ElementoNFe(1);
  // The note comes from the shared samples and the protocol from the answer just read. The schema
  // check of the joined document is the real proof that the kept element can be used as it is.
  proc.XML_prot = ret.ProtNFe[0].XMLprotNFe;
  proc.Versao = "4.00";
  ASSERT_TRUE(proc.GerarXML());
  EXPECT_EQ(teste::QueixasDoEsquema("procNFe_v4.00.xsd", proc.Gerador.ArquivoFormatoXML), std::vector<std::string>{});
}

// A protocol travels as the authority wrote it: its prefix, its bytes
// (here an escaped "&"), and the namespace its prefix takes from the root,
// in UTF-8 whatever the answer's encoding.
TEST(MensagensRespostas, ProtocolKeepsItsOwnBytesAndInheritedPrefix) {
  std::string protocolo = ProtNFe(teste::documentos::kChave, 100, "135190000000001");
  // The text replaced is 24 characters long. The two escaped bytes are the c with cedilla and the
  // a with tilde in ISO-8859-1, the encoding the answer declares below.
  protocolo.replace(protocolo.find("Autorizado o uso da NF-e"), 24, "Autoriza\xE7\xE3o &amp; uso");
  std::string prefixado;
  // Puts the prefix on each tag name. After an opening bracket the next character decides: a name
  // gets the prefix at once, while a slash is copied first and the prefix follows it. So cStat
  // becomes ns2:cStat in both its start and end tags. A slash that does not follow an opening
  // bracket is left alone.
  for (std::size_t i = 0; i < protocolo.size(); ++i) {
    prefixado += protocolo[i];
    if (protocolo[i] == '<') prefixado += protocolo[i + 1] == '/' ? "" : "ns2:";
    if (protocolo[i] == '/' && i > 0 && protocolo[i - 1] == '<') prefixado += "ns2:";
  }
  // The root declares the namespace for the prefix and sets no default one, so a reader that
  // matched plain tag names, or added a default declaration, would fail.
  const std::string resposta = R"(<?xml version="1.0" encoding="ISO-8859-1"?><ns2:retConsReciNFe versao="4.00" )"
                               R"(xmlns:ns2="http://www.portalfiscal.inf.br/nfe"><ns2:cStat>104</ns2:cStat>)" +
                               prefixado + "</ns2:retConsReciNFe>";
  TRetConsReciNFe ret;
  ret.Leitor.SetArquivo(resposta);
  ASSERT_TRUE(ret.LerXML()) << ret.MsgErro;
  ASSERT_EQ(ret.ProtNFe.size(), 1u);
  const std::string& xml = ret.ProtNFe[0].XMLprotNFe;
  // The declaration the element took from the root is written into its own start tag, ahead of its
  // own attribute, under the prefix the authority chose.
  EXPECT_TRUE(xml.starts_with(R"(<ns2:protNFe xmlns:ns2="http://www.portalfiscal.inf.br/nfe" versao="4.00">)")) << xml;
  // The kept element is UTF-8 and still has the ampersand escaped, since it must remain XML; the
  // field read from it, below, has it decoded.
  EXPECT_NE(xml.find("<ns2:xMotivo>Autorização &amp; uso</ns2:xMotivo>"), std::string::npos) << xml;
  EXPECT_EQ(ret.ProtNFe[0].xMotivo, "Autorização & uso");
  EXPECT_EQ(MotivoXmlInvalido(xml), "");
}

TEST(MensagensRespostas, BatchResultReadsProtocolsOnlyWhenProcessed) {
  struct Caso {
    std::string xml;
    std::size_t protocolos;
  };
  std::string emProcessamento = RetConsReciNFe(2);
  // The first match is the status of the batch itself, which stands ahead of the protocols. With
  // 105 in place of 104 the two protocols are still in the text, but none may be read.
  emProcessamento.replace(emProcessamento.find("<cStat>104"), 10, "<cStat>105");
  std::string semInfProt = RetConsReciNFe(0);
  // Adds a protocol element without its inner group to a batch with status 104. It still counts as
  // one protocol: its fields stay blank, but its element is kept.
  semInfProt.insert(semInfProt.find("</retConsReciNFe>"), "<protNFe versao=\"4.00\"></protNFe>");
  const Caso casos[] = {{emProcessamento, 0}, {RetConsReciNFe(0), 0}, {semInfProt, 1}};
  for (const Caso& caso : casos) {
    TRetConsReciNFe ret;
    ret.Leitor.SetArquivo(caso.xml);
    ASSERT_TRUE(ret.LerXML()) << ret.MsgErro;
    ASSERT_EQ(ret.ProtNFe.size(), caso.protocolos) << caso.xml;
    // Of the three cases, the one with the empty protocol element alone expects an item.
    if (caso.protocolos == 1) {
      EXPECT_EQ(ret.ProtNFe[0].cStat, 0);
      EXPECT_EQ(ret.ProtNFe[0].chNFe, "");
      EXPECT_FALSE(ret.ProtNFe[0].XMLprotNFe.empty());
    }
  }
}

// Builds a consultation answer around the given groups. They go in as they are, after the key, so
// their order in the argument is their order in the document.
std::string RetConsSit(int cStat, const std::string& dentro) {
  return "<retConsSitNFe" + kRaizNs + R"( versao="4.00"><tpAmb>2</tpAmb><verAplic>SP_NFE_PL009_V4</verAplic><cStat>)" +
         std::to_string(cStat) +
         "</cStat><xMotivo>Consulta</xMotivo><cUF>35</cUF><dhRecbto>2024-03-05T10:20:30-03:00</dhRecbto><chNFe>" +
         std::string(teste::documentos::kChave) + "</chNFe>" + dentro + "</retConsSitNFe>";
}

// The event declares no namespace and takes it from the root it is placed in. That lets the test
// see whether the reader adds the declaration when it takes the event out.
std::string ProcEvento(int nSeq) {
  return R"(<procEventoNFe versao="1.00"><evento versao="1.00"><infEvento Id="ID1101113519051122233300018155001000000123112345678000)" +
         std::to_string(nSeq) + R"("><cOrgao>35</cOrgao><tpEvento>110111</tpEvento><nSeqEvento>)" +
         std::to_string(nSeq) +
         "</nSeqEvento></infEvento></evento><retEvento versao=\"1.00\"><infEvento>"
         "<cStat>135</cStat></infEvento></retEvento></procEventoNFe>";
}

// Follows one reader through several answers: authorised, cancelled with events, then not found.
// Using the same object again shows that each read clears what the one before left.
TEST(MensagensRespostas, ConsultationByKey) {
  const std::string prot = ProtNFe(teste::documentos::kChave, 100, "135190000000001");
  // A whole cancellation element without a namespace, used in two ways: inside the consultation
  // here and, further down, as an answer of its own.
  const std::string infCanc =
      "<retCancNFe versao=\"2.00\"><infCanc><tpAmb>2</tpAmb><verAplic>SP</verAplic>"
      "<cStat>101</cStat><xMotivo>Cancelamento homologado</xMotivo><cUF>35</cUF><chNFe>" +
      std::string(teste::documentos::kChave) +
      "</chNFe><dhRecbto>2024-03-06T09:00:00-03:00</dhRecbto><nProt>135190000000002</nProt>"
      "</infCanc></retCancNFe>";
  EXPECT_EQ(teste::QueixasDoEsquema("retConsSitNFe_v4.00.xsd", RetConsSit(100, prot)), std::vector<std::string>{});

  TRetConsSitNFe ret;
  ret.Leitor.SetArquivo(NoEnvelope(RetConsSit(100, prot)));
  ASSERT_TRUE(ret.LerXml()) << ret.MsgErro;
  EXPECT_EQ(ret.cStat, 100);
  EXPECT_EQ(ret.chNfe, teste::documentos::kChave);
  EXPECT_EQ(ret.protNFe.nProt, "135190000000001");
  EXPECT_EQ(ret.protNFe.digVal, "q83vEjRWeJCgt1XKlbPqAAAAAAA=");
  EXPECT_EQ(ret.protNFe.dhRecbtoFuso, "-03:00");
  EXPECT_TRUE(ret.XMLprotNFe.starts_with("<protNFe" + kRaizNs)) << ret.XMLprotNFe;
  // With no cancellation in the answer the group stays at 0, so a caller can tell the absence from
  // a real status code.
  EXPECT_EQ(ret.retCancNFe.cStat, 0);
  EXPECT_TRUE(ret.procEventoNFe.empty());

  // Cancelled: protocol, cancellation result and events in document order.
  ret.Leitor.SetArquivo(RetConsSit(101, prot + infCanc + ProcEvento(1) + ProcEvento(2)));
  ASSERT_TRUE(ret.LerXml()) << ret.MsgErro;
  // This is the status of the cancellation group. The root has a status field of its own, and both
  // happen to be 101 here.
  EXPECT_EQ(ret.retCancNFe.cStat, 101);
  EXPECT_EQ(ret.retCancNFe.chNFE, teste::documentos::kChave);
  EXPECT_EQ(ret.retCancNFe.nProt, "135190000000002");
  ASSERT_EQ(ret.procEventoNFe.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    const std::string& evento = ret.procEventoNFe[i];
    // The sample event has no declaration, so the one found here was added by the reader.
    EXPECT_TRUE(evento.starts_with("<procEventoNFe" + kRaizNs)) << evento;
    EXPECT_NE(evento.find("<nSeqEvento>" + std::to_string(i + 1) + "</nSeqEvento>"), std::string::npos);
    // Each stands as a document of its own, in the NF-e namespace.
    TLeitor leitor;
    // Reading the kept event with a new reader shows that it no longer needs the answer it came
    // from.
    leitor.SetArquivo(evento);
    ASSERT_TRUE(leitor.rExtrai(1, "procEventoNFe"));
    EXPECT_EQ(leitor.NamespaceGrupo(), kNs);
  }

  // Not found: nothing of a protocol is read, and a later read replaces
  // the events of the one before.
  TRetConsSitNFe outra;
  // The protocol is in the text, but status 217 keeps the reader from taking it. The event next to
  // it is read all the same, so events do not depend on the protocol.
  outra.Leitor.SetArquivo(RetConsSit(217, prot + ProcEvento(3)));
  ASSERT_TRUE(outra.LerXml());
  EXPECT_EQ(outra.protNFe.nProt, "");
  EXPECT_EQ(outra.XMLprotNFe, "");
  ASSERT_EQ(outra.procEventoNFe.size(), 1u);
  // This object still holds two events and a cancellation from the read before. An answer with
  // neither must leave the list empty and the status at 0.
  ret.Leitor.SetArquivo(RetConsSit(217, ""));
  ASSERT_TRUE(ret.LerXml());
  EXPECT_TRUE(ret.procEventoNFe.empty());
  EXPECT_EQ(ret.retCancNFe.cStat, 0);

  // The synchronous batch answer carries the same fields under its own root.
  TRetConsSitNFe sincrono;
  // The root to look for is a field of the reader, and it has to be set before LerXml. That lets
  // one class read two kinds of answer.
  sincrono.NomeRaiz = "retEnviNFe";
  sincrono.Leitor.SetArquivo("<retEnviNFe" + kRaizNs +
                             R"( versao="4.00"><tpAmb>2</tpAmb><cStat>104</cStat><cUF>35</cUF>)"
                             "<dhRecbto>2024-03-05T10:20:30-03:00</dhRecbto>" +
                             prot + "</retEnviNFe>");
  ASSERT_TRUE(sincrono.LerXml()) << sincrono.MsgErro;
  // The protocol's own status, 100; the batch around it has 104, so mixing up the two levels would
  // show.
  EXPECT_EQ(sincrono.protNFe.cStat, 100);

  TRetCancNFe canc;
  // The first 11 characters are the opening bracket and the tag name. They are written again with
  // the namespace after them, which turns the inner element into a root of its own.
  canc.Leitor.SetArquivo(std::string("<retCancNFe") + kRaizNs + infCanc.substr(11));
  ASSERT_TRUE(canc.LerXml()) << canc.MsgErro;
  EXPECT_EQ(canc.nProt, "135190000000002");
  TRetCancNFe recusado;
  std::string recusa = std::string("<retCancNFe") + kRaizNs + infCanc.substr(11);
  // Changes the status alone, so the key and the protocol number are still in the text. The last
  // two checks show that they are not taken from a refused cancellation, while the state is.
  recusa.replace(recusa.find("<cStat>101"), 10, "<cStat>218");
  recusado.Leitor.SetArquivo(recusa);
  ASSERT_TRUE(recusado.LerXml());
  EXPECT_EQ(recusado.cStat, 218);
  EXPECT_EQ(recusado.cUF, 35);
  EXPECT_EQ(recusado.nProt, "");
  EXPECT_EQ(recusado.chNFE, "");
}

// The Id here is the answer's own and differs from the identifier of the request, so the tests can
// tell which of the two ends up in a field.
const std::string kRetInut = "<retInutNFe" + kRaizNs +
                             R"( versao="4.00"><infInut Id="ID135240000000009"><tpAmb>2</tpAmb>)"
                             "<verAplic>SP_NFE_PL009_V4</verAplic><cStat>102</cStat>"
                             "<xMotivo>Inutilização de número homologado</xMotivo><cUF>35</cUF><ano>24</ano>"
                             "<CNPJ>11222333000181</CNPJ><mod>55</mod><serie>1</serie><nNFIni>10</nNFIni>"
                             "<nNFFin>12</nNFFin><dhRecbto>2024-03-05T10:20:30-03:00</dhRecbto>"
                             "<nProt>135240000000009</nProt></infInut></retInutNFe>";

TEST(MensagensRespostas, VoidingAnswerAndProcessedFile) {
  EXPECT_EQ(teste::QueixasDoEsquema("retInutNFe_v4.00.xsd", kRetInut), std::vector<std::string>{});
  TRetInutNFe ret;
  // A marker to show what LerXml does with the identifier: the answer has an Id attribute, but the
  // field still holds this text after the read.
  ret.Id = "antes";
  ret.Leitor.SetArquivo(NoEnvelope(kRetInut));
  ASSERT_TRUE(ret.LerXml()) << ret.MsgErro;
  EXPECT_EQ(ret.cStat, 102);
  EXPECT_EQ(ret.nProt, "135240000000009");
  EXPECT_EQ(ret.Modelo, 55);
  EXPECT_EQ(ret.nNFFin, 12);
  EXPECT_EQ(ret.Id, "antes");
  // The answer carries no justification, so the field stays empty when the answer is read alone.
  EXPECT_EQ(ret.xJust, "");

  // The request as the writer makes it, signed as the schema wants, and
  // the answer: the processed-voiding file the schema accepts.
  TinutNFe inut;
  PreencherInutilizacao(inut);
  ASSERT_TRUE(inut.GerarXML());
  // The request and the answer are put side by side under one root. Both declare the namespace
  // themselves, and the request goes in exactly as the writer made it.
  const std::string proc =
      "<ProcInutNFe" + kRaizNs + R"( versao="4.00">)" + inut.Gerador.ArquivoFormatoXML + kRetInut + "</ProcInutNFe>";
  EXPECT_EQ(teste::QueixasDoEsquema("procInutNFe_v4.00.xsd", proc), std::vector<std::string>{});

  TinutNFe lido;
  // Fills both halves in one call: the request's fields on the object itself and the answer's in
  // its RetInutNFe member.
  ASSERT_TRUE(lido.LerXMLFromString(proc)) << lido.RetInutNFe.MsgErro;
  EXPECT_EQ(lido.ID, "ID35241122233300018155001000000010000000012");
  EXPECT_EQ(lido.xJust, "Numeracao pulada por falha do sistema");
  EXPECT_EQ(lido.tpAmb, taHomologacao);
  EXPECT_EQ(lido.nNFIni, 10);
  // The digest comes from the request's signature, so the signature is read back along with the
  // other fields.
  EXPECT_EQ(lido.signature.DigestValue, "q83vEjRWeJCgt1XKlbPqAAAAAAA=");
  EXPECT_EQ(lido.RetInutNFe.cStat, 102);
  EXPECT_EQ(lido.RetInutNFe.nProt, "135240000000009");
  // Unlike the answer read alone, the identifier here is the request's, not the one in the
  // answer's Id attribute. The justification checked next also comes from the request, since the
  // answer has none.
  EXPECT_EQ(lido.RetInutNFe.Id, "ID35241122233300018155001000000010000000012");
  EXPECT_EQ(lido.RetInutNFe.xJust, "Numeracao pulada por falha do sistema");
  EXPECT_EQ(lido.RetInutNFe.dhRecbto, Instante(2024, 3, 5, 10, 20, 30));

  TinutNFe nada;
  // A document with another root gives false instead of an object with blank fields that looks
  // like a success.
  EXPECT_FALSE(nada.LerXMLFromString("<outro" + kRaizNs + "/>"));
}

TEST(MensagensRespostas, RegistryEntries) {
  // The full entry, with an opening date and a complete address. Its postal code has seven digits
  // and is compared below as the number 1001000.
  const std::string entrada1 =
      "<infCad><IE>110042490114</IE><CNPJ>11222333000181</CNPJ><UF>SP</UF><cSit>1</cSit><indCredNFe>1</indCredNFe>"
      "<indCredCTe>4</indCredCTe><xNome>Primeira Ltda</xNome><CNAE>4930202</CNAE><dIniAtiv>2010-05-04</dIniAtiv>"
      "<ender><xLgr>Rua A</xLgr><nro>10</nro><cMun>3550308</cMun><xMun>São Paulo</xMun><CEP>1001000</CEP></ender>"
      "</infCad>";
  // The short entry has no house number, postal code or dates, so a value left over from the first
  // entry would show here.
  const std::string entrada2 =
      "<infCad><IE>110042490115</IE><CNPJ>11222333000262</CNPJ><UF>SP</UF><cSit>0</cSit><indCredNFe>0</indCredNFe>"
      "<indCredCTe>4</indCredCTe><xNome>Segunda Ltda</xNome><ender><xLgr>Rua B</xLgr><cMun>3509502</cMun>"
      "</ender></infCad>";
  // Builds the answer around the given entries. The CNPJ it echoes has 13 digits, without the
  // leading zero, and the schema check below accepts it. There is no IE in the echo.
  const auto resposta = [](const std::string& entradas) {
    return "<retConsCad" + kRaizNs +
           R"( versao="2.00"><infCons><verAplic>SP</verAplic><cStat>111</cStat><xMotivo>Consulta cadastro)"
           " com uma ocorrência</xMotivo><UF>SP</UF><CNPJ>1222333000181</CNPJ>"
           "<dhCons>2024-03-05T10:20:30-03:00</dhCons><cUF>35</cUF>" +
           entradas + "</infCons></retConsCad>";
  };
  EXPECT_EQ(teste::QueixasDoEsquema("retConsCad_v2.00.xsd", resposta(entrada1 + entrada2)), std::vector<std::string>{});

  TRetConsCad ret;
  ret.Leitor.SetArquivo(NoEnvelope(resposta(entrada1 + entrada2)));
  ASSERT_TRUE(ret.LerXML()) << ret.MsgErro;
  EXPECT_EQ(ret.versao, "2.00");
  EXPECT_EQ(ret.cStat, 111);
  // The echo has no IE: none is taken from an entry.
  EXPECT_EQ(ret.IE, "");
  ASSERT_EQ(ret.InfCad.size(), 2u);
  EXPECT_EQ(ret.InfCad[0].xLgr, "Rua A");
  EXPECT_EQ(ret.InfCad[0].xMun, "São Paulo");
  EXPECT_EQ(ret.InfCad[0].CEP, 1001000);
  EXPECT_EQ(ret.InfCad[0].dIniAtiv, DateTime::FromDate(2010, 5, 4));
  // A closing date that is absent is left as the blank date; it is not an error.
  EXPECT_EQ(ret.InfCad[0].dBaixa, DateTime());
  EXPECT_EQ(ret.InfCad[1].xLgr, "Rua B");
  // The first entry has number 10. Empty here means each entry is read within its own group and
  // takes nothing from its neighbour.
  EXPECT_EQ(ret.InfCad[1].nro, "");
  // This is the CNPJ of the last entry, not the one echoed by the root. With no entries, as in the
  // read below, the field holds the echoed number padded to 14 digits.
  EXPECT_EQ(ret.CNPJ, "11222333000262");

  TRetConsCad vazio;
  vazio.Leitor.SetArquivo(resposta(""));
  ASSERT_TRUE(vazio.LerXML());
  // An answer without entries still gives one blank entry, so the size of the list does not tell
  // whether a taxpayer was found; its fields or the status do.
  ASSERT_EQ(vazio.InfCad.size(), 1u);
  EXPECT_EQ(vazio.InfCad[0].xNome, "");
  EXPECT_EQ(vazio.CNPJ, "01222333000181");
}

// A distribution answer with the three kinds of document, each compressed
// in one of the forms the reader accepts.
std::string RetDist(const std::vector<std::pair<std::string, std::string>>& docs) {
  std::string xml = "<retDistDFeInt" + kRaizNs +
                    R"( versao="1.01"><tpAmb>2</tpAmb><verAplic>1.5.11</verAplic><cStat>138</cStat>)"
                    "<xMotivo>Documento localizado</xMotivo><dhResp>2024-03-05T10:20:30-03:00</dhResp>"
                    "<ultNSU>000000000000203</ultNSU><maxNSU>987654321012345</maxNSU>";
  // Without documents the whole lot element is left out, not written empty.
  if (!docs.empty()) {
    xml += "<loteDistDFeInt>";
    // Twelve zeros and a three-digit number make the 15 digits of an NSU. Three documents get 201
    // to 203, and 203 is the ultNSU written above.
    int nsu = 201;
    for (const auto& [schema, conteudo] : docs) {
      // The content must arrive here already compressed, or deliberately not; this builder adds
      // the Base64 step and no more.
      xml += "<docZip NSU=\"000000000000" + std::to_string(nsu++) + "\" schema=\"" + schema + "\">" +
             core::Base64(conteudo) + "</docZip>";
    }
    xml += "</loteDistDFeInt>";
  }
  return xml + "</retDistDFeInt>";
}

// The party is a CPF, the name holds an escaped ampersand and the value has cents, so one summary
// covers three conversions.
const std::string kResNFe = "<resNFe" + kRaizNs + R"( versao="1.01"><chNFe>)" + std::string(teste::documentos::kChave) +
                            "</chNFe><CPF>11144477735</CPF><xNome>Fulano &amp; Cia</xNome><IE>ISENTO</IE>"
                            "<dhEmi>2024-03-01T08:00:00-03:00</dhEmi><tpNF>1</tpNF><vNF>150.25</vNF>"
                            "<digVal>q83vEjRWeJCgt1XKlbPqAAAAAAA=</digVal>"
                            "<dhRecbto>2024-03-01T08:01:00-03:00</dhRecbto><nProt>135240000000001</nProt>"
                            "<cSitNFe>1</cSitNFe></resNFe>";
// The event type is a code the tables do not have, to show that it survives the reading.
const std::string kResEvento = "<resEvento" + kRaizNs +
                               R"( versao="1.01"><cOrgao>35</cOrgao><CNPJ>11222333000181</CNPJ><chNFe>)" +
                               std::string(teste::documentos::kChave) +
                               "</chNFe><dhEvento>2024-03-02T08:00:00-03:00</dhEvento><tpEvento>999999</tpEvento>"
                               "<nSeqEvento>1</nSeqEvento><xEvento>Evento novo</xEvento>"
                               "<dhRecbto>2024-03-02T08:01:00-03:00</dhRecbto><nProt>135240000000002</nProt>"
                               "</resEvento>";

TEST(MensagensRespostas, DistributionDocumentsInEveryCompression) {
  // Changes the protocol's status from 100 to 150 while the rest of the document stays as it was.
  // The check on cSitNFe below then shows that 150 counts as authorised too.
  std::string nfeProc = teste::documentos::DocumentoNFeProc(1);
  nfeProc.replace(nfeProc.find("<cStat>100"), 10, "<cStat>150");
  // One document for each compression form. The first has an XML declaration inside and the second
  // has none, yet both must come out with exactly one.
  const std::string xml = RetDist({{"resNFe_v1.01.xsd", Gzip("<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + kResNFe)},
                                   {"resEvento_v1.01.xsd", Zlib(kResEvento)},
                                   {"procNFe_v4.00.xsd", Zip(nfeProc)}});
  EXPECT_EQ(teste::QueixasDoEsquema("retDistDFeInt_v1.01.xsd", xml), std::vector<std::string>{});

  TRetDistDFeInt ret;
  ret.Leitor.SetArquivo(NoEnvelope(xml));
  ASSERT_TRUE(ret.LerXml());
  EXPECT_EQ(ret.cStat, 138);
  EXPECT_EQ(ret.ultNSU, "000000000000203");
  EXPECT_EQ(ret.maxNSU, "987654321012345");
  // The reader keeps the answer as it was given, envelope included, and not just the root it
  // found.
  EXPECT_EQ(ret.XML, NoEnvelope(xml));
  ASSERT_EQ(ret.docZip.size(), 3u);
  for (const auto& item : ret.docZip) {
    EXPECT_TRUE(item.XML.starts_with(R"(<?xml version="1.0" encoding="UTF-8"?><)")) << item.XML;
    // The declaration is 38 characters long, so a search that starts at 40 passes it by and finds
    // a second one, should there be any.
    EXPECT_EQ(item.XML.find("?>", 40), std::string::npos) << "one declaration only";
  }
  const auto& resumo = ret.docZip[0];
  EXPECT_EQ(resumo.NSU, "000000000000201");
  EXPECT_EQ(resumo.schema, schresNFe);
  EXPECT_EQ(resumo.resNFe.CNPJCPF, "11144477735");
  EXPECT_EQ(resumo.resNFe.xNome, "Fulano & Cia");
  // Units are ten-thousandths: 150.25 times 10000 is 1502500.
  EXPECT_EQ(resumo.resNFe.vNF, core::Currency::FromUnits(1502500));
  EXPECT_EQ(resumo.resNFe.tpNF, tnSaida);
  EXPECT_EQ(resumo.resNFe.dhEmiFuso, "-03:00");

  // An event type the tables do not name yet is kept as its code.
  const auto& evento = ret.docZip[1].resEvento;
  EXPECT_EQ(evento.tpEvento.TextoNaoTabelado(), "999999");
  EXPECT_EQ(evento.nProt, "135240000000002");

  // The third document is a complete note, not a summary, yet the summary fields are filled from
  // it. A caller can read the key, party and status in one place for both kinds.
  const auto& nota = ret.docZip[2];
  EXPECT_EQ(nota.schema, schprocNFe);
  EXPECT_EQ(nota.resNFe.chNFe, teste::documentos::kChave);
  EXPECT_EQ(nota.resNFe.CNPJCPF, "11222333000181");
  EXPECT_EQ(nota.resNFe.nProt, "135190000000001");
  EXPECT_EQ(nota.resNFe.cSitNFe, snAutorizado);
  // InfZip is the text as it came out of the compression. Here XML equals it byte for byte,
  // because this document already brings its declaration; changing signed content would break its
  // signature.
  EXPECT_EQ(nota.InfZip, nfeProc);
  // The signed note travels in its own bytes, valid as it came.
  EXPECT_EQ(nota.XML, nfeProc);
  EXPECT_EQ(teste::QueixasDoEsquema("procNFe_v4.00.xsd", nota.XML), std::vector<std::string>{});

  TRetDistDFeInt vazio;
  vazio.Leitor.SetArquivo(RetDist({}));
  ASSERT_TRUE(vazio.LerXml());
  // No lot gives an empty list here, unlike the registry reader above, which leaves one blank
  // entry.
  EXPECT_TRUE(vazio.docZip.empty());
}

// A key in an answer is outside text: read once, kept as it came, and
// never a file name by itself.
TEST(MensagensRespostas, HostileKeyIsOnlyText) {
  std::string hostil = kResNFe;
  // The whole 44-character key gives way to the new text. The escaped brackets are decoded once
  // when the field is read, and the rest stays as it came, with no check that it looks like a key.
  hostil.replace(hostil.find(teste::documentos::kChave), 44, "../../etc/&lt;passwd&gt;");
  TRetDistDFeInt ret;
  ret.Leitor.SetArquivo(RetDist({{"resNFe_v1.01.xsd", Gzip(hostil)}}));
  ASSERT_TRUE(ret.LerXml());
  ASSERT_EQ(ret.docZip.size(), 1u);
  EXPECT_EQ(ret.docZip[0].resNFe.chNFe, "../../etc/<passwd>");
}

TEST(MensagensRespostas, DistributionRefusesBombsAndBadData) {
  // One byte more than a single document may unpack to. Spaces compress very well, so the answer
  // itself stays small.
  const std::string bomba(kLimiteDocumentoDescompactado + 1, ' ');
  // Stays 1024 bytes below the limit for one document, so none of the seven copies is refused for
  // its own size. Their sum is what goes beyond the limit for the whole answer.
  const std::string grande(kLimiteDocumentoDescompactado - 1024, ' ');
  std::vector<std::pair<std::string, std::string>> muitos(7, {"resNFe_v1.01.xsd", Gzip(grande)});
  struct Caso {
    const char* nome;
    std::vector<std::pair<std::string, std::string>> docs;
    std::string mensagem;
    // Counts the item being read when the error came, because an item joins the list before its
    // document is unpacked. A failure in the second document therefore leaves two.
    std::size_t itensAntes;
  };
  const Caso casos[] = {
      {"one document beyond its limit",
       {{"resNFe_v1.01.xsd", Gzip(kResNFe)}, {"resNFe_v1.01.xsd", Gzip(bomba)}},
       std::string(kMsgDocumentoExcedeLimite),
       2},
      {"a zip entry beyond the limit", {{"resNFe_v1.01.xsd", Zip(bomba)}}, std::string(kMsgDocumentoExcedeLimite), 1},
      {"documents beyond the answer's limit", muitos, std::string(kMsgDocumentoExcedeLimite), 7},
      {"not compressed", {{"resNFe_v1.01.xsd", kResNFe}}, "Documento compactado inválido", 1},
      {"truncated", {{"resNFe_v1.01.xsd", Gzip(kResNFe).substr(0, 20)}}, "Documento compactado inválido", 1},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    TRetDistDFeInt ret;
    ret.Leitor.SetArquivo(RetDist(caso.docs));
    try {
      // This reader throws for bad document data instead of returning false, so the next line must
      // not be reached; it records a failure if the call returns.
      ret.LerXml();
      ADD_FAILURE() << "read without error";
    } catch (const EKVTDFeException& e) {
      EXPECT_NE(std::string(e.what()).find(caso.mensagem), std::string::npos) << e.what();
    }
    // What was read before the error stays.
    EXPECT_EQ(ret.docZip.size(), caso.itensAntes);
    // With more than one item the first was read in full before the error, so its text has to be
    // there. With a single item, that item is the one that failed.
    if (caso.itensAntes > 1) {
      EXPECT_FALSE(ret.docZip[0].InfZip.empty());
    }
  }
}

// Builds the download answer around the given notes, which go in as they are, one after another.
std::string RetDownload(const std::string& retNFe) {
  return "<retDownloadNFe" + kRaizNs +
         R"( versao="1.00"><tpAmb>2</tpAmb><verAplic>AN</verAplic><cStat>139</cStat>)"
         "<xMotivo>Pedido de download processado</xMotivo><dhResp>2024-03-05T10:20:30-03:00</dhResp>" +
         retNFe + "</retDownloadNFe>";
}

TEST(MensagensRespostas, DownloadRebuildsEachAuthorisedDocument) {
  const std::string chave(teste::documentos::kChave);
  const std::string proc = teste::documentos::DocumentoNFeProc(1);
  std::string protocolo = teste::documentos::Protocolo();
  // Position 8 is just past the bracket and the tag name protNFe. The protocol is compressed on
  // its own, away from any root, so it has to bring the namespace itself.
  protocolo.insert(8, kRaizNs);
  const std::string cabecalho = "<retNFe><chNFe>" + chave + "</chNFe><cStat>140</cStat><xMotivo>Disponivel</xMotivo>";
  // First form: the whole authorised document in one compressed field.
  const std::string zipado = cabecalho + "<procNFeZip>" + core::Base64(Gzip(proc)) + "</procNFeZip></retNFe>";
  // Second form: the document as plain XML. Its declaration is cut off, because XML allows one at
  // the very start of a text and not inside an element.
  const std::string plano = cabecalho + "<procNFe>" + proc.substr(proc.find("?>") + 2) + "</procNFe></retNFe>";
  // Third form: the note and its protocol are compressed apart, and in different ways, so the
  // reader has to recognise each and join the two.
  const std::string grupo = cabecalho + "<procNFeGrupoZip><NFeZip>" +
                            core::Base64(Zlib(teste::documentos::DocumentoNFe(1))) + "</NFeZip><protNFeZip>" +
                            core::Base64(Zip(protocolo)) + "</protNFeZip></procNFeGrupoZip></retNFe>";
  // A refusal holds a status and a reason but no document.
  const std::string recusa = "<retNFe><chNFe>" + chave + "</chNFe><cStat>632</cStat><xMotivo>Prazo</xMotivo></retNFe>";

  TRetDownloadNFe ret;
  ret.Leitor.SetArquivo(NoEnvelope(RetDownload(zipado + plano + grupo + recusa)));
  ASSERT_TRUE(ret.LerXml()) << ret.MsgErro;
  ASSERT_EQ(ret.retNFe.size(), 4u);
  // Covers the three forms that hold a document; the refusal is the fourth item and is checked
  // after the loop.
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const TRetNFeCollectionItem& item = ret.retNFe[i];
    EXPECT_EQ(item.cStat, 140);
    // The answer gives no issue date beside the note, so the date has to come from the document
    // itself.
    EXPECT_EQ(item.dhEmi.Date().year, 2019);
    EXPECT_FALSE(item.procNFe.starts_with("<?xml")) << item.procNFe;
    EXPECT_EQ(item.procNFe.find("<?xml"), std::string::npos);
    // The three forms must end in the same place: an authorised document the schema accepts,
    // whatever way it travelled.
    EXPECT_EQ(teste::QueixasDoEsquema("procNFe_v4.00.xsd", item.procNFe), std::vector<std::string>{});
  }
  // The unpacked text is kept as it came, with its declaration, while procNFe has the declaration
  // removed. The plain form had nothing to unpack, so its field, checked next, is empty.
  EXPECT_EQ(ret.retNFe[0].NFeZip, proc);
  EXPECT_EQ(ret.retNFe[1].NFeZip, "");
  // Here the root was not in the answer: the reader wrote it around the note and the protocol.
  EXPECT_TRUE(ret.retNFe[2].procNFe.starts_with("<nfeProc versao=\"4.00\"")) << ret.retNFe[2].procNFe;
  EXPECT_TRUE(ret.retNFe[2].procNFe.ends_with("</protNFe></nfeProc>"));
  EXPECT_EQ(ret.retNFe[3].cStat, 632);
  EXPECT_EQ(ret.retNFe[3].procNFe, "");
  EXPECT_EQ(ret.retNFe[3].xMotivo, "Prazo");
}

TEST(MensagensRespostas, AddressedNotesAndSecurityCodes) {
  // The first entry has an empty CNPJ beside a filled CPF, so the reader has to skip the empty
  // one. The second entry holds a correction letter instead of a note.
  const std::string resposta =
      "<retConsNFeDest" + kRaizNs +
      R"( versao="1.01"><tpAmb>2</tpAmb><verAplic>AN</verAplic><cStat>138</cStat><xMotivo>Ok</xMotivo>)"
      "<dhResp>2024-03-05T10:20:30-03:00</dhResp><indCont>1</indCont><ultNSU>000000000000012</ultNSU>"
      R"(<ret><resNFe NSU="000000000000011"><chNFe>)" +
      std::string(teste::documentos::kChave) +
      "</chNFe><CNPJ></CNPJ><CPF>11144477735</CPF><xNome>Fulano</xNome><IE>ISENTO</IE><dEmi>2024-03-01</dEmi>"
      "<tpNF>1</tpNF><vNF>10.50</vNF><digVal>AAAA</digVal><dhRecbto>2024-03-01T08:00:00-03:00</dhRecbto>"
      "<cSitNFe>1</cSitNFe><cSitConf>4</cSitConf></resNFe></ret>"
      R"(<ret><resCCe NSU="000000000000012"><chNFe>)" +
      std::string(teste::documentos::kChave) +
      "</chNFe><dhEvento>2024-03-02T08:00:00-03:00</dhEvento><tpEvento>110110</tpEvento><nSeqEvento>2</nSeqEvento>"
      "<descEvento>Carta de Correcao</descEvento><xCorrecao>Texto</xCorrecao><tpNF>1</tpNF>"
      "<dhRecbto>2024-03-02T08:01:00-03:00</dhRecbto></resCCe></ret></retConsNFeDest>";
  TRetConsNFeDest dest;
  dest.Leitor.SetArquivo(resposta);
  ASSERT_TRUE(dest.LerXml()) << dest.MsgErro;
  EXPECT_EQ(dest.indCont, icPossuiMaisDocumentos);
  ASSERT_EQ(dest.ret.size(), 2u);
  EXPECT_EQ(dest.ret[0].resNFe.CNPJCPF, "11144477735");
  EXPECT_EQ(dest.ret[0].resNFe.NSU, "000000000000011");
  // The code 4 in the text is matched through the table of values; it is not the position of the
  // constant.
  EXPECT_EQ(dest.ret[0].resNFe.cSitConf, smdCiencia);
  EXPECT_EQ(dest.ret[0].resNFe.dEmi, DateTime::FromDate(2024, 3, 1));
  // Each entry has room for every kind of document, and the kinds it does not hold stay blank. The
  // key is what tells a caller which one was sent.
  EXPECT_EQ(dest.ret[0].resCCe.chNFe, "");
  EXPECT_EQ(dest.ret[1].resCCe.tpEvento, teCCe);
  EXPECT_EQ(dest.ret[1].resCCe.nSeqEvento, 2);
  EXPECT_EQ(dest.ret[1].resNFe.chNFe, "");

  TRetConsNFeDest semRet;
  semRet.Leitor.SetArquivo("<retConsNFeDest" + kRaizNs + R"( versao="1.01"><cStat>137</cStat></retConsNFeDest>)");
  ASSERT_TRUE(semRet.LerXml());
  // An answer without entries still yields one blank item, so a caller must not take the size of
  // the list for the number of notes.
  EXPECT_EQ(semRet.ret.size(), 1u);

  const std::string csc = "<retAdmCscNFCe" + kRaizNs +
                          R"( versao="1.00"><tpAmb>2</tpAmb><indOp>1</indOp><cStat>150</cStat><xMotivo>Ok</xMotivo>)"
                          "<dadosCsc><idCsc>1</idCsc><codigoCsc>AAAABBBBCCCCDDDD</codigoCsc></dadosCsc>"
                          "<dadosCsc><idCsc>2</idCsc><codigoCsc>EEEEFFFFGGGGHHHH</codigoCsc></dadosCsc>"
                          "</retAdmCscNFCe>";
  TRetAdmCSCNFCe adm;
  adm.Leitor.SetArquivo(csc);
  ASSERT_TRUE(adm.LerXml()) << adm.MsgErro;
  ASSERT_EQ(adm.dadosCsc.size(), 2u);
  // The codes keep the order of the answer: the second group is the one with idCsc 2.
  EXPECT_EQ(adm.dadosCsc[1].idCsc, 2);
  EXPECT_EQ(adm.dadosCsc[1].codigoCsc, "EEEEFFFFGGGGHHHH");
  TRetAdmCSCNFCe nenhum;
  nenhum.Leitor.SetArquivo("<retAdmCscNFCe" + kRaizNs + R"( versao="1.00"><indOp>2</indOp></retAdmCscNFCe>)");
  ASSERT_TRUE(nenhum.LerXml());
  EXPECT_EQ(nenhum.indOP, ioNovoCSC);
  // As with the addressed notes, an answer without codes leaves one blank item, whose idCsc is 0.
  ASSERT_EQ(nenhum.dadosCsc.size(), 1u);
  EXPECT_EQ(nenhum.dadosCsc[0].idCsc, 0);
}

// Whatever arrives, a reader says why it could not read it and keeps the
// values it had; nothing of the answer is taken as markup or fetched.
TEST(MensagensRespostas, BadAnswersAreRefusedWithTheirReason) {
  std::string semNumero = kRetStatus;
  // The middle character is the letter O, not a zero, so the status is no number.
  semNumero.replace(semNumero.find("<cStat>107"), 10, "<cStat>1O7");
  std::string dataRuim = kRetStatus;
  // Changes the month to 13 in the first date, which is dhRecbto; dhRetorno keeps its own date, so
  // the reason has to name the right field.
  dataRuim.replace(dataRuim.find("2024-03-05T10"), 13, "2024-13-05T10");
  std::string ambiente = kRetStatus;
  // 3 is outside the two values the tests use for the environment, 1 and 2. It must be refused and
  // not read as one of them.
  ambiente.replace(ambiente.find("<tpAmb>2"), 8, "<tpAmb>3");
  std::string outroNs = kRetStatus;
  outroNs.replace(outroNs.find("/nfe\""), 5, "/nfx");
  struct Caso {
    const char* nome;
    std::string texto;
    // A piece of text the error message has to contain. For a bad field it is the name of the
    // field, so the message leads straight to it.
    std::string motivo;
  };
  // The cases fall into two kinds: texts refused as a whole, before a field is read, and sound
  // texts with one bad field. The oversized text is the limit in spaces plus seven characters of
  // tags, so it is over by seven.
  const Caso casos[] = {
      {"not XML", "HTTP 502 Bad Gateway", "XML"},
      {"HTML", "<html><body>erro</body>", "XML"},
      {"DTD", "<!DOCTYPE r [<!ENTITY e \"x\">]>" + kRetStatus, "DTD"},
      {"no root", NoEnvelope("<retEnviNFe" + kRaizNs + "/>"), ""},
      {"root in another namespace", outroNs, ""},
      {"empty", "", ""},
      {"oversized", "<a>" + std::string(kTamanhoMaximoXml, ' ') + "</a>", "XML"},
      {"status not a number", semNumero, "cStat"},
      {"malformed date", dataRuim, "dhRecbto"},
      {"environment the schema refuses", ambiente, "tpAmb"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    TRetConsStatServ ret;
    // A value that no case contains, so finding it afterwards shows that the field was not
    // touched.
    ret.cStat = 999;
    ret.Leitor.SetArquivo(caso.texto);
    EXPECT_FALSE(ret.LerXml());
    EXPECT_NE(ret.MsgErro.find(caso.motivo), std::string::npos) << ret.MsgErro;
    // The kept status is checked for texts refused as a whole. With a bad field the reading has
    // already begun, and the status stands before the date in the answer, so this test says
    // nothing about cStat there.
    if (caso.motivo.empty() || caso.motivo == "XML" || caso.motivo == "DTD") {
      EXPECT_EQ(ret.cStat, 999);
    }
  }
}

}  // namespace
}  // namespace kvt::nfe
