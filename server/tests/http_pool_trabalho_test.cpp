#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/types.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "server/http/pool_trabalho.h"
#include "testing/espera.h"

namespace kvt::server::http {
namespace {

using namespace std::chrono_literals;

// What the kernel says a thread of this process is doing: 'S' while it
// sleeps in a wait, 'R' while it runs.
char EstadoDaThreadDoPool(pid_t tid) {
  std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
  std::string linha;
  std::getline(stat, linha);
  const std::size_t fim_do_nome = linha.rfind(')');
  return fim_do_nome == std::string::npos || fim_do_nome + 2 >= linha.size() ? '?' : linha[fim_do_nome + 2];
}

// A pipe whose read end has nothing to read until a byte is written: the
// connection a thread between tasks waits on.
struct ConexaoParadaDoPool {
  std::array<int, 2> pontas{-1, -1};
  ConexaoParadaDoPool() { EXPECT_EQ(::pipe2(pontas.data(), O_CLOEXEC), 0); }
  ~ConexaoParadaDoPool() {
    for (int ponta : pontas) ::close(ponta);
  }
  void Chegar() const { [[maybe_unused]] const ssize_t n = ::write(pontas[1], "x", 1); }
};

// Bursts separated by pauses let the threads fall asleep between them, the
// moment where a task posted without a wake-up would be left in the queue.
TEST(PoolTrabalhoTest, EveryTaskRunsWhetherThreadsAreBusyLookingOrAsleep) {
  PoolTrabalho pool(4);
  std::atomic<int> feitas{0};
  constexpr int kPostadores = 4;
  constexpr int kRajadas = 50;
  constexpr int kPorRajada = 200;
  std::vector<std::thread> postadores;
  for (int p = 0; p < kPostadores; ++p) {
    postadores.emplace_back([&, p] {
      for (int r = 0; r < kRajadas; ++r) {
        for (int i = 0; i < kPorRajada; ++i) pool.Postar([&] { feitas.fetch_add(1); });
        std::this_thread::sleep_for(std::chrono::microseconds(50 * ((r + p) % 7)));
      }
    });
  }
  for (std::thread& t : postadores) t.join();
  teste::EsperarAte([&] { return feitas.load() == kPostadores * kRajadas * kPorRajada; });
  EXPECT_EQ(feitas.load(), kPostadores * kRajadas * kPorRajada);
}

// A thread that has just finished a task is still looking for the next when
// a long task and short ones arrive together: it takes the long one, and the
// short ones must reach the threads asleep, not wait behind it. The long
// task holds its thread until the short ones have run, so a short task left
// in the queue shows as a round that never ends.
TEST(PoolTrabalhoTest, ShortTasksPostedBehindALongOneReachTheSleepingThreads) {
  constexpr int kThreads = 4;
  constexpr int kCurtas = kThreads - 1;
  constexpr int kRodadas = 300;
  PoolTrabalho pool(kThreads);
  for (int rodada = 0; rodada < kRodadas; ++rodada) {
    std::atomic<bool> aquecida{false};
    std::atomic<int> curtas{0};
    std::atomic<bool> longa_viu_todas{false};
    std::atomic<bool> longa_terminou{false};
    // Waited for without a pause, so that the thread that ran it is still
    // looking when the next tasks arrive.
    pool.Postar([&] { aquecida = true; });
    while (!aquecida.load()) std::this_thread::yield();
    pool.Postar([&] {
      longa_viu_todas = teste::EsperarAte([&] { return curtas.load() == kCurtas; });
      longa_terminou = true;
    });
    for (int i = 0; i < kCurtas; ++i) pool.Postar([&] { curtas.fetch_add(1); });
    while (!longa_terminou.load()) std::this_thread::yield();  // the long task's own wait is bounded
    ASSERT_TRUE(longa_viu_todas.load()) << "round " << rodada << ": the short tasks waited behind the long one";
  }
}

// Two threads between tasks, each asleep on a connection that stays quiet:
// two tasks posted together must reach both threads at once, not one of
// them while the other sleeps until its wait ends. Each task holds its
// thread until the other task runs too, so a thread left asleep shows as a
// task that never sees its twin (which then wakes the sleeper through its
// connection, so that the round ends).
TEST(PoolTrabalhoTest, TwoThreadsWaitingOnConnectionsBothTakeTasksPostedTogether) {
  constexpr int kThreads = 2;
  constexpr int kRodadas = 40;
  PoolTrabalho pool(kThreads);
  for (int rodada = 0; rodada < kRodadas; ++rodada) {
    ConexaoParadaDoPool conexao;
    std::array<std::atomic<pid_t>, kThreads> threads{};
    std::atomic<int> leituras_chegadas{0};
    std::atomic<int> terminadas{0};
    for (int t = 0; t < kThreads; ++t) {
      pool.Postar([&, t] {
        threads[t] = ::gettid();
        if (pool.AguardarLeitura(conexao.pontas[0], std::chrono::steady_clock::now() + 2 * teste::kEsperaGenerosa)) {
          leituras_chegadas.fetch_add(1);
        }
        terminadas.fetch_add(1);
      });
      // The next task reaches the other thread only while this one already
      // sleeps on its connection, not waiting yet it would leave for it.
      ASSERT_TRUE(teste::EsperarAte([&] { return threads[t] != 0 && EstadoDaThreadDoPool(threads[t]) == 'S'; }));
    }
    std::atomic<int> tomadas{0};
    std::atomic<int> viram_a_outra{0};
    for (int t = 0; t < kThreads; ++t) {
      pool.Postar([&] {
        tomadas.fetch_add(1);
        if (teste::EsperarAte([&] { return tomadas.load() == kThreads; })) {
          viram_a_outra.fetch_add(1);
        } else {
          conexao.Chegar();
        }
        terminadas.fetch_add(1);
      });
    }
    ASSERT_TRUE(teste::EsperarAte([&] { return terminadas.load() == 2 * kThreads; }, 2 * teste::kEsperaGenerosa));
    ASSERT_EQ(viram_a_outra.load(), kThreads) << "round " << rodada << ": a task waited while a thread slept on its connection";
    EXPECT_EQ(leituras_chegadas.load(), 0) << "round " << rodada;  // both left their connection for a task
  }
}

TEST(PoolTrabalhoTest, StopRunsWhatIsQueuedAndDropsLaterTasks) {
  PoolTrabalho pool(1);
  std::atomic<int> feitas{0};
  pool.Postar([&] {
    std::this_thread::sleep_for(50ms);
    feitas.fetch_add(1);
  });
  for (int i = 0; i < 10; ++i) pool.Postar([&] { feitas.fetch_add(1); });
  pool.Parar();
  EXPECT_EQ(feitas.load(), 11);
  pool.Postar([&] { feitas.fetch_add(1); });
  pool.Parar();
  EXPECT_EQ(feitas.load(), 11);
}

// Giving back a thread's own heap needs every thread, asleep or not, to
// run the step once; and a thread still busy past the wait must not hold
// the others, which go on serving.
TEST(PoolTrabalhoTest, EachThreadRunsTheStepOnceAndABusyOneHoldsNoOther) {
  constexpr std::size_t kThreads = 4;
  std::mutex mutex;
  std::set<std::thread::id> threads;
  std::atomic<int> passos{0};
  std::atomic<bool> soltar{false};
  std::atomic<int> depois{0};
  PoolTrabalho pool(kThreads);  // ends before what its tasks touch
  auto passo = [&] {
    std::lock_guard lock(mutex);
    threads.insert(std::this_thread::get_id());
    passos.fetch_add(1);
  };
  pool.EmCadaThread(passo, 60s);
  teste::EsperarAte([&] { return passos.load() == static_cast<int>(kThreads); });
  EXPECT_EQ(passos.load(), static_cast<int>(kThreads));
  EXPECT_EQ(threads.size(), kThreads);

  pool.Postar([&] { teste::EsperarAte([&] { return soltar.load(); }); });
  passos = 0;
  pool.EmCadaThread(passo, 100ms);
  for (int i = 0; i < 10; ++i) pool.Postar([&] { depois.fetch_add(1); });
  teste::EsperarAte([&] { return depois.load() == 10; });
  EXPECT_EQ(depois.load(), 10);
  EXPECT_LE(passos.load(), static_cast<int>(kThreads) - 1);
  soltar = true;
}

}  // namespace
}  // namespace kvt::server::http
