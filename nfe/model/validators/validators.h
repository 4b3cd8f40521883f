#pragma once
// Checks of the identity documents an NF-e carries: company (CNPJ) and
// person (CPF) taxpayer numbers, product barcodes (GTIN) and the state
// registration (IE) of each of the 27 states.
//
// Every routine takes any text: blanks at both ends are ignored and so is
// the usual punctuation of the document (dots, dashes, slashes, and for
// CNPJ, CPF and IE blanks between the groups); any other character makes
// the document invalid. None raises and none reads outside its argument.

#include <string>
#include <string_view>

namespace kvt::nfe {

// 14 digits with both published check digits; a run of one repeated digit
// is refused even though its check digits add up.
bool ValidarCNPJ(std::string_view cnpj);

// 11 digits with both published check digits; a run of one repeated digit
// is refused.
bool ValidarCPF(std::string_view cpf);

// Chooses by the number of digits: 14 is judged as a CNPJ, 11 as a CPF,
// any other count is invalid.
bool ValidarCNPJCPF(std::string_view documento);

// The message of the barcode check, empty for a valid GTIN-8, 12, 13 or
// 14. The texts are the ones the note writer shows in its alerts.
std::string MensagemValidacaoGTIN(std::string_view gtin);

// True when MensagemValidacaoGTIN has nothing to say.
bool ValidarGTIN(std::string_view gtin);

// True for a valid GTIN whose GS1 prefix (the code padded to 14 digits:
// digits 2-4, or digits 7-9 when the first six are zeros) is not 0 and has
// been allocated by GS1.
bool ValidarPrefixoGTIN(std::string_view gtin);

// State registration `ie` checked by the rule of the state whose two-letter
// abbreviation is `uf` (letter case and surrounding blanks ignored).
// "ISENTO" (exempt, any letter case) is accepted for every state. An
// unknown abbreviation (including "EX", abroad) accepts nothing. For SP the
// rural-producer form starting with the letter P is accepted.
bool ValidarIE(std::string_view ie, std::string_view uf);

}  // namespace kvt::nfe
