/*
 * Loads and compares notes and prints the layout version. Loading hands the text to a TNFeR reader
 * bound to the note. Equality names the groups by hand and leaves the signature and the protocol
 * to two local helpers, which compare chosen fields of those blocks.
 */
#include "nfe/model/document/nfe.h"

#include "nfe/model/reader/nfe_r.h"
#include "nfe/model/xml/numero_decimal.h"

namespace kvt::nfe {
namespace {

bool MesmaAssinatura(const TSignature& a, const TSignature& b) {
  return a.URI() == b.URI() && a.DigestValue == b.DigestValue && a.SignatureValue == b.SignatureValue &&
         a.X509Certificate == b.X509Certificate;
}

bool MesmoProtocolo(const TProcNFe& a, const TProcNFe& b) {
  return a.PathNFe == b.PathNFe && a.PathRetConsReciNFe == b.PathRetConsReciNFe &&
         a.PathRetConsSitNFe == b.PathRetConsSitNFe && a.tpAmb == b.tpAmb && a.verAplic == b.verAplic &&
         a.chNFe == b.chNFe && a.dhRecbto == b.dhRecbto && a.dhRecbtoFuso == b.dhRecbtoFuso && a.nProt == b.nProt &&
         a.digVal == b.digVal &&
         a.cStat == b.cStat && a.xMotivo == b.xMotivo && a.Versao == b.Versao && a.XML_NFe == b.XML_NFe &&
         a.XML_prot == b.XML_prot;
}

}  // namespace

// Two decimals and a point, so 4.0 gives versao="4.00"; when DeDouble yields no number the text is
// 2.00.
std::string TInfNFe::VersaoStr() const {
  const auto numero = NumeroDecimal::DeDouble(Versao());
  return "versao=\"" + (numero ? numero->Formatar(2, '.') : std::string("2.00")) + "\"";
}

void TNFe::SetXMLString(std::string_view xml) {
  TNFeR leitor(*this);
  // The reader needs its text before LerXml runs.
  leitor.Leitor.SetArquivo(std::string(xml));
  leitor.LerXml();
}

// Collections compare in order, so the same Det items in another order make two notes unequal. A
// group added to TNFe must be added here too, or differences in it go unseen.
bool TNFe::operator==(const TNFe& outra) const {
  return infNFe == outra.infNFe && Ide == outra.Ide && Emit == outra.Emit && Avulsa == outra.Avulsa &&
         Dest == outra.Dest && Retirada == outra.Retirada && Entrega == outra.Entrega && autXML == outra.autXML &&
         Det == outra.Det && Total == outra.Total && Transp == outra.Transp && Cobr == outra.Cobr &&
         pag == outra.pag && infIntermed == outra.infIntermed && InfAdic == outra.InfAdic && exporta == outra.exporta && compra == outra.compra &&
         cana == outra.cana && infRespTec == outra.infRespTec && infSolicNFF == outra.infSolicNFF &&
         infNFeSupl == outra.infNFeSupl && MesmaAssinatura(signature, outra.signature) &&
         MesmoProtocolo(procNFe, outra.procNFe);
}

}  // namespace kvt::nfe
