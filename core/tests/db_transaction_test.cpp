#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "core/db/connection.h"
#include "core/db/database_error.h"
#include "core/db/transaction_scope.h"
#include "core/tests/db_test_schema.h"
#include "testing/test_database.h"

namespace kvt::core::db {
namespace {

class TransactionTest : public kvt::teste::DatabaseTest {
 protected:
  kvt::teste::TestSchema Schema() const override { return DbTestSchema(); }

  static void Insert(Connection& c, int key) {
    Parametros p;
    p.ParamByName("K").SetInteger(key);
    c.Execute("INSERT INTO TEMPRESAS (NCHAVE, CNOME) VALUES (:K, 'T' || :K)", &p);
  }
  // Seen from another connection, so only committed rows count.
  std::int64_t CommittedCount() {
    auto other = pool().Acquire();
    return other->ScalarInteger("SELECT COUNT(*) FROM TEMPRESAS");
  }
};

TEST_F(TransactionTest, ScopeCommitsWhenMarkedAndRollsBackOtherwise) {
  auto c = pool().Acquire();
  {
    TransactionScope scope(*c);
    EXPECT_TRUE(scope.OwnsTransaction());
    EXPECT_TRUE(c->InTransaction());
    Insert(*c, 10);
    EXPECT_EQ(CommittedCount(), 2);  // not visible before the commit
    scope.Commit();
  }
  EXPECT_FALSE(c->InTransaction());
  EXPECT_EQ(CommittedCount(), 3);
  {
    TransactionScope scope(*c);
    Insert(*c, 11);
  }  // never marked: rolled back
  EXPECT_FALSE(c->InTransaction());
  EXPECT_EQ(CommittedCount(), 3);
}

TEST_F(TransactionTest, ExceptionRollsBackEverythingTheScopeOpened) {
  auto c = pool().Acquire();
  EXPECT_THROW(
      {
        TransactionScope scope(*c);
        Insert(*c, 10);
        Insert(*c, 1);  // duplicate key
        scope.Commit();
      },
      DatabaseError);
  EXPECT_FALSE(c->InTransaction());
  EXPECT_EQ(CommittedCount(), 2);
  EXPECT_THROW(
      {
        TransactionScope scope(*c);
        Insert(*c, 12);
        throw std::runtime_error("falha do método");
      },
      std::runtime_error);
  EXPECT_EQ(CommittedCount(), 2);
}

// An inner method joins the transaction of the outer one and never ends it:
// not by committing, not by failing.
TEST_F(TransactionTest, NestedScopesJoinAndLeaveTheDecisionToTheOwner) {
  auto c = pool().Acquire();
  {
    TransactionScope outer(*c);
    {
      TransactionScope inner(*c);
      EXPECT_FALSE(inner.OwnsTransaction());
      Insert(*c, 10);
      inner.Commit();
    }
    EXPECT_TRUE(c->InTransaction());
    EXPECT_EQ(CommittedCount(), 2);
    try {
      TransactionScope inner(*c);
      Insert(*c, 11);
      throw std::runtime_error("falha interna");
    } catch (const std::runtime_error&) {
    }
    EXPECT_TRUE(c->InTransaction());  // still the outer one's to end
    outer.Commit();
  }
  EXPECT_EQ(CommittedCount(), 4);
  {
    TransactionScope outer(*c);
    {
      TransactionScope inner(*c);
      Insert(*c, 20);
      inner.Commit();
    }
    outer.Rollback();
  }
  EXPECT_EQ(CommittedCount(), 4);
}

TEST_F(TransactionTest, ReadOnlyTransactionsRefuseWrites) {
  auto c = pool().Acquire();
  TransactionScope reading(*c, TransactionMode::ReadOnly);
  EXPECT_EQ(c->ScalarInteger("SELECT COUNT(*) FROM TEMPRESAS"), 2);
  EXPECT_THROW(Insert(*c, 10), DatabaseError);
  EXPECT_THROW(TransactionScope writing(*c), DatabaseError);
  TransactionScope alsoReading(*c, TransactionMode::ReadOnly);  // joins
  EXPECT_FALSE(alsoReading.OwnsTransaction());
}

// The engine keeps a transaction's snapshot of the monitoring tables until
// the transaction ends; reads on one connection, each in a transaction of its
// own, must each see the attachments of their moment.
TEST_F(TransactionTest, EachReadOfTheMonitoringTablesSeesItsOwnMoment) {
  auto c = pool().Acquire();
  const auto attachments = [&] {
    TransactionScope reading(*c, TransactionMode::ReadOnly);
    const std::int64_t n = c->ScalarInteger("select count(*) from mon$attachments");
    reading.Commit();
    return n;
  };
  const std::int64_t before = attachments();
  {
    Connection other(kvt::teste::TestDatabases::ConfigFor(databaseFile()));
    EXPECT_EQ(attachments(), before + 1);
  }
  EXPECT_EQ(attachments(), before);
}

TEST_F(TransactionTest, ObserverHearsEveryStartAndEnd) {
  auto c = pool().Acquire();
  std::vector<TransactionEvent> events;
  c->SetTransactionObserver([&](TransactionEvent e) { events.push_back(e); });
  c->StartTransaction();
  EXPECT_THROW(c->StartTransaction(), DatabaseError);
  c->Commit();
  c->Commit();  // none open: nothing
  c->StartTransaction(TransactionMode::ReadOnly);
  c->Rollback();
  c->Rollback();  // none open: nothing
  c->SetTransactionObserver(nullptr);
  EXPECT_EQ(events, (std::vector<TransactionEvent>{TransactionEvent::Started, TransactionEvent::Committed,
                                                   TransactionEvent::Started, TransactionEvent::RolledBack}));
}

}  // namespace
}  // namespace kvt::core::db
