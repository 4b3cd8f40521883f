/*
 * Checks coded identifiers by arithmetic and by constant tables, without keeping state or
 * reporting why a value failed. The country and municipality checks consult their exception tables
 * before computing a check digit, because listed codes are accepted whatever their last digit. The
 * municipality check also relies on the state-code check from the states header. The other checks
 * stand alone.
 */
#include "nfe/model/codes/validacoes.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "nfe/model/codes/estados.h"

namespace kvt::nfe {
namespace {

bool Digito(char c) { return c >= '0' && c <= '9'; }

// Country codes that carry no check digit, in ascending order.
constexpr int kPaisesSemDigito[] = {
    132, 175, 230, 310, 370, 400, 418, 434, 477, 531, 590, 639, 647, 655, 698, 728, 736, 779, 809,
    817, 833, 850, 876, 884, 906, 930, 973, 981, 1015, 1058, 1082, 1112, 1155, 1198, 1279, 1376,
    1414, 1457, 1490, 1504, 1508, 1511, 1538, 1546, 1589, 1600, 1619, 1635, 1651, 1694, 1732, 1775,
    1830, 1872, 1902, 1937, 1953, 1961, 1988, 1996, 2291, 2321, 2356, 2399, 2402, 2437, 2445, 2453,
    2461, 2470, 2496, 2518, 2534, 2550, 2593, 2674, 2712, 2755, 2810, 2852, 2895, 2917, 2933, 2976,
    3018, 3050, 3093, 3131, 3174, 3255, 3298, 3310, 3344, 3379, 3417, 3450, 3514, 3557, 3573, 3595,
    3611, 3654, 3697, 3727, 3751, 3794, 3832, 3867, 3913, 3964, 3999, 4030, 4111, 4200, 4235, 4260,
    4278, 4316, 4340, 4383, 4405, 4421, 4456, 4472, 4499, 4502, 4525, 4553, 4588, 4618, 4642, 4677,
    4723, 4740, 4766, 4774, 4855, 4880, 4901, 4936, 4944, 4952, 4979, 4985, 4995, 5010, 5053, 5070,
    5088, 5118, 5177, 5215, 5258, 5282, 5312, 5355, 5380, 5428, 5452, 5487, 5517, 5568, 5665, 5738,
    5754, 5762, 5800, 5860, 5894, 5932, 5991, 6033, 6076, 6114, 6238, 6254, 6289, 6408, 6475, 6602,
    6653, 6700, 6750, 6769, 6777, 6781, 6858, 6874, 6904, 6912, 6955, 6971, 7005, 7056, 7102, 7153,
    7285, 7315, 7358, 7370, 7412, 7447, 7480, 7501, 7544, 7560, 7595, 7641, 7676, 7706, 7722, 7765,
    7803, 7820, 7838, 7889, 7919, 7951, 8001, 8052, 8109, 8150, 8206, 8230, 8249, 8273, 8281, 8311,
    8338, 8451, 8478, 8486, 8508, 8583, 8630, 8664, 8702, 8737, 8885, 8907,
};
// Only the count is checked here; the ascending order that the binary search depends on has to be
// kept by hand when a code is added.
static_assert(std::size(kPaisesSemDigito) == 240);

// The municipal service list, as runs of consecutive item codes.
struct Faixa {
  int primeiro;
  int ultimo;
};
// Both ends of a run are included. Gaps are refused: 713 and 716 are items, 714 and 715 are not.
constexpr Faixa kListaServicos[] = {
    {101, 108},   {201, 201},   {302, 305},   {401, 423},   {501, 509},   {601, 605},   {701, 713},
    {716, 722},   {801, 802},   {901, 903},   {1001, 1010}, {1101, 1104}, {1201, 1217}, {1302, 1305},
    {1401, 1413}, {1501, 1518}, {1601, 1601}, {1701, 1706}, {1708, 1724}, {1801, 1801}, {1901, 1901},
    {2001, 2003}, {2101, 2101}, {2201, 2201}, {2301, 2301}, {2401, 2401}, {2501, 2504}, {2601, 2601},
    {2701, 2701}, {2801, 2801}, {2901, 2901}, {3001, 3001}, {3101, 3101}, {3201, 3201}, {3301, 3301},
    {3401, 3401}, {3501, 3501}, {3601, 3601}, {3701, 3701}, {3801, 3801}, {3901, 3901}, {4001, 4001},
};

// Municipalities created with codes whose check digit does not add up; a
// code sharing the first six digits of one of them is valid only when it
// is that very code.
constexpr int kMunicipiosExcecao[] = {2201919, 2202251, 2201988, 2611533, 3117836,
                                      3152131, 4305871, 5203939, 5203962};
constexpr int kMunicipioExterior = 9999999;
// The last weight is zero, so the check digit itself adds nothing to the sum.
constexpr int kPesosMunicipio[] = {1, 2, 1, 2, 1, 2, 0};

// A linear search, so the list needs no order; the municipality exceptions are not sorted.
template <typename Lista>
bool Contem(const Lista& lista, int valor) {
  return std::find(std::begin(lista), std::end(lista), valor) != std::end(lista);
}

bool MesmoPrefixoDeExcecao(int codigo) {
  // Dividing by ten drops the check digit, leaving the first six digits to compare.
  return std::any_of(std::begin(kMunicipiosExcecao), std::end(kMunicipiosExcecao),
                     [codigo](int excecao) { return excecao / 10 == codigo / 10; });
}

}  // namespace

bool ValidarAnoMes(std::string_view ano_mes) {
  // The length test comes first, so the indexing below stays inside the text.
  if (ano_mes.size() != 4 || !std::all_of(ano_mes.begin(), ano_mes.end(), Digito)) return false;
  const int mes = (ano_mes[2] - '0') * 10 + (ano_mes[3] - '0');
  return mes >= 1 && mes <= 12;
}

// Both 0 and 1 mean an accepted code, so compare the result with -1 rather than testing it as a
// boolean.
int ValidarCodigoPais(int codigo) {
  if (codigo < 0) return -1;
  const int quatro = codigo % 10000;
  if (std::binary_search(std::begin(kPaisesSemDigito), std::end(kPaisesSemDigito), quatro)) return 1;
  const int d1 = quatro / 1000, d2 = quatro / 100 % 10, d3 = quatro / 10 % 10, d4 = quatro % 10;
  // The first three digits weigh 4, 3 and 2. For 1236 the sum is 4 + 6 + 6 = 16, the remainder 5
  // and the expected digit 6, so the result is 0; 1234 gives -1.
  const int resto = (d1 * 4 + d2 * 3 + d3 * 2) % 11;
  // Remainders 0 and 1 would give 11 and 10, which are not single digits, so they count as 0.
  const int esperado = resto < 2 ? 0 : 11 - resto;
  return d4 == esperado ? 0 : -1;
}

bool CodigoListaServicoValido(int codigo) {
  return std::any_of(std::begin(kListaServicos), std::end(kListaServicos),
                     [codigo](Faixa f) { return codigo >= f.primeiro && codigo <= f.ultimo; });
}

bool ValidarCodigoMunicipio(int codigo) {
  // These codes would fail the check digit below, so they have to be accepted first.
  if (codigo == kMunicipioExterior || Contem(kMunicipiosExcecao, codigo)) return true;
  if (codigo < 1000000 || codigo > 9999999) return false;
  // The exact exceptions have already returned. 2201911 is refused here although its check digit
  // adds up, because 220191 belongs to 2201919.
  if (MesmoPrefixoDeExcecao(codigo)) return false;
  if (!ValidarCodigoUF(codigo / 100000) || codigo / 10 % 10000 == 0) return false;

  std::array<int, 7> digitos{};
  // Fills the digits from right to left, so index 0 holds the leftmost one.
  for (int i = 6, resto = codigo; i >= 0; --i, resto /= 10) digitos[static_cast<std::size_t>(i)] = resto % 10;
  int soma = 0;
  for (std::size_t i = 0; i < digitos.size(); ++i) {
    const int produto = digitos[i] * kPesosMunicipio[i];
    // A two-digit product counts as the sum of its digits. For 3550308 the terms are 3, 1, 5, 0, 3
    // and 0, which make 12, so the expected digit is 8.
    soma += produto < 10 ? produto : produto / 10 + produto % 10;
  }
  // The outer remainder turns 10 into 0 when the sum is a multiple of ten.
  const int esperado = (10 - soma % 10) % 10;
  return digitos[6] == esperado;
}

bool ValidarISUF(std::string_view isuf) {
  std::array<int, 9> d{};
  std::size_t total = 0;
  for (char c : isuf) {
    // Every character other than a digit is skipped, letters included.
    if (!Digito(c)) continue;
    if (total == d.size()) return false;  // more than nine digits
    d[total++] = c - '0';
  }
  // Fewer than nine digits fail here, an empty text among them.
  if (total != d.size()) return false;
  int soma = 0;
  // The weights run from 9 down to 2. For "20.1234.564" the sum is 95, the remainder 7 and the
  // check digit 11 - 7 = 4.
  for (std::size_t i = 0; i < 8; ++i) soma += d[i] * static_cast<int>(9 - i);
  const int digito = 11 - soma % 11;
  return d[8] == (digito >= 10 ? 0 : digito);
}

bool ValidarModeloNFReferenciada(int modelo, double versao) {
  if (versao < 4) return modelo == 1;
  return modelo == 1 || modelo == 2;
}

}  // namespace kvt::nfe
