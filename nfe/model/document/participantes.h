#pragma once
// The parties of a note (emitter, stand-alone issuer, recipient), the
// pick-up and delivery places and the parties allowed to download it.

#include <string>
#include <vector>

#include "core/money/currency.h"
#include "core/types/date_time.h"
#include "nfe/model/codes/documento.h"

namespace kvt::nfe {

// Address of the emitter or of the recipient; both start in Brazil.
struct TenderEmit {
  std::string xLgr;
  std::string nro;
  std::string xCpl;
  std::string xBairro;
  int cMun = 0;  // IBGE code
  std::string xMun;
  std::string UF;  // two-letter abbreviation
  int CEP = 0;
  int cPais = 1058;
  std::string xPais = "BRASIL";
  std::string fone;
  bool operator==(const TenderEmit&) const = default;
};
using TenderDest = TenderEmit;

struct TEmit {
  std::string CNPJCPF;  // digits of a CNPJ or a CPF
  std::string xNome;
  std::string xFant;
  TenderEmit EnderEmit;
  std::string IE;
  std::string IEST;
  std::string IM;
  std::string CNAE;
  CodigoNFe<TnfeCRT> CRT = crtRegimeNormal;
  bool operator==(const TEmit&) const = default;
};

// Stand-alone issue by the tax authority.
struct TAvulsa {
  std::string CNPJ;
  std::string xOrgao;
  std::string matr;
  std::string xAgente;
  std::string fone;
  std::string UF;
  std::string nDAR;
  core::DateTime dEmi;
  core::Currency vDAR;
  std::string repEmi;
  core::DateTime dPag;
  bool operator==(const TAvulsa&) const = default;
};

struct TDest {
  std::string CNPJCPF;
  std::string idEstrangeiro;  // foreign recipient's identifier
  std::string xNome;
  TenderDest EnderDest;
  CodigoNFe<TnfeindIEDest> indIEDest = inContribuinte;
  std::string IE;
  std::string ISUF;  // SUFRAMA registration
  std::string IM;
  std::string Email;
  bool operator==(const TDest&) const = default;
};

// Pick-up or delivery place, with whoever hands over or receives there.
struct TRetirada {
  std::string CNPJCPF;
  std::string xLgr;
  std::string nro;
  std::string xCpl;
  std::string xBairro;
  int cMun = 0;
  std::string xMun;
  std::string UF;
  // Later additions of the layout.
  std::string xNome;
  int CEP = 0;
  int cPais = 0;  // 0 when the document names no country
  std::string xPais;
  std::string fone;
  std::string email;
  std::string IE;
  bool operator==(const TRetirada&) const = default;
};
using TEntrega = TRetirada;

// A party authorised to download the document.
struct TautXMLCollectionItem {
  std::string CNPJCPF;
  bool operator==(const TautXMLCollectionItem&) const = default;
};
using TautXMLCollection = std::vector<TautXMLCollectionItem>;

}  // namespace kvt::nfe
