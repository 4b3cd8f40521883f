#pragma once
// The groups after payment: additional information, export, purchase,
// sugar-cane supply and the supplementary NFC-e data.

#include <string>
#include <vector>

#include "core/money/currency.h"
#include "nfe/model/codes/documento.h"

namespace kvt::nfe {

// A free field for the taxpayer or for the tax authority.
struct TobsContCollectionItem {
  std::string xCampo;
  std::string xTexto;
  bool operator==(const TobsContCollectionItem&) const = default;
};
using TobsContCollection = std::vector<TobsContCollectionItem>;
using TobsFiscoCollectionItem = TobsContCollectionItem;
using TobsFiscoCollection = std::vector<TobsFiscoCollectionItem>;

// A legal or administrative process the note refers to.
struct TprocRefCollectionItem {
  std::string nProc;
  CodigoNFe<TnfeIndicadorProcesso> indProc = ipSEFAZ;
  std::string tpAto;  // the kind of concession act, kept as its code
  bool operator==(const TprocRefCollectionItem&) const = default;
};
using TprocRefCollection = std::vector<TprocRefCollectionItem>;

struct TInfAdic {
  std::string infAdFisco;
  std::string infCpl;
  TobsContCollection obsCont;
  TobsFiscoCollection obsFisco;
  TprocRefCollection procRef;
  bool operator==(const TInfAdic&) const = default;
};

struct TExporta {
  std::string UFembarq;
  std::string xLocEmbarq;
  std::string UFSaidaPais;
  std::string xLocExporta;
  std::string xLocDespacho;
  bool operator==(const TExporta&) const = default;
};

struct TCompra {
  std::string xNEmp;
  std::string xPed;
  std::string xCont;
  bool operator==(const TCompra&) const = default;
};

// Daily supply of sugar cane.
struct TForDiaCollectionItem {
  int dia = 0;
  double qtde = 0;  // the layout gives it ten decimals
  bool operator==(const TForDiaCollectionItem&) const = default;
};
using TForDiaCollection = std::vector<TForDiaCollectionItem>;

struct TDeducCollectionItem {
  std::string xDed;
  core::Currency vDed;
  bool operator==(const TDeducCollectionItem&) const = default;
};
using TDeducCollection = std::vector<TDeducCollectionItem>;

struct TCana {
  std::string safra;
  std::string ref;
  TForDiaCollection fordia;
  // Monthly, previous and overall totals, kept with more than four
  // decimals as the layout writes them.
  double qTotMes = 0;
  double qTotAnt = 0;
  double qTotGer = 0;
  TDeducCollection deduc;
  core::Currency vFor;
  core::Currency vTotDed;
  core::Currency vLiqFor;
  bool operator==(const TCana&) const = default;
};

// The intermediary (marketplace) through which the sale was made.
struct TinfIntermed {
  std::string CNPJ;
  std::string idCadIntTran;  // the seller's registration with it
  bool operator==(const TinfIntermed&) const = default;
};

// The company responsible for the issuing software.
struct TinfRespTec {
  std::string CNPJ;
  std::string xContato;
  std::string email;
  std::string fone;
  std::string idCSRT;    // identifier of its security code
  std::string hashCSRT;  // hash of that code with the access key
  bool operator==(const TinfRespTec&) const = default;
};

// A request to the tax authority, in a note the authority issues on the
// taxpayer's behalf.
struct TinfSolicNFF {
  std::string xSolic;
  bool operator==(const TinfSolicNFF&) const = default;
};

// Supplementary data of an NFC-e.
struct TinfNFeSupl {
  std::string qrCode;    // QR-code text
  std::string urlChave;  // consultation address of the key
  bool operator==(const TinfNFeSupl&) const = default;
};

}  // namespace kvt::nfe
