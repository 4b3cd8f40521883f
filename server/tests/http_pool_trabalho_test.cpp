#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "server/http/pool_trabalho.h"
#include "testing/espera.h"

namespace kvt::server::http {
namespace {

using namespace std::chrono_literals;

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
