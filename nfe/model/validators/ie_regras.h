#pragma once
// The state registration rules as data. Each state publishes one or more
// formats (a length, sometimes fixed digits, one or two check digits); a
// registration is valid when it fits any format of its state. Most check
// digits are a weighted sum under a modulus, so a format is a list of
// (position, weights, method) and the few irregular rules get a method of
// their own.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace kvt::nfe::detail {

enum class MetodoDigito : std::uint8_t {
  kModulo11,           // 11 - (sum mod 11); 10 and 11 give 0
  kModulo11MenosDez,   // 11 - (sum mod 11); 10 and 11 give 0 and 1
  kRestoModulo11,      // (sum mod 11), its units digit
  kModulo10,           // 10 - (sum mod 10); 10 gives 0
  kModulo10Algarismos, // as kModulo10, summing the digits of each product
  kModulo9,            // sum mod 9
  kAmapa,              // kModulo11 with a constant added by number range (AP)
  kGoias,              // kModulo11 with 1 for remainder 1 in one range (GO)
};

// One check digit: the digit at `posicao` against the digits weighted by
// `pesos` from the first one on (a zero weight skips a digit; weights past
// the end of the registration are never used).
struct Verificador {
  std::uint8_t posicao;
  std::array<std::uint8_t, 13> pesos;
  MetodoDigito metodo;
};

// Digits that a format fixes: the digits at `posicao` must spell one of the
// space-separated entries of `valores` (all of the same width); an empty
// list fixes nothing.
struct DigitosFixos {
  std::uint8_t posicao = 0;
  std::string_view valores;
};

struct FormatoIE {
  std::string_view uf;
  std::uint8_t tamanho;
  DigitosFixos fixos;
  std::array<Verificador, 2> verificadores;
  std::uint8_t quantidade_verificadores;
  // A registration this many digits long or longer is left-padded with
  // zeros up to `tamanho`; 0 pads nothing.
  std::uint8_t completar_a_partir_de = 0;
  // The SP rural-producer form, written with a leading letter P.
  bool produtor_rural = false;
};

// The formats of one state abbreviation (upper case); empty for an
// abbreviation that is no state.
std::span<const FormatoIE> FormatosDaUF(std::string_view uf);

}  // namespace kvt::nfe::detail
