// The bounded pool: one borrower per object, a timed wait for a free one.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "server/jobs/pool_limitado.h"
#include "testing/espera.h"

namespace kvt::server::jobs {
namespace {

using namespace std::chrono_literals;

struct Recurso {
  std::string nome;
  int usos = 0;
};

TEST(PoolLimitadoTest, AnEmptyPoolAnswersAtOnceWithNothing) {
  PoolLimitado<Recurso> pool;
  // The answer comes while the wait it was given has far to run: it waited
  // for nothing.
  auto emprestimo = std::async(std::launch::async, [&] { return !pool.Emprestar(2 * teste::kEsperaGenerosa); });
  ASSERT_EQ(emprestimo.wait_for(teste::kEsperaGenerosa), std::future_status::ready);
  EXPECT_TRUE(emprestimo.get());
}

TEST(PoolLimitadoTest, EachObjectGoesToOneBorrowerAndComesBackWhenTheLoanEnds) {
  PoolLimitado<Recurso> pool;
  pool.Adicionar(std::make_unique<Recurso>(Recurso{"a"}));
  pool.Adicionar(std::make_unique<Recurso>(Recurso{"b"}));

  auto primeiro = pool.Emprestar(0ms);
  auto segundo = pool.Emprestar(0ms);
  ASSERT_TRUE(primeiro);
  ASSERT_TRUE(segundo);
  EXPECT_NE(primeiro->nome, segundo->nome);
  EXPECT_EQ(pool.Livres(), 0u);
  EXPECT_FALSE(pool.Emprestar(20ms));  // all busy: nothing within the wait

  const std::string devolvido = primeiro->nome;
  primeiro.Devolver();
  auto terceiro = pool.Emprestar(0ms);
  ASSERT_TRUE(terceiro);
  EXPECT_EQ(terceiro->nome, devolvido);

  // A loan moved keeps the object until its last holder ends.
  {
    auto movido = std::move(terceiro);
    EXPECT_FALSE(terceiro);  // NOLINT(bugprone-use-after-move): a moved loan is empty
    EXPECT_EQ(pool.Livres(), 0u);
  }
  EXPECT_EQ(pool.Livres(), 1u);
  EXPECT_EQ(pool.Tamanho(), 2u);
}

TEST(PoolLimitadoTest, ASecondBorrowerWaitsUntilTheFirstGivesTheObjectBack) {
  PoolLimitado<Recurso> pool;
  pool.Adicionar(std::make_unique<Recurso>(Recurso{"unico"}));
  auto primeiro = pool.Emprestar(0ms);
  ASSERT_TRUE(primeiro);

  std::atomic<bool> devolvido{false};
  auto segundo = std::async(std::launch::async, [&] {
    auto emprestimo = pool.Emprestar(teste::kEsperaGenerosa);
    // Only after the first loan ended may the object be lent again.
    return emprestimo && devolvido.load();
  });
  std::this_thread::sleep_for(50ms);
  primeiro->usos++;
  devolvido = true;
  primeiro.Devolver();
  EXPECT_TRUE(segundo.get());
}

}  // namespace
}  // namespace kvt::server::jobs
