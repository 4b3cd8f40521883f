#include "core/text/processador.h"

namespace kvt::core {

bool ProcessadorTemAvx2() {
#if defined(__x86_64__) && defined(__GNUC__)
  static const bool tem = (__builtin_cpu_init(), __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt"));
  return tem;
#else
  return false;
#endif
}

}  // namespace kvt::core
