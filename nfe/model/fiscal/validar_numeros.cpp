/*
 * Judges identifier numbers by length, characters, two-digit year and check digit, answering false
 * for a bad one. Some checks first reduce the text to its digits and so accept punctuation, while
 * others take the text exactly as it stands. In each of them the length is settled before digits
 * are read by position.
 */
#include "nfe/model/fiscal/validar_numeros.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "core/text/textos.h"
#include "nfe/model/validators/digitos.h"

namespace kvt::nfe {
namespace {

bool SoDigitos(std::string_view texto) {
  return std::all_of(texto.begin(), texto.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Does not check its input: callers pass two or three characters already known to be digits, so
// the sum cannot overflow.
int NumeroDe(std::string_view digitos) {
  int valor = 0;
  for (char c : digitos) valor = valor * 10 + (c - '0');
  return valor;
}

// Whether the two digits at `inicio` name a year within `margem` years of
// today's two-digit year.
bool AnoProximo(std::string_view digitos, std::size_t inicio, int margem, core::DateTime hoje) {
  const int ano = hoje.Date().year % 100;
  return std::abs(NumeroDe(digitos.substr(inicio, 2)) - ano) <= margem;
}

// Needs a text that is not empty, which the length checks of the callers ensure.
int UltimoDigito(std::string_view digitos) { return digitos.back() - '0'; }

}  // namespace

int DigitoModulo11Pesos(std::string_view digitos, int pesoInicial, int pesoFinal) {
  int soma = 0;
  int peso = pesoInicial;
  // With weights 2 to 9, "123" sums 3*2 + 2*3 + 1*4 = 16. A ninth digit would weigh 2 again.
  for (auto it = digitos.rbegin(); it != digitos.rend(); ++it) {
    const int valor = (*it >= '0' && *it <= '9') ? *it - '0' : 0;
    soma += valor * peso;
    peso = peso == pesoFinal ? pesoInicial : peso + 1;
  }
  return detail::DigitoModulo11(static_cast<unsigned>(soma));
}

bool ValidarNumeroDI(std::string_view numero, core::DateTime hoje) {
  return numero.size() == 12 && SoDigitos(numero) && AnoProximo(numero, 0, 1, hoje);
}

bool ValidarNumeroDIComDigito(std::string_view numero, core::DateTime hoje) {
  const std::string d = core::SomenteNumeros(numero, false);
  if (d.size() != 11 && d.size() != 12) return false;
  if (d[0] != '2' && d[0] != '4') return false;
  // The year starts at the second digit, after the leading "2" or "4".
  if (!AnoProximo(d, 1, 1, hoje)) return false;
  const std::string_view corpo = std::string_view(d).substr(0, d.size() - 1);
  return UltimoDigito(d) == DigitoModulo11Pesos(corpo, 2, 9);
}

bool ValidarNumeroRegistroExportacao(std::string_view numero, core::DateTime hoje) {
  if (numero.size() != 12 || !SoDigitos(numero) || !AnoProximo(numero, 0, 1, hoje)) return false;
  // Three digits cannot exceed 999, so 000 is the one sequence refused here.
  const int sequencia = NumeroDe(numero.substr(9, 3));
  return sequencia >= 1 && sequencia <= 999;
}

bool ValidarNumeroDrawback(std::string_view numero, core::DateTime hoje) {
  std::string d = core::SomenteNumeros(numero, false);
  // Drops the first two digits, so 20230012345 is judged as 230012345 and its year is read as 23.
  if (d.size() == 11) d = d.substr(2);
  if (d.size() != 9 || !AnoProximo(d, 0, 2, hoje)) return false;
  return UltimoDigito(d) == DigitoModulo11Pesos(std::string_view(d).substr(0, 8), 2, 9);
}

bool ValidarNumeroRECOPI(std::string_view numero) {
  const std::string d = core::SomenteNumeros(numero, false);
  if (d.size() != 20) return false;
  const std::string_view v = d;
  // The weights are as many as the digits, so none repeats. The second sum includes the 19th
  // digit, so the first check digit is covered by the last.
  return d[18] - '0' == DigitoModulo11Pesos(v.substr(0, 18), 1, 18) &&
         d[19] - '0' == DigitoModulo11Pesos(v.substr(0, 19), 1, 19);
}

bool ValidarNVE(std::string_view codigo) {
  if (codigo.size() != 6) return false;
  const auto letra = [](char c) { return c >= 'A' && c <= 'Z'; };
  return letra(codigo[0]) && letra(codigo[1]) && SoDigitos(codigo.substr(2));
}

}  // namespace kvt::nfe
