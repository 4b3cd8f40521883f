#pragma once
// The 44-digit access key of an NF-e and its parts. Digits by position,
// from 1: 1-2 IBGE state code, 3-6 year and month of issue (YYMM), 7-20
// issuer's CNPJ (or "000" and a CPF), 21-22 model, 23-25 series, 26-34 number, 35 emission type,
// 36-43 numeric code cNF, 44 check digit.
//
// Every routine first reduces its argument to its digits, so a key may be
// written with blanks, dots or any other separators between the groups.

#include <string>
#include <string_view>

namespace kvt::nfe {

// Check digit of a key body (modulus 11, weights 2 to 9 repeating from the
// right; 0 when the remainder is 0 or 1). True only when the body has
// exactly 43 digits; a longer body still gets the digit of its first 43, a
// shorter one gets 0.
bool CalcularDigitoChave(int& digito, std::string_view corpo);

// 44 digits whose last is the check digit of the others, with a valid state
// code, year-month and issuer: a CNPJ, or "000" and a CPF.
bool ValidarChaveAcesso(std::string_view chave);

// Model digits of a valid key ("55", "65"...); empty for an invalid key.
std::string ExtrairModeloChave(std::string_view chave);

// State code of the first two digits, unvalidated; 0 when the text has
// fewer than two digits.
int ExtrairUFChave(std::string_view chave);

// Numeric code cNF: the 8 digits at 36-43, or the 6 at 38-43 for a valid
// key of model 59. 0 when the text has fewer than 43 digits.
int ExtrairCodigoNumericoChave(std::string_view chave);

// Emission-type digit (35) of a valid key of model 55 or 65, else 0.
int ExtrairTipoEmissaoChave(std::string_view chave);

// Last digit of the text; -1 when it holds no digit.
int ExtrairDigitoChave(std::string_view chave);

}  // namespace kvt::nfe
