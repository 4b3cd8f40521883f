#pragma once
// The checks of a business argument's meaning, made before anything is
// written: an amount paid or a quantity sold must be a finite number of the
// sign the operation implies, a date must be one the business can mean, a
// period must be one a request can answer. Each raises TExcecoesWebService
// naming what was checked (`campo`, as the user knows it: "O valor do
// pagamento", "A quantidade").

#include <cstdint>
#include <string_view>

#include "core/types/date_time.h"

namespace kvt::core {

// The largest amount one argument may carry: below it a double still holds
// every cent exactly, also in sums of many such amounts.
inline constexpr double kValorMaximo = 999999999999.99;
// The largest quantity one line or movement may carry.
inline constexpr double kQuantidadeMaxima = 999999999.0;

// The amount in whole cents (halves away from zero), checked once rounded:
// finite, above zero and at most kValorMaximo. 0,004 is no payment, though
// it is above zero as it came.
// `naoPositivo`, when given, is the whole message for an amount that is not
// above zero once rounded (a rule that has its own words for it).
std::int64_t CentavosPositivos(double valor, std::string_view campo, const char* naoPositivo = nullptr);
// The same check, for an amount the caller rounds where it stores it.
void ExigirValorPositivo(double valor, std::string_view campo);
// Finite, zero or above, and at most kValorMaximo.
void ExigirValorNaoNegativo(double valor, std::string_view campo);
// Finite, above zero and at most kQuantidadeMaxima.
void ExigirQuantidadePositiva(double quantidade, std::string_view campo);
// Finite and within [minimo, maximo].
void ExigirFaixa(double valor, double minimo, double maximo, std::string_view campo);
// A date from 01/01/1900 to 31/12/2199 (the zero date is no date).
void ExigirDataValida(DateTime data, std::string_view campo);
// Both dates valid, the start not after the end, and at most `maximoDias`
// days from one to the other.
void ExigirPeriodo(DateTime inicio, DateTime fim, int maximoDias, std::string_view campo);

// Rounded to the cent, halves away from zero, read as the decimal it was
// written as (2.675 -> 2.68).
double ArredondarCentavos(double valor);

}  // namespace kvt::core
