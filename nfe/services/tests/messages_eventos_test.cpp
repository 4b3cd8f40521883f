// Events about an authorised note: the batch request the official schemas
// accept, each evento signed in the batch's own text, the authority's
// answers read in their official layouts, the proof of a registered event
// joined from what was signed and what was received, and the INI text of
// events.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/types/regional.h"
#include "nfe/model/codes/eventos.h"
#include "nfe/model/fiscal/excecoes_dfe.h"
#include "nfe/services/messages/carta_correcao.h"
#include "nfe/services/messages/eventos.h"
#include "nfe/services/ssl/assinatura_xml.h"
#include "nfe/services/ssl/dfe_ssl.h"
#include "nfe/services/tests/mensagens_teste.h"
#include "testing/nfe/escrita_nfe.h"
#include "testing/nfe/esquema_nfe.h"
#include "testing/pki_teste.h"

namespace kvt::nfe {
namespace {

using teste::PkiTeste;
using teste_mensagens::TemAlerta;

// The model, 55, stands at digits 21 and 22, and the last digit is the modulo 11 check digit:
// weights 2 to 9 from the right give 441, whose remainder 1 makes the digit 0. The tests that
// spoil the key count on this one being valid.
constexpr std::string_view kChave = "35201211222333000181550010000001231123456780";
// The whole attribute, ready to paste into a start tag, unlike the constant of the same name in
// teste_mensagens, which is the bare address. Only TemAlerta is brought in from there, so the two
// names do not clash.
constexpr std::string_view kNs = R"(xmlns="http://www.portalfiscal.inf.br/nfe")";
// The raw ampersands show whether the writer escapes them exactly once. Other tests search for
// "Peso liquido" and "10 kg" in the written text, so both must stay if this changes.
const std::string kCorrecao = "Peso liquido & bruto: 10 kg & 12 kg";

bool Contem(const std::string& texto, std::string_view trecho) { return texto.find(trecho) != std::string::npos; }

// Adds an event with the fields that all kinds share, leaving cOrgao unset so that the writer
// derives it from the key. The reference points into the batch: callers finish with it before they
// add the next event.
TInfEvento& NovoEvento(TEventoNFe& lote, TnfeTpEvento tipo, int sequencia) {
  TInfEvento& ev = lote.Evento.emplace_back().InfEvento;
  ev.tpAmb = taHomologacao;
  ev.chNFe = std::string(kChave);
  // Given with its punctuation on purpose: the request must carry only the digits, 11222333000181.
  ev.CNPJ = "11.222.333/0001-81";
  ev.dhEvento = core::DateTime::FromParts({2024, 3, 5}, {14, 30, 15});
  ev.tpEvento = tipo;
  ev.nSeqEvento = sequencia;
  ev.versaoEvento = "1.00";
  return ev;
}

// The schema's accented condition of use of a correction letter.
constexpr std::string_view kCondicaoUsoAcentuada =
    "A Carta de Correção é disciplinada pelo § 1º-A do art. 7º do Convênio S/N, de 15 de dezembro de 1970 e pode "
    "ser utilizada para regularização de erro ocorrido na emissão de documento fiscal, desde que o erro não esteja "
    "relacionado com: I - as variáveis que determinam o valor do imposto tais como: base de cálculo, alíquota, "
    "diferença de preço, quantidade, valor da operação ou da prestação; II - a correção de dados cadastrais que "
    "implique mudança do remetente ou do destinatário; III - a data de emissão ou de saída.";

TEventoNFe Lote() {
  TEventoNFe lote;
  // This number comes back in the expected file names, such as 42-cce.xml, and in the answers that
  // RetEnvEvento builds.
  lote.idLote = 42;
  lote.Versao = "1.00";
  return lote;
}

// Appends a cancellation that raises no alert; the justification is long enough to pass the length
// check that "Desistencia" fails further down. Calling it twice with one sequence gives two events
// with the same Id.
void Cancelamento(TEventoNFe& lote, int sequencia = 1) {
  TInfEvento& ev = NovoEvento(lote, teCancelamento, sequencia);
  ev.detEvento.nProt = "135200000012345";
  ev.detEvento.xJust = "Pedido cancelado pelo cliente";
}

void CartaCorrecao(TEventoNFe& lote, int sequencia) {
  TInfEvento& ev = NovoEvento(lote, teCCe, sequencia);
  ev.detEvento.xCorrecao = kCorrecao;
  // The setter has to be called: a detail on which it never was raises alert HP20a, as the test of
  // breaches shows.
  ev.detEvento.SetxCondUso("");
}

// The signature values the schema wants where the signing layer has not
// signed yet.
void AssinaturaDeMolde(TInfEventoCollectionItem& item) {
  // The reference must name the event's own Id, which GerarXML fills in. That is why the tests
  // generate once, call this, and generate again; before the first pass there is only the bare
  // prefix to use.
  item.signature.SetURI(item.InfEvento.id.empty() ? "ID" : item.InfEvento.id);
  item.signature.DigestValue = "q83vEjRWeJCgt1XKlbPqAAAAAAA=";
  item.signature.SignatureValue = "c2lnbmF0dXJl";
  item.signature.X509Certificate = "Y2VydGlmaWNhdGU=";
}

// Gives a signer loaded with the test company's certificate. The PFX bytes and their password
// belong together, both from PkiTeste, and SHA-1 is the digest that the NF-e signature layout
// uses.
TDFeSSL SslDaEmpresa() {
  TDFeSSL ssl;
  ssl.SetDadosPFX(PkiTeste::Obter().empresa.DadosPFX());
  ssl.SetSenha(TSenhaProtegida(PkiTeste::kSenhaPFX));
  ssl.SetSSLDgst(dgstSHA1);
  return ssl;
}

// The one evento of a batch's text, signed by the company as another
// program would have signed it.
std::string EventoAssinado(const std::string& lote) {
  // Signs in the batch's text and then cuts the event out. The blank after "<evento" keeps the
  // search to that very tag, and the last end tag closes the piece, so the batch must hold a
  // single event. The piece stands alone because the writer repeats the namespace on each evento.
  const std::string assinado = SslDaEmpresa().AssinarCada(lote, "evento", "infEvento");
  const std::size_t de = assinado.find("<evento ");
  const std::size_t ate = assinado.rfind("</evento>") + std::string("</evento>").size();
  return assinado.substr(de, ate - de);
}

// Builds one result as the authority writes it. The extras go between nSeqEvento and dhRegEvento,
// the place the layout gives to the recipient, author and pending-key fields. The protocol number
// is derived from the status, so a test can tell which result it was given: 135 makes
// 135240000010135. There is no namespace here; it comes from the element around it.
std::string InfEventoResposta(std::string_view id, int cStat, std::string_view motivo, std::string_view chave,
                              std::string_view tipo, int sequencia, std::string_view extras = {}) {
  return "<infEvento Id=\"" + std::string(id) + "\"><tpAmb>2</tpAmb><verAplic>SP_EVENTOS_PL_100</verAplic>" +
         "<cOrgao>35</cOrgao><cStat>" + std::to_string(cStat) + "</cStat><xMotivo>" + std::string(motivo) +
         "</xMotivo><chNFe>" + std::string(chave) + "</chNFe><tpEvento>" + std::string(tipo) +
         "</tpEvento><xEvento>Registrado</xEvento><nSeqEvento>" + std::to_string(sequencia) + "</nSeqEvento>" +
         std::string(extras) + "<dhRegEvento>2024-03-05T14:31:02-03:00</dhRegEvento><nProt>1352400000" +
         std::to_string(10000 + cStat) + "</nProt></infEvento>";
}

// Declares no namespace either: inside a batch the root gives it, and a lone result needs it
// inserted.
std::string RetEvento(const std::string& infEvento) {
  return "<retEvento versao=\"1.00\">" + infEvento + "</retEvento>";
}

// The cStat here is the batch's own, 128 unless told otherwise, and is separate from the status
// inside each result. Tests that check both rely on the two being different.
std::string RetEnvEvento(const std::string& corpo, int cStat = 128) {
  return "<retEnvEvento " + std::string(kNs) + " versao=\"1.00\"><idLote>42</idLote><tpAmb>2</tpAmb>" +
         "<verAplic>SP_EVENTOS_PL_100</verAplic><cOrgao>35</cOrgao><cStat>" + std::to_string(cStat) +
         "</cStat><xMotivo>Lote de evento processado</xMotivo>" + corpo + "</retEnvEvento>";
}

// ---- Event types ---------------------------------------------------------------

TEST(EventoTipos, EachTypeHasItsWrittenAndShownTexts) {
  struct Caso {
    TnfeTpEvento tipo;
    const char* desc;
    const char* descricao;
  };
  const Caso casos[] = {
      {teCCe, "Carta de Correcao", "CARTA DE CORREÇÃO ELETRÔNICA"},
      {teCancelamento, "Cancelamento", "CANCELAMENTO DE NF-e"},
      {teManifDestOperNaoRealizada, "Operacao nao Realizada", "OPERAÇÃO NÃO REALIZADA"},
      {teRegistroPassagemNFe, "Registro de Passagem NF-e", "REGISTRO DE PASSAGEM NF-e"},
      {teMDFeCancelado2, "MDF-e Cancelado", "MDF-e Cancelado"},
      {tePrestDesacordo, "", "Não Definido"},
      {teautorizadoServMultimodal, "", "Não Definido"},
      {teNaoMapeado, "", "Não Definido"},
  };
  // The types at the end of the table have no shown text of their own: asking for it answers "Não
  // Definido" instead of raising.
  for (const Caso& caso : casos) {
    SCOPED_TRACE(TpEventoToStr(caso.tipo));
    EXPECT_EQ(DescEvento(caso.tipo), caso.desc);
    EXPECT_EQ(TInfEvento::DescricaoTipoEvento(caso.tipo), caso.descricao);
  }
  // The size counts bytes. It pins the length of the fixed wording, so an edit that shortens or
  // lengthens it shows here, apart from the schema checks.
  EXPECT_EQ(kCondicaoUsoCCe.size(), 525u);
}

// ---- Request -------------------------------------------------------------------

// Each kind the issuing module and the component send, as they fill it,
// gives a batch its official schema accepts, with no alert.
TEST(EventoPedido, EveryKindIsValidAgainstItsSchema) {
  // The function receives a batch that already has its number and version, and only adds events.
  // The schema is the one for that kind of event, except in the last case, where a mixed batch
  // goes against the general one.
  struct Caso {
    const char* esquema;
    std::function<void(TEventoNFe&)> preencher;
  };
  const Caso casos[] = {
      {"envEventoCancNFe_v1.00.xsd", [](TEventoNFe& l) { Cancelamento(l); }},
      {"envCCe_v1.00.xsd", [](TEventoNFe& l) { CartaCorrecao(l, 3); }},
      {"envConfRecebto_v1.00.xsd",
       [](TEventoNFe& l) {
         // The organ is set by hand in the manifestations and in the EPEC, because a value left at
         // zero would be written as the key's state, 35.
         NovoEvento(l, teManifDestCiencia, 1).SetcOrgao(91);
         TInfEvento& ev = NovoEvento(l, teManifDestOperNaoRealizada, 1);
         ev.SetcOrgao(91);
         // Eleven digits after the punctuation is dropped, so the author is written as a CPF
         // although the field is called CNPJ.
         ev.CNPJ = "111.444.777-35";
         ev.detEvento.xJust = "Mercadoria nao foi entregue";
       }},
      {"envEPEC_v1.00.xsd",
       [](TEventoNFe& l) {
         TInfEvento& ev = NovoEvento(l, teEPECNFe, 1);
         ev.SetcOrgao(91);
         TDetEvento& d = ev.detEvento;
         d.cOrgaoAutor = 35;
         d.tpAutor = taEmpresaEmitente;
         d.verAplic = "KVT 1.0";
         d.dhEmi = core::DateTime::FromParts({2024, 3, 5}, {14, 0, 0});
         d.tpNF = tnSaida;
         d.IE = "110042490114";
         d.dest.UF = "EX";
         // A recipient abroad is identified by this document instead of a CNPJ or CPF.
         d.dest.idEstrangeiro = "AB12345";
         // Currency counts in ten-thousandths: 1234500 is 123.45, and 222210 is 22.221.
         d.vNF = core::Currency::FromUnits(1234500);
         d.vICMS = core::Currency::FromUnits(222210);
       }},
      {"envEvento_v1.00.xsd",
       [](TEventoNFe& l) {
         Cancelamento(l, 1);
         CartaCorrecao(l, 10);
       }},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.esquema);
    TEventoNFe lote = Lote();
    caso.preencher(lote);
    // The first pass must already be free of alerts without any signature, and it gives each event
    // the Id that the signature has to refer to.
    ASSERT_TRUE(lote.GerarXML()) << teste::Alertas(lote.Gerador.ListaDeAlertas);
    for (TInfEventoCollectionItem& item : lote.Evento) AssinaturaDeMolde(item);
    // The second pass writes the same events again, now with their signatures, which the schema
    // demands.
    ASSERT_TRUE(lote.GerarXML()) << teste::Alertas(lote.Gerador.ListaDeAlertas);
    const std::string& xml = lote.Gerador.ArquivoFormatoXML;
    // Comparing with an empty list, rather than testing for emptiness, makes a failure print the
    // schema's complaints.
    EXPECT_EQ(teste::QueixasDoEsquema(caso.esquema, xml), std::vector<std::string>{}) << xml;
  }
}

// Uses sequences 1 and 10 to show the padding in the Id, and checks the opening of the batch as
// one unbroken piece, so a change in the order of the elements or in the namespace declarations is
// noticed.
TEST(EventoPedido, TheIdTheStateAndTheDetailAreWrittenFromTheEvent) {
  TEventoNFe lote = Lote();
  Cancelamento(lote, 1);
  CartaCorrecao(lote, 10);
  ASSERT_TRUE(lote.GerarXML()) << teste::Alertas(lote.Gerador.ListaDeAlertas);
  const std::string& xml = lote.Gerador.ArquivoFormatoXML;
  // The Id is the prefix, the type's code, the 44-digit key and the sequence in two digits: 1
  // becomes 01, while 10 stays as it is.
  const std::string idCanc = "ID110111" + std::string(kChave) + "01";
  const std::string idCCe = "ID110110" + std::string(kChave) + "10";
  EXPECT_EQ(lote.Evento[0].InfEvento.id, idCanc);
  EXPECT_EQ(lote.Evento[1].InfEvento.id, idCCe);
  EXPECT_TRUE(xml.starts_with("<envEvento " + std::string(kNs) + " versao=\"1.00\"><idLote>42</idLote><evento " +
                              std::string(kNs) + " versao=\"1.00\"><infEvento Id=\"" + idCanc +
                              "\"><cOrgao>35</cOrgao><tpAmb>2</tpAmb><CNPJ>11222333000181</CNPJ>"))
      << xml;
  // cOrgao 0: the key's state, and that state's offset.
  EXPECT_TRUE(Contem(xml,
                     "<dhEvento>2024-03-05T14:30:15-03:00</dhEvento><tpEvento>110111</tpEvento>"
                     "<nSeqEvento>1</nSeqEvento><verEvento>1.00</verEvento><detEvento versao=\"1.00\">"
                     "<descEvento>Cancelamento</descEvento><nProt>135200000012345</nProt>"))
      << xml;
  // The correction keeps its "&", escaped once; the fixed condition of use.
  EXPECT_TRUE(Contem(xml, "<xCorrecao>Peso liquido &amp; bruto: 10 kg &amp; 12 kg</xCorrecao><xCondUso>" +
                              std::string(kCondicaoUsoCCe) + "</xCondUso>"))
      << xml;
}

// The accented condition of use the schema gives is written as it stands
// (a new letter's own correction still goes without accents), and the
// schema accepts the letter.
TEST(EventoPedido, TheAccentedConditionOfUseIsWrittenAsGiven) {
  const std::string condicao(kCondicaoUsoAcentuada);
  const std::string correcao = "Descrição dos serviços: instalação elétrica";
  TEventoNFe lote = Lote();
  CartaCorrecao(lote, 2);
  // Replaces the correction that the helper filled in. This letter is new, not read from a signed
  // text, so "Descrição" must come out as "Descricao".
  lote.Evento[0].InfEvento.detEvento.xCorrecao = correcao;
  // Overrides the standard wording that the helper had chosen; the text handed to the setter must
  // survive with every accent.
  lote.Evento[0].InfEvento.detEvento.SetxCondUso(condicao);
  ASSERT_TRUE(lote.GerarXML()) << teste::Alertas(lote.Gerador.ListaDeAlertas);
  AssinaturaDeMolde(lote.Evento[0]);
  ASSERT_TRUE(lote.GerarXML()) << teste::Alertas(lote.Gerador.ListaDeAlertas);
  const std::string& xml = lote.Gerador.ArquivoFormatoXML;
  EXPECT_TRUE(Contem(
      xml, "<xCorrecao>Descricao dos servicos: instalacao eletrica</xCorrecao><xCondUso>" + condicao + "</xCondUso>"))
      << xml;
  EXPECT_EQ(teste::QueixasDoEsquema("envCCe_v1.00.xsd", xml), std::vector<std::string>{}) << xml;
}

// Bad values still go into the text, each with its alert; the alerts are
// those of the last call only.
TEST(EventoPedido, BreachesAreAlertedAndStillWritten) {
  // The function spoils one thing in a letter that is otherwise valid. A null noTexto or
  // foraDoTexto switches that check off. Where foraDoTexto is given, the case is judged by the
  // text alone, and its id and alert are not compared.
  struct Caso {
    const char* nome;
    std::function<void(TInfEvento&)> estragar;
    const char* id;
    const char* alerta;
    const char* noTexto;
    const char* foraDoTexto;
  };
  // The values are near misses of valid ones. Cutting the key to 43 digits drops just the check
  // digit; 13 digits fit neither a CPF, with 11, nor a CNPJ, with 14; and the CNPJ ending in 82
  // and the CPF ending in 36 differ from valid numbers only in the last digit.
  const Caso casos[] = {
      {"43-digit key", [](TInfEvento& e) { e.chNFe = std::string(kChave.substr(0, 43)); }, "HP07",
       "ID de Evento inválido", "<chNFe>3520121122233300018155001000000123112345678</chNFe>", nullptr},
      {"wrong check digit", [](TInfEvento& e) { e.chNFe.back() = '1'; }, "HP12", "Chave de NFe inválida",
       "<chNFe>35201211222333000181550010000001231123456781</chNFe>", nullptr},
      {"13-digit author", [](TInfEvento& e) { e.CNPJ = "1122233300018"; }, "HP10", "", "<tpAmb>2</tpAmb><chNFe>",
       "<CNPJ>"},
      {"CNPJ with a bad check digit", [](TInfEvento& e) { e.CNPJ = "11222333000182"; }, "HP10", "Conteúdo inválido",
       "<CNPJ>11222333000182</CNPJ>", nullptr},
      {"CPF with a bad check digit", [](TInfEvento& e) { e.CNPJ = "11144477736"; }, "HP11", "Conteúdo inválido",
       "<CPF>11144477736</CPF>", nullptr},
      {"condition of use never set",
       [](TInfEvento& e) {
         // A fresh detail takes the place of the one whose condition the helper had set. The
         // correction is filled in again so that the condition of use is the only thing at issue.
         TDetEvento semCondicao;
         semCondicao.xCorrecao = kCorrecao;
         e.detEvento = semCondicao;
       },
       "HP20a", "", "<xCondUso/>", nullptr},
      {"cancellation with a short justification",
       [](TInfEvento& e) {
         // Turns the letter into a cancellation. The protocol is supplied so that the
         // justification, with its 11 characters, is the only breach.
         e.tpEvento = teCancelamento;
         e.detEvento.nProt = "135200000012345";
         e.detEvento.xJust = "Desistencia";
       },
       "HP21", "Tamanho menor que o mínimo permitido", "<xJust>Desistencia</xJust>", nullptr},
      {"short correction", [](TInfEvento& e) { e.detEvento.xCorrecao = "Peso"; }, "HP20",
       "Tamanho menor que o mínimo permitido", "<xCorrecao>Peso</xCorrecao>", nullptr},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    TEventoNFe lote = Lote();
    CartaCorrecao(lote, 1);
    caso.estragar(lote.Evento[0].InfEvento);
    // The result is kept and not asserted at once: false means that there were alerts, but the
    // text is complete either way and is examined first.
    const bool semAlerta = lote.GerarXML();
    const std::string& xml = lote.Gerador.ArquivoFormatoXML;
    if (caso.noTexto) {
      EXPECT_TRUE(Contem(xml, caso.noTexto)) << xml;
    }
    if (caso.foraDoTexto) {
      // An author of no known length is left out, as the layout makes it
      // optional for no one: the schema then refuses the request.
      EXPECT_FALSE(Contem(xml, caso.foraDoTexto)) << xml;
      // The number must not slip in under the other tag either.
      EXPECT_FALSE(Contem(xml, "<CPF>")) << xml;
    } else {
      EXPECT_FALSE(semAlerta);
      EXPECT_TRUE(TemAlerta(lote.Gerador, caso.id, caso.alerta)) << teste::Alertas(lote.Gerador.ListaDeAlertas);
    }
    // Mended, the next request is judged by its own alerts.
    lote.Evento.clear();
    // The same batch object is used again on purpose: with a new one, alerts left over from the
    // spoilt request would go unnoticed.
    CartaCorrecao(lote, 1);
    EXPECT_TRUE(lote.GerarXML()) << teste::Alertas(lote.Gerador.ListaDeAlertas);
  }
}

// Shows that the recipient group is optional to the writer: with nothing filled in for it, the
// values follow the state registration directly and end the detail.
TEST(EventoPedido, EPECOfAnNFCeWithoutRecipientWritesItsValuesWithoutDest) {
  TEventoNFe lote = Lote();
  TInfEvento& ev = NovoEvento(lote, teEPECNFe, 1);
  // Digits 21 and 22 are 65 here, the consumer note's model, where the usual key has 55.
  ev.chNFe = "35201211222333000181650010000001231123456784";
  ev.detEvento.cOrgaoAutor = 35;
  ev.detEvento.verAplic = "KVT";
  ev.detEvento.IE = "110042490114";
  ev.detEvento.vNF = core::Currency::FromUnits(100000);
  // The result is not asserted, as only the written values matter here. 100000 units come out as
  // 10.00, and the ICMS that was never set as 0.00.
  lote.GerarXML();
  const std::string& xml = lote.Gerador.ArquivoFormatoXML;
  EXPECT_FALSE(Contem(xml, "<dest>")) << xml;
  EXPECT_TRUE(Contem(xml, "<IE>110042490114</IE><vNF>10.00</vNF><vICMS>0.00</vICMS></detEvento>")) << xml;
}

// The name follows the type passed in, not the type of the event in the batch. Letters,
// cancellations and manifestations are named by the batch number; the EPEC and the extension
// requests by the note's key, which is why the batch needs an event at all.
TEST(EventoPedido, FileNamesByType) {
  TEventoNFe lote = Lote();
  Cancelamento(lote);
  const std::pair<TnfeTpEvento, std::string> casos[] = {
      {teCCe, "42-cce.xml"},
      {teCancelamento, "42-can-eve.xml"},
      {teManifDestDesconhecimento, "42-man-des.xml"},
      {teEPECNFe, std::string(kChave) + "-ped-epec.xml"},
      {tePedProrrog2, std::string(kChave) + "-ped-prorr.xml"},
      {teCanPedProrrog1, std::string(kChave) + "-can-prorr.xml"},
  };
  for (const auto& [tipo, nome] : casos) EXPECT_EQ(lote.ObterNomeArquivo(tipo), nome);
  // teEPEC is a different type from teEPECNFe above, and it has no file name: asking for one
  // raises instead of making one up.
  EXPECT_THROW(lote.ObterNomeArquivo(teEPEC), EventoException);
}

// ---- The correction-letter document -------------------------------------------

TEST(CartaCorrecaoDocumento, WritesALetterWhateverItsTypeAndItsOwnDescription) {
  // This is the older, separate document class in the namespace cce, where cOrgao is a plain field
  // and the type is a bare number, so neither is derived or checked as in TEventoNFe.
  cce::TCCeNFe carta;
  carta.idLote = 7;
  carta.Versao = "1.00";
  cce::TInfEvento& ev = carta.Evento.emplace_back().InfEvento;
  ev.cOrgao = 91;
  ev.tpAmb = taHomologacao;
  ev.CNPJ = "11222333000181";
  ev.chNFe = std::string(kChave);
  ev.dhEvento = core::DateTime::FromParts({2024, 3, 5}, {14, 30, 15});
  // A cancellation's code, chosen to contradict the document. The Id must still be built with the
  // letter's 110110, while the element repeats the number given.
  ev.tpEvento = 110111;
  ev.nSeqEvento = 2;
  ev.versaoEvento = "1.00";
  ev.detEvento.xCorrecao = kCorrecao;
  ev.detEvento.SetxCondUso("");
  // Fails because the description has not been filled in yet: this class does not supply it from
  // the type. The text is written all the same.
  EXPECT_FALSE(carta.GerarXML());
  const std::string& xml = carta.Gerador.ArquivoFormatoXML;
  EXPECT_TRUE(Contem(xml, "<infEvento Id=\"ID110110" + std::string(kChave) + "02\"><cOrgao>91</cOrgao>")) << xml;
  EXPECT_TRUE(Contem(xml, "<tpEvento>110111</tpEvento>")) << xml;
  EXPECT_TRUE(Contem(xml, "<descEvento/>")) << xml;
  EXPECT_TRUE(TemAlerta(carta.Gerador, "HP19", "")) << teste::Alertas(carta.Gerador.ListaDeAlertas);
  EXPECT_FALSE(Contem(xml, "Signature")) << xml;
  EXPECT_EQ(carta.ObterNomeArquivo(), "7-cce.xml");

  // The description was the only thing wanting; the contradictory type raises no alert.
  ev.detEvento.descEvento = "Carta de Correcao";
  EXPECT_TRUE(carta.GerarXML()) << teste::Alertas(carta.Gerador.ListaDeAlertas);
  // Breaking the key after a good run shows that the result is judged anew on each call.
  ev.chNFe = "3520";
  EXPECT_FALSE(carta.GerarXML());
  EXPECT_TRUE(TemAlerta(carta.Gerador, "HP07", "ID de carta de correção inválido"))
      << teste::Alertas(carta.Gerador.ListaDeAlertas);
}

// ---- Answers -------------------------------------------------------------------

TEST(EventoResposta, ABatchAnswerGivesEachResultInOrder) {
  const std::string chave(kChave);
  const std::string pendentes =
      "<chNFePend>35201211222333000181550010000001241123456786</chNFePend>"
      "<chNFePend>35201211222333000181550010000001251123456781</chNFePend>";
  // Four results with four different statuses, each with its own optional fields, so that a field
  // read from the wrong result or a changed order shows. The last has a type code that no event
  // type of the table uses.
  const std::string resposta = RetEnvEvento(
      RetEvento(InfEventoResposta("ID1", 135, "Evento registrado e vinculado a NF-e", chave, "110111", 1,
                                  "<CNPJDest>99999999000191</CNPJDest><emailDest>a@b.com.br</emailDest>")) +
      RetEvento(InfEventoResposta("ID2", 136, "Evento registrado, mas nao vinculado a NF-e", chave, "110110", 2,
                                  "<CPFDest>11144477735</CPFDest>")) +
      RetEvento(InfEventoResposta("ID3", 155, "Cancelamento homologado fora de prazo", chave, "110111", 1,
                                  "<cOrgaoAutor>35</cOrgaoAutor>" + pendentes)) +
      RetEvento(InfEventoResposta("ID4", 573, "Rejeicao: Duplicidade de Evento", chave, "999999", 1)));
  TRetEventoNFe ret;
  ret.Leitor.SetArquivo("<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + resposta);
  ASSERT_TRUE(ret.LerXml()) << ret.MsgErro;
  EXPECT_EQ(ret.versao, "1.00");
  EXPECT_EQ(ret.idLote, 42);
  // The batch's own status, not that of any result inside it.
  EXPECT_EQ(ret.cStat, 128);
  EXPECT_EQ(ret.tpAmb, taHomologacao);
  EXPECT_EQ(ret.cOrgao, 35);
  ASSERT_EQ(ret.retEvento.size(), 4u);
  const int stats[] = {135, 136, 155, 573};
  for (std::size_t i = 0; i < 4; ++i) {
    const TRetInfEvento& r = ret.retEvento[i];
    SCOPED_TRACE(r.Id);
    EXPECT_EQ(r.cStat, stats[i]);
    // The status is part of the number: 573 must come with 135240000010573, which ties each
    // protocol to its result.
    EXPECT_EQ(r.nProt, "1352400000" + std::to_string(10000 + stats[i]));
    EXPECT_EQ(r.chNFe, chave);
    EXPECT_EQ(r.dhRegEventoFuso, "-03:00");
    // The answer declared the namespace on its root alone. Each piece that is kept gets the
    // declaration added, so that it can later be used outside the batch without losing its
    // meaning.
    EXPECT_TRUE(r.XML.starts_with("<infEvento " + std::string(kNs) + " Id=\"" + r.Id + "\">")) << r.XML;
    EXPECT_TRUE(r.XMLretEvento.starts_with("<retEvento " + std::string(kNs) + " versao=\"1.00\"><infEvento"))
        << r.XMLretEvento;
  }
  EXPECT_EQ(ret.retEvento[0].CNPJDest, "99999999000191");
  EXPECT_EQ(ret.retEvento[0].emailDest, "a@b.com.br");
  // The recipient's CPF is read into the same field as a CNPJ; only the number of digits tells
  // them apart.
  EXPECT_EQ(ret.retEvento[1].CNPJDest, "11144477735");
  EXPECT_EQ(ret.retEvento[1].tpEvento, teCCe);
  EXPECT_EQ(ret.retEvento[2].cOrgaoAutor, 35);
  // The element may repeat; the values are gathered in the order they came.
  EXPECT_EQ(ret.retEvento[2].chNFePend, (std::vector<std::string>{"35201211222333000181550010000001241123456786",
                                                                  "35201211222333000181550010000001251123456781"}));
  // A code the schema allows and the table does not name yet is kept.
  EXPECT_EQ(ret.retEvento[3].tpEvento, teNaoMapeado);
  EXPECT_EQ(ret.retEvento[3].tpEventoTexto, "999999");

  // A lone retEvento: its result repeats at the top.
  TRetEventoNFe lone;
  // With no batch around it, the result must declare the namespace itself. "<retEvento" has 10
  // characters, so the insertion lands right after the tag's name.
  lone.Leitor.SetArquivo(RetEvento(InfEventoResposta("ID9", 135, "Evento registrado", chave, "110111", 1))
                             .insert(10, " " + std::string(kNs)));
  ASSERT_TRUE(lone.LerXml()) << lone.MsgErro;
  ASSERT_EQ(lone.retEvento.size(), 1u);
  EXPECT_EQ(lone.cStat, 135);
  EXPECT_EQ(lone.retEvento[0].cStat, 135);
  // A lone result carries no batch number, so the field keeps its zero.
  EXPECT_EQ(lone.idLote, 0);
}

// Answers that cannot be taken: false with the reason, nothing invented.
TEST(EventoResposta, BadAnswersAreRefusedNamingTheField) {
  const std::string chave(kChave);
  const std::string ok = InfEventoResposta("ID1", 135, "ok", chave, "110111", 1);
  struct Caso {
    const char* nome;
    std::string texto;
    const char* motivo;
  };
  // The spoilt texts start from a good answer and change it in place. The position of idLote may
  // be looked up in an answer without body, because the body comes after it, and each replacement
  // is as long as what it replaces. The oversized body is 33 MiB of blanks, 34603008 bytes.
  const Caso casos[] = {
      {"not XML", "<retEnvEvento><cStat>128", ""},
      {"with a DTD", "<!DOCTYPE r [<!ENTITY x \"y\">]>" + RetEnvEvento(RetEvento(ok)), "DTD"},
      {"no root", "<retConsSitNFe " + std::string(kNs) + " versao=\"4.00\"><cStat>100</cStat></retConsSitNFe>", ""},
      {"root in another namespace", "<retEnvEvento xmlns=\"urn:outro\"><cStat>128</cStat></retEnvEvento>", ""},
      {"batch number that is no number",
       RetEnvEvento(RetEvento(ok)).replace(RetEnvEvento("").find("<idLote>42"), 10, "<idLote>4x"), "idLote"},
      {"oversized", RetEnvEvento(std::string(33u << 20, ' ')), "tamanho máximo"},
      {"event type the schema refuses",
       RetEnvEvento(RetEvento(InfEventoResposta("ID1", 135, "ok", chave, "11011A", 1))), "tpEvento"},
      {"registration date that is no date",
       RetEnvEvento(RetEvento(ok)).replace(RetEnvEvento(RetEvento(ok)).find("2024-03-05T14"), 4, "20x4"),
       "dhRegEvento"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    TRetEventoNFe ret;
    ret.Leitor.SetArquivo(caso.texto);
    // A refusal is a false result with the reason in MsgErro, not an exception.
    EXPECT_FALSE(ret.LerXml());
    EXPECT_TRUE(Contem(ret.MsgErro, caso.motivo)) << ret.MsgErro;
  }
}

// ---- Signing and the proof -----------------------------------------------------

// A batch of a cancellation and a correction letter for the same note is
// signed event by event in its own text; the answer (its results in
// another order, one for a key never sent) gives each event its result
// and the registered ones a proof the schema accepts, whose signature
// still holds and which reads back as the event it was.
TEST(EventoProva, EachSignedEventGetsItsResultAndAProof) {
  TEventoNFe lote = Lote();
  Cancelamento(lote, 1);
  CartaCorrecao(lote, 2);
  ASSERT_TRUE(lote.GerarXML()) << teste::Alertas(lote.Gerador.ListaDeAlertas);
  TDFeSSL ssl = SslDaEmpresa();
  // Signing works on the generated text itself, so from here on this string, and not the batch
  // object, is what was sent. The later steps must use it unchanged.
  const std::string assinado = ssl.AssinarCada(lote.Gerador.ArquivoFormatoXML, "evento", "infEvento");
  EXPECT_EQ(teste::QueixasDoEsquema("envEvento_v1.00.xsd", assinado), std::vector<std::string>{}) << assinado;

  const std::string chave(kChave);
  // Stands in for the note's key in one result. That result has the type and sequence of the
  // cancellation and comes before its real one, so if the key were left out of the matching, the
  // cancellation would end up with status 155 instead of 135.
  const std::string hostil = "../../../etc/passwd";
  TRetEventoNFe ret;
  ret.Leitor.SetArquivo(RetEnvEvento(
      RetEvento(InfEventoResposta("ID135240000010136", 136, "Evento registrado", chave, "110110", 2)) +
      RetEvento(InfEventoResposta("ID135240000010155", 155, "Cancelamento fora de prazo", hostil, "110111", 1)) +
      RetEvento(InfEventoResposta("ID135240000010135", 135, "Evento registrado", chave, "110111", 1))));
  ASSERT_TRUE(ret.LerXml()) << ret.MsgErro;
  // Needs the signed text besides the answer: the proof joins the event as signed to the result as
  // received, and generating the event again could break the signature.
  lote.AplicarRetorno(assinado, ret);

  // Listed in the order of the batch, not of the answer: the cancellation was sent first but is
  // answered last. Each kind of proof has a schema of its own.
  const struct {
    int cStat;
    const char* esquema;
    const char* trecho;
  } esperados[] = {{135, "procEventoCancNFe_v1.00.xsd", "<xJust>Pedido cancelado pelo cliente</xJust>"},
                   {136, "procCCeNFe_v1.00.xsd", "<xCorrecao>Peso liquido &amp; bruto: 10 kg &amp; 12 kg</xCorrecao>"}};
  for (std::size_t i = 0; i < 2; ++i) {
    const TRetInfEvento& r = lote.Evento[i].RetInfEvento;
    SCOPED_TRACE(r.Id);
    EXPECT_EQ(r.cStat, esperados[i].cStat);
    const std::string& prova = r.XML;
    ASSERT_TRUE(prova.starts_with("<procEventoNFe " + std::string(kNs) + " versao=\"1.00\"><evento ")) << prova;
    EXPECT_TRUE(Contem(prova, esperados[i].trecho)) << prova;
    EXPECT_EQ(teste::QueixasDoEsquema(esperados[i].esquema, prova), std::vector<std::string>{}) << prova;
    std::string erro;
    // The signature is checked inside the proof, with the wrapper around the event, because that
    // is the form in which it is kept.
    EXPECT_TRUE(VerificarAssinaturaXML(prova, AlvoAssinatura{"evento", "infEvento", {}, {}}, erro)) << erro;

    TEventoNFe lido;
    ASSERT_TRUE(lido.LerXMLFromString(prova)) << lido.MsgErro;
    const TInfEventoCollectionItem& item = lido.Evento.at(0);
    EXPECT_EQ(item.InfEvento.id, lote.Evento[i].InfEvento.id);
    EXPECT_EQ(item.InfEvento.tpEvento, lote.Evento[i].InfEvento.tpEvento);
    EXPECT_EQ(item.InfEvento.detEvento.xCorrecao, lote.Evento[i].InfEvento.detEvento.xCorrecao);
    // The version read back is "1", although "1.00" was written; it cannot be compared directly
    // with the event that was sent.
    EXPECT_EQ(item.InfEvento.versaoEvento, "1");
    EXPECT_FALSE(item.signature.SignatureValue.empty());
    EXPECT_EQ(item.RetInfEvento.cStat, esperados[i].cStat);
    EXPECT_EQ(item.RetInfEvento.nProt, r.nProt);
  }
  // A tampered proof no longer verifies: the signature covers the event.
  std::string adulterada = lote.Evento[1].RetInfEvento.XML;
  // Both texts have five characters and the XML stays well formed, so only the digest can give the
  // change away.
  adulterada.replace(adulterada.find("10 kg"), 5, "11 kg");
  std::string erro;
  EXPECT_FALSE(VerificarAssinaturaXML(adulterada, AlvoAssinatura{"evento", "infEvento", {}, {}}, erro));
}

// The same event twice in a batch would give two elements one Id, which
// one signature could cover while the authority reads the other.
// A letter another program signed with accents (the correction and the
// accented condition of use), read back and written again, is the text it
// signed: its accents kept and its signature still holding.
TEST(EventoProva, AnAccentedSignedLetterReadBackIsWrittenAsItWasSigned) {
  TEventoNFe lote = Lote();
  CartaCorrecao(lote, 3);
  lote.Evento[0].InfEvento.detEvento.SetxCondUso(kCondicaoUsoAcentuada);
  ASSERT_TRUE(lote.GerarXML()) << teste::Alertas(lote.Gerador.ListaDeAlertas);
  std::string texto = lote.Gerador.ArquivoFormatoXML;
  const std::string semAcento = "Peso liquido";
  const std::string comAcento = "Peso líquido";
  ASSERT_NE(texto.find(semAcento), std::string::npos) << texto;
  // The accents are put in after generating, since the writer would take them out of a new letter,
  // and before signing, since any change to the text afterwards would break the signature.
  texto.replace(texto.find(semAcento), semAcento.size(), comAcento);
  const std::string evento = EventoAssinado(texto);
  std::string erro;
  ASSERT_TRUE(VerificarAssinaturaXML(evento, AlvoAssinatura{"evento", "infEvento", {}, {}}, erro)) << erro;

  // The signed piece is an evento with no batch around it, so the batch number and version have to
  // be set here before it can be written again.
  TEventoNFe lido = Lote();
  ASSERT_TRUE(lido.LerXMLFromString(evento)) << lido.MsgErro;
  EXPECT_TRUE(Contem(lido.Evento.at(0).InfEvento.detEvento.xCorrecao, comAcento));
  // For a letter that was read, the writer must keep the accents that it removes from a new one.
  ASSERT_TRUE(lido.GerarXML()) << teste::Alertas(lido.Gerador.ListaDeAlertas);
  const std::string& escrito = lido.Gerador.ArquivoFormatoXML;
  EXPECT_TRUE(Contem(escrito, comAcento)) << escrito;
  EXPECT_TRUE(Contem(escrito, "<xCondUso>" + std::string(kCondicaoUsoAcentuada) + "</xCondUso>")) << escrito;
  // Compares everything from infEvento to the end of the event, signature included, character by
  // character. A mere reordering or a different escape would fail here.
  EXPECT_TRUE(Contem(escrito, evento.substr(evento.find("<infEvento")))) << escrito;
  EXPECT_TRUE(VerificarAssinaturaXML(escrito, AlvoAssinatura{"evento", "infEvento", {}, {}}, erro)) << erro;
  EXPECT_EQ(teste::QueixasDoEsquema("envCCe_v1.00.xsd", escrito), std::vector<std::string>{}) << escrito;
}

// A letter keeps the description it was signed with, either spelling the
// schema allows: read back and written again, its text is the one signed
// and its signature still holds. A new letter writes the type's text.
TEST(EventoProva, ASignedLetterReadBackKeepsItsDescription) {
  // The unaccented spelling is what the writer produces anyway, so that round changes nothing in
  // the text and serves as the control for the accented one.
  for (const std::string descricao : {"Carta de Correção", "Carta de Correcao"}) {
    TEventoNFe lote = Lote();
    CartaCorrecao(lote, 4);
    ASSERT_TRUE(lote.GerarXML()) << teste::Alertas(lote.Gerador.ListaDeAlertas);
    std::string texto = lote.Gerador.ArquivoFormatoXML;
    const std::string escritaNova = "<descEvento>Carta de Correcao</descEvento>";
    ASSERT_NE(texto.find(escritaNova), std::string::npos) << texto;
    // Done before signing, so that the signature covers the spelling under test.
    texto.replace(texto.find(escritaNova), escritaNova.size(), "<descEvento>" + descricao + "</descEvento>");
    const std::string evento = EventoAssinado(texto);

    TEventoNFe lido = Lote();
    ASSERT_TRUE(lido.LerXMLFromString(evento)) << lido.MsgErro;
    // The reader must take the description from the text: deriving it from the type would lose the
    // accented spelling.
    EXPECT_EQ(lido.Evento.at(0).InfEvento.detEvento.descEvento, descricao);
    ASSERT_TRUE(lido.GerarXML()) << teste::Alertas(lido.Gerador.ListaDeAlertas);
    const std::string& escrito = lido.Gerador.ArquivoFormatoXML;
    EXPECT_TRUE(Contem(escrito, evento.substr(evento.find("<infEvento")))) << descricao << "\n" << escrito;
    std::string erro;
    EXPECT_TRUE(VerificarAssinaturaXML(escrito, AlvoAssinatura{"evento", "infEvento", {}, {}}, erro)) << erro;
    EXPECT_EQ(teste::QueixasDoEsquema("envCCe_v1.00.xsd", escrito), std::vector<std::string>{}) << escrito;
  }
}

// Both events get the same type, key and sequence, hence the same Id, ending in 01. The signer has
// to refuse with an exception that names this Id, so that the user can find the repeated event.
TEST(EventoProva, ABatchWithTheSameEventTwiceIsNotSigned) {
  TEventoNFe lote = Lote();
  Cancelamento(lote, 1);
  Cancelamento(lote, 1);
  lote.GerarXML();
  TDFeSSL ssl = SslDaEmpresa();
  try {
    ssl.AssinarCada(lote.Gerador.ArquivoFormatoXML, "evento", "infEvento");
    // Reached only if nothing was raised; it ends the test here, and the handler below does not
    // run.
    FAIL() << "signed";
  } catch (const EKVTDFeException& e) {
    EXPECT_TRUE(Contem(e.what(), lote.Evento[0].InfEvento.id)) << e.what();
  }
}

// Two ways to end without a proof: the cancellation is answered with a refusal, and the letter is
// not answered at all. Both were properly signed, so the signature alone is not enough to earn
// one.
TEST(EventoProva, AnEventWithoutItsResultOrRefusedHasNoProof) {
  TEventoNFe lote = Lote();
  Cancelamento(lote, 1);
  CartaCorrecao(lote, 2);
  ASSERT_TRUE(lote.GerarXML());
  const std::string assinado = SslDaEmpresa().AssinarCada(lote.Gerador.ArquivoFormatoXML, "evento", "infEvento");
  TRetEventoNFe ret;
  ret.Leitor.SetArquivo(RetEnvEvento(
      RetEvento(InfEventoResposta("ID1", 573, "Rejeicao: Duplicidade de Evento", std::string(kChave), "110111", 1))));
  ASSERT_TRUE(ret.LerXml()) << ret.MsgErro;
  lote.AplicarRetorno(assinado, ret);
  // A refused event still gets its result, so the caller can show the reason; its XML stays the
  // bare answer, without the procEventoNFe wrapper.
  EXPECT_EQ(lote.Evento[0].RetInfEvento.cStat, 573);
  EXPECT_TRUE(lote.Evento[0].RetInfEvento.XML.starts_with("<infEvento")) << lote.Evento[0].RetInfEvento.XML;
  // Untouched by AplicarRetorno: a status of zero marks an event that has had no result.
  EXPECT_EQ(lote.Evento[1].RetInfEvento.cStat, 0);
  EXPECT_TRUE(lote.Evento[1].RetInfEvento.XML.empty());
}

// ---- INI -----------------------------------------------------------------------

TEST(EventoIni, EventsAreReadFromTheTextGiven) {
  // The doubled backslash puts the four characters \x20 into the text, which the reader must turn
  // into a blank. The second event leaves out several keys to show the defaults, and writes one
  // amount with a comma and the other with a point.
  const std::string ini =
      "[EVENTO]\nidLote=9\n"
      "[EVENTO001]\nchNFe=" +
      std::string(kChave) +
      "\ncOrgao=91\nCNPJ=11222333000181\ndhEvento=05/03/2024 14:30:15\ntpEvento=110111\nnSeqEvento=3\n"
      "nProt=135200000012345\nxJust=Pedido cancelado\\x20pelo cliente\n"
      "[EVENTO002]\nchNFe=" +
      std::string(kChave) +
      "\ntpEvento=110140\ndhEvento=0\ndhEmi=04/03/2024 10:00:00\nvNF=123,45\nvICMS=6.7\n"
      "[DEST]\nDestUF=RJ\nDestCNPJCPF=11144477735\n";
  TEventoNFe lote;
  ASSERT_TRUE(lote.LerFromIni(ini)) << lote.MsgErro;
  EXPECT_EQ(lote.idLote, 9);
  ASSERT_EQ(lote.Evento.size(), 2u);
  const TInfEvento& canc = lote.Evento[0].InfEvento;
  EXPECT_EQ(canc.tpEvento, teCancelamento);
  EXPECT_EQ(canc.cOrgao(), 91);
  EXPECT_EQ(canc.nSeqEvento, 3);
  // The text gives no version, so this is the reader's default, like the application version and
  // the kind of operation checked for the second event.
  EXPECT_EQ(canc.versaoEvento, "1.00");
  EXPECT_EQ(canc.dhEvento.Serial(), core::DateTime::FromParts({2024, 3, 5}, {14, 30, 15}).Serial());
  EXPECT_EQ(canc.detEvento.xJust, "Pedido cancelado pelo cliente");
  const TInfEvento& epec = lote.Evento[1].InfEvento;
  EXPECT_EQ(epec.tpEvento, teEPECNFe);
  // A date given as 0 is read as serial zero and not refused as a bad date.
  EXPECT_EQ(epec.dhEvento.Serial(), 0);
  EXPECT_EQ(epec.detEvento.verAplic, "1.0");
  EXPECT_EQ(epec.detEvento.tpNF, tnSaida);
  EXPECT_EQ(epec.detEvento.dest.UF, "RJ");
  // Either decimal mark is accepted: 123,45 becomes 1234500 units and 6.7 becomes 67000.
  EXPECT_EQ(epec.detEvento.vNF.Units(), 1234500);
  EXPECT_EQ(epec.detEvento.vICMS.Units(), 67000);

  // As correction letters the type is not read; a text naming a file is
  // only text.
  ASSERT_TRUE(lote.LerFromIni(ini, true));
  // The same text said 110111, a cancellation; the flag overrides it.
  EXPECT_EQ(lote.Evento[0].InfEvento.tpEvento, teCCe);
  EXPECT_EQ(lote.Evento[0].InfEvento.detEvento.xCondUso(), kCondicaoUsoCCe);
  // With no event section there is nothing to read, which counts as success. The events of the
  // earlier reading must be gone, not kept beside the new ones.
  EXPECT_TRUE(lote.LerFromIni("/etc/passwd"));
  EXPECT_TRUE(lote.Evento.empty());
}

// Each text has one value that cannot be converted: a thirteenth month, a word for a date, a
// letter in an amount. The reading must fail and name the key, rather than put in a default.
TEST(EventoIni, ABadValueStopsTheReadingNamingTheKey) {
  const std::string chave(kChave);
  const std::pair<std::string, const char*> casos[] = {
      {"[EVENTO001]\nchNFe=" + chave + "\ndhEvento=2024-13-45\n[EVENTO002]\nchNFe=" + chave + "\n", "dhEvento"},
      {"[EVENTO001]\nchNFe=" + chave + "\ntpEvento=110140\ndhEmi=ontem\n", "dhEmi"},
      {"[EVENTO001]\nchNFe=" + chave + "\ntpEvento=110140\nvNF=12a\n", "vNF"},
  };
  for (const auto& [ini, chaveRuim] : casos) {
    SCOPED_TRACE(chaveRuim);
    TEventoNFe lote;
    EXPECT_FALSE(lote.LerFromIni(ini));
    EXPECT_TRUE(Contem(lote.MsgErro, chaveRuim)) << lote.MsgErro;
    // In the first text a good event follows the bad one and must not be reached. Whether the
    // half-read event stays in the list is left open.
    EXPECT_LE(lote.Evento.size(), 1u);
  }
}

}  // namespace
}  // namespace kvt::nfe
