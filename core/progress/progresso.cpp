/*
 * Keeps one progress state and a nesting counter behind a single mutex. Each begin raises the
 * counter and needs its own end; otherwise the outermost level is never reached again and the
 * progress stays open.
 */
#include "core/progress/progresso.h"

#include "core/log/server_log.h"

namespace kvt::core {

void Progresso::IniciarProgresso(int passos, const std::string& texto) {
  std::lock_guard lock(mutex_);
  if (++nivel_ > 1) return;
  estado_.ativo = true;
  estado_.continuo = passos <= 0;
  // An endless progress still gets a ceiling, where AvancarProgresso stops counting.
  estado_.passos = passos <= 0 ? 100 : passos;
  estado_.posicao = 0;
  estado_.texto = texto;
  ++estado_.versao;
}

bool Progresso::IniciarProgresso(int passos, const std::string& texto, const std::function<bool()>& trabalho) {
  // The mutex is free again when this returns, so the work may itself begin, advance or end
  // progress without deadlocking.
  IniciarProgresso(passos, texto);
  bool resultado = false;
  try {
    resultado = trabalho ? trabalho() : false;
  } catch (const std::exception& e) {
    AddLog("%s", e.what());
    resultado = false;
  }
  FinalizarProgresso("");
  return resultado;
}

void Progresso::AvancarProgresso(const std::string& texto) {
  std::lock_guard lock(mutex_);
  if (nivel_ != 1) return;
  if (estado_.posicao < estado_.passos) ++estado_.posicao;
  estado_.texto = texto;
  ++estado_.versao;
}

void Progresso::FinalizarProgresso(const std::string& texto) {
  std::lock_guard lock(mutex_);
  if (nivel_ == 0) return;
  if (nivel_ == 1) {
    estado_.texto = texto;
    // Fills the bar even when fewer steps were reported than announced.
    estado_.posicao = estado_.passos;
    estado_.ativo = false;
    ++estado_.versao;
  }
  --nivel_;
}

EstadoProgresso Progresso::Estado() const {
  std::lock_guard lock(mutex_);
  return estado_;
}

int Progresso::Nivel() const {
  std::lock_guard lock(mutex_);
  return nivel_;
}

Progresso& ProgressoServidor() {
  static Progresso progresso;
  return progresso;
}

}  // namespace kvt::core
