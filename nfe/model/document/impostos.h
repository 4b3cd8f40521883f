#pragma once
// The taxes of an item. One ICMS group serves every ICMS situation: the
// writer picks the fields of the situation from CST or CSOSN. Amounts,
// bases and rates are fixed-point with four decimals.

#include <string>

#include "core/money/currency.h"
#include "nfe/model/codes/documento.h"
#include "nfe/model/codes/impostos.h"

namespace kvt::nfe {

struct TICMS {
  CodigoNFe<TnfeOrigemMercadoria> orig = oeNacional;
  TnfeCSTIcms CST = cst00;
  TnfeCSOSNIcms CSOSN = csosnVazio;
  CodigoNFe<TnfeDeterminacaoBaseIcms> modBC = dbiMargemValorAgregado;
  core::Currency pRedBC;
  core::Currency vBC;
  core::Currency pICMS;
  core::Currency vICMS;
  CodigoNFe<TnfeDeterminacaoBaseIcmsST> modBCST = dbisPrecoTabelado;
  core::Currency pMVAST;
  core::Currency pRedBCST;
  core::Currency vBCST;
  core::Currency pICMSST;
  core::Currency vICMSST;
  std::string UFST;
  core::Currency pBCOp;
  core::Currency vBCSTRet;
  core::Currency vICMSSTRet;
  CodigoNFe<TnfeMotivoDesoneracaoICMS> motDesICMS = mdiTaxi;
  core::Currency pCredSN;
  core::Currency vCredICMSSN;
  core::Currency vBCSTDest;
  core::Currency vICMSSTDest;
  core::Currency vICMSDeson;
  core::Currency vICMSOp;
  core::Currency pDif;
  core::Currency vICMSDif;
  core::Currency vBCFCP;
  core::Currency pFCP;
  core::Currency vFCP;
  core::Currency vBCFCPST;
  core::Currency pFCPST;
  core::Currency vFCPST;
  core::Currency vBCFCPSTRet;
  core::Currency pFCPSTRet;
  core::Currency vFCPSTRet;
  core::Currency pST;
  core::Currency pRedBCEfet;
  core::Currency vBCEfet;
  core::Currency pICMSEfet;
  core::Currency vICMSEfet;
  core::Currency vICMSSTDeson;  // ICMS ST relieved, with its reason
  CodigoNFe<TnfeMotivoDesoneracaoICMS> motDesICMSST = mdiTaxi;
  std::string indDeduzDeson;  // "1" when the relieved ICMS is deducted from the item's value
  std::string cBenefRBC;      // the benefit code of the base reduction of a deferral
  core::Currency pFCPDif;     // the deferred share of FCP
  core::Currency vFCPDif;
  core::Currency vFCPEfet;
  core::Currency vICMSSubstituto;  // the ICMS the substitute paid on its own operation
  // Monophasic fuel ICMS: the quantity taxed, the ad rem rate and the
  // amount, for the own operation, the retention, the deferral and what
  // was retained before.
  core::Currency qBCMono;
  core::Currency adRemICMS;
  core::Currency vICMSMono;
  core::Currency qBCMonoReten;
  core::Currency adRemICMSReten;
  core::Currency vICMSMonoReten;
  core::Currency pRedAdRem;
  std::string motRedAdRem;  // the reason of the rate's reduction, kept as its code
  core::Currency vICMSMonoOp;
  core::Currency vICMSMonoDif;
  core::Currency qBCMonoDif;
  core::Currency adRemICMSDif;
  core::Currency qBCMonoRet;
  core::Currency adRemICMSRet;
  core::Currency vICMSMonoRet;
  bool operator==(const TICMS&) const = default;
};

struct TIPI {
  std::string clEnq;
  std::string CNPJProd;
  std::string cSelo;
  int qSelo = 0;
  std::string cEnq;
  CodigoNFe<TnfeCstIpi> CST = ipi00;
  core::Currency vBC;
  core::Currency qUnid;
  core::Currency vUnid;
  core::Currency pIPI;
  core::Currency vIPI;
  bool operator==(const TIPI&) const = default;
};

// Import tax.
struct TII {
  core::Currency vBc;
  core::Currency vDespAdu;
  core::Currency vII;
  core::Currency vIOF;
  bool operator==(const TII&) const = default;
};

struct TPIS {
  CodigoNFe<TnfeCstPis> CST = pis01;
  core::Currency vBC;
  core::Currency pPIS;
  core::Currency vPIS;
  core::Currency qBCProd;
  core::Currency vAliqProd;
  bool operator==(const TPIS&) const = default;
};

struct TPISST {
  core::Currency vBc;
  core::Currency pPis;
  core::Currency qBCProd;
  core::Currency vAliqProd;
  core::Currency vPIS;
  std::string indSomaPISST;  // "1" when vPIS adds to the note's total
  bool operator==(const TPISST&) const = default;
};

struct TCOFINS {
  CodigoNFe<TnfeCstCofins> CST = cof01;
  core::Currency vBC;
  core::Currency pCOFINS;
  core::Currency vCOFINS;
  core::Currency vBCProd;
  core::Currency vAliqProd;
  core::Currency qBCProd;
  bool operator==(const TCOFINS&) const = default;
};

struct TCOFINSST {
  core::Currency vBC;
  core::Currency pCOFINS;
  core::Currency qBCProd;
  core::Currency vAliqProd;
  core::Currency vCOFINS;
  std::string indSomaCOFINSST;  // "1" when vCOFINS adds to the note's total
  bool operator==(const TCOFINSST&) const = default;
};

// Service tax.
struct TISSQN {
  core::Currency vBC;
  core::Currency vAliq;
  core::Currency vISSQN;
  int cMunFG = 0;
  std::string cListServ;
  TnfeISSQNcSitTrib cSitTrib = ISSQNcSitTribVazio;
  core::Currency vDeducao;
  core::Currency vOutro;
  core::Currency vDescIncond;
  core::Currency vDescCond;
  TnfeindISSRet indISSRet = iirSim;
  core::Currency vISSRet;
  CodigoNFe<TnfeindISS> indISS = iiExigivel;
  std::string cServico;
  int cMun = 0;
  int cPais = 0;
  std::string nProcesso;
  CodigoNFe<TnfeindIncentivo> indIncentivo = iiSim;
  bool operator==(const TISSQN&) const = default;
};

// Interstate sale to a final consumer: the destination state's share.
struct TICMSUFDest {
  core::Currency vBCUFDest;
  core::Currency vBCFCPUFDest;
  core::Currency pFCPUFDest;
  core::Currency pICMSUFDest;
  core::Currency pICMSInter;
  core::Currency pICMSInterPart;
  core::Currency vFCPUFDest;
  core::Currency vICMSUFDest;
  core::Currency vICMSUFRemet;
  bool operator==(const TICMSUFDest&) const = default;
};

struct TImposto {
  core::Currency vTotTrib;
  TICMS ICMS;
  TIPI IPI;
  TII II;
  TPIS PIS;
  TPISST PISST;
  TCOFINS COFINS;
  TCOFINSST COFINSST;
  TISSQN ISSQN;
  TICMSUFDest ICMSUFDest;
  bool operator==(const TImposto&) const = default;
};

}  // namespace kvt::nfe
