#include "rest/memoria_corpos.h"

#include <malloc.h>

#include <cstdlib>

namespace kvt::rest {
namespace {

constexpr int kMantidoEmCarga = 512 * 1024 * 1024;
// While idle the free end of a heap goes back whatever its size.
constexpr int kMantidoOcioso = 0;
// A freed block this large makes the allocator look at the free end of
// the heap it came from.
constexpr std::size_t kBlocoQueDevolve = 256 * 1024;

}  // namespace

void ReutilizarMemoriaDeCorpos() {
  // Setting the thresholds also stops glibc from moving them by itself,
  // which it does only after the first large buffer has been unmapped.
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, kMantidoEmCarga);
}

void DevolverMemoriaOciosa() {
  // malloc_trim gives back the free end of the main heap only; the
  // threads' heaps keep theirs until one of their blocks is freed with the
  // lower threshold in force.
  mallopt(M_TRIM_THRESHOLD, kMantidoOcioso);
  malloc_trim(0);
}

void DevolverMemoriaDaThread() {
  // Taken from and freed to this thread's heap; volatile so that the
  // compiler keeps the pair.
  void* volatile bloco = std::malloc(kBlocoQueDevolve);
  std::free(bloco);
}

}  // namespace kvt::rest
