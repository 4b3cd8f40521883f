/*
 * Tests one HTTPS exchange from TDFeSSL::Enviar down to a local server that demands a client
 * certificate. Each test starts its own server, sets up the facade with Configurar, sends
 * kEnvelope and then compares what the caller got with what the server recorded. The failure tests
 * guard the split a caller relies on before resending: a plain EKVTDFeException when nothing was
 * acted on, EKVTDFeResultadoIncerto when the outcome is unknown.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/mail/mensagem_mime.h"
#include "nfe/services/ssl/dfe_ssl.h"
#include "nfe/services/transport/transporte_https.h"
#include "testing/pki_teste.h"
#include "testing/rede.h"
#include "testing/rest/proxy_local.h"
#include "testing/rest/servidor_tls_mutuo.h"

namespace kvt::nfe {
namespace {

using teste::PkiTeste;
using teste::ServidorTlsMutuo;

constexpr const char* kEnvelope =
    "<soap12:Envelope xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"><soap12:Body>"
    "<nfeDadosMsg><consStatServ/></nfeDadosMsg></soap12:Body></soap12:Envelope>";

// The facade as the issuing road sets it: the company's certificate, the
// authorities' chain, a short time-out.
void Configurar(TDFeSSL& ssl, const teste::CertificadoPki& cliente = PkiTeste::Obter().empresa) {
  // Called a second time on the same facade, this replaces the client certificate, which is how
  // one failure case brings in a foreign one.
  ssl.SetDadosPFX(cliente.DadosPFX());
  ssl.SetSenha(TSenhaProtegida(PkiTeste::kSenhaPFX));
  ssl.SetArquivoCA(PkiTeste::Obter().autoridade.string());
  ssl.SetTimeOut(1500);
}

// The answer of a healthy service; the tests look for its cStat 107 to know that the body came
// back.
ServidorTlsMutuo::Resposta Responder(const ServidorTlsMutuo::Requisicao&) {
  return ServidorTlsMutuo::Resposta::Soap(
      "<nfeResultMsg><retConsStatServ><cStat>107</cStat></retConsStatServ></nfeResultMsg>");
}

TEST(TransporteHttps, PostsTheEnvelopeWithTheCompanyCertificate) {
  ServidorTlsMutuo autoridade(&Responder);
  TDFeSSL ssl;
  Configurar(ssl);
  const std::string resposta =
      ssl.Enviar(kEnvelope, autoridade.Url("/ws/nfestatusservico4.asmx"), "http://acao/status", "");
  EXPECT_NE(resposta.find("<cStat>107</cStat>"), std::string::npos);
  EXPECT_EQ(ssl.HTTPResultCode(), 200);
  EXPECT_EQ(ssl.InternalErrorCode(), 0);
  const auto recebidas = autoridade.Recebidas();
  // ASSERT and not EXPECT, because the lines below index the first request and must not run on an
  // empty list.
  ASSERT_EQ(recebidas.size(), 1u);
  EXPECT_EQ(recebidas[0].metodo, "POST");
  EXPECT_EQ(recebidas[0].alvo, "/ws/nfestatusservico4.asmx");
  EXPECT_EQ(recebidas[0].corpo, kEnvelope);
  // The empty MIME type passed above selects the default, and the action is appended to it as a
  // parameter because SOAP 1.2 has no header of its own for it.
  EXPECT_EQ(recebidas[0].tipoConteudo, "application/soap+xml; charset=utf-8;action=\"http://acao/status\"");
  // Read from the certificate the client presented, which proves that it took part in the
  // handshake.
  EXPECT_NE(recebidas[0].clienteSubject.find("EMPRESA TESTE:12345678000195"), std::string::npos);
}

TEST(TransporteHttps, AFaultIsHandedBackAsTheAuthoritysAnswer) {
  ServidorTlsMutuo autoridade(
      [](const ServidorTlsMutuo::Requisicao&) { return ServidorTlsMutuo::Resposta::FalhaSoap("Rejeicao: teste"); });
  TDFeSSL ssl;
  Configurar(ssl);
  // Status 500 does not throw here, since the body holds a SOAP Fault; the code stays readable
  // through HTTPResultCode.
  const std::string resposta = ssl.Enviar(kEnvelope, autoridade.Url(), "", "");
  EXPECT_NE(resposta.find("Rejeicao: teste"), std::string::npos);
  EXPECT_EQ(ssl.HTTPResultCode(), 500);
}

TEST(TransporteHttps, GoesThroughTheProxyWithItsCredentials) {
  ServidorTlsMutuo autoridade(&Responder);
  teste::ProxyLocal proxy("kvt", "senha do proxy");
  TDFeSSL ssl;
  Configurar(ssl);
  ssl.SetProxyHost("127.0.0.1");
  ssl.SetProxyPort(std::to_string(proxy.Porta()));
  ssl.SetProxyUser("kvt");
  ssl.SetProxyPass(TSenhaProtegida("senha do proxy"));
  EXPECT_NE(ssl.Enviar(kEnvelope, autoridade.Url("/ws"), "", "").find("<cStat>107</cStat>"), std::string::npos);
  // An https address goes through a proxy as a CONNECT tunnel, so the proxy sees only host and
  // port, while TLS runs end to end with the authority.
  const std::string tunel = "CONNECT 127.0.0.1:" + std::to_string(autoridade.Porta());
  EXPECT_EQ(proxy.Pedidos(), std::vector<std::string>{tunel});
  EXPECT_EQ(proxy.Credenciais(), std::vector<std::string>{"Basic " + core::Base64("kvt:senha do proxy")});
  EXPECT_EQ(autoridade.Recebidas().size(), 1u);

  // The proxy refuses another password: nothing reached the authority.
  ssl.SetProxyPass(TSenhaProtegida("outra"));
  try {
    // The uncertain type derives from EKVTDFeException, so its handler must stand first; in the
    // other order the base handler would take it and the test would pass wrongly.
    ssl.Enviar(kEnvelope, autoridade.Url("/ws"), "", "");
    ADD_FAILURE() << "no error";
  } catch (const EKVTDFeResultadoIncerto& e) {
    ADD_FAILURE() << "reported as uncertain: " << e.what();
  } catch (const EKVTDFeException&) {
  }
  // Still the one request from before the password changed.
  EXPECT_EQ(autoridade.Recebidas().size(), 1u);
}

// Failures before any byte of the request left: the request never reached
// the authority, so a retry is safe.
TEST(TransporteHttps, FailuresBeforeSendingAreCertain) {
  const PkiTeste& pki = PkiTeste::Obter();
  // `ajustar` spoils one setting of a good configuration, and `url` builds the address from the
  // running server.
  struct Caso {
    const char* nome;
    std::function<void(TDFeSSL&)> ajustar;
    std::function<std::string(const ServidorTlsMutuo&)> url;
  };
  const auto urlIp = [](const ServidorTlsMutuo& s) { return s.Url("/ws"); };
  // The two client certificate cases are the delicate ones: under TLS 1.3 the client can finish
  // its side and send before the refusal arrives. The server's alert, noted in
  // Estado::recusaNoAperto, is what keeps them certain.
  const Caso casos[] = {
      {"server of an authority not trusted", [&](TDFeSSL& s) { s.SetArquivoCA(pki.autoridadeEstranha.string()); },
       urlIp},
      {"host name not in the server certificate", [](TDFeSSL&) {},
       [](const ServidorTlsMutuo& s) { return "https://localhost:" + std::to_string(s.Porta()) + "/ws"; }},
      {"client certificate of another authority", [&](TDFeSSL& s) { Configurar(s, pki.clienteEstranho); }, urlIp},
      {"no client certificate", [](TDFeSSL& s) { s.SetUseCertificateHTTP(false); }, urlIp},
      {"connection refused", [](TDFeSSL&) {},
       [](const ServidorTlsMutuo&) { return "https://127.0.0.1:" + std::to_string(teste::PortaLivre()) + "/ws"; }},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    // A new server for each case, so its list of requests starts empty.
    ServidorTlsMutuo autoridade(&Responder);
    TDFeSSL ssl;
    Configurar(ssl);
    // Must follow Configurar, which would otherwise overwrite the change.
    caso.ajustar(ssl);
    // Taken once and kept: the refused connection case picks a free port on each call, and the
    // error text below must show the very address used.
    const std::string url = caso.url(autoridade);
    try {
      ssl.Enviar(kEnvelope, url, "", "");
      ADD_FAILURE() << "no error";
    } catch (const EKVTDFeResultadoIncerto& e) {
      ADD_FAILURE() << "reported as uncertain: " << e.what();
    } catch (const EKVTDFeException& e) {
      const std::string texto = e.what();
      EXPECT_TRUE(texto.starts_with("Erro Interno: ")) << texto;
      EXPECT_NE(texto.find("\r\nURL: " + url + "\r\n"), std::string::npos) << texto;
      // These failures happen below HTTP, so libcurl's code is set.
      EXPECT_NE(ssl.InternalErrorCode(), 0);
    }
    EXPECT_TRUE(autoridade.Recebidas().empty());
  }
}

// Failures after the request left: the authority may have acted on it.
TEST(TransporteHttps, FailuresAfterSendingAreUncertain) {
  struct Caso {
    const char* nome;
    ServidorTlsMutuo::Resposta resposta;
  };
  // The filler alone equals the limit, which would still be accepted; the envelope around it
  // pushes the answer over.
  ServidorTlsMutuo::Resposta enorme = ServidorTlsMutuo::Resposta::Soap(std::string(kLimiteRespostaHttps, 'x'));
  const Caso casos[] = {
      {"no answer within the time-out", ServidorTlsMutuo::Resposta::Segurar()},
      {"connection dropped after the request was read", ServidorTlsMutuo::Resposta::Cair()},
      {"service unavailable", ServidorTlsMutuo::Resposta::Status(503, "<html>indisponivel</html>")},
      {"server error without SOAP Fault", ServidorTlsMutuo::Resposta::Status(500, "erro")},
      {"answer above the limit", enorme},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    ServidorTlsMutuo autoridade([&](const ServidorTlsMutuo::Requisicao&) { return caso.resposta; });
    TDFeSSL ssl;
    Configurar(ssl);
    // The held answer gets a short wait to keep the test quick. The others get ten seconds, so
    // that the failure named in the case comes first and not a time-out while 32 MiB travel.
    ssl.SetTimeOut(caso.resposta.segurar ? 300 : 10000);
    const std::string url = autoridade.Url("/ws");
    // Only the uncertain type is caught. A plain EKVTDFeException would leave the test body and
    // fail it, as a caller would take it for leave to resend.
    try {
      ssl.Enviar(kEnvelope, url, "", "");
      ADD_FAILURE() << "no error";
    } catch (const EKVTDFeResultadoIncerto& e) {
      const std::string texto = e.what();
      EXPECT_TRUE(texto.starts_with("Erro Interno: ")) << texto;
      EXPECT_NE(texto.find("\r\nURL: " + url + "\r\n"), std::string::npos) << texto;
    }
    // The server did read the request, and exactly once: no silent repeat was made.
    EXPECT_EQ(autoridade.Recebidas().size(), 1u);
  }
}

}  // namespace
}  // namespace kvt::nfe
