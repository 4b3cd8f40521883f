#pragma once
// Amounts split by weights and compared to the cent, exactly, in Currency:
// finance's shares always add up to their total, and its tolerance of one
// cent holds at exactly one cent whatever binary value the doubles carried.

#include <span>
#include <vector>

#include "core/money/currency.h"

namespace kvt::core {

// The total shared by the weights, in their order: each share is
// total × weight / Σ weights rounded to the cent (halves away from zero),
// and the last share takes what the others left, so that the shares always
// sum to the total. Weights that sum to 0 share the total equally. No
// weight gives no share.
std::vector<Currency> DividirPorPesos(Currency total, std::span<const Currency> pesos);

// True when the two amounts differ by one cent or less (100.00 and 100.01
// are equal, 100.00 and 100.02 are not).
bool IguaisAteUmCentavo(Currency a, Currency b);
// The same for amounts read from DOUBLE PRECISION columns, each first read
// into a Currency as the decimal it was written as.
bool IguaisAteUmCentavo(double a, double b);

}  // namespace kvt::core
