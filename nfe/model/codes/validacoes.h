#pragma once
// Checks of the coded identifiers an NF-e carries besides its documents:
// year-month of referenced documents, country, municipality and
// service-list codes, the SUFRAMA registration and the model of a
// referenced paper note. (CNPJ, CPF, GTIN and state registration are in
// nfe/model/validators/validators.h.)

#include <string_view>

namespace kvt::nfe {

// Exactly four decimal digits YYMM whose month is 1 to 12; any year.
bool ValidarAnoMes(std::string_view ano_mes);

// Country code cPais: 1 when it is one of the codes accepted without a
// check digit, 0 when its check digit (the fourth digit) is right, -1 when
// it is wrong or the code is negative. Codes above 9999 are judged on their
// last four digits.
int ValidarCodigoPais(int codigo);

// Item of the municipal service list without its dot (cListServ, 101 to 4001).
bool CodigoListaServicoValido(int codigo);

// IBGE municipality code cMun: 9999999 (abroad), one of the few codes
// issued without a valid check digit, or seven digits starting with a valid
// state code, with digits 3-6 not all zero and the modulus-10 check digit.
bool ValidarCodigoMunicipio(int codigo);

// SUFRAMA registration: nine digits (punctuation ignored) whose last is the
// modulus-11 check digit of the first eight.
bool ValidarISUF(std::string_view isuf);

// Model of a referenced paper note: 1 before layout 4.00, 1 or 2 from 4.00 on.
bool ValidarModeloNFReferenciada(int modelo, double versao);

}  // namespace kvt::nfe
