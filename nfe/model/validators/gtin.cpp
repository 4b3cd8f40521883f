// Product barcodes: GTIN-8, GTIN-12 (UPC-A), GTIN-13 (EAN) and GTIN-14, with
// the GS1 check digit and the GS1 prefix allocation.

#include <algorithm>
#include <array>
#include <cstdint>

#include "core/text/ascii.h"
#include "nfe/model/validators/validators.h"

namespace kvt::nfe {

namespace {

struct Faixa {
  std::uint16_t de;
  std::uint16_t ate;
};

// Three-digit prefixes GS1 has allocated, to its member organisations or to
// its own uses (restricted circulation, coupons, ISSN and ISBN), in
// ascending order. A code under a prefix not listed cannot have been issued.
constexpr std::array kPrefixosGS1 = std::to_array<Faixa>({
    {0, 19},    {20, 29},   {30, 39},   {40, 49},   {50, 59},   {60, 139},  {200, 299}, {300, 379}, {380, 380},
    {383, 383}, {385, 385}, {387, 387}, {389, 389}, {390, 390}, {400, 440}, {450, 459}, {460, 469}, {470, 471},
    {474, 489}, {490, 499}, {500, 509}, {520, 521}, {528, 531}, {535, 535}, {539, 539}, {540, 549}, {560, 560},
    {569, 569}, {570, 579}, {590, 590}, {594, 594}, {599, 599}, {600, 601}, {603, 604}, {608, 609}, {611, 611},
    {613, 613}, {615, 631}, {640, 649}, {690, 699}, {700, 709}, {729, 729}, {730, 739}, {740, 746}, {750, 750},
    {754, 755}, {759, 759}, {760, 769}, {770, 771}, {773, 773}, {775, 775}, {777, 777}, {778, 779}, {780, 780},
    {784, 784}, {786, 786}, {789, 790}, {800, 839}, {840, 849}, {850, 850}, {858, 860}, {865, 865}, {867, 867},
    {868, 869}, {870, 879}, {880, 880}, {883, 885}, {888, 888}, {890, 890}, {893, 894}, {896, 896}, {899, 899},
    {900, 919}, {930, 939}, {940, 949}, {950, 952}, {955, 955}, {958, 958}, {960, 969}, {977, 979}, {980, 980},
    {981, 984}, {990, 999},
});

// The code without its dots, slashes and dashes and without surrounding
// blanks, the way it is judged; a code written without them is not copied.
std::string_view Normalizar(std::string_view gtin, std::string& buffer) {
  if (std::none_of(gtin.begin(), gtin.end(), [](char c) { return c == '.' || c == '/' || c == '-'; })) {
    return core::TrimView(gtin);
  }
  buffer.clear();
  for (const char c : gtin) {
    if (c != '.' && c != '/' && c != '-') buffer.push_back(c);
  }
  return core::TrimView(buffer);
}

// The GS1 prefix of the code padded to 14 digits: digits 2-4, or digits 7-9
// when the first six are zeros.
unsigned PrefixoGS1(std::string_view codigo) {
  const std::size_t zeros = 14 - codigo.size();
  const auto digito = [&](std::size_t i) { return i < zeros ? 0u : static_cast<unsigned>(codigo[i - zeros] - '0'); };
  std::size_t inicio = 6;
  for (std::size_t i = 0; i < 6; ++i) {
    if (digito(i) != 0) {
      inicio = 1;
      break;
    }
  }
  return digito(inicio) * 100 + digito(inicio + 1) * 10 + digito(inicio + 2);
}

// The ranges above spread over the thousand prefixes, so that a code's
// prefix is looked up at once.
constexpr std::array<bool, 1000> kAlocados = [] {
  std::array<bool, 1000> alocados{};
  for (const Faixa& f : kPrefixosGS1) {
    for (unsigned p = f.de; p <= f.ate; ++p) alocados[p] = true;
  }
  return alocados;
}();

bool PrefixoAlocado(unsigned prefixo) { return prefixo < kAlocados.size() && kAlocados[prefixo]; }

enum class FalhaGTIN { Nenhuma, NaoNumerico, Tamanho, Digito };

// Digits only, a GTIN length, and the GS1 check digit: weights 3 and 1
// alternate from the rightmost digit before the check digit, and the check
// digit brings the sum up to a multiple of ten. One pass over the code.
FalhaGTIN Conferir(std::string_view codigo) {
  const std::size_t n = codigo.size();
  unsigned soma = 0;
  bool digitos = true;
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned digito = static_cast<unsigned char>(codigo[i]) - unsigned{'0'};
    digitos = digitos && digito <= 9;
    // The check digit and every second digit before it weigh 1, the others 3.
    soma += digito * (1 + 2 * ((n - 1 - i) & 1));
  }
  if (!digitos) return FalhaGTIN::NaoNumerico;
  if (n != 8 && n != 12 && n != 13 && n != 14) return FalhaGTIN::Tamanho;
  return soma % 10 == 0 ? FalhaGTIN::Nenhuma : FalhaGTIN::Digito;
}

}  // namespace

std::string MensagemValidacaoGTIN(std::string_view gtin) {
  std::string buffer;
  switch (Conferir(Normalizar(gtin, buffer))) {
    case FalhaGTIN::NaoNumerico: return "Código GTIN inválido, o código GTIN deve conter somente números.";
    case FalhaGTIN::Tamanho: return "Código GTIN inválido, o código GTIN deve ter 8, 12, 13 ou 14 caracteres.";
    case FalhaGTIN::Digito: return "Código GTIN inválido.";
    case FalhaGTIN::Nenhuma: break;
  }
  return {};
}

bool ValidarGTIN(std::string_view gtin) {
  std::string buffer;
  return Conferir(Normalizar(gtin, buffer)) == FalhaGTIN::Nenhuma;
}

bool ValidarPrefixoGTIN(std::string_view gtin) {
  std::string buffer;
  const std::string_view codigo = Normalizar(gtin, buffer);
  if (Conferir(codigo) != FalhaGTIN::Nenhuma) return false;
  const unsigned prefixo = PrefixoGS1(codigo);
  return prefixo != 0 && PrefixoAlocado(prefixo);
}

}  // namespace kvt::nfe
