/*
 * Runs the same kind of request from several clients at once, round after round. CorridaRest
 * connects and warms up the clients, then for each round prepares, lets Rodada fire one request
 * per client from its own thread, and hands the replies to the check. CorridaSemEspera repeats
 * that for each user and then looks in the log for signs of lock trouble.
 */
#include "testing/rest/corrida_rest.h"

#include <gtest/gtest.h>

#include <exception>
#include <latch>
#include <memory>
#include <thread>

#include "testing/log_teste.h"

namespace kvt::teste {
namespace {

// Each client's first request pays the login; the rounds must not.
void Aquecer(std::vector<std::unique_ptr<ClienteRest>>& clientes) {
  for (auto& c : clientes) c->Get("TdmServerCorrida", "Aquecimento");
}

std::vector<RespostaRest> Rodada(std::vector<std::unique_ptr<ClienteRest>>& clientes,
                                 const std::function<ChamadaCorrida(int, int)>& chamada, int rodada) {
  const int n = static_cast<int>(clientes.size());
  std::vector<ChamadaCorrida> chamadas;
  // The calls are built here, before any thread starts, so `chamada` needs no locking and its cost
  // does not spread the requests apart.
  for (int i = 0; i < n; ++i) chamadas.push_back(chamada(i, rodada));
  // Both vectors have their full size before the threads start, and each thread writes only at its
  // own index, so no lock is needed.
  std::vector<RespostaRest> respostas(n);
  std::vector<std::exception_ptr> falhas(n);
  std::latch largada(n);
  std::vector<std::thread> threads;
  for (int i = 0; i < n; ++i) {
    threads.emplace_back([&, i] {
      try {
        // The last of the n threads to arrive frees them all; one that never arrived would leave
        // the others waiting forever.
        largada.arrive_and_wait();
        const ChamadaCorrida& c = chamadas[i];
        respostas[i] = clientes[i]->Chamar(c.classe, c.metodo, c.segmentos, c.corpo);
      } catch (...) {
        // An exception leaving a thread's function would end the whole program, so it is kept for
        // the caller's thread.
        falhas[i] = std::current_exception();
      }
    });
  }
  // All threads are joined before anything is rethrown, as they use this function's locals by
  // reference. If several failed, the lowest client index wins.
  for (std::thread& t : threads) t.join();
  for (const std::exception_ptr& f : falhas) {
    if (f) std::rethrow_exception(f);
  }
  return respostas;
}

}  // namespace

void CorridaRest(std::uint16_t porta, const std::string& usuario, const std::string& senha, int clientes, int rodadas,
                 const std::function<void(int rodada)>& preparar,
                 const std::function<ChamadaCorrida(int cliente, int rodada)>& chamada,
                 const std::function<void(int rodada, const std::vector<RespostaRest>& respostas)>& conferir) {
  std::vector<std::unique_ptr<ClienteRest>> conectados;
  for (int i = 0; i < clientes; ++i) conectados.push_back(std::make_unique<ClienteRest>(porta, usuario, senha));
  Aquecer(conectados);
  for (int rodada = 0; rodada < rodadas; ++rodada) {
    // Only `preparar` may be empty; `chamada` and `conferir` are called unchecked.
    if (preparar) preparar(rodada);
    conferir(rodada, Rodada(conectados, chamada, rodada));
  }
}

int ContarStatus(const std::vector<RespostaRest>& respostas, int status) {
  int n = 0;
  for (const RespostaRest& r : respostas) n += r.status == status ? 1 : 0;
  return n;
}

void CorridaSemEspera(std::uint16_t porta, const std::vector<UsuarioCorrida>& usuarios, int clientes, int rodadas,
                      const std::function<void(int rodada)>& preparar,
                      const std::function<ChamadaCorrida(int cliente, int rodada)>& chamada,
                      const std::function<void(int rodada, const std::vector<RespostaRest>& respostas)>& conferir) {
  for (const UsuarioCorrida& u : usuarios) {
    SCOPED_TRACE(u.usuario + ", " + std::to_string(clientes) + " clients");
    const LinhasNovasDoLog log;
    CorridaRest(porta, u.usuario, u.senha, clientes, rodadas, preparar, chamada, conferir);
    // The lines TravarLinha and the dispatcher's rerun write.
    EXPECT_EQ(log.Contar("em uso por outra transação"), 0) << log.Todas();
    EXPECT_EQ(log.Contar("a chamada é repetida"), 0) << log.Todas();
  }
}

}  // namespace kvt::teste
