#pragma once
// A read whose empty answer decides something ("no such employee", "no such
// row"). The engine may answer a read with no row while another transaction
// takes or lets go of its lock on that row, in any transaction mode, and
// the row is there for the next read; a miss is believed only once the read
// found nothing a few times running.

namespace kvt::core::db {

inline constexpr int kLeiturasAteVazio = 3;

// Runs `ler` until it answers something true (a key other than zero, a row
// found), at most kLeiturasAteVazio times; answers the last answer.
template <typename Leitura>
auto LerSemSalto(Leitura&& ler) {
  for (int leitura = 1;; ++leitura) {
    auto resposta = ler();
    if (static_cast<bool>(resposta) || leitura >= kLeiturasAteVazio) return resposta;
  }
}

}  // namespace kvt::core::db
