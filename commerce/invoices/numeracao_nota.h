#pragma once
// The number of an invoice runs per company, model and series (the
// invoices' unique index): the next one after the highest of the series,
// past every voided range (a voided number is never used). A number the
// server gives an invoice itself is taken under the lock of its series,
// held until the transaction ends, so that two invoices made at once never
// both take the same one, and a number left by a rolled-back invoice is the
// next one again.

namespace kvt::core {
class RequestContext;
}

namespace kvt::commerce {

// The series' next number as it stands, without taking it (what a client
// is told before it writes an invoice of its own).
int ProximoNumeroNota(core::RequestContext& ctx, int empresa, int modelo, int serie);

// The series' next number, taken: the series' row is locked first (made
// when it is the series' first invoice) and the number read under that
// lock. Needs the writing transaction the invoice is stored in. A series
// row another request made at the same moment raises TExcecaoConflito:
// nothing is written yet, and the call runs again.
int TomarNumeroNota(core::RequestContext& ctx, int empresa, int modelo, int serie);

}  // namespace kvt::commerce
