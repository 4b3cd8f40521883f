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
// blanks, the way it is judged.
std::string_view Normalizar(std::string_view gtin, std::string& buffer) {
  buffer.clear();
  for (const char c : gtin) {
    if (c != '.' && c != '/' && c != '-') buffer.push_back(c);
  }
  return core::TrimView(buffer);
}

bool SoDigitos(std::string_view texto) {
  return std::all_of(texto.begin(), texto.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Weights 3 and 1 alternate from the rightmost digit before the check digit;
// the check digit brings the sum up to a multiple of ten.
bool ConfereDigitoGS1(std::string_view codigo) {
  unsigned soma = 0;
  unsigned peso = 3;
  for (std::size_t i = codigo.size() - 1; i-- > 0;) {
    soma += static_cast<unsigned>(codigo[i] - '0') * peso;
    peso = 4 - peso;
  }
  const unsigned digito = (10 - soma % 10) % 10;
  return digito == static_cast<unsigned>(codigo.back() - '0');
}

unsigned PrefixoGS1(std::string_view codigo) {
  std::string completo(14 - codigo.size(), '0');
  completo += codigo;
  const std::size_t inicio = completo.compare(0, 6, "000000") == 0 ? 6 : 1;
  return static_cast<unsigned>((completo[inicio] - '0') * 100 + (completo[inicio + 1] - '0') * 10 +
                               (completo[inicio + 2] - '0'));
}

bool PrefixoAlocado(unsigned prefixo) {
  return std::any_of(kPrefixosGS1.begin(), kPrefixosGS1.end(),
                     [prefixo](const Faixa& f) { return prefixo >= f.de && prefixo <= f.ate; });
}

}  // namespace

std::string MensagemValidacaoGTIN(std::string_view gtin) {
  std::string buffer;
  const std::string_view codigo = Normalizar(gtin, buffer);
  if (!SoDigitos(codigo)) return "Código GTIN inválido, o código GTIN deve conter somente números.";
  const std::size_t n = codigo.size();
  if (n != 8 && n != 12 && n != 13 && n != 14)
    return "Código GTIN inválido, o código GTIN deve ter 8, 12, 13 ou 14 caracteres.";
  if (!ConfereDigitoGS1(codigo)) return "Código GTIN inválido.";
  return {};
}

bool ValidarGTIN(std::string_view gtin) { return MensagemValidacaoGTIN(gtin).empty(); }

bool ValidarPrefixoGTIN(std::string_view gtin) {
  if (!ValidarGTIN(gtin)) return false;
  std::string buffer;
  const unsigned prefixo = PrefixoGS1(Normalizar(gtin, buffer));
  return prefixo != 0 && PrefixoAlocado(prefixo);
}

}  // namespace kvt::nfe
