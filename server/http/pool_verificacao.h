#pragma once
// Password hashes (Argon2id, tens of megabytes and tens of milliseconds
// each) run on a few threads of their own, with a short queue. A worker
// thread that needs one waits for its result; when the threads and the
// queue are all taken, it is told at once and answers "busy" instead of
// waiting. So a flood of logins ties up at most a few worker threads, and
// requests that need no hash (a session, a login verified a moment ago)
// are never queued behind hashing.

#include <atomic>
#include <functional>
#include <optional>

#include "server/http/pool_trabalho.h"

namespace kvt::server::http {

class PoolVerificacao {
 public:
  PoolVerificacao(int simultaneas, int emEspera);

  // The result of `calculo`, computed on one of the pool's threads (its
  // exception, if it throws); nothing when the pool has no room.
  std::optional<bool> Executar(const std::function<bool()>& calculo);

 private:
  const int capacidade_;  // running and waiting together
  std::atomic<int> admitidas_{0};
  PoolTrabalho threads_;  // last: its threads end before the rest goes
};

}  // namespace kvt::server::http
