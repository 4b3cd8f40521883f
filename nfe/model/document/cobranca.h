#pragma once
// Billing (invoice and instalments) and the means of payment of a note.

#include <string>
#include <vector>

#include "core/money/currency.h"
#include "core/types/date_time.h"
#include "nfe/model/codes/documento.h"

namespace kvt::nfe {

struct TFat {
  std::string nFat;
  core::Currency vOrig;
  core::Currency vDesc;
  core::Currency vLiq;
  bool operator==(const TFat&) const = default;
};

// One instalment.
struct TDupCollectionItem {
  std::string nDup;
  core::DateTime dVenc;
  core::Currency vDup;
  bool operator==(const TDupCollectionItem&) const = default;
};
using TDupCollection = std::vector<TDupCollectionItem>;

struct TCobr {
  TFat Fat;
  TDupCollection Dup;
  bool operator==(const TCobr&) const = default;
};

// One means of payment (detPag).
struct TpagCollectionItem {
  CodigoNFe<TnfeIndicadorPagamento> indPag = ipNenhum;
  CodigoNFe<TnfeFormaPagamento> tPag = fpDinheiro;
  core::Currency vPag;
  CodigoNFe<TtpIntegra> tpIntegra = tiNaoInformado;
  std::string CNPJ;  // card operator
  CodigoNFe<TnfeBandeiraCartao> tBand = bcVisa;
  std::string cAut;  // card authorisation code
  // Later additions of the layout.
  std::string xPag;  // what an "other" means of payment is
  core::DateTime dPag;
  std::string CNPJPag;  // the payment's transactor, and its state
  std::string UFPag;
  std::string CNPJReceb;  // who received the payment
  std::string idTermPag;  // the payment terminal
  bool operator==(const TpagCollectionItem&) const = default;
};

// The payments and the change given.
struct TpagCollection {
  core::Currency vTroco;
  std::vector<TpagCollectionItem> Items;

  TpagCollectionItem& Add() { return Items.emplace_back(); }
  int Count() const { return static_cast<int>(Items.size()); }
  TpagCollectionItem& operator[](std::size_t indice) { return Items.at(indice); }
  const TpagCollectionItem& operator[](std::size_t indice) const { return Items.at(indice); }

  bool operator==(const TpagCollection&) const = default;
};

}  // namespace kvt::nfe
