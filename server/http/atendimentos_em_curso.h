#pragma once
// The requests being answered now, by whom and on which path, so that a
// stop that does not end in its time can say what was still running.

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace kvt::server::http {

class AtendimentosEmCurso {
 public:
  // While it lives, its request counts as running.
  class Registro {
   public:
    Registro(AtendimentosEmCurso& atendimentos, std::string descricao);
    ~Registro();
    Registro(const Registro&) = delete;
    Registro& operator=(const Registro&) = delete;

   private:
    AtendimentosEmCurso& atendimentos_;
    std::uint64_t id_;
  };

  // One line for each request running now, the oldest first: what it is and
  // for how many seconds it has run.
  std::vector<std::string> Descrever() const;

 private:
  struct Atendimento {
    std::string descricao;
    std::chrono::steady_clock::time_point inicio;
  };
  mutable std::mutex mutex_;
  std::unordered_map<std::uint64_t, Atendimento> atendimentos_;
  std::uint64_t proximoId_ = 1;
};

}  // namespace kvt::server::http
