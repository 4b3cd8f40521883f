#include <gtest/gtest.h>

#include <string>

#include "nfe/model/fiscal/excecoes_dfe.h"
#include "nfe/services/certificates/repositorio_certificados.h"
#include "nfe/services/ssl/dfe_ssl.h"
#include "testing/banco_real.h"
#include "testing/pki_teste.h"
#include "testing/token_pkcs11_teste.h"

namespace kvt::nfe {
namespace {

using teste::PkiTeste;
using teste::TokenTeste;

// A serial number is looked up in the database first and on the token only
// when the database keeps no certificate of it.
class CertificadoPorSerie : public teste::TesteBancoReal {
 protected:
  TDFeSSL Fachada(bool comModulo, const char* senha) {
    TDFeSSL ssl;
    ssl.SetConexao(&conexao());
    if (comModulo) ssl.SetModuloPKCS11(TokenTeste::Obter().modulo.string());
    ssl.SetNumeroSerie(PkiTeste::Obter().empresa.numeroSerie);
    ssl.SetSenha(TSenhaProtegida(senha));
    return ssl;
  }
};

TEST_F(CertificadoPorSerie, TheDatabaseFirstThenTheToken) {
  // The token holds the same certificate; not in the database yet, it comes
  // from the token, with the PIN as its password.
  TDFeSSL doToken = Fachada(true, TokenTeste::kPIN);
  EXPECT_EQ(doToken.CertTipo(), tpcA3);

  ImportarCertificado(conexao(), PkiTeste::Obter().empresa.DadosPFX(), TSenhaProtegida(PkiTeste::kSenhaPFX));
  TDFeSSL doBanco = Fachada(true, PkiTeste::kSenhaPFX);
  EXPECT_EQ(doBanco.CertTipo(), tpcA1);
  EXPECT_EQ(doBanco.CertCNPJ(), PkiTeste::kCNPJEmpresa);
  // Kept in the database, the serial is opened with its PKCS#12 password:
  // a wrong one does not fall through to the token.
  TDFeSSL senhaErrada = Fachada(true, TokenTeste::kPIN);
  try {
    senhaErrada.CarregarCertificado();
    ADD_FAILURE() << "loaded";
  } catch (const EKVTDFeException& e) {
    EXPECT_STREQ(e.what(), "Senha do Certificado Digital inválida");
  }
}

TEST_F(CertificadoPorSerie, WithoutTheDatabaseRowOrAModuleNothingIsFound) {
  TDFeSSL ssl = Fachada(false, PkiTeste::kSenhaPFX);
  try {
    ssl.CarregarCertificado();
    ADD_FAILURE() << "loaded";
  } catch (const EKVTDFeException& e) {
    EXPECT_STREQ(e.what(), "Certificado Digital não encontrado!");
  }
  EXPECT_FALSE(ssl.CertificadoLido());
}

}  // namespace
}  // namespace kvt::nfe
