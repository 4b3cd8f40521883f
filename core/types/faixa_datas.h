#pragma once
// The dates the business can mean. Dates from outside are accepted from
// 01/01/1900 to the last moment of 31/12/2199; the zero date 30/12/1899
// stands for "no date" where the system uses it. Anything else is an
// error, never a wrapped year.

#include "core/types/date_time.h"

namespace kvt::core {

inline constexpr double kSerialMinimoAceito = 2.0;       // 01/01/1900
inline constexpr double kSerialLimiteAceito = 109575.0;  // 01/01/2200, excluded

constexpr bool DataNaFaixaAceita(DateTime d) {
  return d.Serial() >= kSerialMinimoAceito && d.Serial() < kSerialLimiteAceito;
}
constexpr bool EhDataZero(DateTime d) { return d.Serial() == 0.0; }

}  // namespace kvt::core
