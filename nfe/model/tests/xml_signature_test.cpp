// The XML-DSig signature block: its skeleton, its indentation, its alerts
// and reading its values back.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nfe/model/xml/analise_xml.h"
#include "nfe/model/xml/leitor.h"
#include "nfe/model/xml/signature.h"

namespace kvt::nfe {
namespace {

// Must stay above kEsqueleto, whose initialiser reads it: objects at namespace scope in one file
// are built in order of definition, so the other way round the key would be read before it exists.
const std::string kChave = "35240311222333000181550010000000011000000019";

// Holds no blank or line break between elements, because the comparisons with it are exact and the
// default output is not indented. The three value elements are present but empty.
const std::string kEsqueleto =
    "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"
    "<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
    "<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"/>"
    "<Reference URI=\"#NFe" + kChave + "\"><Transforms>"
    "<Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/>"
    "<Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/></Transforms>"
    "<DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"/><DigestValue></DigestValue>"
    "</Reference></SignedInfo><SignatureValue></SignatureValue>"
    "<KeyInfo><X509Data><X509Certificate></X509Certificate></X509Data></KeyInfo></Signature>";

// Empty values still produce their elements and raise no alert: GerarXML returns true with nothing
// but the URI set.
TEST(SignatureTest, EsqueletoComValoresVazios) {
  TSignature assinatura;
  assinatura.SetURI("NFe" + kChave);
  EXPECT_TRUE(assinatura.GerarXML());
  EXPECT_EQ(assinatura.Gerador.ArquivoFormatoXML, kEsqueleto);
  EXPECT_EQ(MotivoXmlInvalido(kEsqueleto), "");
  // A second call replaces the text rather than appending to it.
  EXPECT_TRUE(assinatura.GerarXML());
  EXPECT_EQ(assinatura.Gerador.ArquivoFormatoXML, kEsqueleto);
}

// SetURI drops every leading "#", here two of them, and the writer puts a single one back. With an
// empty URI the writer leaves the "#" out as well, so the attribute is empty instead of "#".
TEST(SignatureTest, URIGuardadaSemCerquilha) {
  TSignature assinatura;
  assinatura.SetURI("##NFe1");
  EXPECT_EQ(assinatura.URI(), "NFe1");
  assinatura.GerarXML();
  EXPECT_NE(assinatura.Gerador.ArquivoFormatoXML.find("<Reference URI=\"#NFe1\">"), std::string::npos);
  assinatura.SetURI("");
  assinatura.GerarXML();
  EXPECT_NE(assinatura.Gerador.ArquivoFormatoXML.find("<Reference URI=\"\">"), std::string::npos);
}

// Walks the output line by line against a table of levels. DigestValue is filled so that one line
// can be checked with its value and closing tag on the same line.
TEST(SignatureTest, IndentacaoPorNivel) {
  TSignature assinatura;
  assinatura.Gerador.Opcoes.IdentarXML = true;
  assinatura.SetURI("NFe" + kChave);
  assinatura.DigestValue = "abc=";
  ASSERT_TRUE(assinatura.GerarXML());

  // Each line: the indentation level (3 blanks each) and how the line begins.
  const std::vector<std::pair<int, std::string>> esperado = {
      {0, "<Signature "}, {1, "<SignedInfo>"}, {2, "<CanonicalizationMethod "}, {2, "<SignatureMethod "},
      {2, "<Reference "}, {3, "<Transforms>"}, {4, "<Transform "}, {4, "<Transform "}, {3, "</Transforms>"},
      {3, "<DigestMethod "}, {3, "<DigestValue>abc=</DigestValue>"}, {2, "</Reference>"}, {1, "</SignedInfo>"},
      {1, "<SignatureValue>"}, {1, "<KeyInfo>"}, {2, "<X509Data>"}, {3, "<X509Certificate>"}, {2, "</X509Data>"},
      {1, "</KeyInfo>"}, {0, "</Signature>"},
  };
  const std::string& texto = assinatura.Gerador.ArquivoFormatoXML;
  std::size_t inicio = 0;
  for (const auto& [nivel, comeco] : esperado) {
    const std::size_t fim = texto.find("\r\n", inicio);
    // Has to stop the test: with npos, fim + 2 would wrap round to 1 and the next search would
    // start again near the beginning.
    ASSERT_NE(fim, std::string::npos);
    const std::string linha = texto.substr(inicio, fim - inicio);
    // Compares the indentation and the start of the line, not its whole length. For level 3 and
    // "<DigestMethod " that is 9 + 14 = 23 characters; one blank too many shifts the "<" and
    // fails.
    EXPECT_EQ(linha.substr(0, static_cast<std::size_t>(nivel) * 3 + comeco.size()),
              std::string(static_cast<std::size_t>(nivel) * 3, ' ') + comeco);
    inicio = fim + 2;
  }
  // Nothing may follow the last expected line, and that line too ends in CR LF. The level back at
  // 0 shows that each opened group was closed.
  EXPECT_EQ(inicio, texto.size());
  EXPECT_EQ(assinatura.Gerador.NivelIdentacao(), 0);
}

TEST(SignatureTest, ValorLongoAlertaSoNaquelaChamada) {
  TSignature assinatura;
  assinatura.SetURI("NFe1");
  assinatura.SignatureValue = std::string(1000, 'A');
  EXPECT_FALSE(assinatura.GerarXML());
  // An assertion rather than an expectation, since the next check reads element 0 of the list.
  ASSERT_EQ(assinatura.Gerador.ListaDeAlertas.size(), 1u);
  EXPECT_EQ(assinatura.Gerador.ListaDeAlertas[0],
            "TAG:<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"> ID:XS18/SignatureValue(Signature Value) - "
            "Tamanho maior que o máximo permitido [" + std::string(1000, 'A') + "].");
  // The alert does not shorten the value: all 1000 characters are still written.
  EXPECT_NE(assinatura.Gerador.ArquivoFormatoXML.find(std::string(1000, 'A')), std::string::npos);

  // The same object is used again on purpose: the failure of the first call must not carry over to
  // the result of the second.
  assinatura.SignatureValue = "curto";
  EXPECT_TRUE(assinatura.GerarXML());
}

TEST(SignatureTest, AssignCopiaSoOsValores) {
  TSignature origem;
  origem.SetURI("NFe1");
  origem.DigestValue = "d";
  origem.SignatureValue = "s";
  origem.X509Certificate = "c";
  // Set on the source alone, to show below that the generator's options stay with their own
  // object.
  origem.Gerador.Opcoes.IdentarXML = true;

  TSignature destino;
  destino.Assign(origem);
  EXPECT_EQ(destino.URI(), "NFe1");
  EXPECT_EQ(destino.DigestValue, "d");
  EXPECT_EQ(destino.SignatureValue, "s");
  EXPECT_EQ(destino.X509Certificate, "c");
  EXPECT_FALSE(destino.Gerador.Opcoes.IdentarXML);

  destino.Clear();
  // The four values are joined, so the comparison holds only if each of them is empty.
  EXPECT_EQ(destino.URI() + destino.DigestValue + destino.SignatureValue + destino.X509Certificate, "");
}

TEST(SignatureTest, LeOQueEscreveu) {
  TSignature escrita;
  escrita.SetURI("NFe" + kChave);
  escrita.DigestValue = "RGlnZXN0+/=";
  escrita.SignatureValue = "U2lnbmF0dXJl";
  escrita.X509Certificate = "Q2VydGlmaWNhZG8=";
  ASSERT_TRUE(escrita.GerarXML());

  TLeitor leitor;
  // The signature is placed beside infNFe inside NFe, so the reader has to find it within a larger
  // document.
  leitor.SetArquivo("<NFe><infNFe Id=\"NFe" + kChave + "\"/>" + escrita.Gerador.ArquivoFormatoXML + "</NFe>");
  leitor.SelecionarDocumento();
  TSignature lida;
  lida.LerXML(leitor);
  EXPECT_EQ(lida.URI(), escrita.URI());
  EXPECT_EQ(lida.DigestValue, escrita.DigestValue);
  EXPECT_EQ(lida.SignatureValue, escrita.SignatureValue);
  EXPECT_EQ(lida.X509Certificate, escrita.X509Certificate);

  // Reads into the object that already holds values: a document without a signature must empty
  // them, not leave the previous signature in place.
  leitor.SetArquivo("<NFe/>");
  leitor.SelecionarDocumento();
  lida.LerXML(leitor);
  EXPECT_EQ(lida.URI() + lida.DigestValue + lida.SignatureValue + lida.X509Certificate, "");
}

}  // namespace
}  // namespace kvt::nfe
