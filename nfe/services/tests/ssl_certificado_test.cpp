/*
 * Tests loading a PKCS#12 certificate from bytes and from a file, the fields read out of it, the
 * text of the load errors, and the rule that matches a document's CNPJ or CPF to the
 * certificate's. The loading tests take their certificates from the shared PkiTeste fixture and
 * open them with the password that Senha holds. The last two tests load no certificate: they pass
 * literal names and numbers to free functions, so a failure there points at the parsing or
 * comparing and not at OpenSSL.
 */
#include <gtest/gtest.h>

#include "core/context/request_context.h"
#include "nfe/model/fiscal/excecoes_dfe.h"
#include "nfe/services/ssl/certificado_openssl.h"
#include "testing/pki_teste.h"

namespace kvt::nfe {
namespace {

using teste::PkiTeste;

// Built on the first call and kept for the whole run, so the reference stays valid in every test
// that passes it on.
const TSenhaProtegida& Senha() {
  static const TSenhaProtegida senha(PkiTeste::kSenhaPFX);
  return senha;
}

TEST(CertificadoOpenSSL, TheCompanyCertificateByBytesAndByFile) {
  const PkiTeste& pki = PkiTeste::Obter();
  // Both loads finish before the first pass, so an exception from either one ends the test with no
  // field checked.
  for (const TCertificadoOpenSSL& certificado :
       {TCertificadoOpenSSL::DoPKCS12(pki.empresa.DadosPFX(), Senha()),
        TCertificadoOpenSSL::DoArquivoPKCS12(pki.empresa.pfx, Senha())}) {
    ASSERT_NE(certificado.Chave(), nullptr);
    const TDadosCertificado dados = certificado.Dados();
    EXPECT_EQ(dados.NumeroSerie, pki.empresa.numeroSerie);
    EXPECT_EQ(dados.RazaoSocial(), "EMPRESA TESTE");
    EXPECT_EQ(dados.CNPJ(), PkiTeste::kCNPJEmpresa);
    EXPECT_EQ(dados.Certificadora(), "AC TESTE KVT");
    EXPECT_EQ(dados.Tipo, tpcA1);
    EXPECT_EQ(dados.ThumbPrint.size(), 40u);
    EXPECT_FALSE(dados.DERBase64.empty());
    EXPECT_GT(dados.DataVenc, core::AgoraLocal());
  }
}

TEST(CertificadoOpenSSL, TheExpiredOneLoadsAndShowsItsEnd) {
  const PkiTeste& pki = PkiTeste::Obter();
  // Loading must not refuse a certificate for its age: the end date is handed over and the caller
  // judges it.
  const TDadosCertificado dados = TCertificadoOpenSSL::DoPKCS12(pki.expirada.DadosPFX(), Senha()).Dados();
  EXPECT_LT(dados.DataVenc, core::AgoraLocal());
}

TEST(CertificadoOpenSSL, BadInputGivesClearErrors) {
  const PkiTeste& pki = PkiTeste::Obter();
  struct Caso {
    std::string dados;
    std::string senha;
    const char* erro;
  };
  // Only the first row has an intact file, so only there is the password to blame. Text that is no
  // PKCS#12, a file cut to 200 bytes and empty input must all give the format error, even with the
  // right password.
  const Caso casos[] = {
      {pki.empresa.DadosPFX(), "errada", "Senha do Certificado Digital inválida"},
      {"não é um PKCS#12", PkiTeste::kSenhaPFX, "Arquivo PKCS#12 do Certificado Digital inválido"},
      {pki.empresa.DadosPFX().substr(0, 200), PkiTeste::kSenhaPFX, "Arquivo PKCS#12 do Certificado Digital inválido"},
      {"", PkiTeste::kSenhaPFX, "Arquivo PKCS#12 do Certificado Digital inválido"},
  };
  for (const Caso& caso : casos) {
    try {
      TCertificadoOpenSSL::DoPKCS12(caso.dados, TSenhaProtegida(caso.senha));
      // Reached only when the load did not throw; the loop still goes on to the remaining rows.
      ADD_FAILURE() << caso.erro;
    } catch (const EKVTDFeException& e) {
      EXPECT_EQ(std::string(e.what()), caso.erro);
    }
  }
  EXPECT_THROW(TCertificadoOpenSSL::DoArquivoPKCS12(pki.pasta / "ausente.pfx", Senha()), EKVTDFeException);
}

TEST(CertificadoOpenSSL, TheICPBrasilFieldCarriesTheCNPJ) {
  const PkiTeste& pki = PkiTeste::Obter();
  const TCertificadoOpenSSL certificado = TCertificadoOpenSSL::DoPKCS12(pki.empresa.DadosPFX(), Senha());
  EXPECT_EQ(CNPJDoCampoICPBrasil(certificado.Certificado()), PkiTeste::kCNPJEmpresa);
  const TCertificadoOpenSSL servidor = TCertificadoOpenSSL::DoPKCS12(pki.servidor.DadosPFX(), Senha());
  // A certificate without the field gives an empty string, not an exception, and Dados() then has
  // no CNPJ either.
  EXPECT_EQ(CNPJDoCampoICPBrasil(servidor.Certificado()), "");
  EXPECT_EQ(servidor.Dados().CNPJ(), "");
}

TEST(DadosCertificado, SubjectAndIssuerReaders) {
  EXPECT_EQ(GetRazaoSocialFromSubjectName("CN=LOJA X:12345678000195,O=ICP-Brasil"), "LOJA X");
  EXPECT_EQ(GetRazaoSocialFromSubjectName("CN=LOJA X,O=ICP-Brasil"), "LOJA X");
  EXPECT_EQ(GetRazaoSocialFromSubjectName("O=ICP-Brasil"), "");
  // The number after the colon counts only if its check digits hold: 12345678000195 is returned,
  // while the same number ending in 99 gives an empty string. An 11-digit CPF comes out of the
  // same reader.
  EXPECT_EQ(GetCNPJFromSubjectName("CN=LOJA X:12345678000195,O=ICP-Brasil"), "12345678000195");
  EXPECT_EQ(GetCNPJFromSubjectName("CN=LOJA X:12345678000199"), "");
  EXPECT_EQ(GetCNPJFromSubjectName("CN=FULANO:11144477735"), "11144477735");
  EXPECT_EQ(GetCertificadoraFromIssuerName("CN=AC SOLUTI Multipla v5 RFB,O=ICP-Brasil"), "AC SOLUTI Multipla v5");
  EXPECT_EQ(GetCertificadoraFromIssuerName("CN=AC TESTE,O=X"), "AC TESTE");
}

TEST(ValidarCNPJCertificado, RootsCompareAndUnknownCertificatesFailClosed) {
  struct Caso {
    const char* documento;
    const char* certificado;
    const char* erro;  // null: passes
  };
  // Punctuation in the document is ignored, and 12345678000276 passes because its first eight
  // digits equal the certificate's. The document ending in 99 shares that root too, yet is refused
  // for its check digits. An empty certificate number is an error, not a pass. An 11-digit
  // document selects the CPF wording.
  const Caso casos[] = {
      {"12.345.678/0001-95", "12345678000195", nullptr},
      {"12345678000276", "12345678000195", nullptr},  // another branch of the same company
      {"11222333000181", "12345678000195", "O CNPJ do Documento é diferente do CNPJ do Certificado Digital"},
      {"12345678000195", "", "Não foi possível obter o CNPJ do Certificado Digital"},
      {"12345678000199", "12345678000195", "Erro CNPJ Documento: CNPJ inválido: 12345678000199"},
      {"11144477735", "11144477735", nullptr},
      {"11144477735", "12345678000195", "O CPF do Documento é diferente do CPF do Certificado Digital"},
  };
  for (const Caso& caso : casos) {
    if (caso.erro == nullptr) {
      EXPECT_NO_THROW(ValidarCNPJCertificado(caso.documento, caso.certificado)) << caso.documento;
      continue;
    }
    try {
      ValidarCNPJCertificado(caso.documento, caso.certificado);
      ADD_FAILURE() << caso.documento;
    } catch (const EKVTDFeException& e) {
      EXPECT_EQ(std::string(e.what()), caso.erro);
    }
  }
}

}  // namespace
}  // namespace kvt::nfe
