#pragma once
// The finance area's one registration entry point: the ledgers, payments,
// payment conditions, account groups, banks, cards, cheques and commission
// closings. Called once at start, like every area's.

namespace kvt::rest {
struct Registros;
}

namespace kvt::finance {

void RegistrarFinanceiro(rest::Registros& registros);

}  // namespace kvt::finance
