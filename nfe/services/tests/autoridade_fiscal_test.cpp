// The frame against the local tax authority over mutual TLS: what it
// answers, what it refuses, its scripted faults and the outcome each gives
// the caller, and the request signed by the frame before it is wrapped.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "nfe/services/component/kvt_dfe.h"
#include "nfe/services/tests/servico_teste.h"
#include "nfe/services/transport/transporte_https.h"
#include "testing/nfe/autoridade/autoridade_fiscal_local.h"
#include "testing/nfe/documentos_nfe.h"
#include "testing/nfe/esquema_nfe.h"
#include "testing/pki_teste.h"

namespace kvt::nfe {
namespace {

using teste::AutoridadeFiscalLocal;
using teste::PkiTeste;
using teste_servico::TServicoTeste;
using Falha = AutoridadeFiscalLocal::Falha;

// Must keep its trailing slash: the SOAPAction is this prefix, the service, a slash and the
// operation, as in ".../wsdl/NFeStatusServico4/nfeStatusServicoNF".
constexpr const char* kWsdl = "http://www.portalfiscal.inf.br/nfe/wsdl/";
// Not the issuer in the note keys (11222333000181), so ranges voided under it stay apart from the
// notes' numbers. A test that swaps it counts on its 14 characters.
constexpr const char* kCNPJDaFaixa = "12345678000195";

// The content of the first element of that name (attributes skipped).
std::string Valor(const std::string& xml, const std::string& tag) {
  // "<" plus the name also matches longer names, so the character right after it must be ">" or a
  // space. Looking for cStat in "<cStatus>", that character is "u" and the search moves on.
  std::size_t inicio = xml.find("<" + tag);
  while (inicio != std::string::npos && xml[inicio + tag.size() + 1] != '>' && xml[inicio + tag.size() + 1] != ' ') {
    inicio = xml.find("<" + tag, inicio + 1);
  }
  // An absent element and an empty one both give an empty string; the check for a rejected note's
  // missing nProt relies on that.
  if (inicio == std::string::npos) return {};
  // The content ends at the first closing tag of that name. It may itself hold elements, so calls
  // can be nested: the cStat inside protNFe is Valor(Valor(xml, "protNFe"), "cStat").
  const std::size_t de = xml.find('>', inicio) + 1;
  return xml.substr(de, xml.find("</" + tag + ">", de) - de);
}

// An XML declaration is legal only at the very start of a document, so signed text must lose it
// before it is placed inside a batch or an envelope. Text without one comes back unchanged.
std::string SemDeclaracao(std::string xml) {
  if (xml.starts_with("<?xml")) xml.erase(0, xml.find("?>") + 2);
  return xml;
}

// The request is unsigned; signing is left to the service that sends it. State, year, CNPJ, model,
// series and range appear both in the Id and in their own elements, so a change to one must be
// made in the other.
std::string PedidoInutilizacao(int inicio, int fim, const std::string& justificativa = "Numeracao pulada por falha") {
  char id[64];
  // Series and numbers are zero-padded to fixed widths: 10 to 20 gives "ID3526", the CNPJ,
  // "55001", "000000010" and "000000020", 43 characters in all, which fits the buffer.
  std::snprintf(id, sizeof id, "ID3526%s55001%09d%09d", kCNPJDaFaixa, inicio, fim);
  // The first literal is made a std::string because id is a char array, and two character pointers
  // cannot be added.
  return std::string("<inutNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><infInut Id=\"") + id +
         "\"><tpAmb>2</tpAmb><xServ>INUTILIZAR</xServ><cUF>35</cUF><ano>26</ano><CNPJ>" + kCNPJDaFaixa +
         "</CNPJ><mod>55</mod><serie>1</serie><nNFIni>" + std::to_string(inicio) + "</nNFIni><nNFFin>" +
         std::to_string(fim) + "</nNFFin><xJust>" + justificativa + "</xJust></infInut></inutNFe>";
}

// The Id joins the event type 110111, the note's key and "01", the two-digit form of nSeqEvento 1.
// The sequence is fixed, so a second call for the same key describes the same event. The CNPJ is
// fixed too and matches the issuer inside the keys used here.
std::string PedidoCancelamento(const std::string& chave, const std::string& nProt) {
  return "<envEvento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\"><idLote>7</idLote>"
         "<evento versao=\"1.00\"><infEvento Id=\"ID110111" +
         chave + "01\"><cOrgao>35</cOrgao><tpAmb>2</tpAmb><CNPJ>11222333000181</CNPJ><chNFe>" + chave +
         "</chNFe><dhEvento>2026-12-15T01:00:00-03:00</dhEvento><tpEvento>110111</tpEvento>"
         "<nSeqEvento>1</nSeqEvento><verEvento>1.00</verEvento><detEvento versao=\"1.00\">"
         "<descEvento>Cancelamento</descEvento><nProt>" +
         nProt +
         "</nProt><xJust>Cancelamento por erro de digitacao</xJust></detEvento></infEvento></evento>"
         "</envEvento>";
}

// A service of the frame pointed at one service of the authority; the
// message, when `docElement` is set, is signed by the frame.
class ServicoAutoridade : public TServicoTeste {
 public:
  ServicoAutoridade(TKVTDFe& componente, const AutoridadeFiscalLocal& autoridade, const char* servico,
                    const char* operacao, const char* caminho)
      : TServicoTeste(componente) {
    url = autoridade.Url(caminho);
    soapAction = std::string(kWsdl) + servico + "/" + operacao;
    SemCabecalho();
  }
  // Set both or neither: DefinirDadosMsg looks only at docElement to decide whether to sign, then
  // passes infElement on as it is.
  std::string docElement, infElement;
  // The element the answer is taken out of; a service that answers in another one must change this
  // before the exchange.
  std::string elementoResposta = "nfeResultMsg";

  // The message goes as gzip + Base64 in nfeDadosMsgZip, under the
  // action's ZIP form.
  void Compactar() {
    // Only the names change here: the caller must hand Trocar text that is already compressed and
    // encoded. Call it once per object, as a second call would append "ZIP" to the action again.
    FPBodyElement = "nfeDadosMsgZip";
    soapAction += "ZIP";
  }

  // The answer's cStat, after one exchange.
  std::string Trocar(const std::string& mensagem) {
    // Failures leave as exceptions; a rejection comes back as a code. The code is the first cStat
    // in the answer, that of the batch, so the note's or event's own result has to be read from
    // protNFe or retEvento: a duplicate returns "104" here and holds "204" inside.
    dados = mensagem;
    Executar();
    return Valor(RetWS(), "cStat");
  }

 protected:
  void DefinirDadosMsg() override {
    if (docElement.empty()) {
      TServicoTeste::DefinirDadosMsg();
    } else {
      // The last argument is the text that opens the error when signing fails; the signing test
      // checks for it at the start of the message.
      AssinarDadosMsg(dados, docElement, infElement, "Erro ao assinar o pedido");
    }
  }
  bool TratarResposta() override {
    FPRetWS = SepararResposta(elementoResposta);
    ExigirResposta();
    // True whatever the cStat, so a rejection such as 215 reaches the test as a value to compare
    // and not as an exception.
    return true;
  }
};

class AutoridadeFiscal : public ::testing::Test {
 protected:
  void SetUp() override {
    const PkiTeste& pki = PkiTeste::Obter();
    // The same certificate serves two purposes: it signs the requests and identifies the client in
    // the TLS handshake. SetUseCertificateHTTP(false) withdraws only the second.
    componente_.Configuracoes().Certificados().SetDadosPFX(pki.empresa.DadosPFX());
    componente_.Configuracoes().Certificados().SetSenha(PkiTeste::kSenhaPFX);
    componente_.Configuracoes().WebServices().SetTimeOut(3000);
    componente_.SSL().SetArquivoCA(pki.autoridade.string());
  }

  std::unique_ptr<ServicoAutoridade> Status() {
    return Servico("NFeStatusServico4", "nfeStatusServicoNF", "/ws/nfestatusservico4");
  }
  // For requests the frame has to sign. A text that is already signed goes through Servico
  // directly, with docElement left empty, or it would be signed again.
  std::unique_ptr<ServicoAutoridade> Inutilizacao() {
    auto s = Servico("NFeInutilizacao4", "nfeInutilizacaoNF", "/ws/nfeinutilizacao4");
    s->docElement = "inutNFe";
    s->infElement = "infInut";
    return s;
  }
  // Every service made here refers to the one component, so a setting changed on it, such as the
  // signing hook or the use of the certificate, also affects services created earlier.
  std::unique_ptr<ServicoAutoridade> Servico(const char* servico, const char* operacao, const char* caminho) {
    return std::make_unique<ServicoAutoridade>(componente_, autoridade_, servico, operacao, caminho);
  }
  // The sample note under another key when one is given.
  std::string NotaAssinada(const std::string& chave = std::string(teste::documentos::kChave)) {
    std::string nota(teste::documentos::DocumentoNFe(2));
    // The search resumes after the text just written. With the default argument the key is
    // replaced by itself, and restarting at the same place would never end.
    for (std::size_t p = nota.find(teste::documentos::kChave); p != std::string::npos;
         p = nota.find(teste::documentos::kChave, p + chave.size())) {
      // 44 is the length of an access key. Each occurrence is changed so that the note stays
      // consistent with its Id.
      nota.replace(p, 44, chave);
    }
    // Signing comes after the replacement because the digest covers the key; the declaration goes
    // because the note will sit inside enviNFe.
    return SemDeclaracao(componente_.SSL().Assinar(nota, "NFe", "infNFe"));
  }
  // The note is inserted as text, exactly as signed. With sincrono the answer can carry the note's
  // protocol at once; without it the answer is a receipt to ask about later.
  static std::string Lote(const std::string& nota, bool sincrono) {
    return std::string("<enviNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><idLote>1</idLote>") +
           "<indSinc>" + (sincrono ? "1" : "0") + "</indSinc>" + nota + "</enviNFe>";
  }
  std::string Consultar(const std::string& chave) {
    auto consulta = Servico("NFeConsultaProtocolo4", "nfeConsultaNF", "/ws/nfeconsultaprotocolo4");
    return consulta->Trocar(
        "<consSitNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb>"
        "<xServ>CONSULTAR</xServ><chNFe>" +
        chave + "</chNFe></consSitNFe>");
  }

  // Declared before the component so that it is destroyed after it: members go in reverse order,
  // and the server outlives its client.
  AutoridadeFiscalLocal autoridade_;
  TKVTDFe componente_;
};

TEST_F(AutoridadeFiscal, TheStatusServiceAnswers107OverMutualTls) {
  auto status = Status();
  EXPECT_EQ(status->Trocar(teste_servico::kDados), "107");
  // An empty list means that the answer has no complaint against its schema.
  EXPECT_EQ(teste::QueixasDoEsquema("retConsStatServ_v4.00.xsd", status->RetWS()), std::vector<std::string>{});
  const auto pedidos = autoridade_.PedidosDe("consStatServ");
  ASSERT_EQ(pedidos.size(), 1u);
  EXPECT_EQ(pedidos[0].queixa, "");
  EXPECT_EQ(pedidos[0].acao, status->soapAction);

  // Without the company's certificate the handshake itself fails: nothing
  // reaches the authority, and the caller may safely try again.
  componente_.SSL().SetUseCertificateHTTP(false);
  // The inner catch singles out the uncertain kind, which the check for the general exception
  // would let pass. Here the failure must be the certain one, since no request was delivered.
  EXPECT_THROW(
      {
        try {
          status->Trocar(teste_servico::kDados);
        } catch (const EKVTDFeResultadoIncerto&) {
          ADD_FAILURE() << "reported as uncertain";
        }
      },
      EKVTDFeException);
  EXPECT_EQ(autoridade_.PedidosDe("consStatServ").size(), 1u);
}

TEST_F(AutoridadeFiscal, RequestsTheSchemaOrTheActionRefuseAreRejected) {
  auto status = Status();
  // 21 is the length of "<xServ>STATUS</xServ>". The position is found in a second copy of the
  // same text, so it is valid in this one.
  const std::string semServico = std::string(teste_servico::kDados)
                                     .replace(std::string(teste_servico::kDados).find("<xServ>STATUS</xServ>"), 21, "");
  EXPECT_EQ(status->Trocar(semServico), "215");
  EXPECT_EQ(teste::QueixasDoEsquema("retConsStatServ_v4.00.xsd", status->RetWS()), std::vector<std::string>{});
  EXPECT_NE(autoridade_.PedidosDe("consStatServ").back().queixa, "");

  // The batch schema's own rejection.
  auto lote = Servico("NFeAutorizacao4", "nfeAutorizacaoLote", "/ws/nfeautorizacao4");
  // No note in the batch, and no docElement, so it goes unsigned and is stopped by the schema with
  // a code of its own instead of 215.
  EXPECT_EQ(lote->Trocar("<enviNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><idLote>1</idLote>"
                         "<indSinc>0</indSinc></enviNFe>"),
            "225");

  // A message sent to another service's action is refused with a Fault.
  status->soapAction = std::string(kWsdl) + "NFeInutilizacao4/nfeInutilizacaoNF";
  // Only the action was changed; the address is still that of the status service. The uncertain
  // exception is caught first because the general handler below would otherwise take it and hide
  // the difference.
  try {
    status->Trocar(teste_servico::kDados);
    ADD_FAILURE() << "accepted";
  } catch (const EKVTDFeResultadoIncerto& e) {
    ADD_FAILURE() << "uncertain: " << e.what();
  } catch (const EKVTDFeException& e) {
    EXPECT_NE(std::string(e.what()).find("SOAPAction"), std::string::npos) << e.what();
  }
}

// The frame signs the request before wrapping it; the authority verifies
// the signature. A text changed after signing, or by a hook that breaks
// it, is refused.
TEST_F(AutoridadeFiscal, TheFrameSignsTheRequestAndTheAuthorityVerifiesIt) {
  auto inutilizacao = Inutilizacao();
  EXPECT_EQ(inutilizacao->Trocar(PedidoInutilizacao(10, 20)), "102") << autoridade_.Pedidos().back().queixa;
  // DadosMsg holds the text after signing, not the one given to Trocar.
  EXPECT_NE(inutilizacao->DadosMsg().find("<SignatureValue>"), std::string::npos);
  EXPECT_EQ(teste::QueixasDoEsquema("retInutNFe_v4.00.xsd", inutilizacao->RetWS()), std::vector<std::string>{});
  const std::string nProt = Valor(inutilizacao->RetWS(), "nProt");
  EXPECT_EQ(nProt.size(), 15u);

  // The hook may edit the text: what it leaves is what gets signed.
  componente_.SSL().SetAntesDeAssinar(
      [](std::string& xml, std::string_view, std::string_view, std::string_view, std::string_view, std::string_view) {
        // 16 is the length of "Numeracao pulada", which comes from the default justification. A
        // request with another text would make find fail and replace throw.
        xml.replace(xml.find("Numeracao pulada"), 16, "Numeracao saltada");
      });
  EXPECT_EQ(inutilizacao->Trocar(PedidoInutilizacao(30, 40)), "102");
  EXPECT_NE(autoridade_.PedidosDe("inutNFe").back().mensagem.find("Numeracao saltada"), std::string::npos);
  // The hook belongs to the shared component and would also run on the signature made next.
  componente_.SSL().SetAntesDeAssinar({});

  // Signed elsewhere and changed afterwards: the digest no longer matches.
  std::string alterado = componente_.SSL().Assinar(PedidoInutilizacao(50, 60), "inutNFe", "infInut");
  // Both texts have 19 characters and differ in one digit, so the request keeps its form and only
  // the signed content changes.
  alterado.replace(alterado.find("<nNFFin>60</nNFFin>"), 19, "<nNFFin>61</nNFFin>");
  // No docElement: signing again would compute a fresh digest over the altered text and hide the
  // change.
  auto semAssinar = Servico("NFeInutilizacao4", "nfeInutilizacaoNF", "/ws/nfeinutilizacao4");
  EXPECT_EQ(semAssinar->Trocar(SemDeclaracao(alterado)), "297");

  // A request that cannot be signed is never sent.
  const std::size_t antes = autoridade_.Pedidos().size();
  try {
    // The infInut has no Id, so the signature has nothing to refer to and fails before any
    // connection.
    inutilizacao->Trocar(
        "<inutNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><infInut>"
        "<tpAmb>2</tpAmb></infInut></inutNFe>");
    ADD_FAILURE() << "sent";
  } catch (const EKVTDFeException& e) {
    EXPECT_TRUE(std::string(e.what()).starts_with("Erro ao assinar o pedido\r\n")) << e.what();
  }
  EXPECT_EQ(autoridade_.Pedidos().size(), antes);
}

// Each scripted fault: what the caller is told, and whether the authority
// kept the request (the same range voided again answers 563 when it did).
TEST_F(AutoridadeFiscal, ScriptedFaultsGiveTheOutcomeTheyShould) {
  struct Caso {
    const char* nome;
    Falha falha;
    // Whether the caller must get the uncertain exception, which depends on what it can know and
    // not on what really happened.
    bool incerto;
    // Whether the authority recorded the range despite the fault.
    bool guardado;
  };
  // Only a Fault that blames the request is a certain refusal. The other cases are uncertain even
  // where nothing was kept: an answer that is not XML does not tell the caller whether the range
  // was voided.
  const Caso casos[] = {
      {"held before processing", Falha::AtrasarSemProcessar, true, false},
      {"held after processing", Falha::AtrasarAposProcessar, true, true},
      {"dropped after processing", Falha::CairAposProcessar, true, true},
      {"SOAP Fault of the server", Falha::FalhaSoap, true, false},
      {"SOAP Fault blaming the request", Falha::FalhaSoapRemetente, false, false},
      {"SOAP Fault after processing", Falha::FalhaSoapAposProcessar, true, true},
      {"HTTP 500 after processing", Falha::ErroHttpAposProcessar, true, true},
      {"no XML", Falha::NaoXml, true, false},
      {"a DTD", Falha::ComDTD, true, false},
  };
  int inicio = 100;
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    // Each case has its own range, 110 to 115, then 120 to 125, up to 190 to 195. They never
    // overlap, so a 563 can come only from the case's own first request.
    inicio += 10;
    // The fault applies to the next inutNFe only; the repeat at the end of the case gets a normal
    // answer.
    autoridade_.Programar("inutNFe", caso.falha);
    auto inutilizacao = Inutilizacao();
    const std::size_t antes = autoridade_.PedidosDe("inutNFe").size();
    try {
      inutilizacao->Trocar(PedidoInutilizacao(inicio, inicio + 5));
      ADD_FAILURE() << "no error";
    } catch (const EKVTDFeResultadoIncerto& e) {
      EXPECT_TRUE(caso.incerto) << e.what();
    } catch (const EKVTDFeException& e) {
      EXPECT_FALSE(caso.incerto) << e.what();
    }
    // The frame never sends a request again by itself.
    EXPECT_EQ(autoridade_.PedidosDe("inutNFe").size(), antes + 1);
    // The repeat reveals what the authority did: 563 if the first request was kept, 102 if this
    // one is the first to count. It also shows that a service object can be used again after a
    // failed exchange.
    EXPECT_EQ(inutilizacao->Trocar(PedidoInutilizacao(inicio, inicio + 5)), caso.guardado ? "563" : "102");
  }
}

// What the authority keeps makes its later answers true: a batch in
// processing, then authorised with the note's own digest; the same note
// again is a duplicate; consultation before and after a cancellation; the
// same event twice; numbers already used cannot be voided.
TEST_F(AutoridadeFiscal, ItsAnswersFollowWhatItKeeps) {
  const std::string chave(teste::documentos::kChave);
  auto consulta = Servico("NFeConsultaProtocolo4", "nfeConsultaNF", "/ws/nfeconsultaprotocolo4");
  // Sent unchanged at each stage, so the differing answers (217, 100, 101) come from the
  // authority's state alone.
  const std::string pedidoConsulta =
      "<consSitNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb>"
      "<xServ>CONSULTAR</xServ><chNFe>" +
      chave + "</chNFe></consSitNFe>";
  EXPECT_EQ(consulta->Trocar(pedidoConsulta), "217");

  // One query about the receipt is answered 105, the following one 104.
  autoridade_.DefinirConsultasEmProcessamento(1);
  const std::string nota = NotaAssinada();
  const std::string lote = Lote(nota, false);
  auto envio = Servico("NFeAutorizacao4", "nfeAutorizacaoLote", "/ws/nfeautorizacao4");
  EXPECT_EQ(envio->Trocar(lote), "103");
  EXPECT_EQ(teste::QueixasDoEsquema("retEnviNFe_v4.00.xsd", envio->RetWS()), std::vector<std::string>{});
  const std::string recibo = Valor(envio->RetWS(), "nRec");
  auto resultado = Servico("NFeRetAutorizacao4", "nfeRetAutorizacaoLote", "/ws/nferetautorizacao4");
  const std::string pedidoResultado =
      "<consReciNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb><nRec>" + recibo +
      "</nRec></consReciNFe>";
  EXPECT_EQ(resultado->Trocar(pedidoResultado), "105");
  EXPECT_EQ(resultado->Trocar(pedidoResultado), "104");
  EXPECT_EQ(teste::QueixasDoEsquema("retConsReciNFe_v4.00.xsd", resultado->RetWS()), std::vector<std::string>{});
  // Two levels of result: 104 says the batch was processed, 100 inside protNFe says the note was
  // authorised.
  EXPECT_EQ(Valor(Valor(resultado->RetWS(), "protNFe"), "cStat"), "100");
  EXPECT_EQ(Valor(resultado->RetWS(), "digVal"), Valor(nota, "DigestValue"));
  const std::string nProt = Valor(resultado->RetWS(), "nProt");
  EXPECT_EQ(nProt, autoridade_.Protocolo(chave));

  // The same note again, synchronously: a duplicate naming the protocol.
  std::string sincrono = lote;
  // Only the digit of indSinc changes; the note and its signature stay as first sent.
  sincrono.replace(sincrono.find("<indSinc>0"), 10, "<indSinc>1");
  EXPECT_EQ(envio->Trocar(sincrono), "104");
  const std::string protocolo = Valor(envio->RetWS(), "protNFe");
  EXPECT_EQ(Valor(protocolo, "cStat"), "204");
  EXPECT_NE(Valor(protocolo, "xMotivo").find("Duplicidade de NF-e [nProt:" + nProt), std::string::npos) << protocolo;

  EXPECT_EQ(consulta->Trocar(pedidoConsulta), "100");
  EXPECT_EQ(teste::QueixasDoEsquema("retConsSitNFe_v4.00.xsd", consulta->RetWS()), std::vector<std::string>{});

  auto evento = Servico("NFeRecepcaoEvento4", "nfeRecepcaoEvento", "/ws/nferecepcaoevento4");
  // The signature goes on the inner evento, not on the envEvento that wraps it.
  evento->docElement = "evento";
  evento->infElement = "infEvento";
  EXPECT_EQ(evento->Trocar(PedidoCancelamento(chave, nProt)), "128");
  EXPECT_EQ(teste::QueixasDoEsquema("retEnvEvento_v1.00.xsd", evento->RetWS()), std::vector<std::string>{});
  EXPECT_EQ(Valor(Valor(evento->RetWS(), "retEvento"), "cStat"), "135");
  // The return value is dropped because it speaks for the batch; the repeated event is refused in
  // its own retEvento.
  evento->Trocar(PedidoCancelamento(chave, nProt));
  EXPECT_EQ(Valor(Valor(evento->RetWS(), "retEvento"), "cStat"), "573");

  EXPECT_EQ(consulta->Trocar(pedidoConsulta), "101");
  EXPECT_EQ(teste::QueixasDoEsquema("retConsSitNFe_v4.00.xsd", consulta->RetWS()), std::vector<std::string>{});
  EXPECT_NE(consulta->RetWS().find("<procEventoNFe"), std::string::npos);

  // The note's number (series 1, number 123 of the key's emitter) is used.
  auto inutilizacao = Inutilizacao();
  std::string faixa = PedidoInutilizacao(120, 125);
  // The CNPJ is in both the Id and its element. The loop searches from the start each time and
  // ends because the new value does not contain the old one.
  for (std::size_t p; (p = faixa.find(kCNPJDaFaixa)) != std::string::npos;) faixa.replace(p, 14, "11222333000181");
  // The year is also written twice, here and in the Id below. Both edits come before Trocar, which
  // signs the result.
  faixa.replace(faixa.find("<ano>26</ano>"), 13, "<ano>19</ano>");
  faixa.replace(faixa.find("ID3526"), 6, "ID3519");
  // The range 120 to 125 includes the used number 123, which is enough to refuse all of it.
  EXPECT_EQ(inutilizacao->Trocar(faixa), "241");
}

// The outcomes a test scripts: the authority's answer to the note, and
// what a consultation says of it afterwards.
TEST_F(AutoridadeFiscal, AuthorisationOutcomesAsScripted) {
  struct Caso {
    const char* nome;
    const char* chave;
    int situacao;
    const char* consulta;
    // Whether the answer to the note carries an nProt.
    bool comProtocolo;
  };
  // The keys differ in the note number, 200 to 203, so the cases do not meet as duplicates. A
  // denied note is kept with a protocol and consultation repeats its code; a rejected one is not
  // kept, hence 217 as for an unknown key.
  const Caso casos[] = {
      {"authorised", "35190511222333000181550010000002001123456780", 100, "100", true},
      {"denied: the issuer", "35190511222333000181550010000002011123456780", 301, "301", true},
      {"denied: the recipient", "35190511222333000181550010000002021123456780", 302, "302", true},
      {"rejected", "35190511222333000181550010000002031123456780", 539, "217", false},
  };
  auto envio = Servico("NFeAutorizacao4", "nfeAutorizacaoLote", "/ws/nfeautorizacao4");
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    // Has to be set before the batch is sent, since the synchronous answer already carries the
    // outcome.
    autoridade_.DefinirSituacao(caso.chave, caso.situacao);
    // 104 in every case, the rejected one included: the batch was processed, and the verdict is in
    // protNFe.
    EXPECT_EQ(envio->Trocar(Lote(NotaAssinada(caso.chave), true)), "104");
    const std::string protocolo = Valor(envio->RetWS(), "protNFe");
    EXPECT_EQ(Valor(protocolo, "cStat"), std::to_string(caso.situacao));
    EXPECT_EQ(Valor(protocolo, "nProt").empty(), !caso.comProtocolo);
    EXPECT_EQ(teste::QueixasDoEsquema("retEnviNFe_v4.00.xsd", envio->RetWS()), std::vector<std::string>{});
    EXPECT_EQ(Consultar(caso.chave), caso.consulta);
  }

  // A synchronous batch the authority chose to take asynchronously.
  autoridade_.DefinirSincronoComoAssincrono(true);
  EXPECT_EQ(envio->Trocar(Lote(NotaAssinada("35190511222333000181550010000002041123456780"), true)), "103");
  EXPECT_EQ(Valor(envio->RetWS(), "nRec").size(), 15u);

  // Zipped, the batch arrives whole.
  const std::string chaveZip = "35190511222333000181550010000002051123456780";
  // A separate object, because Compactar changes the element and action of the service for good
  // and envio sends plain text.
  auto zipado = Servico("NFeAutorizacao4", "nfeAutorizacaoLote", "/ws/nfeautorizacao4");
  zipado->Compactar();
  const std::string lote = Lote(NotaAssinada(chaveZip), false);
  // The order matters: the note is signed first, then the batch is gzipped, and the bytes are
  // encoded last so that they can travel as XML text.
  EXPECT_EQ(zipado->Trocar(AutoridadeFiscalLocal::Base64(AutoridadeFiscalLocal::Gzip(lote))), "103");
  const auto pedido = autoridade_.PedidosDe("enviNFe").back();
  EXPECT_TRUE(pedido.compactada);
  EXPECT_EQ(pedido.queixa, "");
  // The protocol exists although the batch was asynchronous and nobody asked for its result; the
  // cancellation below needs it.
  EXPECT_NE(autoridade_.Protocolo(chaveZip), "");

  // A cancellation out of time, an event for a key the authority does not
  // hold, and one whose own schema refuses it (a short justification).
  auto evento = Servico("NFeRecepcaoEvento4", "nfeRecepcaoEvento", "/ws/nferecepcaoevento4");
  evento->docElement = "evento";
  evento->infElement = "infEvento";
  // Marked before the event is sent. The late cancellation then gives 155 where one in time gives
  // 135, and consultation gives 151 where it would give 101.
  autoridade_.CancelarForaDoPrazo(chaveZip);
  evento->Trocar(PedidoCancelamento(chaveZip, autoridade_.Protocolo(chaveZip)));
  EXPECT_EQ(Valor(Valor(evento->RetWS(), "retEvento"), "cStat"), "155");
  EXPECT_EQ(Consultar(chaveZip), "151");
  const std::string desconhecida = "35190511222333000181550010000009991123456780";
  // The protocol number is made up, as there is no real one for a key the authority does not hold.
  // The event is still accepted, with 136.
  evento->Trocar(PedidoCancelamento(desconhecida, "135190000000001"));
  EXPECT_EQ(Valor(Valor(evento->RetWS(), "retEvento"), "cStat"), "136");
  std::string curta = PedidoCancelamento(desconhecida, "135190000000001");
  // 34 is the length of the original justification; its five-letter replacement breaks the
  // schema's minimum.
  curta.replace(curta.find("Cancelamento por erro de digitacao"), 34, "Curta");
  // The refusal is read from Trocar's own result, not from retEvento, because the whole message
  // fails.
  EXPECT_EQ(evento->Trocar(curta), "215");
  EXPECT_NE(autoridade_.PedidosDe("envEvento").back().queixa, "");
}

TEST_F(AutoridadeFiscal, RegistryAndDistribution) {
  auto cadastro = Servico("CadConsultaCadastro4", "consultaCadastro", "/ws/cadconsultacadastro4");
  EXPECT_EQ(cadastro->Trocar("<ConsCad xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"2.00\"><infCons>"
                             "<xServ>CONS-CAD</xServ><UF>MT</UF><CNPJ>12345678000195</CNPJ></infCons></ConsCad>"),
            "111");
  EXPECT_EQ(teste::QueixasDoEsquema("retConsCad_v2.00.xsd", cadastro->RetWS()), std::vector<std::string>{});

  const std::string resumo = "<resNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.01\"><chNFe>" +
                             std::string(teste::documentos::kChave) + "</chNFe></resNFe>";
  // This document is handed over as plain XML, the next one already compressed and encoded, with
  // zlib. Both have the same content, so the distribution answer holds two documents.
  const std::string nsu = autoridade_.AdicionarDocumento("resNFe_v1.01.xsd", resumo);
  autoridade_.AdicionarDocZip("resNFe_v1.01.xsd", AutoridadeFiscalLocal::Base64(AutoridadeFiscalLocal::Zlib(resumo)));
  auto distribuicao = Servico("NFeDistribuicaoDFe", "nfeDistDFeInteresse", "/ws/nfedistribuicaodfe");
  // An ultNSU of fifteen zeros asks for everything from the beginning.
  const std::string pedido =
      "<distDFeInt xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.01\"><tpAmb>2</tpAmb>"
      "<cUFAutor>35</cUFAutor><CNPJ>12345678000195</CNPJ><distNSU><ultNSU>000000000000000"
      "</ultNSU></distNSU></distDFeInt>";
  // The answer comes in the distribution's own element.
  distribuicao->elementoResposta = "nfeDistDFeInteresseResult";
  EXPECT_EQ(distribuicao->Trocar(pedido), "138");
  const std::string resposta = distribuicao->RetWS();
  EXPECT_EQ(teste::QueixasDoEsquema("retDistDFeInt_v1.01.xsd", resposta), std::vector<std::string>{});
  EXPECT_EQ(nsu, "000000000000001");
  // The first document took number 1 and the second number 2, so the answer's last number is 2.
  EXPECT_EQ(Valor(resposta, "ultNSU"), "000000000000002");
}

}  // namespace
}  // namespace kvt::nfe
