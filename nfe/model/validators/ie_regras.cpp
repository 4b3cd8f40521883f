// The registration formats of the 27 states, as each state's tax authority
// publishes them. Positions count from 0 over the digits of the registration.

#include "nfe/model/validators/ie_regras.h"

#include <initializer_list>

namespace kvt::nfe::detail {

namespace {

using enum MetodoDigito;

constexpr Verificador Digito(std::uint8_t posicao, std::initializer_list<std::uint8_t> pesos, MetodoDigito metodo) {
  Verificador v{posicao, {}, metodo};
  std::size_t i = 0;
  for (const std::uint8_t peso : pesos) v.pesos[i++] = peso;
  return v;
}

constexpr FormatoIE Formato(std::string_view uf, std::uint8_t tamanho, DigitosFixos fixos, Verificador primeiro) {
  return FormatoIE{uf, tamanho, fixos, {primeiro, primeiro}, 1};
}

constexpr FormatoIE Formato(std::string_view uf, std::uint8_t tamanho, DigitosFixos fixos, Verificador primeiro,
                            Verificador segundo) {
  return FormatoIE{uf, tamanho, fixos, {primeiro, segundo}, 2};
}

constexpr FormatoIE Completando(FormatoIE formato, std::uint8_t a_partir_de) {
  formato.completar_a_partir_de = a_partir_de;
  return formato;
}

constexpr FormatoIE ProdutorRural(FormatoIE formato) {
  formato.produtor_rural = true;
  return formato;
}

constexpr DigitosFixos kLivre{};
constexpr DigitosFixos Prefixo(std::string_view valores) { return {0, valores}; }

// The plain rule of most states: eight digits weighted 9 down to 2 and a
// modulus-11 check digit. The rules published as "(sum x 10) mod 11, 10
// gives 0" (AL, RN) are this same digit, since 10 is -1 modulo 11.
constexpr Verificador kNoveADois = Digito(8, {9, 8, 7, 6, 5, 4, 3, 2}, kModulo11);

// BA picks the modulus by one digit (the first of 8-digit registrations,
// the second of 9-digit ones); the last check digit is computed first and
// takes part in the other.
constexpr std::string_view kBahiaModulo10 = "0 1 2 3 4 5 8";
constexpr std::string_view kBahiaModulo11 = "6 7 9";

constexpr auto kFormatos = std::to_array<FormatoIE>({
    // AC: 01.NNN.NNN/NNN-DD
    Formato("AC", 13, Prefixo("01"), Digito(11, {4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}, kModulo11),
            Digito(12, {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}, kModulo11)),
    // AL: 24XNNNNND
    Formato("AL", 9, Prefixo("24"), kNoveADois),
    // AP: 03NNNNNND, with the constant of its number range
    Formato("AP", 9, Prefixo("03"), Digito(8, {9, 8, 7, 6, 5, 4, 3, 2}, kAmapa)),
    // AM: NN.NNN.NNN-D
    Formato("AM", 9, kLivre, kNoveADois),
    // BA: NNNNNN-DD and NNNNNNN-DD
    Formato("BA", 8, {0, kBahiaModulo10}, Digito(7, {7, 6, 5, 4, 3, 2}, kModulo10),
            Digito(6, {8, 7, 6, 5, 4, 3, 0, 2}, kModulo10)),
    Formato("BA", 8, {0, kBahiaModulo11}, Digito(7, {7, 6, 5, 4, 3, 2}, kModulo11),
            Digito(6, {8, 7, 6, 5, 4, 3, 0, 2}, kModulo11)),
    Formato("BA", 9, {1, kBahiaModulo10}, Digito(8, {8, 7, 6, 5, 4, 3, 2}, kModulo10),
            Digito(7, {9, 8, 7, 6, 5, 4, 3, 0, 2}, kModulo10)),
    Formato("BA", 9, {1, kBahiaModulo11}, Digito(8, {8, 7, 6, 5, 4, 3, 2}, kModulo11),
            Digito(7, {9, 8, 7, 6, 5, 4, 3, 0, 2}, kModulo11)),
    // CE: NNNNNNNN-D
    Formato("CE", 9, kLivre, kNoveADois),
    // DF: 07.NNNNNN.NNN-DD
    Formato("DF", 13, Prefixo("07"), Digito(11, {4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}, kModulo11),
            Digito(12, {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}, kModulo11)),
    // ES: NNNNNNNN-D
    Formato("ES", 9, kLivre, kNoveADois),
    // GO: AB.NNN.NNN-D; the state opened the 20 to 29 series after 10, 11
    // and 15.
    Formato("GO", 9, Prefixo("10 11 15 20 21 22 23 24 25 26 27 28 29"),
            Digito(8, {9, 8, 7, 6, 5, 4, 3, 2}, kGoias)),
    // MA: 12NNNNNN-D
    Formato("MA", 9, Prefixo("12"), kNoveADois),
    // MT: NNNNNNNNNN-D, shorter registrations read with zeros on the left
    Completando(Formato("MT", 11, kLivre, Digito(10, {3, 2, 9, 8, 7, 6, 5, 4, 3, 2}, kModulo11)), 9),
    // MS: 28NNNNNN-D, and the newer 50 series
    Formato("MS", 9, Prefixo("28 50"), kNoveADois),
    // MG: MMM.NNN.NNN/EE-DD. The first check digit alternates weights 1 and
    // 2 over the digits with a zero inserted after the municipality code,
    // adding the digits of each product; here the zero is folded into the
    // weights.
    Formato("MG", 13, kLivre, Digito(11, {1, 2, 1, 1, 2, 1, 2, 1, 2, 1, 2}, kModulo10Algarismos),
            Digito(12, {3, 2, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2}, kModulo11)),
    // PA: 15-NNNNNN-D
    Formato("PA", 9, Prefixo("15"), kNoveADois),
    // PB: NNNNNNNN-D
    Formato("PB", 9, kLivre, kNoveADois),
    // PR: NNN.NNNNN-DD
    Formato("PR", 10, kLivre, Digito(8, {3, 2, 7, 6, 5, 4, 3, 2}, kModulo11),
            Digito(9, {4, 3, 2, 7, 6, 5, 4, 3, 2}, kModulo11)),
    // PE: NNNNNNN-DD (eFisco) and the older NN.N.NNN.NNNNNNN-D
    Formato("PE", 9, kLivre, Digito(7, {8, 7, 6, 5, 4, 3, 2}, kModulo11), kNoveADois),
    Formato("PE", 14, kLivre, Digito(13, {5, 4, 3, 2, 1, 9, 8, 7, 6, 5, 4, 3, 2}, kModulo11MenosDez)),
    // PI: NNNNNNNN-D
    Formato("PI", 9, kLivre, kNoveADois),
    // RJ: NN.NNN.NN-D
    Formato("RJ", 8, kLivre, Digito(7, {2, 7, 6, 5, 4, 3, 2}, kModulo11)),
    // RN: 20.NNN.NNN-D and 20.N.NNN.NNN-D
    Formato("RN", 9, Prefixo("20"), kNoveADois),
    Formato("RN", 10, Prefixo("20"), Digito(9, {10, 9, 8, 7, 6, 5, 4, 3, 2}, kModulo11)),
    // RS: MMM/NNNNNND
    Formato("RS", 10, kLivre, Digito(9, {2, 9, 8, 7, 6, 5, 4, 3, 2}, kModulo11)),
    // RO: NNNNNNNNNNNNN-D, and the older MMM.NNNNN-D whose digit covers the
    // five company digits only
    Formato("RO", 14, kLivre, Digito(13, {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}, kModulo11MenosDez)),
    Formato("RO", 9, kLivre, Digito(8, {0, 0, 0, 6, 5, 4, 3, 2}, kModulo11MenosDez)),
    // RR: 24NNNNNN-D
    Formato("RR", 9, Prefixo("24"), Digito(8, {1, 2, 3, 4, 5, 6, 7, 8}, kModulo9)),
    // SC: NNN.NNN.NND
    Formato("SC", 9, kLivre, kNoveADois),
    // SP: NNN.NNN.NND.NND, and the rural producer's P-NNNNNNNN.D/NNN
    Formato("SP", 12, kLivre, Digito(8, {1, 3, 4, 5, 6, 7, 8, 10}, kRestoModulo11),
            Digito(11, {3, 2, 10, 9, 8, 7, 6, 5, 4, 3, 2}, kRestoModulo11)),
    ProdutorRural(Formato("SP", 12, kLivre, Digito(8, {1, 3, 4, 5, 6, 7, 8, 10}, kRestoModulo11))),
    // SE: NNNNNNNN-D
    Formato("SE", 9, kLivre, kNoveADois),
    // TO: NN.NNN.NNN-D, and the older AA.TT.NNNNNN-D whose type digits TT
    // do not enter the check digit
    Formato("TO", 9, kLivre, kNoveADois),
    Formato("TO", 11, {2, "01 02 03 99"}, Digito(10, {9, 8, 0, 0, 7, 6, 5, 4, 3, 2}, kModulo11)),
});

constexpr std::size_t Indice(char a, char b) {
  return static_cast<std::size_t>(a - 'A') * 26 + static_cast<std::size_t>(b - 'A');
}

bool LetraMaiuscula(char c) { return c >= 'A' && c <= 'Z'; }

// The formats of each abbreviation, found once: the table keeps the formats
// of one state next to each other.
const std::array<std::span<const FormatoIE>, 26 * 26>& IndicePorUF() {
  static const auto indice = [] {
    std::array<std::span<const FormatoIE>, 26 * 26> tabela{};
    std::size_t inicio = 0;
    while (inicio < kFormatos.size()) {
      std::size_t fim = inicio + 1;
      while (fim < kFormatos.size() && kFormatos[fim].uf == kFormatos[inicio].uf) ++fim;
      const std::string_view uf = kFormatos[inicio].uf;
      tabela[Indice(uf[0], uf[1])] = std::span<const FormatoIE>(kFormatos).subspan(inicio, fim - inicio);
      inicio = fim;
    }
    return tabela;
  }();
  return indice;
}

}  // namespace

std::span<const FormatoIE> FormatosDaUF(std::string_view uf) {
  if (uf.size() != 2 || !LetraMaiuscula(uf[0]) || !LetraMaiuscula(uf[1])) return {};
  return IndicePorUF()[Indice(uf[0], uf[1])];
}

}  // namespace kvt::nfe::detail
