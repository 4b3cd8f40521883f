#pragma once
// One item (det) of a note: its product and its taxes.

#include <string>
#include <vector>

#include "core/money/currency.h"
#include "nfe/model/document/complementos.h"
#include "nfe/model/document/impostos.h"
#include "nfe/model/document/produto.h"

namespace kvt::nfe {

// Free fields of one item, for the taxpayer and for the tax authority;
// an empty name stands for a field the item does not have.
struct TobsItem {
  TobsContCollectionItem obsCont;
  TobsFiscoCollectionItem obsFisco;
  bool operator==(const TobsItem&) const = default;
};

struct TDetCollectionItem {
  TProd Prod;
  TImposto Imposto;
  core::Currency pDevol;     // percentage of the goods returned
  core::Currency vIPIDevol;  // IPI returned
  std::string infAdProd;     // additional information of the item
  TobsItem obsItem;
  bool operator==(const TDetCollectionItem&) const = default;
};
using TDetCollection = std::vector<TDetCollectionItem>;

}  // namespace kvt::nfe
