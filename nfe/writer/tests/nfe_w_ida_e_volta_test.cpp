// A document read and written back says what it said: every coded element
// with every code its schema accepts, and documents that together fill every
// element of the schema, compared element by element.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "nfe/model/reader/nfe_r.h"
#include "testing/nfe/arvore_xml.h"
#include "testing/nfe/caminhos_xml.h"
#include "testing/nfe/documento_completo.h"
#include "testing/nfe/escrita_nfe.h"

namespace kvt::teste {
namespace {

using nfe::ErroLeituraNFe;

// A document in production, so that the writer's texts for a homologation
// document do not replace the recipient's name.
std::string EmProducao(const std::string& xml) { return ComTexto(xml, "//n:ide/n:tpAmb", "1"); }

// Base for the two tests over Codificados(). Each case changes one element in a fresh copy of this
// text, so no case sees the code another one set.
std::string Completo() { return EmProducao(documentos::DocumentoCompleto()); }

// Runs both directions on one model: SetXMLString fills it, and the writer made by Escritor works
// on that same object, so nfe has to outlive w. Alerts are dropped here; a test that calls this
// sees only the text. A code the reader refuses leaves as an exception, which the callers rely on.
std::string LerEEscrever(const std::string& xml) {
  TNFe nfe;
  nfe.SetXMLString(xml);
  TNFeW w = Escritor(nfe);
  w.GerarXml();
  return w.Gerador.ArquivoFormatoXML;
}

// The differences but the signature's: the sample's is not a real one, and
// the writer writes only a signature that still signs the document.
std::string Diferencas(const std::string& original, const std::string& escrito) {
  // One line for each difference, so an empty string means the documents agree and a failed
  // comparison with "" prints the whole list.
  std::string texto;
  for (const std::string& l : DiferencasXml(original, escrito)) {
    // Lines begin with the element's path from the root, so this prefix drops the signature and
    // everything below it, while a line starting with NFe/infNFe is kept.
    if (!l.starts_with("NFe/Signature")) texto += l + "\n";
  }
  return texto;
}

TEST(NFeWIdaEVolta, DocumentosCompletosValemNoEsquemaEVoltamIguais) {
  for (const std::string& documento : documentos::DocumentosCompletos()) {
    const std::string original = EmProducao(documento);
    // The start of the document is enough to tell which one failed without printing it whole.
    SCOPED_TRACE(original.substr(0, 400));
    // The sample has to be valid before it is read, otherwise a difference found below could come
    // from the sample and not from the reader or the writer. A failure here ends the test for the
    // remaining documents too.
    ASSERT_EQ(ErrosEsquema(original), "");
    const std::string escrito = LerEEscrever(original);
    EXPECT_EQ(Diferencas(original, escrito), "");
    EXPECT_EQ(ErrosEsquema(escrito), "");
  }
}

// Every element the schema offers is written by the writer from some
// document it read, so that a group the model has no place for (one a later
// revision of the schema adds, say) shows here by its path. The signature is
// left out: the signing layer writes it whole, in the one form it signs with.
TEST(NFeWIdaEVolta, CadaElementoDoEsquemaEhLidoEEscritoEmAlgumDocumento) {
  // Paths are gathered over all the documents, because groups that exclude each other in the
  // schema cannot all stand in one place of a single document.
  std::set<std::string> escritos;
  for (const std::string& documento : documentos::DocumentosCompletos()) {
    // The paths come from the written text, not from the sample, so an element lost either in
    // reading or in writing is missing from the set.
    const std::set<std::string> caminhos = CaminhosDoDocumento(LerEEscrever(EmProducao(documento)));
    escritos.insert(caminhos.begin(), caminhos.end());
  }
  const std::set<std::string> doEsquema = CaminhosDoEsquema("nfe_v4.00.xsd", "NFe");
  // Guards the loop below, which would pass with nothing to compare if the schema walk came back
  // empty or stopped near the root. This path lies five levels down.
  ASSERT_TRUE(doEsquema.contains("NFe/infNFe/det/prod/xProd"));
  std::string nuncaEscritos;
  for (const std::string& caminho : doEsquema) {
    // The missing paths are collected before the one check that follows, so a single run lists
    // them all.
    if (!caminho.starts_with("NFe/Signature") && !escritos.contains(caminho)) nuncaEscritos += caminho + "\n";
  }
  EXPECT_EQ(nuncaEscritos, "");
}

// A coded element: where the schema gives its codes, and where it stands in
// the complete document, read and written.
struct ElementoCodificado {
  // The enclosing element is part of the path because a name such as CST is declared in several
  // groups, each with its own codes. Both fields are views, so a row has to be built from text
  // that outlives it, as the string literals below do.
  std::string_view esquema;  // in leiauteNFe_v4.00.xsd
  // Must match an element of Completo(), and its last step must carry the "n:" prefix, because the
  // refusal test cuts the tag name out after the last colon.
  std::string_view documento;
};

const std::vector<ElementoCodificado>& Codificados() {
  static const std::vector<ElementoCodificado> elementos = {
      {"//xs:element[@name='ide']//xs:element[@name='tpNF']", "//n:ide/n:tpNF"},
      {"//xs:element[@name='ide']//xs:element[@name='idDest']", "//n:ide/n:idDest"},
      {"//xs:element[@name='ide']//xs:element[@name='tpImp']", "//n:ide/n:tpImp"},
      {"//xs:element[@name='ide']//xs:element[@name='tpEmis']", "//n:ide/n:tpEmis"},
      {"//xs:element[@name='ide']//xs:element[@name='tpAmb']", "//n:ide/n:tpAmb"},
      {"//xs:element[@name='ide']//xs:element[@name='finNFe']", "//n:ide/n:finNFe"},
      {"//xs:element[@name='ide']//xs:element[@name='indFinal']", "//n:ide/n:indFinal"},
      {"//xs:element[@name='ide']//xs:element[@name='indPres']", "//n:ide/n:indPres"},
      {"//xs:element[@name='ide']//xs:element[@name='procEmi']", "//n:ide/n:procEmi"},
      {"//xs:element[@name='ide']//xs:element[@name='indIntermed']", "//n:ide/n:indIntermed"},
      {"//xs:element[@name='refECF']//xs:element[@name='mod']", "//n:refECF/n:mod"},
      {"//xs:element[@name='emit']//xs:element[@name='CRT']", "//n:emit/n:CRT"},
      {"//xs:element[@name='dest']//xs:element[@name='indIEDest']", "//n:dest/n:indIEDest"},
      {"//xs:element[@name='prod']//xs:element[@name='indEscala']", "//n:det[1]/n:prod/n:indEscala"},
      {"//xs:element[@name='prod']/*/*/xs:element[@name='indTot']", "//n:det[1]/n:prod/n:indTot"},
      {"//xs:element[@name='DI']//xs:element[@name='tpViaTransp']", "//n:DI[1]/n:tpViaTransp"},
      {"//xs:element[@name='DI']//xs:element[@name='tpIntermedio']", "//n:DI[1]/n:tpIntermedio"},
      {"//xs:element[@name='veicProd']//xs:element[@name='tpOp']", "//n:veicProd/n:tpOp"},
      {"//xs:element[@name='veicProd']//xs:element[@name='condVeic']", "//n:veicProd/n:condVeic"},
      {"//xs:element[@name='arma']//xs:element[@name='tpArma']", "//n:arma/n:tpArma"},
      {"//xs:element[@name='ICMS00']//xs:element[@name='orig']", "//n:ICMS00/n:orig"},
      {"//xs:element[@name='ICMS00']//xs:element[@name='modBC']", "//n:ICMS00/n:modBC"},
      {"//xs:element[@name='ICMS10']//xs:element[@name='modBCST']", "//n:ICMS10/n:modBCST"},
      {"//xs:element[@name='ICMS20']//xs:element[@name='motDesICMS']", "//n:ICMS20/n:motDesICMS"},
      {"//xs:element[@name='ICMS40']//xs:element[@name='motDesICMS']", "//n:ICMS40/n:motDesICMS"},
      {"//xs:element[@name='IPITrib']//xs:element[@name='CST']", "//n:det[1]//n:IPI/*/n:CST"},
      {"//xs:element[@name='IPINT']//xs:element[@name='CST']", "//n:det[2]//n:IPI/*/n:CST"},
      {"//xs:element[@name='PISAliq']//xs:element[@name='CST']", "//n:det[1]//n:PIS/*/n:CST"},
      {"//xs:element[@name='PISNT']//xs:element[@name='CST']", "//n:det[2]//n:PIS/*/n:CST"},
      {"//xs:element[@name='PISOutr']//xs:element[@name='CST']", "//n:det[6]//n:PIS/*/n:CST"},
      {"//xs:element[@name='COFINSAliq']//xs:element[@name='CST']", "//n:det[1]//n:COFINS/*/n:CST"},
      {"//xs:element[@name='COFINSQtde']//xs:element[@name='CST']", "//n:det[6]//n:COFINS/*/n:CST"},
      {"//xs:element[@name='COFINSOutr']//xs:element[@name='CST']", "//n:det[2]//n:COFINS/*/n:CST"},
      {"//xs:element[@name='ISSQN']//xs:element[@name='indISS']", "//n:ISSQN/n:indISS"},
      {"//xs:element[@name='ISSQN']//xs:element[@name='indIncentivo']", "//n:ISSQN/n:indIncentivo"},
      {"//xs:element[@name='ISSQNtot']//xs:element[@name='cRegTrib']", "//n:ISSQNtot/n:cRegTrib"},
      {"//xs:element[@name='transp']/*/*/xs:element[@name='modFrete']", "//n:transp/n:modFrete"},
      {"//xs:element[@name='detPag']//xs:element[@name='indPag']", "//n:detPag[1]/n:indPag"},
      {"//xs:element[@name='detPag']//xs:element[@name='tPag']", "//n:detPag[1]/n:tPag"},
      {"//xs:element[@name='card']//xs:element[@name='tpIntegra']", "//n:card/n:tpIntegra"},
      {"//xs:element[@name='card']//xs:element[@name='tBand']", "//n:card/n:tBand"},
      {"//xs:element[@name='procRef']//xs:element[@name='indProc']", "//n:procRef/n:indProc"},
      {"//xs:element[@name='procRef']//xs:element[@name='tpAto']", "//n:procRef/n:tpAto"},
      {"//xs:element[@name='ICMS10']//xs:element[@name='motDesICMSST']", "//n:ICMS10/n:motDesICMSST"},
      {"//xs:element[@name='ICMS20']//xs:element[@name='indDeduzDeson']", "//n:ICMS20/n:indDeduzDeson"},
      {"//xs:element[@name='PISST']//xs:element[@name='indSomaPISST']", "//n:PISST/n:indSomaPISST"},
      {"//xs:element[@name='COFINSST']//xs:element[@name='indSomaCOFINSST']", "//n:COFINSST/n:indSomaCOFINSST"},
      {"//xs:element[@name='origComb']//xs:element[@name='indImport']", "//n:origComb[2]/n:indImport"},
  };
  return elementos;
}

TEST(NFeWIdaEVolta, CadaCodigoQueOEsquemaAceitaEhLidoEEscritoComoVeio) {
  const std::string completo = Completo();
  for (const ElementoCodificado& elemento : Codificados()) {
    // The codes are read from the schema itself, so a code added there becomes a new case without
    // a change to the table.
    const std::vector<std::string> valores = ValoresDoEsquema("leiauteNFe_v4.00.xsd", elemento.esquema);
    // With no codes the inner loop would not run and the row would pass untested; this stops on a
    // schema path that no longer matches.
    ASSERT_FALSE(valores.empty()) << elemento.esquema;
    ASSERT_NE(Texto(completo, elemento.documento), "<none>") << elemento.documento;
    for (const std::string& valor : valores) {
      SCOPED_TRACE(std::string(elemento.documento) + " = " + valor);
      std::string escrito;
      // The variable is declared outside because the macro runs its statement in an inner block.
      // If the reader refuses a code the schema accepts, the trace above names the element and the
      // code.
      ASSERT_NO_THROW(escrito = LerEEscrever(ComTexto(completo, elemento.documento, valor)));
      // Only the changed element is compared, since a code can rightly alter other parts: tpAmb
      // set to 2, for one, makes the writer replace the recipient's name.
      EXPECT_EQ(Texto(escrito, elemento.documento), valor);
    }
  }
}

TEST(NFeWIdaEVolta, UmCodigoQueOEsquemaRecusaContinuaErroComATag) {
  const std::string completo = Completo();
  for (const ElementoCodificado& elemento : Codificados()) {
    const std::string tag(elemento.documento.substr(elemento.documento.rfind(':') + 1));
    SCOPED_TRACE(tag);
    TNFe nfe;
    try {
      // The refusal is expected while reading, so no writer is needed. Z7 has to stay outside
      // every code list in the table.
      nfe.SetXMLString(ComTexto(completo, elemento.documento, "Z7"));
      // Reached only when nothing was thrown. It does not end the test, so the remaining elements
      // are still tried.
      ADD_FAILURE() << "lido sem erro";
    } catch (const ErroLeituraNFe& erro) {
      // The message has to name both the tag and the refused value, so that whoever gets it can
      // find the place in a large document.
      EXPECT_NE(std::string(erro.what()).find(tag), std::string::npos) << erro.what();
      EXPECT_NE(std::string(erro.what()).find("Z7"), std::string::npos) << erro.what();
    }
  }
}

}  // namespace
}  // namespace kvt::teste
