#pragma once
// A sale as a shop's client program makes it, for the benchmarks that
// measure it over REST: what it needs besides its products (the company, a
// client, a cash payment type on a bank account, a unit and the shop's
// sub-stock), and its steps (the order inserted, a line added, the totals
// recalculated, a payment condition written and linked, the order
// finished), each timed.

#include <string>

#include "core/db/connection.h"
#include "testing/rest/cliente_rest.h"

namespace kvt::bench {

struct BaseVenda {
  int empresa = 0, cliente = 0, contaBancaria = 0, tipoPagamento = 0, unidade = 0, subestoque = 0;

  // Writes them in the connection's open transaction.
  void Cadastrar(core::db::Connection& c);
};

inline constexpr int kPassosVenda = 6;
inline constexpr const char* kNomesPassosVenda[kPassosVenda] = {"insert order", "add line",       "recalculate",
                                                                "condition",    "link condition", "finish"};

// Sells `quantidade` (a number as the path writes it, "1") of `produto` to
// the base's client: the order's key, or 0 when a step failed (said on
// stderr). Without `finalizar` the order is left open after its line and
// recalculation. `tempos`, when given, gets each step's seconds.
int VenderRest(teste::ClienteRest& rest, const BaseVenda& base, int produto, const std::string& quantidade,
               bool finalizar, double* tempos = nullptr);

}  // namespace kvt::bench
