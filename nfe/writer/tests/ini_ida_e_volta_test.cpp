// A note written as INI and read back is written as the same XML: read
// from XML, written as INI, read from INI and written as XML again gives
// the bytes that read from XML and written as XML gives, for notes that
// fill the groups the INI text carries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nfe/model/fiscal/excecoes_dfe.h"
#include "nfe/writer/ini/nfe_ini.h"
#include "testing/nfe/documento_completo.h"
#include "testing/nfe/escrita_nfe.h"

namespace kvt::nfe {
namespace {

using namespace teste;

const PadroesNFeIni kPadroes{};

struct Escritos {
  std::string xml;       // the model read from XML, written as XML
  std::string ini;       // the same model as INI
  std::string xmlDoIni;  // the INI read back, written as XML
};

std::string EscreverXml(TNFe& nfe) {
  TNFeW w = Escritor(nfe);
  w.GerarXml();
  return w.Gerador.ArquivoFormatoXML;
}

Escritos PeloIni(const std::string& documento) {
  TNFe lida;
  lida.SetXMLString(documento);
  Escritos e;
  e.xml = EscreverXml(lida);
  e.ini = GerarNFeIni(lida);
  TNFe doIni = LerIni(e.ini, kPadroes);
  e.xmlDoIni = EscreverXml(doIni);
  return e;
}

// Where two texts part, with some text around it in each; empty when equal.
std::string Diferenca(const std::string& a, const std::string& b) {
  if (a == b) return {};
  std::size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  const std::size_t inicio = i > 150 ? i - 150 : 0;
  return "\n  " + a.substr(inicio, 300) + "\n  " + b.substr(inicio, 300);
}

std::string SemAssinatura(std::string xml) {
  const std::size_t inicio = xml.find("<Signature");
  if (inicio != std::string::npos) xml.erase(inicio, xml.find("</Signature>") + 12 - inicio);
  return xml;
}

TEST(IniIdaEVolta, NotasLidasDoXmlVoltamPeloIniAoMesmoXml) {
  const std::vector<std::string> documentos = {documentos::DocumentoDosGruposComuns(),
                                               SemAssinatura(documentos::DocumentoNFe(4)),
                                               SemAssinatura(documentos::DocumentoNFe(6))};
  for (const std::string& documento : documentos) {
    SCOPED_TRACE(documento.substr(0, 300));
    const Escritos e = PeloIni(documento);
    EXPECT_EQ(Diferenca(e.xmlDoIni, e.xml), "");
    EXPECT_EQ(ErrosEsquema(e.xmlDoIni), "");
  }
}

TEST(IniIdaEVolta, NotasDoModeloVoltamPeloIniAoMesmoXml) {
  for (TNFe nota : {NotaValida(4.0, 55), NotaValida(4.0, 65), NotaValida(3.1, 55), NotaValida(2.0, 55)}) {
    const std::string xml = EscreverXml(nota);
    TNFe doIni = LerIni(GerarNFeIni(nota), kPadroes);
    EXPECT_EQ(Diferenca(EscreverXml(doIni), xml), "");
  }
}

// The text carries the protocol but no signature: a note read from INI is
// signed again.
// The note of the common groups, signed and authorised.
std::string Autorizada() {
  std::string nfe = documentos::DocumentoDosGruposComuns();
  nfe = nfe.substr(nfe.find("<NFe"));
  nfe.insert(nfe.rfind("</NFe>"), documentos::Assinatura());
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc versao=\"4.00\" xmlns=\"" +
         std::string(documentos::kNamespace) + "\">" + nfe + documentos::Protocolo() + "</nfeProc>";
}

TEST(IniIdaEVolta, NotaAutorizadaVoltaIgualMenosAAssinatura) {
  TNFe lida;
  lida.SetXMLString(Autorizada());
  ASSERT_FALSE(lida.signature.DigestValue.empty());
  TNFe doIni = LerIni(GerarNFeIni(lida), kPadroes);
  EXPECT_EQ(doIni.procNFe.nProt, "135190000000001");
  EXPECT_TRUE(doIni.signature.DigestValue.empty());
  lida.signature = TSignature();
  EXPECT_EQ(Diferenca(EscreverXml(doIni), EscreverXml(lida)), "");
  // The same model but for the signature and the wrapper's own texts (the
  // note's original bytes and the protocol's version), which a text rebuilds.
  doIni.signature = lida.signature;
  doIni.procNFe.Versao = lida.procNFe.Versao;
  doIni.procNFe.XML_NFe = lida.procNFe.XML_NFe;
  doIni.procNFe.XML_prot = lida.procNFe.XML_prot;
  EXPECT_TRUE(doIni == lida);
}

TEST(IniIdaEVolta, NotaSemChaveNaoViraIni) {
  TNFe nota = NotaValida();
  try {
    GerarNFeIni(nota);
    ADD_FAILURE() << "escrita sem chave";
  } catch (const EKVTNFeException& erro) {
    EXPECT_STREQ(erro.what(), "NFe Inconsistente para gerar INI. Chave Inválida.");
  }
}

}  // namespace
}  // namespace kvt::nfe
