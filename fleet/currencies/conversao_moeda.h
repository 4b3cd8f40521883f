#pragma once
// Amounts of a travel document posted into finance are in the company's
// default currency: converted by the quote valid at the document's date and
// rounded to the cent before the instalments are recomputed, so that they
// sum exactly to what is posted.

#include "core/types/date_time.h"

namespace kvt::core {
class RequestContext;
}

namespace kvt::fleet {

// Refuses a conversion from `moeda` into the default currency of `empresa`
// when the two differ and no quote of the pair holds at or before `data`
// (an amount without a currency, or already in the default one, needs none).
void ExigirCotacaoParaMoedaPadrao(core::RequestContext& ctx, int moeda, int empresa, core::DateTime data);

}  // namespace kvt::fleet
