/*
 * Runs the component over real sockets against servers started inside the test: a mutual TLS
 * server in the authority's place and a local SMTP server. Configurar gives each HTTPS component
 * its certificate, timeout and CA file, and a TServicoTeste then makes the call. The cases compare
 * what the server received with what the frame reports, above all whether a failed call may be
 * repeated. The last case sends a document by mail.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nfe/services/component/kvt_dfe.h"
#include "nfe/services/tests/servico_teste.h"
#include "nfe/services/transport/transporte_https.h"
#include "testing/pki_teste.h"
#include "testing/rest/servidor_tls_mutuo.h"
#include "testing/servidor_smtp_local.h"

namespace kvt::nfe {
namespace {

using teste::PkiTeste;
using teste::ServidorTlsMutuo;
using teste_servico::TServicoTeste;

// The component as the issuing road sets it, sending for real.
void Configurar(TKVTDFe& componente) {
  const PkiTeste& pki = PkiTeste::Obter();
  componente.Configuracoes().Certificados().SetDadosPFX(pki.empresa.DadosPFX());
  componente.Configuracoes().Certificados().SetSenha(PkiTeste::kSenhaPFX);
  componente.Configuracoes().WebServices().SetTimeOut(2000);
  // The server is checked against the test PKI's own authority, so its file has to be set before
  // the first call.
  componente.SSL().SetArquivoCA(pki.autoridade.string());
}

TEST(FrameSoapHttps, OneExchangeWithTheAuthority) {
  ServidorTlsMutuo autoridade([](const ServidorTlsMutuo::Requisicao&) {
    ServidorTlsMutuo::Resposta r;
    r.corpo = teste_servico::EnvelopeRetorno();
    return r;
  });
  TKVTDFe componente;
  Configurar(componente);
  TServicoTeste servico(componente);
  servico.url = autoridade.Url("/ws/nfestatusservico4.asmx");
  servico.SemCabecalho();
  ASSERT_TRUE(servico.Executar());
  EXPECT_EQ(servico.RetWS(), teste_servico::kRetorno);
  const auto recebidas = autoridade.Recebidas();
  ASSERT_EQ(recebidas.size(), 1u);
  // The server must receive exactly the envelope the service says it built, byte for byte.
  EXPECT_EQ(recebidas[0].corpo, servico.EnvelopeSoap());
  // SOAP 1.2 carries the action as a parameter of the content type, not in a header of its own.
  EXPECT_NE(recebidas[0].tipoConteudo.find("action=\"" + servico.soapAction + "\""), std::string::npos);
}

// An answer that never came may still have been acted on: the frame sends
// nothing again, whatever the error handler asks, and says so.
TEST(FrameSoapHttps, AnUncertainOutcomeIsNeverSentAgain) {
  ServidorTlsMutuo autoridade([](const ServidorTlsMutuo::Requisicao&) { return ServidorTlsMutuo::Resposta::Cair(); });
  TKVTDFe componente;
  Configurar(componente);
  bool avisado = false;
  componente.OnTransmitError = [&](int, int interno, const std::string&, const std::string&, const std::string&,
                                   bool& retentar, bool&) {
    // Set from the internal code, so the flag proves both that the handler ran and that it was
    // given a non-zero code.
    avisado = interno != 0;
    retentar = true;
  };
  TServicoTeste servico(componente);
  servico.url = autoridade.Url("/ws");
  EXPECT_THROW(servico.Executar(), EKVTDFeResultadoIncerto);
  EXPECT_TRUE(avisado);
  // One request received, although the handler asked for another try.
  EXPECT_EQ(autoridade.Recebidas().size(), 1u);
}

TEST(FrameSoapHttps, ACertainFailureIsRetriedWhenAsked) {
  ServidorTlsMutuo autoridade([](const ServidorTlsMutuo::Requisicao&) { return ServidorTlsMutuo::Resposta(); });
  autoridade.Parar();  // nobody listens: the connection is refused
  TKVTDFe componente;
  Configurar(componente);
  int avisos = 0;
  componente.OnTransmitError = [&](int, int, const std::string&, const std::string&, const std::string&, bool& retentar,
                                   bool&) {
    ++avisos;
    retentar = true;
  };
  TServicoTeste servico(componente);
  servico.url = autoridade.Url("/ws");
  // The uncertain error is a kind of EKVTDFeException, so its handler has to come first; in the
  // other order the base handler would take both.
  try {
    servico.Executar();
    FAIL() << "no error";
  } catch (const EKVTDFeResultadoIncerto& e) {
    FAIL() << "reported as uncertain: " << e.what();
  } catch (const EKVTDFeException& e) {
    EXPECT_TRUE(std::string(e.what()).starts_with("Erro Interno: ")) << e.what();
  }
  // The handler hears of the first attempt and of each retry, the last one included, so the count
  // is one more than the limit.
  EXPECT_EQ(avisos, 1 + TDFeWebService::kMaxRetentativas);
}

TEST(ComponenteEmail, SendsTheDocumentThroughTheMailLink) {
  teste::ServidorSmtpLocal smtp;
  TKVTDFe componente;
  core::ContaSmtp conta;
  conta.servidor = "127.0.0.1";
  conta.porta = smtp.Porta();
  componente.SetMAIL(std::make_shared<TKVTMailSmtp>(conta, "nfe@kvt.test", "KVT Turismo"));
  const std::vector<std::string> mensagem{"<p>Segue a <b>NF-e</b>.</p>"};
  const std::vector<std::string> copias{"contador@kvt.test"};
  const std::string xml = "<nfeProc versao=\"4.00\"/>";
  // The null pointer leaves out one optional argument; the document itself goes in as text, with
  // the name its attachment will bear.
  componente.EnviarEmail("ana@kvt.test", "NF-e 123", &mensagem, &copias, nullptr, &xml, "123-nfe.xml");
  const auto recebidas = smtp.Recebidas();
  ASSERT_EQ(recebidas.size(), 1u);
  EXPECT_EQ(recebidas[0].de, "nfe@kvt.test");
  // A copy address is a recipient of the same message: one delivery with two addressees, the main
  // one first.
  EXPECT_EQ(recebidas[0].para, (std::vector<std::string>{"ana@kvt.test", "contador@kvt.test"}));
  EXPECT_NE(recebidas[0].texto.find("123-nfe.xml"), std::string::npos);
  // The part is decoded before comparing, since an attachment may be encoded for transfer.
  EXPECT_EQ(teste::ParteDecodificada(recebidas[0].texto, "application/xml"), xml);

  // A refused recipient is an error, not a silent loss.
  EXPECT_THROW(componente.EnviarEmail("ninguem@recusado.test", "NF-e 124", &mensagem), EKVTDFeException);
}

}  // namespace
}  // namespace kvt::nfe
