/*
 * Sums the items of a note, writes the sums into its totals and makes one payment match them.
 * TotalizarItens rests on SomarItens, and the note of many items is a one-item note whose item is
 * copied and whose totals are then worked out again.
 */
#include "testing/nfe/nota_regras_itens.h"

#include <string>

#include "testing/nfe/nota_regras.h"

namespace kvt::teste {

using namespace kvt::nfe;

SomasItens SomarItens(const TNFe& nfe) {
  SomasItens somas;
  TICMSTot& t = somas.Totais;
  for (const TDetCollectionItem& item : nfe.Det) {
    // An item outside the total adds nothing at all, its taxes included.
    if (item.Prod.IndTot != itSomaTotalNFe) continue;
    const TProd& p = item.Prod;
    const TImposto& imp = item.Imposto;
    t.vTotTrib += imp.vTotTrib;
    t.vBC += imp.ICMS.vBC;
    t.vICMS += imp.ICMS.vICMS;
    t.vICMSDeson += imp.ICMS.vICMSDeson;
    t.vBCST += imp.ICMS.vBCST;
    t.vST += imp.ICMS.vICMSST;
    // An item with NCM "00" enters through vServ instead: with vProd and ISSQN.vBC both 50.00 it
    // adds 50.00 to vNF once, not twice. Adjustment notes count its vProd as well.
    if (p.NCM != "00" || nfe.Ide.finNFe == fnAjuste) t.vProd += p.vProd;
    t.vFrete += p.vFrete;
    t.vSeg += p.vSeg;
    t.vDesc += p.vDesc;
    t.vII += imp.II.vII;
    t.vIPI += imp.IPI.vIPI;
    t.vPIS += imp.PIS.vPIS;
    t.vCOFINS += imp.COFINS.vCOFINS;
    t.vOutro += p.vOutro;
    somas.vServ += imp.ISSQN.vBC;
    t.vFCP += imp.ICMS.vFCP;
    t.vFCPST += imp.ICMS.vFCPST;
    t.vFCPSTRet += imp.ICMS.vFCPSTRet;
    t.vIPIDevol += item.vIPIDevol;
  }
  return somas;
}

void TotalizarItens(TNFe& nfe) {
  const SomasItens somas = SomarItens(nfe);
  const TICMSTot& s = somas.Totais;
  TICMSTot& total = nfe.Total.ICMSTot;
  // The rules read these; the others stay as the note had them.
  total.vTotTrib = s.vTotTrib;
  total.vBC = s.vBC;
  total.vICMS = s.vICMS;
  total.vICMSDeson = s.vICMSDeson;
  total.vBCST = s.vBCST;
  total.vST = s.vST;
  total.vProd = s.vProd;
  total.vFrete = s.vFrete;
  total.vSeg = s.vSeg;
  total.vDesc = s.vDesc;
  total.vII = s.vII;
  total.vIPI = s.vIPI;
  total.vPIS = s.vPIS;
  total.vCOFINS = s.vCOFINS;
  total.vOutro = s.vOutro;
  total.vFCP = s.vFCP;
  total.vFCPST = s.vFCPST;
  total.vFCPSTRet = s.vFCPSTRet;
  total.vIPIDevol = s.vIPIDevol;
  // ICMS, PIS and COFINS are not added: the item of ItemValido gives vNF 10.00, its vProd.
  total.vNF = s.vST + s.vProd + s.vFrete + s.vSeg + s.vOutro + s.vII + s.vIPI + somas.vServ + s.vFCPST + s.vIPIDevol -
              s.vDesc - s.vICMSDeson;

  // Drops the payments the note came with, which would otherwise add to the new one.
  nfe.pag = {};
  TpagCollectionItem& pag = nfe.pag.Add();
  pag.tPag = fpDinheiro;
  pag.vPag = total.vNF;
}

void AjustarItensSemQuebras(TNFe& nfe) { TotalizarItens(nfe); }

TNFe NotaSemQuebrasComItens(int modelo, int itens, core::DateTime agora) {
  TNFe nfe = NotaSemQuebras(modelo, agora);
  // A copy, not a reference, because the list is cleared next; at() throws if the note has no
  // item.
  const TDetCollectionItem primeiro = nfe.Det.at(0);
  nfe.Det.clear();
  nfe.Det.reserve(static_cast<std::size_t>(itens));
  for (int n = 1; n <= itens; ++n) {
    TDetCollectionItem& item = nfe.Det.emplace_back(primeiro);
    item.Prod.nItem = n;
    item.Prod.cProd = "P" + std::to_string(n);
    // A barcode of a Brazilian product, so that the barcode rules check it.
    item.Prod.cEAN = "7891000315507";
    item.Prod.cEANTrib = "7891000315507";
  }
  // The totals still describe a single item here. The access key is not made of item fields, so it
  // stands.
  TotalizarItens(nfe);
  return nfe;
}

}  // namespace kvt::teste
