/*
 * Asks for AVX2 and POPCNT on the first call and keeps the answer, so later changes to the
 * environment variable have no effect.
 */
#include "core/text/processador.h"

#include <cstdlib>

namespace kvt::core {

bool ProcessadorTemAvx2() {
#if defined(__x86_64__) && defined(__GNUC__)
  static const bool tem = [] {
    const char* sem = std::getenv("KVT_SEM_AVX2");
    if (sem && *sem) return false;
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
  }();
  return tem;
#else
  return false;
#endif
}

}  // namespace kvt::core
