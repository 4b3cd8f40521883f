#pragma once
// The product or service of an item, with its optional details: NVE codes,
// import declarations, export details, batches, new vehicle, medicines,
// weapons and fuel. Quantities and amounts are fixed-point with four
// decimals; the unit prices are floating point because the layout allows
// them ten decimals.

#include <string>
#include <vector>

#include "core/money/currency.h"
#include "core/types/date_time.h"
#include "nfe/model/codes/documento.h"

namespace kvt::nfe {

struct TNVECollectionItem {
  std::string NVE;
  bool operator==(const TNVECollectionItem&) const = default;
};
using TNVECollection = std::vector<TNVECollectionItem>;

// One addition of an import declaration.
struct TAdiCollectionItem {
  int nAdicao = 0;
  int nSeqAdi = 0;
  std::string cFabricante;
  core::Currency vDescDI;
  std::string nDraw;
  bool operator==(const TAdiCollectionItem&) const = default;
};
using TAdiCollection = std::vector<TAdiCollectionItem>;

// Import declaration.
struct TDICollectionItem {
  std::string nDi;
  core::DateTime dDi;
  std::string xLocDesemb;
  std::string UFDesemb;
  core::DateTime dDesemb;
  CodigoNFe<TnfeTipoViaTransp> tpViaTransp = tvMaritima;
  core::Currency vAFRMM;
  CodigoNFe<TnfeTipoIntermedio> tpIntermedio = tiContaPropria;
  std::string CNPJ;
  std::string UFTerceiro;
  std::string cExportador;
  TAdiCollection adi;
  bool operator==(const TDICollectionItem&) const = default;
};
using TDICollection = std::vector<TDICollectionItem>;

struct TdetExportCollectionItem {
  std::string nDraw;
  std::string nRE;
  std::string chNFe;
  core::Currency qExport;
  bool operator==(const TdetExportCollectionItem&) const = default;
};
using TdetExportCollection = std::vector<TdetExportCollectionItem>;

// Batch of a traced product.
struct TrastroCollectionItem {
  std::string nLote;
  core::Currency qLote;
  core::DateTime dFab;
  core::DateTime dVal;
  std::string cAgreg;
  bool operator==(const TrastroCollectionItem&) const = default;
};
using TrastroCollection = std::vector<TrastroCollectionItem>;

struct TmedCollectionItem {
  std::string cProdANVISA;
  std::string nLote;
  core::Currency qLote;
  core::DateTime dFab;
  core::DateTime dVal;
  core::Currency vPMC;
  std::string xMotivoIsencao;  // the decision that exempts a medicine from registration
  bool operator==(const TmedCollectionItem&) const = default;
};
using TmedCollection = std::vector<TmedCollectionItem>;

struct TarmaCollectionItem {
  CodigoNFe<TnfeTipoArma> tpArma = taUsoPermitido;
  std::string nSerie;
  std::string nCano;
  std::string descr;
  bool operator==(const TarmaCollectionItem&) const = default;
};
using TarmaCollection = std::vector<TarmaCollectionItem>;

// New vehicle. The layout keeps most of its numbers as texts.
struct TveicProd {
  CodigoNFe<TnfeTipoOperacao> tpOP = toVendaConcessionaria;
  std::string chassi;
  std::string cCor;
  std::string xCor;
  std::string pot;
  std::string Cilin;
  std::string pesoL;
  std::string pesoB;
  std::string nSerie;
  std::string tpComb;
  std::string nMotor;
  std::string CMT;
  std::string dist;
  int anoMod = 0;
  int anoFab = 0;
  std::string tpPint;
  int tpVeic = 0;
  int espVeic = 0;
  std::string VIN;
  CodigoNFe<TnfeCondicaoVeiculo> condVeic = cvAcabado;
  std::string cMod;
  std::string cCorDENATRAN;
  int lota = 0;
  int tpRest = 0;

  // The fuel code with its name ("02 - GASOLINA"); a code outside the
  // published table is given back as it is.
  std::string CombDescricao() const;

  bool operator==(const TveicProd&) const = default;
};

struct TCIDE {
  core::Currency qBCProd;
  core::Currency vAliqProd;
  core::Currency vCIDE;
  bool operator==(const TCIDE&) const = default;
};

struct TICMSComb {
  core::Currency vBCICMS;
  core::Currency vICMS;
  core::Currency vBCICMSST;
  core::Currency vICMSST;
  bool operator==(const TICMSComb&) const = default;
};

struct TICMSInter {
  core::Currency vBCICMSSTDest;
  core::Currency vICMSSTDest;
  bool operator==(const TICMSInter&) const = default;
};

struct TICMSCons {
  core::Currency vBCICMSSTCons;
  core::Currency vICMSSTCons;
  std::string UFcons;
  bool operator==(const TICMSCons&) const = default;
};

// Pump meter readings of a fuel sale.
struct Tencerrante {
  int nBico = 0;
  int nBomba = 0;
  int nTanque = 0;
  core::Currency vEncIni;
  core::Currency vEncFin;
  bool operator==(const Tencerrante&) const = default;
};

// A share of the fuel by its origin: imported or national, and from which
// state.
struct TorigCombCollectionItem {
  std::string indImport;  // "0" national, "1" imported
  int cUFOrig = 0;
  core::Currency pOrig;
  bool operator==(const TorigCombCollectionItem&) const = default;
};
using TorigCombCollection = std::vector<TorigCombCollectionItem>;

struct TComb {
  int cProdANP = 0;
  core::Currency pMixGN;
  std::string descANP;
  core::Currency pGLP;
  core::Currency pGNn;
  core::Currency pGNi;
  core::Currency vPart;
  std::string CODIF;
  core::Currency qTemp;
  std::string UFcons;
  TCIDE CIDE;
  TICMSComb ICMS;
  TICMSInter ICMSInter;
  TICMSCons ICMSCons;
  Tencerrante encerrante;
  core::Currency pBio;  // percentage of biofuel in the mix
  TorigCombCollection origComb;
  bool operator==(const TComb&) const = default;
};

// A presumed tax credit of the item.
struct TgCredCollectionItem {
  std::string cCredPresumido;
  core::Currency pCredPresumido;
  core::Currency vCredPresumido;
  bool operator==(const TgCredCollectionItem&) const = default;
};
using TgCredCollection = std::vector<TgCredCollectionItem>;

// The tax authority's own product code, for notes it issues itself.
struct TinfProdNFF {
  std::string cProdFisco;
  std::string cOperNFF;
  bool operator==(const TinfProdNFF&) const = default;
};

// The packing of a product sold in packs.
struct TinfProdEmb {
  std::string xEmb;
  core::Currency qVolEmb;
  std::string uEmb;
  bool operator==(const TinfProdEmb&) const = default;
};

struct TProd {
  std::string cProd;
  int nItem = 0;  // item number
  std::string cEAN;
  std::string cBarra;  // a barcode other than GTIN
  std::string xProd;
  std::string NCM;
  TNVECollection NVE;
  std::string EXTIPI;
  std::string CFOP;
  std::string uCom;
  core::Currency qCom;
  double vUnCom = 0;
  core::Currency vProd;
  std::string cEANTrib;
  std::string cBarraTrib;
  std::string uTrib;
  core::Currency qTrib;
  double vUnTrib = 0;
  core::Currency vFrete;
  core::Currency vSeg;
  core::Currency vDesc;
  core::Currency vOutro;
  CodigoNFe<TnfeIndicadorTotal> IndTot = itSomaTotalNFe;
  TDICollection DI;
  std::string xPed;
  std::string nItemPed;
  TdetExportCollection detExport;
  TrastroCollection rastro;
  TveicProd veicProd;
  TmedCollection med;
  TarmaCollection arma;
  TComb comb;
  std::string nRECOPI;
  std::string nFCI;
  std::string CEST;
  CodigoNFe<TnfeIndEscala> indEscala = ieNenhum;
  std::string CNPJFab;
  std::string cBenef;
  TgCredCollection gCred;
  TinfProdNFF infProdNFF;
  TinfProdEmb infProdEmb;
  bool operator==(const TProd&) const = default;
};

}  // namespace kvt::nfe
