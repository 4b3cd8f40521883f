// The lock-and-read step of methods that change a document's state, with
// two attachments to one database as two requests would have.
#include <gtest/gtest.h>

#include <atomic>
#include <future>

#include "core/db/connection.h"
#include "core/db/database_error.h"
#include "core/db/trava_linha.h"
#include "core/errors/excecao_conflito.h"
#include "core/tests/db_test_schema.h"
#include "testing/espera.h"

namespace kvt::core::db {
namespace {

class TravaLinhaTest : public kvt::teste::DatabaseTest {
 protected:
  kvt::teste::TestSchema Schema() const override { return DbTestSchema(); }

  void SetUp() override {
    kvt::teste::DatabaseTest::SetUp();
    auto c = pool().Acquire();
    c->Execute("CREATE TABLE TDOCUMENTOS_TRAVA (CHAVE INTEGER NOT NULL PRIMARY KEY, LPAGO SMALLINT)");
    c->Execute("INSERT INTO TDOCUMENTOS_TRAVA (CHAVE, LPAGO) VALUES (1, 0)");
  }

  Connection Outra(int lockTimeoutSeconds = -1) {
    ConnectionConfig config = kvt::teste::TestDatabases::ConfigFor(databaseFile());
    config.lockTimeoutSeconds = lockTimeoutSeconds;
    return Connection(config);
  }
};

// The second request waits for the first and reads what it left: paid.
TEST_F(TravaLinhaTest, TheSecondCallerReadsWhatTheFirstLeft) {
  Connection primeira = Outra();
  primeira.StartTransaction();
  ASSERT_EQ(TravarLinha(primeira, "TDOCUMENTOS_TRAVA", "LPAGO", 1).AsInteger(0, 0), 0);
  primeira.Execute("UPDATE TDOCUMENTOS_TRAVA SET LPAGO = 1 WHERE CHAVE = 1");

  std::atomic<bool> leu = false;
  auto segunda = std::async(std::launch::async, [&] {
    Connection c = Outra();
    c.StartTransaction();
    const std::int64_t pago = TravarLinha(c, "TDOCUMENTOS_TRAVA", "LPAGO", 1).AsInteger(0, 0);
    leu = true;
    c.Commit();
    return pago;
  });
  // The second is waiting on the lock while the first has not committed.
  auto monitor = pool().Acquire();
  ASSERT_TRUE(kvt::teste::EsperarAte([&] {
    return monitor->ScalarInteger(
               "SELECT COUNT(*) FROM MON$STATEMENTS WHERE MON$STATE = 1 AND MON$SQL_TEXT CONTAINING 'WITH LOCK' "
               "AND MON$ATTACHMENT_ID <> CURRENT_CONNECTION") > 0;
  }));
  EXPECT_FALSE(leu);
  primeira.Commit();
  EXPECT_EQ(segunda.get(), 1);
}

TEST_F(TravaLinhaTest, AMissingRowIsEmptyAndNoTransactionIsAnError) {
  Connection c = Outra();
  EXPECT_THROW(TravarLinha(c, "TDOCUMENTOS_TRAVA", "LPAGO", 1), DatabaseError);
  c.StartTransaction();
  EXPECT_TRUE(TravarLinha(c, "TDOCUMENTOS_TRAVA", "LPAGO", 99).IsEmpty());
  c.Rollback();
}

// A holder that does not let go is a conflict for the client to retry.
TEST_F(TravaLinhaTest, ARowHeldPastTheLockTimeoutIsAConflict) {
  Connection dono = Outra();
  dono.StartTransaction();
  TravarLinha(dono, "TDOCUMENTOS_TRAVA", "LPAGO", 1);
  Connection semEspera = Outra(0);
  semEspera.StartTransaction();
  EXPECT_THROW(TravarLinha(semEspera, "TDOCUMENTOS_TRAVA", "LPAGO", 1), TExcecaoConflito);
  semEspera.Rollback();
  dono.Rollback();
}

// A row the transaction locked stays its own until it ends: a second lock
// of it asks the engine nothing, and the next transaction locks it afresh
// (another holder makes it a conflict again).
TEST_F(TravaLinhaTest, ARowLockedByTheTransactionIsKnownUntilItEnds) {
  Connection c = Outra();
  c.StartTransaction();
  EXPECT_FALSE(c.LinhaTravada("TDOCUMENTOS_TRAVA", 1));
  GarantirLinhaTravada(c, "tdocumentos_trava", 1);
  EXPECT_TRUE(c.LinhaTravada("TDOCUMENTOS_TRAVA", 1));
  EXPECT_FALSE(c.LinhaTravada("TDOCUMENTOS_TRAVA", 2));
  TravarLinha(c, "TDOCUMENTOS_TRAVA", "LPAGO", 99);  // no such row: nothing locked
  EXPECT_FALSE(c.LinhaTravada("TDOCUMENTOS_TRAVA", 99));
  Connection semEspera = Outra(0);
  semEspera.StartTransaction();
  EXPECT_THROW(GarantirLinhaTravada(semEspera, "TDOCUMENTOS_TRAVA", 1), TExcecaoConflito);
  semEspera.Rollback();
  c.Commit();
  EXPECT_FALSE(c.LinhaTravada("TDOCUMENTOS_TRAVA", 1));

  semEspera.StartTransaction();
  GarantirLinhaTravada(semEspera, "TDOCUMENTOS_TRAVA", 1);
  EXPECT_TRUE(semEspera.LinhaTravada("TDOCUMENTOS_TRAVA", 1));
  semEspera.Rollback();
  c.StartTransaction();
  EXPECT_FALSE(c.LinhaTravada("TDOCUMENTOS_TRAVA", 1));
  c.Rollback();
}

}  // namespace
}  // namespace kvt::core::db
