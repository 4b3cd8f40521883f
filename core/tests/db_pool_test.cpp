#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "core/db/connection_pool.h"
#include "core/db/database_error.h"
#include "core/db/transaction_scope.h"
#include "core/tests/db_test_schema.h"
#include "testing/espera.h"
#include "testing/linhas_teste.h"

namespace kvt::core::db {
namespace {

class PoolTest : public kvt::teste::DatabaseTest {
 protected:
  kvt::teste::TestSchema Schema() const override { return DbTestSchema(); }
  bool WritesData() const override { return false; }

  // `espera`: how long Acquire waits while every connection is leased. Only a
  // test that wants the wait to run out shortens it; the others must never
  // see it run out, however slow the machine.
  PoolConfig SmallPool(std::size_t size, std::chrono::milliseconds espera = kvt::teste::kEsperaGenerosa) const {
    PoolConfig config;
    config.connection = kvt::teste::TestDatabases::ConfigFor(databaseFile());
    config.maxSize = size;
    config.acquireTimeout = espera;
    return config;
  }
};

// Borrowing over and over, with failures in between, reuses one connection
// and leaks none.
TEST_F(PoolTest, BorrowAndReturnManyTimesKeepsOneConnection) {
  for (int i = 0; i < 200; ++i) {
    auto c = pool().Acquire();
    if (i % 10 == 0) {
      EXPECT_THROW(c->Query("SELECT * FROM TNAOEXISTE"), DatabaseError);
    } else {
      EXPECT_EQ(c->ScalarInteger("SELECT COUNT(*) FROM TEMPRESAS"), 2);
    }
  }
  EXPECT_EQ(pool().Size(), 1u);
  EXPECT_EQ(pool().IdleCount(), 1u);
}

TEST_F(PoolTest, ExhaustedPoolWaitsThenFails) {
  // Nobody gives a connection back: the wait runs out, and the pool still
  // serves once one comes back.
  ConnectionPool impatient(SmallPool(2, std::chrono::milliseconds(200)));
  auto x = impatient.Acquire();
  auto y = impatient.Acquire();
  EXPECT_THROW(impatient.Acquire(), DatabaseError);
  x.Release();
  EXPECT_TRUE(impatient.Acquire());

  // One given back while another waits: the waiter gets it.
  ConnectionPool small(SmallPool(2));
  auto a = small.Acquire();
  auto b = small.Acquire();
  EXPECT_EQ(small.Size(), 2u);
  kvt::teste::LinhasTeste giver;
  giver.Iniciar([&] {
    // Most often the main thread is waiting by then; either order must work.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    a.Release();
  });
  auto c = small.Acquire();  // gets the one given back
  giver.Juntar();
  EXPECT_TRUE(c);
  EXPECT_EQ(small.Size(), 2u);
  EXPECT_EQ(small.IdleCount(), 0u);
}

// The next user gets a clean connection: no transaction of the previous
// one, and no observer that points into the previous request.
TEST_F(PoolTest, ReturnedConnectionIsCleanForTheNextUser) {
  Connection* first = nullptr;
  int heard = 0;
  {
    auto c = pool().Acquire();
    first = c.get();
    c->SetTransactionObserver([&heard](TransactionEvent) { ++heard; });
    c->StartTransaction(TransactionMode::ReadOnly);
  }
  EXPECT_EQ(heard, 1);
  auto again = pool().Acquire();
  EXPECT_EQ(again.get(), first);  // the same connection
  EXPECT_FALSE(again->InTransaction());
  again->StartTransaction();
  again->Commit();
  EXPECT_EQ(heard, 1);
}

TEST_F(PoolTest, BrokenConnectionIsDroppedNotReturned) {
  auto victim = pool().Acquire();
  auto killer = pool().Acquire();
  Parametros p;
  p.ParamByName("ID").SetInteger(victim->ScalarInteger("SELECT CURRENT_CONNECTION FROM RDB$DATABASE"));
  killer->Execute("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = :ID", &p);
  killer.Release();
  try {
    victim->Query("SELECT * FROM TEMPRESAS");
    ADD_FAILURE() << "the attachment survived";
  } catch (const DatabaseError& e) {
    EXPECT_TRUE(e.ConnectionLost()) << e.gdsCode() << " " << e.what();
  }
  EXPECT_TRUE(victim->IsBroken());
  EXPECT_EQ(pool().Size(), 2u);
  victim.Release();
  EXPECT_EQ(pool().Size(), 1u);
  EXPECT_EQ(pool().IdleCount(), 1u);
  auto next = pool().Acquire();
  EXPECT_EQ(next->ScalarInteger("SELECT COUNT(*) FROM TEMPRESAS"), 2);
}

TEST_F(PoolTest, ConnectionsThatCannotOpenLeaveNoSlotTaken) {
  PoolConfig config = SmallPool(1);
  config.connection.database = "/nonexistent/KVT.FDB";
  ConnectionPool broken(config);
  for (int i = 0; i < 3; ++i) EXPECT_THROW(broken.Acquire(), DatabaseError);
  EXPECT_EQ(broken.Size(), 0u);
}

TEST_F(PoolTest, LeasesUsedFromManyThreadsStayWithinTheBound) {
  ConnectionPool shared(SmallPool(3));
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t < 6; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 20; ++i) {
        try {
          auto c = shared.Acquire();
          if (c->ScalarInteger("SELECT COUNT(*) FROM TEMPRESAS") != 2) ++failures;
        } catch (...) {
          ++failures;
        }
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_LE(shared.Size(), 3u);
  EXPECT_EQ(shared.Size(), shared.IdleCount());
}

}  // namespace
}  // namespace kvt::core::db
