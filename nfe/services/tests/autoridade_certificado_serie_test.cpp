// A certificate given only by its serial number reaches the authority over
// mutual TLS: kept sealed in the database (the request's connection), or
// on a token whose module the server's settings name, its key never
// leaving the token.
#include <gtest/gtest.h>

#include <string>

#include "nfe/services/certificates/repositorio_certificados.h"
#include "nfe/services/component/configuracao_servidor_nfe.h"
#include "nfe/services/component/kvt_dfe.h"
#include "nfe/services/tests/servico_teste.h"
#include "testing/banco_real.h"
#include "testing/nfe/autoridade/autoridade_fiscal_local.h"
#include "testing/pki_teste.h"
#include "testing/token_pkcs11_teste.h"

namespace kvt::nfe {
namespace {

using teste::AutoridadeFiscalLocal;
using teste::PkiTeste;
using teste::TokenTeste;

// The server's settings as the test needs them, put back afterwards.
class ConfiguracaoServidorTemporaria {
 public:
  explicit ConfiguracaoServidorTemporaria(const std::string& moduloPKCS11) : antes_(ConfiguracaoServidorNFeAtual()) {
    ConfiguracaoServidorNFe nova = antes_;
    nova.moduloPKCS11 = moduloPKCS11;
    nova.arquivoCA = PkiTeste::Obter().autoridade.string();
    DefinirConfiguracaoServidorNFe(nova);
  }
  ~ConfiguracaoServidorTemporaria() { DefinirConfiguracaoServidorNFe(antes_); }

 private:
  ConfiguracaoServidorNFe antes_;
};

class CertificadoPorSerieNaAutoridade : public teste::TesteBancoReal {
 protected:
  // One status exchange with the certificate of that serial.
  void StatusComSerie(TKVTDFe& componente, const std::string& serie, const std::string& senha) {
    componente.Configuracoes().Certificados().SetSenha(senha);
    componente.Configuracoes().Certificados().SetNumeroSerie(serie);
    componente.Configuracoes().WebServices().SetTimeOut(5000);
    teste_servico::TServicoTeste status(componente);
    status.url = autoridade_.Url("/ws/nfestatusservico4");
    status.SemCabecalho();
    EXPECT_TRUE(status.Executar());
    EXPECT_NE(status.RetWS().find("<cStat>107</cStat>"), std::string::npos) << status.RetWS();
  }

  AutoridadeFiscalLocal autoridade_;
};

TEST_F(CertificadoPorSerieNaAutoridade, FromTheDatabaseThroughTheRequestsConnection) {
  const ConfiguracaoServidorTemporaria servidor("");
  ImportarCertificado(conexao(), PkiTeste::Obter().empresa.DadosPFX(), TSenhaProtegida(PkiTeste::kSenhaPFX));
  TKVTDFe componente;
  componente.SetConexao(&conexao());
  StatusComSerie(componente, PkiTeste::Obter().empresa.numeroSerie, PkiTeste::kSenhaPFX);
  EXPECT_EQ(componente.SSL().CertTipo(), tpcA1);
  ASSERT_EQ(autoridade_.PedidosDe("consStatServ").size(), 1u);
}

TEST_F(CertificadoPorSerieNaAutoridade, FromTheTokenTheServersSettingsName) {
  const TokenTeste& token = TokenTeste::Obter();
  const ConfiguracaoServidorTemporaria servidor(token.modulo.string());
  TKVTDFe componente;  // no database row of that serial: the token holds it
  componente.SetConexao(&conexao());
  StatusComSerie(componente, token.numeroSerie, TokenTeste::kPIN);
  EXPECT_EQ(componente.SSL().CertTipo(), tpcA3);
  ASSERT_EQ(autoridade_.PedidosDe("consStatServ").size(), 1u);
}

}  // namespace
}  // namespace kvt::nfe
