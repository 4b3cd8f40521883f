// The stand-in for outside services the later tests build on: it answers
// with the test's handler, plain or over TLS, and keeps what it received.
#include <gtest/gtest.h>

#include "testing/certificado_teste.h"
#include "testing/rest/cliente_http_teste.h"
#include "testing/rest/servidor_local.h"

namespace kvt::teste {
namespace {

ServidorLocal::Resposta EcoLocal(const ServidorLocal::Requisicao& r) {
  return {201, r.metodo + " " + r.alvo + " " + r.corpo, "text/plain", {{"X-Servico", "cep"}}};
}

TEST(ServidorLocalTest, AnswersWithTheHandlerPlainOrOverTls) {
  const CertificadoTeste certificado;
  for (const CertificadoTeste* tls : {static_cast<const CertificadoTeste*>(nullptr), &certificado}) {
    SCOPED_TRACE(tls ? "TLS" : "plain");
    ServidorLocal servico(EcoLocal, tls);
    EXPECT_EQ(servico.Endereco(), (tls ? "https" : "http") + std::string("://127.0.0.1:") +
                                      std::to_string(servico.Porta()));
    ClienteTeste cliente(servico.Porta(), tls ? ClienteTeste::Tls::Sim : ClienteTeste::Tls::Nao);
    const RespostaTeste r = cliente.Enviar("POST", "/ws/01001000.json?x=1", {}, "corpo");
    EXPECT_EQ(r.status, 201);
    EXPECT_EQ(r.corpo, "POST /ws/01001000.json?x=1 corpo");
    EXPECT_EQ(r.Cabecalho("x-servico"), "cep");
    ASSERT_EQ(servico.Recebidas().size(), 1u);
    EXPECT_EQ(servico.Recebidas()[0].corpo, "corpo");
    EXPECT_EQ(servico.Recebidas()[0].ip, "127.0.0.1");
  }
}

}  // namespace
}  // namespace kvt::teste
