#pragma once
// A thread that runs requests, and with them the embedded engine, which
// parses and optimises a statement by recursion on the caller's stack.
// std::thread takes the process's default stack, which follows "ulimit -s"
// and may be small; these threads always get kPilhaThreadMotor.
//
// Measured on an HTTP worker with the embedded engine, a whole GetDados
// request of each of the largest search conditions the server accepts
// (core/sql/condicao_livre.h: 500 operators, every sign of a glued run
// counted, 32 nested parentheses or calls), the smallest stack that runs it
// in steps of 32 KB: 499 concatenations need the most, 672 KB (640 KB
// crashes); an IN list of 500 values 256 KB; 500 additions 224 KB; 250
// ORs 160 KB; a run of 498 glued signs ("-+-+...") 128 KB, alone, inside
// 32 parentheses or 32 nested calls alike; 499 NOTs 96 KB. 8 MB leaves
// more than twelve times the largest. (Without the bounds, 7,000
// concatenations took more than 8 MB, and 3,990 pairs of glued signs
// crash a 1 MB stack.)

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
