#pragma once
// A thread that runs requests, and with them the embedded engine, which
// parses and optimises a statement by recursion on the caller's stack.
// std::thread takes the process's default stack, which follows "ulimit -s"
// and may be small; these threads always get kPilhaThreadMotor. Measured on
// an HTTP worker with the embedded engine, the largest search conditions
// the server accepts (core/sql/condicao_livre.h: 500 operators, 32 nested
// parentheses or calls) run within 768 KB and not within 512 KB; 8 MB
// leaves ten times that. (Without the bounds, 7,000 concatenations took
// more than 8 MB.)

#include <cstddef>
#include <functional>

#include <pthread.h>

namespace kvt::core::db {

inline constexpr std::size_t kPilhaThreadMotor = std::size_t{8} << 20;

class ThreadMotor {
 public:
  ThreadMotor() = default;
  // Starts `corpo` on a new thread; raises std::system_error when it cannot.
  explicit ThreadMotor(std::function<void()> corpo, std::size_t pilha = kPilhaThreadMotor);
  ThreadMotor(ThreadMotor&& outra) noexcept;
  ThreadMotor& operator=(ThreadMotor&& outra) noexcept;
  ThreadMotor(const ThreadMotor&) = delete;
  ThreadMotor& operator=(const ThreadMotor&) = delete;
  ~ThreadMotor();  // joins a thread still running

  bool joinable() const { return ativa_; }
  void join();

 private:
  pthread_t id_{};
  bool ativa_ = false;
};

}  // namespace kvt::core::db
