// The signature template and reference Id, the signature test, and the
// municipality lookups over small files written by the test.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "core/types/value.h"
#include "nfe/model/fiscal/excecoes_dfe.h"
#include "nfe/model/fiscal/modelo_assinatura.h"
#include "nfe/model/fiscal/municipios.h"
#include "nfe/model/xml/analise_xml.h"

namespace kvt::nfe {
namespace {

// Checks the text templates used for signing and the lookups over municipality files. The
// signature tests build a template from an Id, a certificate switch, extra attributes and a
// digest, then compare its text or test that it is well formed. The municipality tests use a
// fixture that writes small state files to a temporary folder, which is passed to each lookup and
// deleted after each test.
TEST(FiscalAssinatura, TemplateByDigest) {
  struct Caso {
    TSSLDgst digest;
    const char* assinatura;
    const char* resumo;
  };
  // MD5 has no algorithm pair of its own here: it produces the same SHA-1 identifiers as dgstSHA1.
  const Caso casos[] = {
      {dgstSHA1, "http://www.w3.org/2000/09/xmldsig#rsa-sha1", "http://www.w3.org/2000/09/xmldsig#sha1"},
      {dgstMD5, "http://www.w3.org/2000/09/xmldsig#rsa-sha1", "http://www.w3.org/2000/09/xmldsig#sha1"},
      {dgstSHA256, "http://www.w3.org/2001/04/xmldsig-more#rsa-sha256", "http://www.w3.org/2001/04/xmlenc#sha256"},
      {dgstSHA512, "http://www.w3.org/2001/04/xmldsig-more#rsa-sha512", "http://www.w3.org/2001/04/xmlenc#sha512"},
  };
  for (const Caso& c : casos) {
    const std::string modelo = MontarModeloAssinatura("NFe123", true, "", c.digest);
    EXPECT_NE(modelo.find(std::string("<SignatureMethod Algorithm=\"") + c.assinatura + "\" />"), std::string::npos)
        << modelo;
    EXPECT_NE(modelo.find(std::string("<DigestMethod Algorithm=\"") + c.resumo + "\" />"), std::string::npos);
  }
}

TEST(FiscalAssinatura, TemplateIsOneWellFormedLine) {
  // The extra attributes go in directly after the namespace, so the argument has to bring its own
  // leading space. The true switch adds the empty X509Data block inside KeyInfo.
  const std::string com = MontarModeloAssinatura("NFe123", true, " Id=\"ass\"", dgstSHA1);
  EXPECT_EQ(com,
            "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\" Id=\"ass\"><SignedInfo>"
            "<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\" />"
            "<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\" />"
            "<Reference URI=\"#NFe123\"><Transforms>"
            "<Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\" />"
            "<Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\" /></Transforms>"
            "<DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\" />"
            "<DigestValue></DigestValue></Reference></SignedInfo><SignatureValue></SignatureValue>"
            "<KeyInfo><X509Data><X509Certificate></X509Certificate></X509Data></KeyInfo></Signature>");
  EXPECT_TRUE(MotivoXmlInvalido(com).empty());

  // With no Id the reference URI is empty, which in XML Signature means the whole containing
  // document. Without the certificate switch KeyInfo stays, but empty.
  const std::string sem = MontarModeloAssinatura("", false, "", dgstSHA256);
  EXPECT_NE(sem.find("<Reference URI=\"\">"), std::string::npos);
  EXPECT_NE(sem.find("<KeyInfo></KeyInfo>"), std::string::npos);
  // An Id from a document cannot break the template.
  EXPECT_TRUE(MotivoXmlInvalido(MontarModeloAssinatura("a\"><x", true, "", dgstSHA1)).empty());
}

TEST(FiscalAssinatura, SignedDocumentAndReferenceId) {
  // The element name is matched without regard to case, and SignedInfo alone does not count as a
  // signature.
  EXPECT_TRUE(DocumentoTemAssinatura("<NFe><SIGNATURE xmlns=\"x\"/></NFe>"));
  EXPECT_FALSE(DocumentoTemAssinatura("<NFe><SignedInfo/></NFe>"));

  EXPECT_EQ(ObterURIReferencia("<infNFe versao=\"4.00\" Id=\"NFe123\">"), "NFe123");
  EXPECT_EQ(ObterURIReferencia("<infEvento Id=\"ID1\" xId=\"no\">", "xId"), "no");
  EXPECT_EQ(ObterURIReferencia("<infNFe versao=\"4.00\">"), "");
  // A missing attribute gives empty text, but an attribute with a broken value throws: the first
  // text has no opening quote, the second no closing one.
  for (const auto& [texto, mensagem] : {std::pair{"<a Id=x>", "Não encontrei inicio do URI: aspas inicial"},
                                        std::pair{"<a Id=\"x>", "Não encontrei inicio do URI: aspas final"}}) {
    try {
      ObterURIReferencia(texto);
      // Reached only when nothing was thrown; without it, a call that returned normally would pass
      // unnoticed.
      ADD_FAILURE() << texto;
    } catch (const EKVTDFeException& e) {
      EXPECT_STREQ(e.what(), mensagem);
    }
  }
}

class FiscalMunicipios : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time from deleting each other's
    // folder.
    pasta_ = std::filesystem::temp_directory_path() / ("kvt_munibge_" + std::to_string(::getpid()));
    std::filesystem::create_directories(pasta_);
    // 35 is SP.
    std::ofstream(pasta_ / "MunIBGE-UF35.txt") << "3500105 ADAMANTINA\r\n"
                                                 "3548500 SANTOS DUMONT\r\n"
                                                 "3548506 SANTOS\r\n"
                                                 "3550308 SÃO PAULO\r\n"
                                                 "35 SHORT\r\n"
                                                 "3503208  ARARAQUARA\r\n";
    // The code column holds letters on purpose, so that a name can be found whose code cannot be
    // converted.
    std::ofstream(pasta_ / "MunIBGE-UF33.txt") << "ABCDEFG NITEROI\n";
  }
  void TearDown() override { std::filesystem::remove_all(pasta_); }

  std::filesystem::path pasta_;
};

TEST_F(FiscalMunicipios, NameByCode) {
  // The file's lines end in CR LF, so this also shows that the carriage return does not become
  // part of the name.
  EXPECT_EQ(ObterNomeMunicipio("SP", 3550308, pasta_), "SÃO PAULO");
  EXPECT_EQ(ObterNomeMunicipio("SP", 3548506, pasta_), "SANTOS");
  EXPECT_EQ(ObterNomeMunicipio("SP", 35, pasta_), "SHORT");  // the whole code, not a piece of 3500105
  EXPECT_EQ(ObterNomeMunicipio("SP", 1234567, pasta_), "");
  EXPECT_EQ(ObterNomeMunicipio("SP", 0, pasta_), "");
  EXPECT_EQ(ObterNomeMunicipio("RJ", 3550308, pasta_), "");  // no such line
  EXPECT_EQ(ObterNomeMunicipio("MG", 3550308, pasta_), "");  // no file
  // A text that is not a state abbreviation gives the same empty result as a missing file, not an
  // exception.
  EXPECT_EQ(ObterNomeMunicipio("../SP", 3550308, pasta_), "");
}

TEST_F(FiscalMunicipios, CodeByName) {
  EXPECT_EQ(ObterCodigoMunicipio("São Paulo", "SP", pasta_), 3550308);
  EXPECT_EQ(ObterCodigoMunicipio("santos", "SP", pasta_), 3548506);  // not SANTOS DUMONT
  EXPECT_EQ(ObterCodigoMunicipio("Santos Dumont", "SP", pasta_), 3548500);
  // The code takes seven characters and one space follows, so a name is expected from column 9.
  // The second space in this line shifts the name and prevents the match.
  EXPECT_EQ(ObterCodigoMunicipio("ARARAQUARA", "SP", pasta_), 0);  // starts at column 10
  EXPECT_EQ(ObterCodigoMunicipio("", "SP", pasta_), 0);
  EXPECT_EQ(ObterCodigoMunicipio("SANTOS", "XX", pasta_), 0);
  EXPECT_EQ(ObterCodigoMunicipio("SANTOS", "MG", pasta_), 0);
  // A name that is not found gives 0, but a matching line with an unreadable code throws.
  // Conversion waits for the match: the search for ARARAQUARA passes the "35 SHORT" line without
  // an error.
  EXPECT_THROW(ObterCodigoMunicipio("Niterói", "RJ", pasta_), core::ConversionError);
}

}  // namespace
}  // namespace kvt::nfe
