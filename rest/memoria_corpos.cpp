#include "rest/memoria_corpos.h"

#include <malloc.h>

namespace kvt::rest {

void ReutilizarMemoriaDeCorpos() {
  // Setting the thresholds also stops glibc from moving them by itself,
  // which it does only after the first large buffer has been unmapped.
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
}

void DevolverMemoriaOciosa() { malloc_trim(0); }

}  // namespace kvt::rest
