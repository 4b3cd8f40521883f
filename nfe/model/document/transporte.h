/*
 * Holds the transport group of a note as nested values, with TTransp as its root. Volumes,
 * trailers and seals are vectors, so a note can have none or several of each, and equality depends
 * on their order. Nothing here checks that the chosen freight mode agrees with the parts filled
 * in.
 */
#pragma once
// Transport of the goods: carrier, retained ICMS on the freight, vehicles
// and volumes.

#include <string>
#include <vector>

#include "core/money/currency.h"
#include "nfe/model/codes/documento.h"

namespace kvt::nfe {

// Carrier.
struct TTransporta {
  std::string CNPJCPF;
  std::string xNome;
  std::string IE;
  std::string xEnder;
  std::string xMun;
  std::string UF;
  bool operator==(const TTransporta&) const = default;
};

// ICMS retained on the transport service.
struct TretTransp {
  core::Currency vServ;
  core::Currency vBCRet;
  core::Currency pICMSRet;
  // Stored, not derived: changing vBCRet or pICMSRet does not update it.
  core::Currency vICMSRet;
  std::string CFOP;
  int cMunFG = 0;
  bool operator==(const TretTransp&) const = default;
};

// Towing vehicle; a trailer has the same fields.
struct TveicTransp {
  std::string placa;
  std::string UF;
  std::string RNTC;
  bool operator==(const TveicTransp&) const = default;
};

// A type apart from TveicTransp despite the equal fields, so one can't be assigned to the other; a
// field added to one has to be added to the other by hand.
struct TreboqueCollectionItem {
  std::string placa;
  std::string UF;
  std::string RNTC;
  bool operator==(const TreboqueCollectionItem&) const = default;
};
using TreboqueCollection = std::vector<TreboqueCollectionItem>;

struct TLacresCollectionItem {
  std::string nLacre;
  bool operator==(const TLacresCollectionItem&) const = default;
};
using TLacresCollection = std::vector<TLacresCollectionItem>;

struct TVolCollectionItem {
  int qVol = 0;
  std::string esp;
  std::string marca;
  std::string nVol;
  core::Currency pesoL;
  core::Currency pesoB;
  // Seals belong to their volume, so copying or erasing a volume takes its seals along.
  TLacresCollection Lacres;
  bool operator==(const TVolCollectionItem&) const = default;
};
using TVolCollection = std::vector<TVolCollectionItem>;

struct TTransp {
  // A new note already carries this mode, so a different one has to be set explicitly.
  CodigoNFe<TnfeModalidadeFrete> modFrete = mfContaEmitente;
  TTransporta Transporta;
  TretTransp retTransp;
  TveicTransp veicTransp;
  TVolCollection Vol;
  TreboqueCollection Reboque;
  std::string vagao;
  std::string balsa;
  bool operator==(const TTransp&) const = default;
};

}  // namespace kvt::nfe
