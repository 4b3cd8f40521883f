// The imposto group of an item and the taxes that are not PIS, COFINS or
// ISSQN: IPI, II, the destination state's share ICMSUFDest and the
// returned-goods group impostoDevol.

#include "nfe/writer/escrita.h"

namespace kvt::nfe::escrita {
namespace {

using core::Currency;

// Writes the tax group of one item and decides which taxes belong in it. GerarImposto splits items
// by ItemDeServico: services get ISSQN, goods get ICMS and II, and both go on to PIS, COFINS and
// their ST groups. GerarIPI and GerarII test for themselves whether there is anything to write,
// whereas GerarICMSUFDest and GerarImpostoDevol write without asking and rely on their caller's
// test. ItemDeServico and IPISeraGerado stand outside the anonymous namespace, so other code can
// reach the same decision as the writer.
bool NaoZero(Currency v) { return v != Currency(); }

// These four codes lead to the IPITrib group with base and amount; the rest go to IPINT, which
// holds the code alone.
bool IPITributado(TnfeCstIpi cst) { return cst == ipi00 || cst == ipi49 || cst == ipi50 || cst == ipi99; }

}  // namespace

// A service code makes the item a service only above 3.00. The margin of 1e-9 keeps a 3.00 that
// carries a rounding error in the double from counting as later, while 3.10 passes clearly.
bool ItemDeServico(const TImposto& imposto, double versao) {
  return imposto.ISSQN.cSitTrib != ISSQNcSitTribVazio || (versao > 3.0 + 1e-9 && !imposto.ISSQN.cListServ.empty());
}

bool IPISeraGerado(const TNFe& nfe, const nfeNFeW::TGeradorOpcoes& opcoes, const TIPI& ipi) {
  if (nfe.Ide.modelo != 55) return false;
  if (!opcoes.GerarTagIPIparaNaoTributado() && !IPITributado(ipi.CST)) return false;
  // ipi00 counts as unset here when everything beside it is blank too. CST ipi00 with a vBC of 100
  // is written; with no cEnq and all amounts zero it is not. A cEnq already filled, even with 999,
  // is enough to make the group count as filled.
  const bool vazio = ipi.cEnq.empty() && ipi.CST == ipi00 && !NaoZero(ipi.vBC) && !NaoZero(ipi.qUnid) &&
                     !NaoZero(ipi.vUnid) && !NaoZero(ipi.pIPI) && !NaoZero(ipi.vIPI);
  return !vazio;
}

void GerarImposto(Contexto& e, const TDetCollectionItem& item) {
  const TImposto& imp = item.Imposto;
  TGerador& g = e.g;
  g.wGrupo("imposto", "M01");
  g.wCampo(tcDe2, "M02", "vTotTrib", 1, 15, 0, imp.vTotTrib, "Valor Aproximado Total de Tributos");
  if (ItemDeServico(imp, e.versao)) {
    // A service item carries IPI from 3.00 on, placed before ISSQN, and gets neither ICMS nor II.
    if (e.Desde(3.0)) GerarIPI(e, item);
    GerarISSQN(e, imp.ISSQN);
  } else {
    GerarICMS(e, imp.ICMS);
    GerarIPI(e, item);
    GerarII(e, item);
  }
  GerarPIS(e, imp.PIS);
  GerarPISST(e, imp.PISST);
  GerarCOFINS(e, imp.COFINS);
  GerarCOFINSST(e, imp.COFINSST);
  // The sharing percentage is the switch for the whole group: with pICMSInterPart at zero the
  // other amounts of ICMSUFDest are not written.
  if (Positivo(imp.ICMSUFDest.pICMSInterPart)) GerarICMSUFDest(e, imp.ICMSUFDest);
  g.wGrupo("/imposto");
}

void GerarIPI(Contexto& e, const TDetCollectionItem& item) {
  const TIPI& ipi = item.Imposto.IPI;
  if (!IPISeraGerado(e.nfe, e.opcoes, ipi)) return;
  TGerador& g = e.g;
  g.wGrupo("IPI", "O01");
  if (!e.Desde(4.0)) {
    g.wCampo(tcStr, "O02", "clEnq", 1, 5, 0, ipi.clEnq, "Classe de enquadramento do IPI para Cigarros e Bebidas");
  }
  g.wCampo(tcStr, "O03", "CNPJProd", 14, 14, 0, ipi.CNPJProd,
           "CNPJ do produtor da mercadoria, quando diferente do emitente");
  g.wCampo(tcStr, "O04", "cSelo", 1, 60, 0, ipi.cSelo, "Código do selo");
  g.wCampo(tcInt, "O05", "qSelo", 1, 12, 0, ipi.qSelo, "Quantidade de selo de controle");
  // PrepararModelo has put "999" into an empty cEnq; the text says the
  // same even for a model written without it.
  g.wCampo(tcStr, "O06", "cEnq", 3, 3, 1, ipi.cEnq.empty() ? std::string("999") : ipi.cEnq,
           "Código de Enquadramento Legal do IPI");
  // The code sits in IPINT or in IPITrib with the same id and tag, so one lambda serves both
  // branches.
  const auto cst = [&] {
    g.wCampo(tcStr, "O09", "CST", 2, 2, 1, CstIpiToStr(ipi.CST), "Código da situação tributária ");
  };
  if (!IPITributado(ipi.CST)) {
    g.wGrupo("IPINT", "O08");
    cst();
    g.wGrupo("/IPINT");
  } else {
    // Adding the two values tests both at once: for amounts that are not negative the sum is
    // positive as soon as one of them is.
    const bool porUnidade = Positivo(ipi.qUnid + ipi.vUnid);
    // With vBC 100, pIPI 5 and qUnid 2 both sums are positive and the alert is raised. The unit
    // form then wins: qUnid and vUnid are written, vBC and pIPI are not.
    if (Positivo(ipi.vBC + ipi.pIPI) && porUnidade) {
      g.wAlerta("O07", "IPITrib", "IPI Tributável",
                "As TAG <vBC> e <pIPI> não podem ser informadas em conjunto com as TAG <qUnid> e <vUnid>");
    }
    g.wGrupo("IPITrib", "O07");
    cst();
    if (porUnidade) {
      g.wCampo(tcDe4, "O11", "qUnid", 1, 16, 1, ipi.qUnid,
               "Quantidade total na unidade padrão para tributação (somente para os produtos tributados por "
               "unidade)");
      g.wCampo(tcDe4, "O12", "vUnid", 1, 15, 1, ipi.vUnid, "Valor por Unidade Tributável");
    } else {
      // Also the form for a taxed code with no amounts at all: base and rate are then written from
      // their zero values.
      g.wCampo(tcDe2, "O10", "vBC", 1, 15, 1, ipi.vBC, "Valor da BC do ICMS");
      e.Taxa("O13", "pIPI", 1, ipi.pIPI, "Alíquota do IPI");
    }
    g.wCampo(tcDe2, "O14", "vIPI", 1, 15, 1, ipi.vIPI, "Valor do Imposto sobre Produtos Industrializados");
    g.wGrupo("/IPITrib");
  }
  g.wGrupo("/IPI");
}

void GerarII(Contexto& e, const TDetCollectionItem& item) {
  const TII& ii = item.Imposto.II;
  // A CFOP beginning with 3 marks an entry from abroad. Such an item, say 3102, gets the II group
  // even when its four amounts are zero.
  const bool importacao = item.Prod.CFOP.starts_with('3');
  if (!Positivo(ii.vBc) && !Positivo(ii.vDespAdu) && !Positivo(ii.vII) && !Positivo(ii.vIOF) && !importacao) return;
  TGerador& g = e.g;
  g.wGrupo("II", "P01");
  g.wCampo(tcDe2, "P02", "vBC", 1, 15, 1, ii.vBc, "Valor da BC do ICMS");
  g.wCampo(tcDe2, "P03", "vDespAdu", 1, 15, 1, ii.vDespAdu, "Valor das despesas aduaneiras");
  g.wCampo(tcDe2, "P04", "vII", 1, 15, 1, ii.vII, "Valor do Imposto de Importação");
  g.wCampo(tcDe2, "P05", "vIOF", 1, 15, 1, ii.vIOF, "Valor do Imposto sobre operações Financeiras");
  g.wGrupo("/II");
}

// GerarDet calls this for a positive pDevol. The inner IPI group shares its tag with the one of
// GerarIPI but has its own id and holds just the returned amount.
void GerarImpostoDevol(Contexto& e, const TDetCollectionItem& item) {
  TGerador& g = e.g;
  g.wGrupo("impostoDevol", "U50");
  g.wCampo(tcDe2, "U51", "pDevol", 1, 5, 1, item.pDevol, "Percentual da Mercadoria Devolvida");
  g.wGrupo("IPI", "U60");
  g.wCampo(tcDe2, "U61", "vIPIDevol", 1, 15, 1, item.vIPIDevol, "Valor do IPI Devolvido");
  g.wGrupo("/IPI");
  g.wGrupo("/impostoDevol");
}

void GerarICMSUFDest(Contexto& e, const TICMSUFDest& uf) {
  TGerador& g = e.g;
  g.wGrupo("ICMSUFDest", "NA01");
  g.wCampo(tcDe2, "NA03", "vBCUFDest", 1, 15, 1, uf.vBCUFDest, "Valor da BC do ICMS na UF do destinatário");
  // From 4.00 the poverty fund has a base of its own, written between the ICMS base and the rates.
  if (e.Desde(4.0)) {
    g.wCampo(tcDe2, "NA04", "vBCFCPUFDest", 1, 15, 1, uf.vBCFCPUFDest, "Valor da BC do ICMS na UF do destinatário");
  }
  e.Taxa("NA05", "pFCPUFDest", 1, uf.pFCPUFDest, "Alíquota do ICMS realtivo ao Fundo de Combate à Pobreza");
  e.Taxa("NA07", "pICMSUFDest", 1, uf.pICMSUFDest, "Alíquota interna da UF do destinatário");
  g.wCampo(tcDe2, "NA09", "pICMSInter", 1, 5, 1, uf.pICMSInter, "Alíquota interestadual das UF envolvidas");
  e.Taxa("NA11", "pICMSInterPart", 1, uf.pICMSInterPart, "Percentual provisório de partilha entre os Estados");
  g.wCampo(tcDe2, "NA13", "vFCPUFDest", 1, 15, 1, uf.vFCPUFDest, "Valor do ICMS realtivo ao Fundo de Combate à Pobreza");
  g.wCampo(tcDe2, "NA15", "vICMSUFDest", 1, 15, 1, uf.vICMSUFDest, "Valor do ICMS de partilha para a UF do destinatário");
  g.wCampo(tcDe2, "NA17", "vICMSUFRemet", 1, 15, 1, uf.vICMSUFRemet,
           "Valor do ICMS de partilha para a UF do remetente");
  g.wGrupo("/ICMSUFDest");
}

}  // namespace kvt::nfe::escrita
