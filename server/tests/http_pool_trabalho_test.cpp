#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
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

}  // namespace
}  // namespace kvt::server::http
