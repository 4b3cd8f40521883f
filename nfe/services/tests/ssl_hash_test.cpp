/*
 * Tests CalcHash in its output forms and as a signer, and CalcHMAC against published vectors. The
 * signature is checked with plain OpenSSL calls and the certificate's public key, so a mistake
 * shared by the project's own signing and verifying code could not hide.
 */
#include <gtest/gtest.h>

#include <openssl/evp.h>

#include "nfe/model/fiscal/excecoes_dfe.h"
#include "nfe/services/ssl/certificado_openssl.h"
#include "nfe/services/ssl/hash_dfe.h"
#include "nfe/services/ssl/hexadecimal.h"
#include "testing/pki_teste.h"

namespace kvt::nfe {
namespace {



TEST(HashDFe, OutputForms) {
  EXPECT_EQ(CalcHash("abc", dgstMD5, outHexa), "900150983CD24FB0D6963F7D28E17F72");
  const std::string base64 = CalcHash("abc", dgstMD5, outBase64);
  // MD5 gives 16 bytes: five full groups of three and one byte over make six groups of four
  // characters, 24 in all, the last ending in two padding signs.
  EXPECT_EQ(base64.size(), 24u);
  EXPECT_TRUE(base64.ends_with("=="));
  EXPECT_EQ(CalcHash("abc", dgstSHA256, outBinary).size(), 32u);
  try {
    // Empty input is an error here, although SHA-1 itself defines a digest for it.
    CalcHash("", dgstSHA1, outHexa);
    FAIL() << "no error";
  } catch (const EKVTDFeException& e) {
    EXPECT_EQ(std::string(e.what()), "Stream vazio");
  }
}

TEST(HashDFe, ASignedDigestVerifiesWithTheCertificate) {
  const auto& pki = teste::PkiTeste::Obter();
  const TCertificadoOpenSSL certificado =
      TCertificadoOpenSSL::DoPKCS12(pki.empresa.DadosPFX(), TSenhaProtegida(teste::PkiTeste::kSenhaPFX));
  // Passing a private key turns the call from a digest into a signature over the text, returned as
  // raw bytes.
  const std::string assinatura = CalcHash("mensagem", dgstSHA1, outBinary, certificado.Chave());
  EVP_MD_CTX* contexto = EVP_MD_CTX_new();
  // The digest named here must be the one used for signing, SHA-1, or the check below fails with a
  // good signature.
  EVP_DigestVerifyInit(contexto, nullptr, EVP_sha1(), nullptr, X509_get0_pubkey(certificado.Certificado()));
  // Only 1 means verified; zero and negative results are failures. The length 8 is that of the
  // word without its terminating null.
  EXPECT_EQ(EVP_DigestVerify(contexto, reinterpret_cast<const unsigned char*>(assinatura.data()), assinatura.size(),
                             reinterpret_cast<const unsigned char*>("mensagem"), 8),
            1);
  EVP_MD_CTX_free(contexto);
}

TEST(HashDFe, StandardHMAC) {
  // The published test vectors of HMAC-SHA-256 and HMAC-SHA-512 (RFC 4231, case 2).
  EXPECT_EQ(Hexadecimal(CalcHMAC("what do ya want for nothing?", "Jefe", dgstSHA256)),
            "5BDCC146BF60754E6A042426089575C75A003F089D2739839DEC58B964EC3843");
  EXPECT_EQ(Hexadecimal(CalcHMAC("what do ya want for nothing?", "Jefe", dgstSHA512)),
            "164B7A7BFCF819E2E395FBE73B56E0A387BD64222E831FD610270CD7EA2505549758BF75C05A994A6D034F65F8F0E6FDCAEAB1A34D4A6B4B636E070A38BCE737");
}

}  // namespace
}  // namespace kvt::nfe
