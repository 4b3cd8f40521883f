#pragma once
// Composition of the 44-digit access key of a note from its parts, and the
// source of the random numeric code cNF a key gets when its note has none.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/types/date_time.h"

namespace kvt::nfe {

// Draws a number uniformly from 0 to limite - 1 (limite > 0). Tests pin
// it; documents use SorteioCriptografico.
using SorteioUniforme = std::function<std::uint32_t(std::uint32_t limite)>;

// libsodium's randombytes_uniform: the numeric code is what keeps a key
// from being guessed, so it must not come from a predictable generator.
std::uint32_t SorteioCriptografico(std::uint32_t limite);

// The numeric code drawn for a note without one: 1 to 99,999,998.
int SortearCodigoNumerico(const SorteioUniforme& sorteio = SorteioCriptografico);

// The access key: state code (2 digits), the emission date as YYMM, the
// digits of the CNPJ/CPF left-padded with zeros to 14, model (2), series
// (3), number (9), emission type (1), numeric code (8), then the modulus-11
// check digit. A number is zero-padded on the left; one with more digits
// than its place keeps its leading digits (a negative one is read without
// its sign). Numeric code: below -2 raises EKVTDFeException "Código
// Numérico inválido, Chave não Gerada"; 0 and -1 draw a code from
// `sorteio`; -2 gives 00000000.
std::string MontarChaveAcesso(int cUF, core::DateTime dataEmissao, std::string_view cnpjCpf, int serie,
                              int numero, int tpEmis, int codigo, int modelo,
                              const SorteioUniforme& sorteio = SorteioCriptografico);

// The numeric code of a note that asks for a fixed one (-2), taken from
// the rest of its key (state, month, CNPJ/CPF, model, series, number and
// emission type): the same note always gets the same code, so writing it
// again gives the same key. Never 0, never the note's number, nor a code
// of one repeated digit or the runs 12345678 and 87654321, which the
// authorities refuse.
int CodigoNumericoDaIdentidade(int cUF, core::DateTime dataEmissao, std::string_view cnpjCpf, int serie, int numero,
                               int tpEmis, int modelo);

// The digits of a text in groups of four separated by one blank
// ("3524 0311 ... 0019").
std::string AgruparDigitosChave(std::string_view texto);

}  // namespace kvt::nfe
