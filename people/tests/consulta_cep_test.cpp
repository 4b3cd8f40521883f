// The postal-code lookup against a local stand-in of the public service:
// what it asks, what it accepts, how it fails, and the places it finds or
// creates in the real schema.

#include <gtest/gtest.h>

#include <string>

#include "core/db/transaction_scope.h"
#include "core/errors/excecoes_web_service.h"
#include "people/addresses/consulta_cep.h"
#include "people/tests/pessoas_teste.h"
#include "testing/certificado_teste.h"
#include "testing/rest/servico_cep_local.h"

namespace kvt::people::testes {
namespace {

using kvt::teste::ServicoCEPLocal;

// Turns a call's outcome into text for comparison. A call that succeeds gives "(no error)", which
// matches none of the expected messages; an exception of another type is not caught and fails the
// test.
std::string Mensagem(const std::function<void()>& chamada) {
  try {
    chamada();
  } catch (const core::TExcecoesWebService& e) {
    return e.what();
  }
  return "(no error)";
}

class ConsultaCEPTest : public PessoasTeste {
 protected:
  ConfiguracaoConsultaCEP Configuracao(const ServicoCEPLocal& servico) {
    ConfiguracaoConsultaCEP c;
    c.urlBase = servico.UrlBase();
    // Shorter than the stand-in's slow reply, so that it times out.
    c.limites.prazo = ServicoCEPLocal::kAtrasoLento / 3;
    return c;
  }
  // One total over the four place tables: equal before and after means that no place was added or
  // left behind.
  std::int64_t Lugares() {
    return Inteiro(
        "SELECT (SELECT COUNT(*) FROM TPAISES) + (SELECT COUNT(*) FROM TESTADOS) + (SELECT COUNT(*) FROM TCIDADES) + "
        "(SELECT COUNT(*) FROM TBAIRROS) FROM RDB$DATABASE");
  }
  // GoogleTest builds a new fixture for each test, so stopping this service or changing its
  // addresses does not reach the other tests.
  ServicoCEPLocal servico_;
};

TEST_F(ConsultaCEPTest, TheCodeIsAskedAsEightDigitsAndTheReplyRead) {
  TConsultaCEP consulta(ctx(), Configuracao(servico_));
  // The hyphen is optional, and 1310-100, with seven digits, is asked as 01310100 with its leading
  // zero restored. The redirected code is asked under its own number but ends with the data of
  // 01001-000.
  struct Caso {
    const char* cep;
    const char* pedido;
    const char* cepLido;
    core::TTipoLogradouro tipo;
    const char* bairro;
  } casos[] = {
      {"01001-000", "/ws/01001000/xml", "01001-000", core::tlPraca, "Sé"},
      {"01001000", "/ws/01001000/xml", "01001-000", core::tlPraca, "Sé"},
      {"1310-100", "/ws/01310100/xml", "01310-100", core::tlAvenida, "Bela Vista"},
      {ServicoCEPLocal::kCepRedireciona, "/ws/99999001/xml", "01001-000", core::tlPraca, "Sé"},
  };
  for (const Caso& c : casos) {
    const std::size_t antes = servico_.Servidor().Recebidas().size();
    const TInformacoesCEP info = consulta.ConsultarCEP(c.cep);
    // A redirect may add further requests, so the entry at the old count is read: the first one
    // this call sent.
    EXPECT_EQ(servico_.Servidor().Recebidas().at(antes).alvo, c.pedido) << c.cep;
    EXPECT_EQ(info.CEP, c.cepLido) << c.cep;
    EXPECT_EQ(info.TipoLogradouro, c.tipo) << c.cep;
    EXPECT_EQ(info.Bairro, c.bairro) << c.cep;
    EXPECT_EQ(info.Localidade, "São Paulo") << c.cep;
    EXPECT_EQ(info.UF, "SP") << c.cep;
    EXPECT_EQ(info.CodigoMunicipioIBGE, "3550308") << c.cep;
  }
  // A code the service does not know is no exception at this level, just a reply with an empty
  // CEP; ObterCadastrarDadosCEP is what turns it into a message.
  EXPECT_EQ(consulta.ConsultarCEP("99999999").CEP, "");  // <erro>true</erro>
}

TEST_F(ConsultaCEPTest, BadCodesAndAMisbehavingServiceGiveTheirMessages) {
  TConsultaCEP consulta(ctx(), Configuracao(servico_));
  const std::size_t antes = servico_.Servidor().Recebidas().size();
  // An inner or leading blank, a letter, a text without digits and a ninth digit are refused
  // before a request is sent.
  for (const char* invalido : {"01001 000", "0100A-000", "", "--", "123456789", " 01001000"}) {
    EXPECT_EQ(Mensagem([&] { consulta.ConsultarCEP(invalido); }), "O CEP informado não é válido.") << invalido;
  }
  EXPECT_EQ(servico_.Servidor().Recebidas().size(), antes);  // none of them was asked

  // A reply past the deadline, broken XML and an oversized body end in the same message, so
  // callers need not tell them apart.
  for (const char* falha :
       {ServicoCEPLocal::kCepLento, ServicoCEPLocal::kCepXmlQuebrado, ServicoCEPLocal::kCepEnorme}) {
    EXPECT_EQ(Mensagem([&] { consulta.ConsultarCEP(falha); }), "Ocorreu um erro ao tentar localizar o endereço.")
        << falha;
  }
  ConfiguracaoConsultaCEP semCaminho = Configuracao(servico_);
  semCaminho.urlBase = servico_.Servidor().Endereco() + "/outro/";  // 404
  EXPECT_EQ(Mensagem([&] { TConsultaCEP(ctx(), semCaminho).ConsultarCEP("01001000"); }),
            "Ocorreu um erro ao tentar localizar o endereço.");
  // Stopped last, because the checks above need the service to answer.
  servico_.Servidor().Parar();
  EXPECT_EQ(Mensagem([&] { consulta.ConsultarCEP("01001000"); }), "Ocorreu um erro ao tentar localizar o endereço.");
}

TEST_F(ConsultaCEPTest, OverTlsThePeerIsVerifiedAndNeverLeftForPlainHttp) {
  kvt::teste::CertificadoTeste certificado;
  ServicoCEPLocal seguro(&certificado);
  ConfiguracaoConsultaCEP confiavel = Configuracao(seguro);
  confiavel.limites.arquivoCA = certificado.certificado.string();
  EXPECT_EQ(TConsultaCEP(ctx(), confiavel).ConsultarCEP("01001-000").Bairro, "Sé");
  // The connection is trusted here, so the failure comes from being sent on to plain http.
  EXPECT_EQ(Mensagem([&] { TConsultaCEP(ctx(), confiavel).ConsultarCEP(ServicoCEPLocal::kCepParaHttp); }),
            "Ocorreu um erro ao tentar localizar o endereço.");
  // Without the test authority the certificate is not trusted.
  EXPECT_EQ(Mensagem([&] { TConsultaCEP(ctx(), Configuracao(seguro)).ConsultarCEP("01001-000"); }),
            "Ocorreu um erro ao tentar localizar o endereço.");
}

TEST_F(ConsultaCEPTest, PlacesAreFoundOrCreatedOnceAndAFailedSaveLeavesNothing) {
  TConsultaCEP consulta(ctx(), Configuracao(servico_));
  const TInformacoesCEP paulista = consulta.ConsultarCEP("01310-100");
  const TInformacoesCEP_BD primeira = consulta.ObterCadastrarDadosCEP(paulista);
  // The kind of street is split from its name: "Paulista" here and tlAvenida in TipoLogradouro.
  EXPECT_EQ(primeira.Logradouro, "Paulista");
  EXPECT_EQ(primeira.TipoLogradouro, static_cast<int>(core::tlAvenida));
  // Compared in capitals because the stored country name may be written in any case.
  EXPECT_EQ(Texto("SELECT UPPER(TDESCRICAO) FROM TPAISES WHERE CHAVE = " + std::to_string(primeira.Pais)), "BRASIL");
  EXPECT_EQ(Texto("SELECT TDESCRICAO || '/' || TSIGLA FROM TESTADOS WHERE CHAVE = " + std::to_string(primeira.UF)),
            "São Paulo/SP");
  EXPECT_EQ(Texto("SELECT TDESCRICAO || '/' || TCODIGOIBGE FROM TCIDADES WHERE CHAVE = " +
                  std::to_string(primeira.Localidade)),
            "São Paulo/3550308");
  EXPECT_EQ(Texto("SELECT TDESCRICAO FROM TBAIRROS WHERE CHAVE = " + std::to_string(primeira.Bairro)), "Bela Vista");

  const std::int64_t lugares = Lugares();
  // The same code without its hyphen must lead to the rows already saved, so the total stays and
  // the keys repeat.
  const TInformacoesCEP_BD segunda = consulta.ObterCadastrarDadosCEP(consulta.ConsultarCEP("01310100"));
  EXPECT_EQ(Lugares(), lugares);
  EXPECT_EQ(segunda.Bairro, primeira.Bairro);
  EXPECT_EQ(segunda.Localidade, primeira.Localidade);

  // A state the table lacks takes the reply's name; no district, no key.
  const TInformacoesCEP_BD acre = consulta.ObterCadastrarDadosCEP(consulta.ConsultarCEP("69900-000"));
  EXPECT_EQ(Texto("SELECT TDESCRICAO || '/' || TSIGLA FROM TESTADOS WHERE CHAVE = " + std::to_string(acre.UF)),
            "Acre/AC");
  EXPECT_EQ(acre.Pais, primeira.Pais);
  // This reply has no district, so the key is 0 and no empty district is created.
  EXPECT_EQ(acre.Bairro, 0);

  EXPECT_EQ(Mensagem([&] { consulta.ObterCadastrarDadosCEP(consulta.ConsultarCEP("99999999")); }),
            "CEP não localizado.");

  // The district of Sé cannot be saved: the city created before it goes too.
  Executar("ALTER TABLE TBAIRROS ADD CONSTRAINT CK_TESTE_BAIRRO CHECK (TDESCRICAO <> 'Sé')");
  // São Paulo is already stored, so the reply is changed to a new city. That gives the failing
  // save something to undo when the district is refused.
  servico_.Enderecos()["01001000"].localidade = "Osasco";
  const std::int64_t antes = Lugares();
  EXPECT_EQ(Mensagem([&] { consulta.ObterCadastrarDadosCEP(consulta.ConsultarCEP("01001000")); }),
            "Não foi possível cadastrar o bairro Sé do CEP 01001-000.");
  EXPECT_EQ(Lugares(), antes);
  // A transaction left open would carry over to whatever used this connection next.
  EXPECT_FALSE(ctx().Conexao().InTransaction());
}

}  // namespace
}  // namespace kvt::people::testes
