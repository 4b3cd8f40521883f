#pragma once
// One item (det) of a note: its product and its taxes.

#include <string>
#include <vector>

#include "core/money/currency.h"
#include "nfe/model/document/impostos.h"
#include "nfe/model/document/produto.h"

namespace kvt::nfe {

struct TDetCollectionItem {
  TProd Prod;
  TImposto Imposto;
  core::Currency pDevol;     // percentage of the goods returned
  core::Currency vIPIDevol;  // IPI returned
  std::string infAdProd;     // additional information of the item
  bool operator==(const TDetCollectionItem&) const = default;
};
using TDetCollection = std::vector<TDetCollectionItem>;

}  // namespace kvt::nfe
