// The INI sections of an item's taxes.
#include "nfe/model/codes/conversao.h"
#include "nfe/writer/ini/escrita_ini.h"

namespace kvt::nfe::ini {
namespace {

using core::Currency;

// The members that name the shared and the passed-on ICMS groups write the
// CST of their group, which reads back as the plain situation; their own
// texts read back as themselves.
std::string TextoCSTIcms(TnfeCSTIcms cst) {
  // The default case covers the rest of the enumeration, so a new member whose converted text
  // equals that of another situation needs a case of its own here to be told apart on reading.
  switch (cst) {
    case cstPart10: return "10part";
    case cstPart90: return "90part";
    case cstRep41: return "41rep";
    case cstRep60: return "60rep";
    default: return CSTIcmsToStr(cst);
  }
}

// Opens no section; the keys go into the ICMS section that GerarICMS has just made current.
void GerarICMSProprio(EscritaIni& e, const TICMS& icms) {
  e.Texto("orig", OrigemMercadoriaToStr(icms.orig));
  e.Texto("CST", TextoCSTIcms(icms.CST));
  // The empty member becomes an empty text instead of going through the conversion, so the key is
  // present in every ICMS section.
  e.Texto("CSOSN", icms.CSOSN == csosnVazio ? std::string() : CSOSNIcmsToStr(icms.CSOSN));
  e.Texto("modBC", DeterminacaoBaseIcmsToStr(icms.modBC));
  e.Moeda("pRedBC", icms.pRedBC);
  e.Moeda("vBC", icms.vBC);
  e.Moeda("pICMS", icms.pICMS);
  e.Moeda("vICMS", icms.vICMS);
  e.Moeda("vBCFCP", icms.vBCFCP);
  e.Moeda("pFCP", icms.pFCP);
  e.Moeda("vFCP", icms.vFCP);
}

// Second part of the same ICMS section, again relying on the caller's Secao call. Amounts charged
// and amounts retained earlier (the Ret keys) are both written, without looking at the CST.
void GerarICMSST(EscritaIni& e, const TICMS& icms) {
  e.Texto("modBCST", DeterminacaoBaseIcmsSTToStr(icms.modBCST));
  e.Moeda("pMVAST", icms.pMVAST);
  e.Moeda("pRedBCST", icms.pRedBCST);
  e.Moeda("vBCST", icms.vBCST);
  e.Moeda("pICMSST", icms.pICMSST);
  e.Moeda("vICMSST", icms.vICMSST);
  e.Moeda("vBCFCPST", icms.vBCFCPST);
  e.Moeda("pFCPST", icms.pFCPST);
  e.Moeda("vFCPST", icms.vFCPST);
  e.Texto("UFST", icms.UFST);
  e.Moeda("pBCOp", icms.pBCOp);
  e.Moeda("vBCSTRet", icms.vBCSTRet);
  e.Moeda("pST", icms.pST);
  e.Moeda("vICMSSTRet", icms.vICMSSTRet);
  e.Moeda("vBCFCPSTRet", icms.vBCFCPSTRet);
  e.Moeda("pFCPSTRet", icms.pFCPSTRet);
  e.Moeda("vFCPSTRet", icms.vFCPSTRet);
}

// One section holds every ICMS amount whatever the situation code, so zeros are written too. This
// differs from PIS and COFINS, where the CST picks the keys. The two helpers must run before any
// other section is opened.
void GerarICMS(EscritaIni& e, const TICMS& icms, int n) {
  e.Secao(Numerada("ICMS", n));
  GerarICMSProprio(e, icms);
  GerarICMSST(e, icms);
  e.Texto("motDesICMS", MotivoDesoneracaoICMSToStr(icms.motDesICMS));
  e.Moeda("pCredSN", icms.pCredSN);
  e.Moeda("vCredICMSSN", icms.vCredICMSSN);
  e.Moeda("vBCSTDest", icms.vBCSTDest);
  e.Moeda("vICMSSTDest", icms.vICMSSTDest);
  e.Moeda("vICMSDeson", icms.vICMSDeson);
  e.Moeda("vICMSOp", icms.vICMSOp);
  e.Moeda("pDif", icms.pDif);
  e.Moeda("vICMSDif", icms.vICMSDif);
  e.Moeda("pRedBCEfet", icms.pRedBCEfet);
  e.Moeda("vBCEfet", icms.vBCEfet);
  e.Moeda("pICMSEfet", icms.pICMSEfet);
  e.Moeda("vICMSEfet", icms.vICMSEfet);
}

// Has no condition: an item without these amounts still gets the section, filled with zeros.
void GerarICMSUFDest(EscritaIni& e, const TICMSUFDest& uf, int n) {
  e.Secao(Numerada("ICMSUFDEST", n));
  e.Moeda("vBCUFDest", uf.vBCUFDest);
  e.Moeda("vBCFCPUFDest", uf.vBCFCPUFDest);
  e.Moeda("pICMSUFDest", uf.pICMSUFDest);
  e.Moeda("pICMSInter", uf.pICMSInter);
  e.Moeda("pICMSInterPart", uf.pICMSInterPart);
  e.Moeda("vICMSUFDest", uf.vICMSUFDest);
  e.Moeda("vICMSUFRemet", uf.vICMSUFRemet);
  e.Moeda("pFCPUFDest", uf.pFCPUFDest);
  e.Moeda("vFCPUFDest", uf.vFCPUFDest);
}

// Written whenever the item has any of it, so that a group without amounts
// (IPI not taxed, with its CST and its framing code) comes back too.
void GerarIPIEII(EscritaIni& e, const TImposto& imposto, int n) {
  const TIPI& ipi = imposto.IPI;
  // Compares the whole group with a default one, so a single differing field is enough. With all
  // amounts zero and only cEnq filled, the section is written; with every field at its default
  // there is none.
  if (!(ipi == TIPI{})) {
    e.Secao(Numerada("IPI", n));
    e.Texto("CST", CstIpiToStr(ipi.CST));
    e.Texto("cEnq", ipi.cEnq);
    e.Texto("clEnq", ipi.clEnq);
    e.Texto("CNPJProd", ipi.CNPJProd);
    e.Texto("cSelo", ipi.cSelo);
    e.Inteiro("qSelo", ipi.qSelo);
    e.Moeda("vBC", ipi.vBC);
    e.Moeda("qUnid", ipi.qUnid);
    e.Moeda("vUnid", ipi.vUnid);
    e.Moeda("pIPI", ipi.pIPI);
    e.Moeda("vIPI", ipi.vIPI);
  }
  // Same whole-group test as for IPI: an II with nothing but vIOF set still gets its section.
  if (!(imposto.II == TII{})) {
    e.Secao(Numerada("II", n));
    e.Moeda("vBc", imposto.II.vBc);
    e.Moeda("vDespAdu", imposto.II.vDespAdu);
    e.Moeda("vII", imposto.II.vII);
    e.Moeda("vIOF", imposto.II.vIOF);
  }
}

// Which amounts a PIS or COFINS situation carries: by rate, by quantity, or
// (the CSTs from 49 on) both.
enum class ValoresCST { Aliquota, Quantidade, Todos, Nenhum };

ValoresCST ValoresDoCST(const std::string& cst) {
  if (cst == "01" || cst == "02") return ValoresCST::Aliquota;
  if (cst == "03") return ValoresCST::Quantidade;
  if (cst >= "49" && cst <= "99") return ValoresCST::Todos;
  return ValoresCST::Nenhum;
}

// Common shape that lets one function write either PIS or COFINS. The callers fill it by position,
// and the five amounts share one type, so changing the member order would compile and silently
// swap amounts.
struct ValoresPisCofins {
  std::string cst;
  Currency vBC, aliquota, qBCProd, vAliqProd, valor;
};

// The two taxes differ only in the key names of rate and value, which the caller passes in. Traced
// by CST: "01" writes vBC, the rate and the value; "03" writes qBCProd, vAliqProd and the value;
// "99" writes all five; "04" writes the CST alone.
void GerarPisCofins(EscritaIni& e, std::string_view pAliquota, std::string_view vValor, const ValoresPisCofins& v) {
  e.Texto("CST", v.cst);
  const ValoresCST valores = ValoresDoCST(v.cst);
  // Leaves before the value key as well, so amounts held under such a CST do not reach the text.
  if (valores == ValoresCST::Nenhum) return;
  if (valores != ValoresCST::Quantidade) {
    e.Moeda("vBC", v.vBC);
    e.Moeda(pAliquota, v.aliquota);
  }
  if (valores != ValoresCST::Aliquota) {
    e.Moeda("qBCProd", v.qBCProd);
    e.Moeda("vAliqProd", v.vAliqProd);
  }
  e.Moeda(vValor, v.valor);
}

// The substitution groups have no CST key, so nothing selects among the amounts and all five are
// written. The cst member of v is ignored.
void GerarPisCofinsST(EscritaIni& e, std::string_view pAliquota, std::string_view vValor, const ValoresPisCofins& v) {
  e.Moeda("vBC", v.vBC);
  e.Moeda(pAliquota, v.aliquota);
  e.Moeda("qBCProd", v.qBCProd);
  e.Moeda("vAliqProd", v.vAliqProd);
  e.Moeda(vValor, v.valor);
}

void GerarPisCofinsDoItem(EscritaIni& e, const TImposto& imposto, int n) {
  const TPIS& pis = imposto.PIS;
  e.Secao(Numerada("PIS", n));
  // The order inside the braces follows ValoresPisCofins: CST, base, rate, quantity, value per
  // unit, total.
  GerarPisCofins(e, "pPIS", "vPIS", {CstPisToStr(pis.CST), pis.vBC, pis.pPIS, pis.qBCProd, pis.vAliqProd, pis.vPIS});
  // The substitution groups also when they hold only a quantity.
  const TPISST& pisST = imposto.PISST;
  // Base or quantity must be above zero; a rate or a value alone does not open the section. With
  // vBc 0 and qBCProd 10 it is written.
  if (pisST.vBc > Currency() || pisST.qBCProd > Currency()) {
    e.Secao(Numerada("PISST", n));
    // The leading empty braces fill the unused cst member and keep the amounts in their places.
    // The rate key is pPis here but pPIS in the PIS section.
    GerarPisCofinsST(e, "pPis", "vPIS", {{}, pisST.vBc, pisST.pPis, pisST.qBCProd, pisST.vAliqProd, pisST.vPIS});
  }
  const TCOFINS& cofins = imposto.COFINS;
  // Like PIS, this section is written for each item, if only with its CST.
  e.Secao(Numerada("COFINS", n));
  GerarPisCofins(
      e, "pCOFINS", "vCOFINS",
      {CstCofinsToStr(cofins.CST), cofins.vBC, cofins.pCOFINS, cofins.qBCProd, cofins.vAliqProd, cofins.vCOFINS});
  const TCOFINSST& cofinsST = imposto.COFINSST;
  if (cofinsST.vBC > Currency() || cofinsST.qBCProd > Currency()) {
    e.Secao(Numerada("COFINSST", n));
    GerarPisCofinsST(e, "pCOFINS", "vCOFINS",
                     {{}, cofinsST.vBC, cofinsST.pCOFINS, cofinsST.qBCProd, cofinsST.vAliqProd, cofinsST.vCOFINS});
  }
}

void GerarISSQN(EscritaIni& e, const TISSQN& issqn, int n) {
  // Skipped only when both signs of a service are missing. A base of 0 with cListServ filled still
  // writes the section, and so does a positive base without a service code.
  if (issqn.vBC <= Currency() && issqn.cListServ.empty()) return;
  e.Secao(Numerada("ISSQN", n));
  e.Moeda("vBC", issqn.vBC);
  e.Moeda("vAliq", issqn.vAliq);
  e.Moeda("vISSQN", issqn.vISSQN);
  e.Inteiro("cMunFG", issqn.cMunFG);
  e.Texto("cListServ", issqn.cListServ);
  e.Texto("cSitTrib", ISSQNcSitTribToStr(issqn.cSitTrib));
  e.Moeda("vDeducao", issqn.vDeducao);
  e.Moeda("vOutro", issqn.vOutro);
  e.Moeda("vDescIncond", issqn.vDescIncond);
  e.Moeda("vDescCond", issqn.vDescCond);
  e.Moeda("vISSRet", issqn.vISSRet);
  e.Texto("indISS", indISSToStr(issqn.indISS));
  e.Texto("cServico", issqn.cServico);
  e.Inteiro("cMun", issqn.cMun);
  e.Inteiro("cPais", issqn.cPais);
  e.Texto("nProcesso", issqn.nProcesso);
  e.Texto("indIncentivo", indIncentivoToStr(issqn.indIncentivo));
}

}  // namespace

// Every item gets ICMS, ICMSUFDEST, PIS and COFINS sections; IPI, II, the two substitution groups
// and ISSQN depend on their contents. The number n must be the one given to GerarItem for the same
// item.
void GerarImpostos(EscritaIni& e, const TDetCollectionItem& det, int n) {
  const TImposto& imposto = det.Imposto;
  GerarICMS(e, imposto.ICMS, n);
  GerarICMSUFDest(e, imposto.ICMSUFDest, n);
  GerarIPIEII(e, imposto, n);
  GerarPisCofinsDoItem(e, imposto, n);
  GerarISSQN(e, imposto.ISSQN, n);
}

}  // namespace kvt::nfe::ini
