/*
 * Drives the call sequence of TDFeWebService through TServicoTeste, with the sending replaced by
 * the component's OnTransmit event. The fixture's handler records each envelope and returns a
 * prepared answer, so a test can compare exact bytes and see whether anything was sent at all. The
 * cases follow a call from its preparation to the reading of the answer, and cover errors,
 * retries, certificate expiry and saved files. The clock is a fixture member, which makes file
 * names and expiry predictable.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "nfe/model/fiscal/excecoes_dfe.h"
#include "nfe/services/component/kvt_dfe.h"
#include "nfe/services/tests/servico_teste.h"
#include "nfe/services/transport/transporte_https.h"
#include "testing/pasta_temporaria.h"
#include "testing/pki_teste.h"

namespace kvt::nfe {
namespace {

namespace fs = std::filesystem;
using teste_servico::TServicoTeste;

// A date and a time of day are joined by adding the time's serial to the date. File names begin
// with this moment, as 20240131142501.
const core::DateTime kAgoraDoEnvelope =
    core::DateTime::FromDate(2024, 1, 31) + core::DateTime::FromTime(14, 25, 1).Serial();

// What the fake transport saw, and what it answers.
struct Transporte {
  // One entry for each send, so its size is the number of times the transport was reached.
  std::vector<std::string> envelopes;
  std::string url, soapAction, mimeType;
  std::string resposta = teste_servico::EnvelopeRetorno();
  // Zero reports a completed exchange; the retry test uses a non-zero code to report a failure.
  int codigoInterno = 0;
};

class FrameSoap : public ::testing::Test {
 protected:
  // The clock callback reads agora_ on each call, so a test can move the time after the component
  // is built.
  FrameSoap() : componente_(pasta_.Caminho(), [this] { return agora_; }) {
    componente_.Configuracoes().Arquivos().SetPathSalvar((pasta_ / "Docs").string());
    // With this event set the envelope comes here and not to the network. The answer and both
    // codes go back through the reference parameters.
    componente_.OnTransmit = [this](const std::string& dados, const std::string& url, const std::string& acao,
                                    const std::string& mime, std::string& resposta, int& http, int& interno) {
      transporte_.envelopes.push_back(dados);
      transporte_.url = url;
      transporte_.soapAction = acao;
      transporte_.mimeType = mime;
      resposta = transporte_.resposta;
      http = 200;
      interno = transporte_.codigoInterno;
    };
    componente_.OnGerarLog = [this](const std::string& linha, bool& tratado) {
      log_.push_back(linha);
      tratado = true;  // has no effect: errors are raised all the same
    };
  }

  // The folder may not exist when nothing was saved, and that counts as no files. The names are
  // sorted because a directory iterator gives no fixed order.
  std::vector<std::string> ArquivosSalvos() const {
    std::vector<std::string> nomes;
    if (!fs::exists(pasta_ / "Docs")) return nomes;
    for (const auto& entrada : fs::directory_iterator(pasta_ / "Docs")) nomes.push_back(entrada.path().filename());
    std::sort(nomes.begin(), nomes.end());
    return nomes;
  }

  teste::PastaTemporaria pasta_{"kvt-frame-soap"};
  core::DateTime agora_ = kAgoraDoEnvelope;
  TKVTDFe componente_;
  Transporte transporte_;
  std::vector<std::string> log_;
};

TEST_F(FrameSoap, EnvelopeBytesWithAndWithoutHeader) {
  // The envelope is compared as a whole string, so declaration, prefixes, namespaces and spacing
  // must all stay as written here. The two cases differ only in the header element.
  const std::string inicio =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><soap12:Envelope "
      "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
      "xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\">";
  const std::string corpo = std::string("<soap12:Body><nfeDadosMsg xmlns=\"") + teste_servico::kNamespace + "\">" +
                            teste_servico::kDados + "</nfeDadosMsg></soap12:Body></soap12:Envelope>";
  const std::string cabecalho = std::string("<soap12:Header><nfeCabecMsg xmlns=\"") + teste_servico::kNamespace +
                                "\"><cUF>35</cUF><versaoDados>4.00</versaoDados></nfeCabecMsg></soap12:Header>";
  struct Caso {
    bool comCabecalho;
    std::string esperado;
  };
  for (const Caso& caso : {Caso{true, inicio + cabecalho + corpo}, Caso{false, inicio + corpo}}) {
    SCOPED_TRACE(caso.comCabecalho ? "with header" : "without header");
    TServicoTeste servico(componente_);
    if (!caso.comCabecalho) servico.SemCabecalho();
    // Both cases share the fixture's transport, so the first one's envelope is removed before the
    // second is counted.
    transporte_.envelopes.clear();
    ASSERT_TRUE(servico.Executar());
    ASSERT_EQ(transporte_.envelopes.size(), 1u);
    EXPECT_EQ(transporte_.envelopes[0], caso.esperado);
    EXPECT_EQ(transporte_.url, servico.url);
    EXPECT_EQ(transporte_.soapAction, servico.soapAction);
    EXPECT_EQ(servico.RetWS(), teste_servico::kRetorno);
    // DefinirServicoEAction is overridden too but records nothing, so its place in the sequence is
    // not tested here.
    EXPECT_EQ(servico.passos,
              (std::vector<std::string>{"DefinirURL", "DefinirDadosMsg", "TratarResposta", "EncerrarServico"}));
  }
  EXPECT_EQ(log_.front(), "Inicio TServicoTeste");
}

TEST_F(FrameSoap, AnActionOfStarGoesOutEmpty) {
  TServicoTeste servico(componente_);
  // A star stands for no action, and the transport must get an empty text, not the star.
  servico.soapAction = "*";
  ASSERT_TRUE(servico.Executar());
  EXPECT_EQ(transporte_.soapAction, "");
}

TEST_F(FrameSoap, FailuresWhilePreparingAndBuilding) {
  {
    TServicoTeste servico(componente_);
    servico.falharEmDefinirURL = true;
    EXPECT_THROW(servico.Executar(), std::runtime_error);
    EXPECT_EQ(servico.passos, std::vector<std::string>{"DefinirURL"});  // not finished: it never began
  }
  {
    TServicoTeste servico(componente_);
    // Once DefinirURL has succeeded, EncerrarServico runs even when a later step throws. In the
    // block above the first step itself failed, so there was nothing to finish.
    servico.falharEmDefinirDados = true;
    EXPECT_THROW(servico.Executar(), std::runtime_error);
    EXPECT_EQ(servico.passos, (std::vector<std::string>{"DefinirURL", "DefinirDadosMsg", "EncerrarServico"}));
  }
  {
    TServicoTeste servico(componente_);
    // DefinirURL runs without error but leaves the URL empty, and the frame has to notice that
    // itself. The error is logged with "ERRO: " in front and still thrown, although the log
    // handler marks it as handled.
    servico.url.clear();
    try {
      servico.Executar();
      FAIL() << "no error";
    } catch (const EKVTDFeException& e) {
      EXPECT_EQ(std::string(e.what()), "URL não definida para: TServicoTeste");
    }
    EXPECT_EQ(log_.back(), "ERRO: URL não definida para: TServicoTeste");
  }
  // None of the three failures may reach the transport.
  EXPECT_TRUE(transporte_.envelopes.empty());
}

// A message that is no XML fragment could close the envelope's elements and
// add its own: it is refused before anything is written or sent.
TEST_F(FrameSoap, AMessageThatIsNoXmlFragmentIsNeverSent) {
  // Each text breaks a different rule: an element left open, end tags that would close the frame's
  // own elements, an XML declaration inside the body, a DTD, and an entity nobody declared. The
  // fourth is well formed as a document, so there it is the DTD that must be refused.
  const char* mensagens[] = {
      "<consStatServ>",
      "</nfeDadosMsg></soap12:Body><soap12:Body><nfeDadosMsg>",
      "<?xml version=\"1.0\"?><consStatServ/>",
      "<!DOCTYPE x [<!ENTITY e \"e\">]><consStatServ>&e;</consStatServ>",
      "<consStatServ>&indefinida;</consStatServ>",
  };
  for (const char* mensagem : mensagens) {
    SCOPED_TRACE(mensagem);
    TServicoTeste servico(componente_);
    servico.dados = mensagem;
    // The request file gets a name because the test also looks for files left in the folder.
    servico.arquivoEnvio = "ped-sta";
    EXPECT_THROW(servico.Executar(), EKVTDFeException);
  }
  EXPECT_TRUE(transporte_.envelopes.empty());
  EXPECT_TRUE(ArquivosSalvos().empty());
}

TEST_F(FrameSoap, TheAnswerIsReadFromTheEnvelope) {
  struct Caso {
    const char* nome;
    std::string resposta;
    // True when the error must be an EKVTDFeResultadoIncerto, which tells the caller that the
    // request may have taken effect.
    bool incerto;
    const char* trecho;  // in the error's text
  };
  // The transport reports HTTP 200 in every case, so the verdict rests on the body alone. An
  // answer that can't be read is uncertain, because the request had already been delivered. In the
  // last case the error text also quotes the start of the answer.
  const Caso casos[] = {
      // A Fault that does not blame the request leaves unknown what the
      // authority did; one that blames it (SOAP 1.2 Sender, 1.1 Client) is
      // a refusal of the request as it stands.
      {"SOAP Fault without a code",
       "<env:Envelope xmlns:env=\"http://www.w3.org/2003/05/soap-envelope\"><env:Body><env:Fault><env:Reason>"
       "<env:Text>Servidor ocupado</env:Text></env:Reason></env:Fault></env:Body></env:Envelope>",
       true, "Servidor ocupado"},
      {"SOAP Fault of the receiver",
       "<env:Envelope xmlns:env=\"http://www.w3.org/2003/05/soap-envelope\"><env:Body><env:Fault><env:Code>"
       "<env:Value>env:Receiver</env:Value></env:Code><env:Reason><env:Text>Falha interna</env:Text></env:Reason>"
       "</env:Fault></env:Body></env:Envelope>",
       true, "Falha interna"},
      {"SOAP Fault of the sender",
       "<env:Envelope xmlns:env=\"http://www.w3.org/2003/05/soap-envelope\"><env:Body><env:Fault><env:Code>"
       "<env:Value>env:Sender</env:Value></env:Code><env:Reason><env:Text>Mensagem recusada</env:Text></env:Reason>"
       "</env:Fault></env:Body></env:Envelope>",
       false, "Mensagem recusada"},
      {"SOAP 1.1 Fault of the client",
       "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><soap:Fault>"
       "<faultcode>soap:Client</faultcode><faultstring>Pedido mal formado</faultstring></soap:Fault></soap:Body>"
       "</soap:Envelope>",
       false, "Pedido mal formado"},
      {"not XML", "Service Unavailable", true, "Erro ao obter resposta do webservice."},
      {"XML but no envelope", teste_servico::kRetorno, true, "Erro ao obter resposta do webservice."},
      {"a DTD", "<!DOCTYPE x><x/>", true, "DTD"},
      {"no answer element",
       "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body>"
       "<outro/></soap:Body></soap:Envelope>",
       true, "Erro ao obter resposta do webservice.\r\n<soap:Envelope"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    transporte_.resposta = caso.resposta;
    TServicoTeste servico(componente_);
    try {
      servico.Executar();
      ADD_FAILURE() << "no error";
    } catch (const EKVTDFeException& e) {
      // The handler catches the base type, so the cast tells which kind of error was really
      // thrown.
      EXPECT_EQ(dynamic_cast<const EKVTDFeResultadoIncerto*>(&e) != nullptr, caso.incerto);
      EXPECT_NE(std::string(e.what()).find(caso.trecho), std::string::npos) << e.what();
    }
    // A failure while reading the answer must still end with the closing step.
    EXPECT_EQ(servico.passos.back(), "EncerrarServico");
  }
}

TEST_F(FrameSoap, RetriesOnlyAfterACertainFailureAndAtMostThreeTimes) {
  struct Caso {
    const char* nome;
    bool incerto;
    int falhas;              // attempts that fail before one succeeds
    std::size_t tentativas;  // attempts made
    bool sucesso;
  };
  // The figure 100 is far above the retry limit, so those cases never reach a success. In the
  // first case calls 1 and 2 fail and call 3 answers, which makes three attempts.
  const Caso casos[] = {
      {"certain, then success", false, 2, 3, true},
      {"certain every time", false, 100, 1 + TDFeWebService::kMaxRetentativas, false},
      {"uncertain", true, 100, 1, false},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    int chamadas = 0;
    // Replaces the fixture's handler, and is set again for each case because it counts into that
    // case's own variable.
    componente_.OnTransmit = [&](const std::string&, const std::string&, const std::string&, const std::string&,
                                 std::string& resposta, int& http, int& interno) {
      if (++chamadas <= caso.falhas) {
        // Throwing this type marks the outcome as unknown. Returning with a non-zero internal code
        // instead says that the sending failed for certain.
        if (caso.incerto) throw EKVTDFeResultadoIncerto("Erro Interno: 28\r\nErro HTTP: 0\r\nURL: x\r\nTimeout");
        interno = 7;
        return;
      }
      resposta = teste_servico::EnvelopeRetorno();
      http = 200;
    };
    // The handler asks for a retry every time, so any stop comes from the frame's own rule and not
    // from the handler.
    componente_.OnTransmitError = [](int, int, const std::string&, const std::string&, const std::string&,
                                     bool& retentar, bool&) { retentar = true; };
    TServicoTeste servico(componente_);
    if (caso.sucesso) {
      EXPECT_TRUE(servico.Executar());
    } else if (caso.incerto) {
      EXPECT_THROW(servico.Executar(), EKVTDFeResultadoIncerto);
    } else {
      try {
        servico.Executar();
        ADD_FAILURE() << "no error";
      } catch (const EKVTDFeResultadoIncerto&) {
        ADD_FAILURE() << "reported as uncertain";
      } catch (const EKVTDFeException& e) {
        // The handler gave only a code and no description, and the error then carries this short
        // general text.
        EXPECT_EQ(std::string(e.what()), "Erro ao Transmitir");
      }
    }
    EXPECT_EQ(static_cast<std::size_t>(chamadas), caso.tentativas);
  }
}

TEST_F(FrameSoap, AnExpiredCertificateStopsTheCallBeforeSending) {
  const auto& pki = teste::PkiTeste::Obter();
  componente_.Configuracoes().Certificados().SetDadosPFX(pki.empresa.DadosPFX());
  componente_.Configuracoes().Certificados().SetSenha(teste::PkiTeste::kSenhaPFX);
  // The expiry date is read from the certificate itself, so the test holds whatever dates the test
  // PKI gives it.
  const core::DateTime vencimento = componente_.SSL().CertDataVenc();
  const core::DateParts d = vencimento.Date();
  char esperado[80];
  std::snprintf(esperado, sizeof esperado, "Data de Validade do Certificado já expirou: %02d/%02d/%04d", d.day, d.month,
                d.year);

  // Dates count in days, so adding 1.0 moves the clock by one day.
  agora_ = vencimento + 1.0;  // the clock says it is a day past
  TServicoTeste servico(componente_);
  try {
    servico.Executar();
    FAIL() << "no error";
  } catch (const EKVTDFeException& e) {
    EXPECT_EQ(std::string(e.what()), esperado);
  }
  // The check comes before sending: an expired certificate leaves no envelope behind.
  EXPECT_TRUE(transporte_.envelopes.empty());

  // The clock is still past the expiry here, so this call succeeds only because the check is off.
  componente_.Configuracoes().Certificados().SetVerificarValidade(false);
  EXPECT_TRUE(servico.Executar());
  componente_.Configuracoes().Certificados().SetVerificarValidade(true);
  // With the check on again and the clock a day before expiry, the same service object can run
  // once more. That makes two envelopes, as the refused call sent none.
  agora_ = vencimento - 1.0;
  EXPECT_TRUE(servico.Executar());
  EXPECT_EQ(transporte_.envelopes.size(), 2u);
}

TEST_F(FrameSoap, RequestAndAnswerFilesAreSavedAndNeverOverwritten) {
  componente_.Configuracoes().WebServices().SetSalvar(true);
  TServicoTeste servico(componente_);
  servico.arquivoEnvio = "ped-sta";
  servico.arquivoResposta = "sta";
  ASSERT_TRUE(servico.Executar());
  ASSERT_TRUE(servico.Executar());  // the same second: the first files stay
  // Two runs with four files each: request and answer, both as bare content and as "-soap" with
  // the envelope. The second run falls in the same second, so its names would clash and get "-2"
  // at the end.
  EXPECT_EQ(ArquivosSalvos(),
            (std::vector<std::string>{"20240131142501-ped-sta-2.xml", "20240131142501-ped-sta-soap-2.xml",
                                      "20240131142501-ped-sta-soap.xml", "20240131142501-ped-sta.xml",
                                      "20240131142501-sta-2.xml", "20240131142501-sta-soap-2.xml",
                                      "20240131142501-sta-soap.xml", "20240131142501-sta.xml"}));
  const fs::path docs = pasta_ / "Docs";
  // The bare files hold the message without its envelope, under an XML declaration put in front.
  EXPECT_EQ(teste_servico::LerArquivo(docs / "20240131142501-ped-sta.xml"),
            std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + teste_servico::kDados);
  EXPECT_EQ(teste_servico::LerArquivo(docs / "20240131142501-sta.xml"),
            std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + teste_servico::kRetorno);
  // The name without "-2" must still hold the first run's envelope, which is entry 0.
  EXPECT_EQ(teste_servico::LerArquivo(docs / "20240131142501-ped-sta-soap.xml"), transporte_.envelopes[0]);

  const std::vector<std::string> antes = ArquivosSalvos();
  // Saving is switched off in both the general and the web service settings.
  componente_.Configuracoes().Geral().SetSalvar(false);
  componente_.Configuracoes().WebServices().SetSalvar(false);
  // Five seconds on, a saved file would have a new time in its name and so show up as an extra
  // entry.
  agora_ = agora_ + core::DateTime::kSecond * 5;
  ASSERT_TRUE(servico.Executar());
  EXPECT_EQ(ArquivosSalvos(), antes);  // nothing more when saving is off
}

}  // namespace
}  // namespace kvt::nfe
