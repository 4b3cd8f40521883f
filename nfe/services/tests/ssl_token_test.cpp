/*
 * Tests signing with a certificate whose key sits on a PKCS#11 token, reached through the TDFeSSL
 * facade. FachadaDoToken sets the module, serial number and PIN; the first test then reads and
 * signs directly, while the second calls CarregarCertificado itself to see the load fail.
 * Signatures are compared with those of the same company's PKCS#12 file, so both ways of holding
 * the key must agree.
 */
#include <gtest/gtest.h>

#include <string>

#include "nfe/model/fiscal/excecoes_dfe.h"
#include "nfe/services/ssl/dfe_ssl.h"
#include "nfe/services/ssl/token_pkcs11.h"
#include "testing/nfe/documentos_nfe.h"
#include "testing/pasta_temporaria.h"
#include "testing/pki_teste.h"
#include "testing/processo_teste.h"
#include "testing/token_pkcs11_teste.h"

namespace kvt::nfe {
namespace {

using teste::PkiTeste;
using teste::TokenTeste;

// Gives each test a fresh facade, so no certificate or PIN carries over from an earlier one; a
// test may still change a setting before it loads.
TDFeSSL FachadaDoToken(const std::string& pin) {
  const TokenTeste& token = TokenTeste::Obter();
  TDFeSSL ssl;
  ssl.SetModuloPKCS11(token.modulo.string());
  ssl.SetNumeroSerie(token.numeroSerie);
  ssl.SetSenha(TSenhaProtegida(pin));
  return ssl;
}

TEST(TokenPKCS11, TheTokensCertificateSignsWithTheKeyOnTheToken) {
  TDFeSSL ssl = FachadaDoToken(TokenTeste::kPIN);
  // The token is told apart from a PKCS#12 file by its type: a file reports tpcA1.
  EXPECT_EQ(ssl.CertTipo(), tpcA3);
  EXPECT_EQ(ssl.CertCNPJ(), PkiTeste::kCNPJEmpresa);
  EXPECT_EQ(ssl.CertNumeroSerie(), PkiTeste::Obter().empresa.numeroSerie);

  const std::string assinado = ssl.Assinar(teste::documentos::DocumentoNFe(2), "NFe", "infNFe");
  std::string erro;
  EXPECT_TRUE(ssl.VerificarAssinatura(assinado, erro, "infNFe")) << erro;
  const teste::PastaTemporaria pasta("kvt-token");
  std::string saida;
  // A second opinion from a separate program, which must exit with 0. The --id-attr option names
  // Id as the identifier of infNFe; without a DTD, xmlsec1 could not otherwise resolve the
  // signature's reference to it.
  EXPECT_EQ(teste::ExecutarAteOFim(
                {"/usr/bin/xmlsec1", "--verify", "--id-attr:Id", std::string(teste::documentos::kNamespace) + ":infNFe",
                 "--trusted-pem", PkiTeste::Obter().autoridade.string(), pasta.Gravar("nfe.xml", assinado).string()},
                pasta / "saida.txt", &saida),
            0)
      << saida;

  // The same digest signed by the token and by the PKCS#12 key of the same
  // certificate: RSA with PKCS#1 v1.5 padding gives the same bytes.
  TDFeSSL a1;
  a1.SetDadosPFX(PkiTeste::Obter().empresa.DadosPFX());
  a1.SetSenha(TSenhaProtegida(PkiTeste::kSenhaPFX));
  // The last argument asks for a signature instead of a bare digest. The comparison works only
  // because this padding adds no random bytes.
  EXPECT_EQ(ssl.CalcHash("texto", dgstSHA256, outBase64, true), a1.CalcHash("texto", dgstSHA256, outBase64, true));
}

TEST(TokenPKCS11, AWrongPinOrAnUnknownSerialLoadsNothing) {
  const TokenTeste& token = TokenTeste::Obter();
  // A right PIN first leaves the token logged in: the wrong one after it
  // must still be refused.
  EXPECT_NO_THROW(CarregarCertificadoDoToken(token.modulo, token.numeroSerie, TSenhaProtegida(TokenTeste::kPIN)));
  struct Caso {
    const char* nome;
    std::string serie;
    std::string pin;
    std::string mensagem;
  };
  // An empty PIN must read as a wrong password, not as leave to use the session already open. The
  // unknown serial comes with the right PIN, so only the search can fail.
  const Caso casos[] = {
      {"wrong PIN", token.numeroSerie, "9999", "Senha do Certificado Digital inválida"},
      {"empty PIN", token.numeroSerie, "", "Senha do Certificado Digital inválida"},
      {"unknown serial", "0BADC0DE", TokenTeste::kPIN, "Certificado Digital não encontrado!"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    TDFeSSL ssl = FachadaDoToken(caso.pin);
    // Replaces the serial number set by FachadaDoToken; this must come before the load.
    ssl.SetNumeroSerie(caso.serie);
    try {
      ssl.CarregarCertificado();
      ADD_FAILURE() << "loaded";
    } catch (const EKVTDFeException& e) {
      EXPECT_EQ(e.what(), caso.mensagem);
    }
    // A failed load must leave the facade without a certificate, not half loaded.
    EXPECT_FALSE(ssl.CertificadoLido());
  }
  TDFeSSL semModulo = FachadaDoToken(TokenTeste::kPIN);
  semModulo.SetModuloPKCS11("/nao/existe/modulo.so");
  EXPECT_THROW(semModulo.CarregarCertificado(), EKVTDFeException);
}

}  // namespace
}  // namespace kvt::nfe
