// Reading a note's INI text: the taxes of an item.
#include "nfe/model/codes/conversao.h"
#include "nfe/writer/ini/leitura_ini.h"
#include "nfe/writer/ini/nomes_ini.h"

namespace kvt::nfe::ini {
namespace {

using core::Currency;

// Fills the taxes of one item, with LerImpostos calling one reader per group and passing the
// item's number. Each group reader selects its numbered section and then tests a key or a value to
// decide whether the group exists; when it does not, the model's group keeps its initial values.
// LerICMSProprio and LerICMSST select nothing and rely on the section LerICMS has chosen. Codes
// keep their previous value when their key is absent, while amounts inside an accepted group
// become zero.
void LerICMSProprio(const LeituraIni& l, TICMS& icms) {
  l.Codigo({"orig", "Origem"}, StrToOrigemMercadoria, icms.orig);
  // Both situation codes are read before they are compared below. With CSOSN filled and CST
  // missing or empty, CST ends as cstVazio whatever the model started with; with both filled, both
  // are kept.
  l.Codigo({"CST"}, StrToCSTIcms, icms.CST);
  l.Codigo({"CSOSN"}, StrToCSOSNIcms, icms.CSOSN);
  // A situation of the simplified regime has no CST.
  if (icms.CSOSN != csosnVazio && l.Texto({"CST"}).empty()) icms.CST = cstVazio;
  l.Codigo({"modBC", "Modalidade"}, StrToDeterminacaoBaseIcms, icms.modBC);
  icms.pRedBC = l.Moeda({"pRedBC", "PercentualReducao"});
  icms.vBC = l.Moeda({"vBC", "ValorBase"});
  icms.pICMS = l.Moeda({"pICMS", "Aliquota"});
  icms.vICMS = l.Moeda({"vICMS", "Valor"});
  icms.vBCFCP = l.Moeda({"vBCFCP", "ValorBaseFCP"});
  icms.pFCP = l.Moeda({"pFCP", "PercentualFCP"});
  icms.vFCP = l.Moeda({"vFCP", "ValorFCP"});
}

// Own and substitution values share one section, which is why the long aliases here carry the ST
// suffix: ValorBase is the own base and ValorBaseST the substitution base.
void LerICMSST(const LeituraIni& l, TICMS& icms) {
  l.Codigo({"modBCST", "ModalidadeST"}, StrToDeterminacaoBaseIcmsST, icms.modBCST);
  icms.pMVAST = l.Moeda({"pMVAST", "PercentualMargemST"});
  icms.pRedBCST = l.Moeda({"pRedBCST", "PercentualReducaoST"});
  icms.vBCST = l.Moeda({"vBCST", "ValorBaseST"});
  icms.pICMSST = l.Moeda({"pICMSST", "AliquotaST"});
  icms.vICMSST = l.Moeda({"vICMSST", "ValorST"});
  icms.vBCFCPST = l.Moeda({"vBCFCPST", "ValorBaseFCPST"});
  icms.pFCPST = l.Moeda({"pFCPST", "PercentualFCPST"});
  icms.vFCPST = l.Moeda({"vFCPST", "ValorFCPST"});
  icms.UFST = l.Texto({"UFST"});
  icms.pBCOp = l.Moeda({"pBCOp"});
  icms.vBCSTRet = l.Moeda({"vBCSTRet"});
  icms.pST = l.Moeda({"pST"});
  icms.vICMSSTRet = l.Moeda({"vICMSSTRet"});
  icms.vBCFCPSTRet = l.Moeda({"vBCFCPSTRet", "ValorBaseFCPSTRes"});
  icms.pFCPSTRet = l.Moeda({"pFCPSTRet", "PercentualFCPSTRet"});
  icms.vFCPSTRet = l.Moeda({"vFCPSTRet", "ValorFCPSTRet"});
}

// One flat section serves every tax situation. The keys are stored as given, without checking
// which of them belong to the CST or CSOSN in use.
void LerICMS(LeituraIni& l, TICMS& icms, int n) {
  l.Secao(Numerada("ICMS", n));
  // Presence of the key is what counts, not its value, so an empty CST still opens the group.
  if (!l.Presente("CSOSN") && !l.Presente("CST")) return;
  LerICMSProprio(l, icms);
  LerICMSST(l, icms);
  l.Codigo({"motDesICMS"}, StrToMotivoDesoneracaoICMS, icms.motDesICMS);
  icms.pCredSN = l.Moeda({"pCredSN"});
  icms.vCredICMSSN = l.Moeda({"vCredICMSSN"});
  icms.vBCSTDest = l.Moeda({"vBCSTDest"});
  icms.vICMSSTDest = l.Moeda({"vICMSSTDest"});
  icms.vICMSDeson = l.Moeda({"vICMSDeson"});
  icms.vICMSOp = l.Moeda({"vICMSOp"});
  icms.pDif = l.Moeda({"pDif"});
  icms.vICMSDif = l.Moeda({"vICMSDif"});
  icms.pRedBCEfet = l.Moeda({"pRedBCEfet"});
  icms.vBCEfet = l.Moeda({"vBCEfet"});
  icms.pICMSEfet = l.Moeda({"pICMSEfet"});
  icms.vICMSEfet = l.Moeda({"vICMSEfet"});
}

void LerICMSUFDest(LeituraIni& l, TICMSUFDest& uf, int n) {
  l.Secao(Numerada("ICMSUFDest", n));
  if (!l.Presente("vBCUFDest")) return;
  // Nine amounts of the same type are placed by position. Swapping two of them would still compile
  // and would put, for example, the interstate rate pICMSInter where pICMSUFDest belongs.
  uf = {l.Moeda({"vBCUFDest"}),   l.Moeda({"vBCFCPUFDest"}), l.Moeda({"pFCPUFDest"}),
        l.Moeda({"pICMSUFDest"}), l.Moeda({"pICMSInter"}),   l.Moeda({"pICMSInterPart"}),
        l.Moeda({"vFCPUFDest"}),  l.Moeda({"vICMSUFDest"}),  l.Moeda({"vICMSUFRemet"})};
}

// Reads two independent groups. A missing IPI must not return early, as LerICMS does, because the
// II section still has to be read.
void LerIPIEII(LeituraIni& l, TImposto& imposto, int n) {
  l.Secao(Numerada("IPI", n));
  if (l.Presente("CST")) {
    TIPI& ipi = imposto.IPI;
    l.Codigo({"CST"}, StrToCstIpi, ipi.CST);
    ipi.clEnq = l.Texto({"clEnq", "ClasseEnquadramento"});
    ipi.CNPJProd = l.Texto({"CNPJProd", "CNPJProdutor"});
    ipi.cSelo = l.Texto({"cSelo", "CodigoSeloIPI"});
    ipi.qSelo = l.Inteiro({"qSelo", "QuantidadeSelos"});
    ipi.cEnq = l.Texto({"cEnq", "CodigoEnquadramento"});
    ipi.vBC = l.Moeda({"vBC", "ValorBase"});
    ipi.qUnid = l.Moeda({"qUnid", "Quantidade"});
    ipi.vUnid = l.Moeda({"vUnid", "ValorUnidade"});
    ipi.pIPI = l.Moeda({"pIPI", "Aliquota"});
    ipi.vIPI = l.Moeda({"vIPI", "Valor"});
  }
  l.Secao(Numerada("II", n));
  // Presente takes a single name and knows no aliases, so each accepted name of the base is
  // tested. A base of zero still counts as present.
  if (l.Presente("vBC") || l.Presente("ValorBase")) {
    // Positional again: base, customs expenses, tax, then IOF.
    imposto.II = {l.Moeda({"vBC", "ValorBase"}), l.Moeda({"vDespAdu", "ValorDespAduaneiras"}),
                  l.Moeda({"vII", "ValorII"}), l.Moeda({"vIOF", "ValorIOF"})};
  }
}

// The substitution groups are read when any base key is present.
bool TemBaseST(const LeituraIni& l) {
  // Only the existence of a key matters, so vBC=0 is enough. The test looks at the current section
  // and must therefore follow the selection of the ST section.
  return l.Presente("ValorBase") || l.Presente("Quantidade") || l.Presente("vBC") || l.Presente("qBCProd");
}

// PIS and PISST are separate sections, and either may exist without the other.
void LerPis(LeituraIni& l, TImposto& imposto, int n) {
  l.Secao(Numerada("PIS", n));
  if (l.Presente("CST")) {
    TPIS& pis = imposto.PIS;
    l.Codigo({"CST"}, StrToCstPis, pis.CST);
    // The percentage form (vBC, pPIS) and the quantity form (qBCProd, vAliqProd) are both read;
    // nothing here chooses between them by CST, and the form the text omits stays at zero.
    pis.vBC = l.Moeda({"vBC", "ValorBase"});
    pis.pPIS = l.Moeda({"pPIS", "Aliquota"});
    pis.qBCProd = l.Moeda({"qBCProd", "Quantidade"});
    pis.vAliqProd = l.Moeda({"vAliqProd", "ValorAliquota"});
    pis.vPIS = l.Moeda({"vPIS", "Valor"});
  }
  l.Secao(Numerada("PISST", n));
  // Tested after the switch to PISST; while PIS was still current, its own vBC would open the
  // substitution group.
  if (TemBaseST(l)) {
    TPISST& st = imposto.PISST;
    st.vBc = l.Moeda({"vBC", "ValorBase"});
    st.pPis = l.Moeda({"pPis", "AliquotaPerc"});
    st.qBCProd = l.Moeda({"qBCProd", "Quantidade"});
    // The long aliases differ from those of PIS: the rate per unit is AliquotaValor here and
    // ValorAliquota there, and the percentage is AliquotaPerc here and Aliquota there.
    st.vAliqProd = l.Moeda({"vAliqProd", "AliquotaValor"});
    st.vPIS = l.Moeda({"vPIS", "ValorPISST"});
  }
}

// Follows the same steps as LerPis with the COFINS sections and keys, so a change to the rules of
// one normally belongs in the other.
void LerCofins(LeituraIni& l, TImposto& imposto, int n) {
  l.Secao(Numerada("COFINS", n));
  if (l.Presente("CST")) {
    TCOFINS& cofins = imposto.COFINS;
    l.Codigo({"CST"}, StrToCstCofins, cofins.CST);
    cofins.vBC = l.Moeda({"vBC", "ValorBase"});
    cofins.pCOFINS = l.Moeda({"pCOFINS", "Aliquota"});
    cofins.qBCProd = l.Moeda({"qBCProd", "Quantidade"});
    cofins.vAliqProd = l.Moeda({"vAliqProd", "ValorAliquota"});
    cofins.vCOFINS = l.Moeda({"vCOFINS", "Valor"});
  }
  l.Secao(Numerada("COFINSST", n));
  // The substitution group has no CST key to test, so any base or quantity key opens it.
  if (TemBaseST(l)) {
    TCOFINSST& st = imposto.COFINSST;
    st.vBC = l.Moeda({"vBC", "ValorBase"});
    st.pCOFINS = l.Moeda({"pCOFINS", "AliquotaPerc"});
    st.qBCProd = l.Moeda({"qBCProd", "Quantidade"});
    st.vAliqProd = l.Moeda({"vAliqProd", "AliquotaValor"});
    st.vCOFINS = l.Moeda({"vCOFINS", "ValorCOFINSST"});
  }
}

void LerISSQN(LeituraIni& l, TISSQN& issqn, int n) {
  l.Secao(Numerada("ISSQN", n));
  // This group is opened by value, not by presence: either a positive base or a filled service
  // code is enough. A base of 150 without a code is read, a base of 0 with a code is read, and a
  // base of 0 without a code is skipped. The base is converted even for a group that ends up
  // skipped, so a malformed one is still refused.
  if (l.Moeda({"vBC", "ValorBase"}) <= Currency() && !l.Preenchida({"cListServ", "CodigoServico"})) return;
  issqn.vBC = l.Moeda({"vBC", "ValorBase"});
  issqn.vAliq = l.Moeda({"vAliq", "Aliquota"});
  issqn.vISSQN = l.Moeda({"vISSQN", "ValorISSQN"});
  issqn.cMunFG = l.Inteiro({"cMunFG", "MunicipioFatoGerador"});
  issqn.cListServ = l.Texto({"cListServ", "CodigoServico"});
  l.Codigo({"cSitTrib"}, StrToISSQNcSitTrib, issqn.cSitTrib);
  issqn.vDeducao = l.Moeda({"vDeducao", "ValorDeducao"});
  issqn.vOutro = l.Moeda({"vOutro", "ValorOutro"});
  issqn.vDescIncond = l.Moeda({"vDescIncond", "ValorDescontoIncondicional"});
  issqn.vDescCond = l.Moeda({"vDescCond", "vDescontoCondicional"});
  issqn.vISSRet = l.Moeda({"vISSRet", "ValorISSRetido"});
  l.Codigo({"indISS"}, StrToindISS, issqn.indISS);
  issqn.cServico = l.Texto({"cServico"});
  issqn.cMun = l.Inteiro({"cMun"});
  // The country default is reached only for an accepted group, so an item without ISSQN does not
  // receive it.
  issqn.cPais = l.Inteiro({"cPais"}, 1058);
  issqn.nProcesso = l.Texto({"nProcesso"});
  l.Codigo({"indIncentivo"}, StrToindIncentivo, issqn.indIncentivo);
}

}  // namespace

// The number must be that of the item's product section, since it selects every tax section. The
// total vTotTrib is not touched here because LerProduto has already stored it. On return the
// reader is at the ISSQN section, so product keys must be read before this call.
void LerImpostos(LeituraIni& l, TDetCollectionItem& det, int n) {
  TImposto& imposto = det.Imposto;
  LerICMS(l, imposto.ICMS, n);
  LerICMSUFDest(l, imposto.ICMSUFDest, n);
  LerIPIEII(l, imposto, n);
  LerPis(l, imposto, n);
  LerCofins(l, imposto, n);
  LerISSQN(l, imposto.ISSQN, n);
}

}  // namespace kvt::nfe::ini
