#include "testing/nfe/nota_regras_itens.h"

#include <string>

#include "core/money/currency.h"
#include "testing/nfe/nota_regras.h"

namespace kvt::teste {

using core::Currency;
using namespace kvt::nfe;

void TotalizarItens(TNFe& nfe) {
  TICMSTot tot;
  for (const TDetCollectionItem& item : nfe.Det) {
    if (item.Prod.IndTot != itSomaTotalNFe) continue;
    const TProd& p = item.Prod;
    const TImposto& imp = item.Imposto;
    tot.vTotTrib += imp.vTotTrib;
    tot.vBC += imp.ICMS.vBC;
    tot.vICMS += imp.ICMS.vICMS;
    tot.vICMSDeson += imp.ICMS.vICMSDeson;
    tot.vBCST += imp.ICMS.vBCST;
    tot.vST += imp.ICMS.vICMSST;
    if (p.NCM != "00" || nfe.Ide.finNFe == fnAjuste) tot.vProd += p.vProd;
    tot.vFrete += p.vFrete;
    tot.vSeg += p.vSeg;
    tot.vDesc += p.vDesc;
    tot.vII += imp.II.vII;
    tot.vIPI += imp.IPI.vIPI;
    tot.vPIS += imp.PIS.vPIS;
    tot.vCOFINS += imp.COFINS.vCOFINS;
    tot.vOutro += p.vOutro;
    tot.vFCP += imp.ICMS.vFCP;
    tot.vFCPST += imp.ICMS.vFCPST;
    tot.vFCPSTRet += imp.ICMS.vFCPSTRet;
    tot.vIPIDevol += item.vIPIDevol;
    tot.vNF += imp.ISSQN.vBC;  // services count in the note's total
  }
  tot.vNF += tot.vST + tot.vProd + tot.vFrete + tot.vSeg + tot.vOutro + tot.vII + tot.vIPI + tot.vFCPST +
             tot.vIPIDevol - tot.vDesc - tot.vICMSDeson;
  TICMSTot& total = nfe.Total.ICMSTot;
  // The rules read these; the others stay as the note had them.
  total.vTotTrib = tot.vTotTrib;
  total.vBC = tot.vBC;
  total.vICMS = tot.vICMS;
  total.vICMSDeson = tot.vICMSDeson;
  total.vBCST = tot.vBCST;
  total.vST = tot.vST;
  total.vProd = tot.vProd;
  total.vFrete = tot.vFrete;
  total.vSeg = tot.vSeg;
  total.vDesc = tot.vDesc;
  total.vII = tot.vII;
  total.vIPI = tot.vIPI;
  total.vPIS = tot.vPIS;
  total.vCOFINS = tot.vCOFINS;
  total.vOutro = tot.vOutro;
  total.vFCP = tot.vFCP;
  total.vFCPST = tot.vFCPST;
  total.vFCPSTRet = tot.vFCPSTRet;
  total.vIPIDevol = tot.vIPIDevol;
  total.vNF = tot.vNF;

  nfe.pag = {};
  TpagCollectionItem& pag = nfe.pag.Add();
  pag.tPag = fpDinheiro;
  pag.vPag = total.vNF;
}

void AjustarItensSemQuebras(TNFe& nfe) { TotalizarItens(nfe); }

TNFe NotaSemQuebrasComItens(int modelo, int itens, core::DateTime agora) {
  TNFe nfe = NotaSemQuebras(modelo, agora);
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
  TotalizarItens(nfe);
  return nfe;
}

}  // namespace kvt::teste
