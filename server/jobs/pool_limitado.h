#pragma once
// A fixed set of costly objects lent to one borrower at a time (the route
// providers of the fare computation, for instance). The pool is filled once
// at start; a borrower waits for a free object at most as long as it says,
// and gives the object back by dropping its loan. The lock is held only
// while an object is picked or returned, never while it is in use.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace kvt::server::jobs {

template <typename T>
class PoolLimitado {
 public:
  // One object lent out; gives it back when it ends. Empty when nothing was
  // lent (the pool is empty or nothing got free in time).
  class Emprestimo {
   public:
    Emprestimo() = default;
    Emprestimo(Emprestimo&& outro) noexcept
        : pool_(std::exchange(outro.pool_, nullptr)), item_(std::exchange(outro.item_, nullptr)) {}
    Emprestimo& operator=(Emprestimo&& outro) noexcept {
      if (this != &outro) {
        Devolver();
        pool_ = std::exchange(outro.pool_, nullptr);
        item_ = std::exchange(outro.item_, nullptr);
      }
      return *this;
    }
    Emprestimo(const Emprestimo&) = delete;
    Emprestimo& operator=(const Emprestimo&) = delete;
    ~Emprestimo() { Devolver(); }

    explicit operator bool() const { return item_ != nullptr; }
    T& operator*() const { return *item_; }
    T* operator->() const { return item_; }

    // Gives the object back before the loan ends.
    void Devolver() {
      if (item_) pool_->Receber(item_);
      pool_ = nullptr;
      item_ = nullptr;
    }

   private:
    friend class PoolLimitado;
    Emprestimo(PoolLimitado* pool, T* item) : pool_(pool), item_(item) {}
    PoolLimitado* pool_ = nullptr;
    T* item_ = nullptr;
  };

  PoolLimitado() = default;
  // Every loan must have ended before the pool does.
  ~PoolLimitado() = default;
  PoolLimitado(const PoolLimitado&) = delete;
  PoolLimitado& operator=(const PoolLimitado&) = delete;

  // Adds an object, free at once.
  void Adicionar(std::unique_ptr<T> item) {
    {
      const std::lock_guard<std::mutex> trava(mutex_);
      livres_.push_back(item.get());
      itens_.push_back(std::move(item));
    }
    livre_.notify_one();
  }

  std::size_t Tamanho() const {
    const std::lock_guard<std::mutex> trava(mutex_);
    return itens_.size();
  }
  std::size_t Livres() const {
    const std::lock_guard<std::mutex> trava(mutex_);
    return livres_.size();
  }

  // A free object, waiting up to `espera` for one to be given back; the
  // object goes out as soon as it is free. An empty pool answers at once.
  Emprestimo Emprestar(std::chrono::milliseconds espera) {
    std::unique_lock<std::mutex> trava(mutex_);
    if (itens_.empty()) return {};
    if (!livre_.wait_for(trava, espera, [this] { return !livres_.empty(); })) return {};
    // The object that has been free the longest goes first.
    T* item = livres_.front();
    livres_.erase(livres_.begin());
    return Emprestimo(this, item);
  }

 private:
  void Receber(T* item) {
    {
      const std::lock_guard<std::mutex> trava(mutex_);
      livres_.push_back(item);
    }
    livre_.notify_one();
  }

  mutable std::mutex mutex_;
  std::condition_variable livre_;
  std::vector<std::unique_ptr<T>> itens_;
  std::vector<T*> livres_;
};

}  // namespace kvt::server::jobs
