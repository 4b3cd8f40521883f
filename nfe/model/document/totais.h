/*
 * Holds the totals of a note as plain values, in three independent groups gathered by TTotal.
 * Nothing here adds up items or checks one total against another; whoever fills the note stores
 * each figure. Equality is memberwise throughout, so a field added to a group takes part in it
 * without further work.
 */
#pragma once
// The totals of a note: goods and ICMS, services, retained taxes.

#include "core/money/currency.h"
#include "core/types/date_time.h"
#include "nfe/model/codes/impostos.h"

namespace kvt::nfe {

struct TICMSTot {
  core::Currency vBC;
  core::Currency vICMS;
  core::Currency vICMSDeson;
  core::Currency vFCPUFDest;
  core::Currency vICMSUFDest;
  core::Currency vICMSUFRemet;
  core::Currency vFCP;
  core::Currency vBCST;
  core::Currency vST;
  core::Currency vFCPST;
  core::Currency vFCPSTRet;
  core::Currency vProd;
  core::Currency vFrete;
  core::Currency vSeg;
  core::Currency vDesc;
  core::Currency vII;
  core::Currency vIPI;
  core::Currency vIPIDevol;
  core::Currency vPIS;
  core::Currency vCOFINS;
  core::Currency vOutro;
  // Stored like the other fields: changing vProd or vDesc leaves it as it was.
  core::Currency vNF;
  core::Currency vTotTrib;
  // Monophasic fuel ICMS: quantities and amounts of the own operation, of
  // the retention and of what was retained before.
  core::Currency qBCMono;
  core::Currency vICMSMono;
  core::Currency qBCMonoReten;
  core::Currency vICMSMonoReten;
  core::Currency qBCMonoRet;
  core::Currency vICMSMonoRet;
  bool operator==(const TICMSTot&) const = default;
};

struct TISSQNtot {
  core::Currency vServ;
  core::Currency vBC;
  core::Currency vISS;
  // vPIS and vCOFINS also exist in TICMSTot; the two pairs are separate and setting one leaves the
  // other alone.
  core::Currency vPIS;
  core::Currency vCOFINS;
  core::DateTime dCompet;
  core::Currency vDeducao;
  core::Currency vOutro;
  core::Currency vDescIncond;
  core::Currency vDescCond;
  core::Currency vISSRet;
  // Starts at a real regime, so this value alone does not show that the group was filled in.
  CodigoNFe<TnfeRegTribISSQN> cRegTrib = RTISSMicroempresaMunicipal;
  bool operator==(const TISSQNtot&) const = default;
};

// IRRF and social security (vRetPrev) keep a base beside the amount; PIS, COFINS and CSLL keep the
// amount only.
struct TretTrib {
  core::Currency vRetPIS;
  core::Currency vRetCOFINS;
  core::Currency vRetCSLL;
  core::Currency vBCIRRF;
  core::Currency vIRRF;
  core::Currency vBCRetPrev;
  core::Currency vRetPrev;
  bool operator==(const TretTrib&) const = default;
};

struct TTotal {
  TICMSTot ICMSTot;
  TISSQNtot ISSQNtot;
  TretTrib retTrib;
  bool operator==(const TTotal&) const = default;
};

}  // namespace kvt::nfe
