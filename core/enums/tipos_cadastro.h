#pragma once
// Enumerations of the register area. Their ordinals are stored in integer
// columns, so members are only ever appended, never reordered.

namespace kvt::core {

// Street kind of an address (NTIPO_LOGRADOURO, NTIPOENDERECO).
enum TTipoLogradouro : int {
  tlRua = 0,
  tlAvenida = 1,
  tlRodovia = 2,
  tlViaduto = 3,
  tlPraca = 4,
};

}  // namespace kvt::core
