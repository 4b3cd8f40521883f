#pragma once
// Progress of a long operation (schema update, backup, fixed-table reload),
// shown by the operator console and written to the log. Calls may nest:
// only the outermost begin opens it, steps and the end act only at the
// outermost level, inner begins and ends merely count.

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "core/text/format.h"

namespace kvt::core {

struct EstadoProgresso {
  bool ativo = false;
  bool continuo = false;  // no known number of steps: an endless bar
  int passos = 0;
  int posicao = 0;
  std::string texto;
  std::uint64_t versao = 0;  // grows with every change, for pollers
};

class Progresso {
 public:
  // Opens the progress at the outermost level (0 steps: endless).
  void IniciarProgresso(int passos, const std::string& texto);
  // Runs the work between a begin and an end and answers its result; work
  // that raises is logged with its message and answers false.
  bool IniciarProgresso(int passos, const std::string& texto, const std::function<bool()>& trabalho);
  void AvancarProgresso(const std::string& texto);
  void FinalizarProgresso(const std::string& texto);

  EstadoProgresso Estado() const;
  int Nivel() const;

 private:
  mutable std::mutex mutex_;
  EstadoProgresso estado_;
  int nivel_ = 0;
};

// The process's progress, shown by the console.
Progresso& ProgressoServidor();

}  // namespace kvt::core
