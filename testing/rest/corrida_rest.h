#pragma once
// Two (or more) clients sending the same request at the same moment, as
// happens when two operators press the same button: each client on its own
// HTTP connection, logged in beforehand, all released together for each
// round. The check of a round sees every reply, in client order, and reads
// the database to assert that the work was done once.
//
//   CorridaRest(Porta(), kUsuario, kSenha, 2, 20,
//               [&](int rodada) { CriarConta(rodada); },
//               [&](int, int rodada) { return ChamadaCorrida{"TdmServerFinanceiro", "EfetuarPagamento", {...}}; },
//               [&](int rodada, const std::vector<RespostaRest>& r) { EXPECT_EQ(Pagamentos(rodada), 1); });

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "testing/rest/cliente_rest.h"

namespace kvt::teste {

struct ChamadaCorrida {
  std::string classe;
  std::string metodo;  // as declared: its prefix gives the verb
  std::vector<std::string> segmentos;
  std::string corpo;
};

void CorridaRest(std::uint16_t porta, const std::string& usuario, const std::string& senha, int clientes, int rodadas,
                 const std::function<void(int rodada)>& preparar,
                 const std::function<ChamadaCorrida(int cliente, int rodada)>& chamada,
                 const std::function<void(int rodada, const std::vector<RespostaRest>& respostas)>& conferir);

// How many replies had that status.
int ContarStatus(const std::vector<RespostaRest>& respostas, int status);

struct UsuarioCorrida {
  std::string usuario;
  std::string senha;
};

// The race run once as each user in turn. Requests that lock what they
// share in one order take turns without a wait that runs out: when a user's
// rounds are over, the log may hold no lock held past its wait, no
// deadlock and no call run again for a conflict.
void CorridaSemEspera(std::uint16_t porta, const std::vector<UsuarioCorrida>& usuarios, int clientes, int rodadas,
                      const std::function<void(int rodada)>& preparar,
                      const std::function<ChamadaCorrida(int cliente, int rodada)>& chamada,
                      const std::function<void(int rodada, const std::vector<RespostaRest>& respostas)>& conferir);

}  // namespace kvt::teste
