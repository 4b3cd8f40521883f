/*
 * Tracks running requests in a map under one mutex: a `Registro` adds its entry when built and
 * erases it when destroyed, and `Descrever` reports what is there.
 */
#include "server/http/atendimentos_em_curso.h"

#include <algorithm>
#include <utility>

#include "core/text/format.h"

namespace kvt::server::http {

AtendimentosEmCurso::Registro::Registro(AtendimentosEmCurso& atendimentos, std::string descricao)
    : atendimentos_(atendimentos) {
  const std::lock_guard lock(atendimentos_.mutex_);
  // Taken under the lock, so two requests with the same description still get separate entries.
  id_ = atendimentos_.proximoId_++;
  atendimentos_.atendimentos_.emplace(id_, Atendimento{std::move(descricao), std::chrono::steady_clock::now()});
}

AtendimentosEmCurso::Registro::~Registro() {
  const std::lock_guard lock(atendimentos_.mutex_);
  atendimentos_.atendimentos_.erase(id_);
}

std::vector<std::string> AtendimentosEmCurso::Descrever() const {
  std::vector<Atendimento> emCurso;
  {
    // Held just for the copy: sorting and formatting do not delay requests that start or end.
    const std::lock_guard lock(mutex_);
    for (const auto& [id, atendimento] : atendimentos_) emCurso.push_back(atendimento);
  }
  std::ranges::sort(emCurso, {}, &Atendimento::inicio);
  const auto agora = std::chrono::steady_clock::now();
  std::vector<std::string> linhas;
  for (const Atendimento& a : emCurso) {
    const double segundos = std::chrono::duration<double>(agora - a.inicio).count();
    linhas.push_back(core::Format("%s (há %.1f segundos)", a.descricao, segundos));
  }
  return linhas;
}

}  // namespace kvt::server::http
