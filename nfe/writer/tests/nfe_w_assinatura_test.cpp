// The signature place, and the round trip through the reader: a note read
// from a signed document and written again unchanged keeps its signature;
// a changed one leaves the place for signing.

#include <gtest/gtest.h>
#include <libxml/c14n.h>
#include <libxml/parser.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>
#include <openssl/evp.h>

#include <memory>

#include "testing/nfe/escrita_nfe.h"
#include "nfe/model/reader/nfe_r.h"

namespace kvt::nfe {
namespace {

using namespace teste;
using core::Currency;
using core::DateTime;

// The digest a signing layer would put into the signature of the note: the
// canonical infNFe element, selected here by an XPath node set.
std::string DigestDaNota(const std::string& xml, const EVP_MD* algoritmo) {
  std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> doc(
      xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr, XML_PARSE_NONET), &xmlFreeDoc);
  std::unique_ptr<xmlXPathContext, decltype(&xmlXPathFreeContext)> ctx(xmlXPathNewContext(doc.get()),
                                                                        &xmlXPathFreeContext);
  xmlXPathRegisterNs(ctx.get(), BAD_CAST "n", BAD_CAST "http://www.portalfiscal.inf.br/nfe");
  std::unique_ptr<xmlXPathObject, decltype(&xmlXPathFreeObject)> nos(
      xmlXPathEvalExpression(BAD_CAST "(//. | //@* | //namespace::*)[ancestor-or-self::n:infNFe]", ctx.get()),
      &xmlXPathFreeObject);
  xmlChar* canonico = nullptr;
  const int tamanho = xmlC14NDocDumpMemory(doc.get(), nos->nodesetval, XML_C14N_1_0, nullptr, 0, &canonico);
  unsigned char resumo[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  EVP_Digest(canonico, static_cast<std::size_t>(tamanho), resumo, &n, algoritmo, nullptr);
  xmlFree(canonico);
  std::string base64(4 * ((n + 2) / 3) + 1, '\0');
  base64.resize(static_cast<std::size_t>(
      EVP_EncodeBlock(reinterpret_cast<unsigned char*>(base64.data()), resumo, static_cast<int>(n))));
  return base64;
}

// A note with most groups filled, valid for the 4.00 schema.
TNFe NotaCompleta() {
  TNFe nfe = NotaValida(4.0);
  nfe.Ide.NFref.push_back({"35240311222333000181550010000001231123456788", "", {}, {}, {}});
  nfe.Emit.xFant = "TESTE & CIA";
  nfe.Retirada = {"12345678909", "RUA DA RETIRADA", "1", "", "CENTRO", 3550308, "SAO PAULO", "SP"};
  nfe.autXML.push_back({"11222333000181"});
  TDetCollectionItem& item = nfe.Det[0];
  item.infAdProd = "LOTE <1>";
  item.Prod.rastro.push_back({"L1", Currency(1), DateTime::FromDate(2024, 1, 1), DateTime::FromDate(2025, 1, 1), ""});
  item.Imposto.IPI.vBC = Currency(10);
  item.Imposto.IPI.pIPI = Currency(5);
  item.Imposto.IPI.vIPI = Currency(0.5);
  item.Imposto.vTotTrib = Currency(3.2);
  TDetCollectionItem segundo = ItemValido(2);
  segundo.Imposto.ICMS.CST = cst60;
  segundo.Imposto.ICMS.vBCSTRet = Currency(10);
  segundo.Imposto.ICMS.pST = Currency(18);
  segundo.Imposto.ICMS.vICMSSTRet = Currency(1.8);
  nfe.Det.push_back(segundo);
  nfe.Total.ICMSTot.vIPI = Currency(0.5);
  nfe.Transp.modFrete = mfContaDestinatario;
  nfe.Transp.Vol.push_back({1, "CAIXA", "MARCA", "1", Currency(1.25), Currency(1.5), {{"LACRE1"}}});
  nfe.Cobr.Fat = {"FAT1", Currency(10), Currency(), Currency(10)};
  nfe.Cobr.Dup.push_back({"001", DateTime::FromDate(2024, 4, 15), Currency(10)});
  nfe.pag.Items[0] = {ipPrazo, fpCartaoCredito, Currency(10), tiPagIntegrado, "11222333000181", bcMasterCard, "A1"};
  nfe.InfAdic.infCpl = "OBRIGADO PELA PREFERENCIA";
  nfe.InfAdic.obsCont.push_back({"PEDIDO", "123"});
  nfe.compra.xPed = "PED-9";
  return nfe;
}

std::string Escrever(TNFe& nfe) {
  TNFeW w = Escritor(nfe);
  EXPECT_TRUE(Gerar(w)) << Alertas(w);
  return w.Gerador.ArquivoFormatoXML;
}

TEST(NFeWAssinatura, SignatureIsWrittenOnlyWhileItSignsTheDocument) {
  TNFe nfe = NotaValida();
  const std::string semAssinatura = Escrever(nfe);
  EXPECT_EQ(semAssinatura.find("Signature"), std::string::npos);

  for (const EVP_MD* algoritmo : {EVP_sha1(), EVP_sha256()}) {
    nfe.signature.DigestValue = DigestDaNota(semAssinatura, algoritmo);
    nfe.signature.SignatureValue = "c2lnbmF0dXJl";
    nfe.signature.X509Certificate = "Y2VydGlmaWNhdGU=";
    const std::string assinada = Escrever(nfe);
    EXPECT_EQ(Contar(assinada, "/n:NFe/ds:Signature"), 1u);
    EXPECT_EQ(Texto(assinada, "//ds:Reference/@URI"), "#" + nfe.infNFe.ID);
    EXPECT_EQ(Texto(assinada, "//ds:DigestValue"), nfe.signature.DigestValue);
    EXPECT_EQ(nfe.signature.URI(), "");  // the model's own block is not touched
    if (algoritmo == EVP_sha1()) {
      EXPECT_EQ(ErrosEsquema(assinada), "");
    }
  }

  // Any change to what is signed: the place is left for signing.
  nfe.Dest.xNome = "OUTRO CLIENTE";
  EXPECT_EQ(Escrever(nfe).find("Signature"), std::string::npos);
  // An incomplete signature is never written.
  nfe.Dest.xNome = "CLIENTE DE TESTE SA";
  nfe.signature.X509Certificate.clear();
  EXPECT_EQ(Escrever(nfe).find("Signature"), std::string::npos);
}

TEST(NFeWAssinatura, RoundTripThroughTheReader) {
  TNFe original = NotaCompleta();
  const std::string primeiro = Escrever(original);
  ASSERT_EQ(ErrosEsquema(primeiro), "") << primeiro;

  // Signed by "the signing layer", then authorised.
  original.signature.DigestValue = DigestDaNota(primeiro, EVP_sha1());
  original.signature.SignatureValue = "c2lnbmF0dXJl";
  original.signature.X509Certificate = "Y2VydGlmaWNhdGU=";
  original.procNFe.nProt = "135240000000001";
  original.procNFe.chNFe = original.infNFe.ID.substr(3);
  original.procNFe.verAplic = "SP_NFE_PL009_V4";
  original.procNFe.dhRecbto = DateTime::FromDate(2024, 3, 15) + 11.0 / 24;
  original.procNFe.digVal = original.signature.DigestValue;
  original.procNFe.cStat = 100;
  original.procNFe.xMotivo = "Autorizado o uso da NF-e";
  const std::string autorizada = Escrever(original);
  ASSERT_EQ(ErrosEsquema(autorizada), "") << autorizada;

  TNFe lida;
  lida.SetXMLString(autorizada);
  const std::string deNovo = Escrever(lida);
  EXPECT_EQ(deNovo, autorizada);
  EXPECT_EQ(Contar(deNovo, "//ds:Signature"), 1u);

  lida.Det[1].Prod.xProd = "PRODUTO ALTERADO";
  const std::string alterada = Escrever(lida);
  EXPECT_EQ(Contar(alterada, "//ds:Signature"), 0u);
  EXPECT_EQ(Texto(alterada, "//n:det[2]/n:prod/n:xProd"), "PRODUTO ALTERADO");
}

// The sample's note is one the writer would rewrite (homologation name of
// the recipient, ten decimals of a unit price, an offset of another
// state): read from its authorised document, it is written back as the
// authority holds it.
TEST(NFeWAssinatura, AuthorisedDocumentIsWrittenBackAsSigned) {
  std::string documento = documentos::DocumentoNFeProc(3);
  const std::string recebimento = "<dhRecbto>2019-05-10T14:31:05-03:00</dhRecbto>";
  documento.replace(documento.find(recebimento), recebimento.size(), "<dhRecbto>2019-05-10T14:31:05-02:00</dhRecbto>");
  const std::string proc = documento.substr(documento.find("<nfeProc"));
  TNFe lida;
  lida.SetXMLString(documento);
  const TNFe comoLida = lida;

  TNFeW w = Escritor(lida);
  EXPECT_TRUE(w.GerarXml()) << Alertas(w);
  EXPECT_EQ(w.Gerador.ArquivoFormatoXML, proc);
  EXPECT_EQ(Alertas(QueixasDoEsquema("procNFe_v4.00.xsd", w.Gerador.ArquivoFormatoXML)), "");
  EXPECT_TRUE(lida == comoLida);  // nothing of the model was prepared for writing
  EXPECT_TRUE(w.GerarXml());
  EXPECT_EQ(w.Gerador.ArquivoFormatoXML, proc);

  // Changed, it is the server's own note again: normalised, unsigned.
  lida.Det[0].Prod.xProd = "PRODUTO ALTERADO";
  lida.procNFe.XML_prot.clear();
  w.GerarXml();
  const std::string& alterada = w.Gerador.ArquivoFormatoXML;
  EXPECT_EQ(Contar(alterada, "//ds:Signature"), 0u);
  EXPECT_EQ(Texto(alterada, "//n:dest/n:xNome"), "NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL");
  // Each date-time keeps the offset it was read with, the receipt's too.
  EXPECT_EQ(Texto(alterada, "//n:ide/n:dhSaiEnt"), "2019-05-10T15:45:10-02:00");
  EXPECT_EQ(Texto(alterada, "//n:infProt/n:dhRecbto"), "2019-05-10T14:31:05-02:00");
}

}  // namespace
}  // namespace kvt::nfe
