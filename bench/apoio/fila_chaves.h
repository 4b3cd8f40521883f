#pragma once
// The keys of rows a benchmark made ready, taken one at a time by the
// measured loops' threads; the set-up adds more between figures.

#include <cstddef>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <string>

namespace kvt::bench {

class FilaChaves {
 public:
  template <typename Chaves>
  void Acrescentar(const Chaves& chaves) {
    const std::lock_guard trava(mutex_);
    chaves_.insert(chaves_.end(), chaves.begin(), chaves.end());
  }

  // The oldest key; `semChave` is the error when none is left.
  int Proxima(const char* semChave) {
    const std::lock_guard trava(mutex_);
    if (chaves_.empty()) throw std::runtime_error(semChave);
    const int chave = chaves_.front();
    chaves_.pop_front();
    return chave;
  }

  std::size_t Restantes() {
    const std::lock_guard trava(mutex_);
    return chaves_.size();
  }

 private:
  std::mutex mutex_;
  std::deque<int> chaves_;
};

}  // namespace kvt::bench
