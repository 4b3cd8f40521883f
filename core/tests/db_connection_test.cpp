/*
 * Runs SQL through connections against a real Firebird engine and checks what comes back: bound
 * parameters, affected-row counts, scalars, error codes and messages. The fixture tests borrow
 * connections from pool() on a database with the DbTestSchema tables, and their expected counts
 * rely on TEMPRESAS starting with two rows, key 1 being named Matriz. The ConnectionOpenTest cases
 * use neither fixture nor pool: they build a ConnectionConfig themselves and look at how it is
 * classified or how opening it fails.
 */
#include <gtest/gtest.h>

#include <functional>

#include "core/db/connection.h"
#include "core/db/database_error.h"
#include "core/tests/db_test_schema.h"

namespace kvt::core::db {
namespace {

class ConnectionTest : public kvt::teste::DatabaseTest {
 protected:
  kvt::teste::TestSchema Schema() const override { return DbTestSchema(); }
};

TEST_F(ConnectionTest, NamedParameterUsedTwiceBindsEveryPlace) {
  auto c = pool().Acquire();
  Parametros p;
  // Set once as NOME, while the SQL spells it :NOME and :nome, so one value has to reach both
  // places whatever the case. The column names read back below, nchave and Eco, differ in case
  // from the SELECT too.
  p.ParamByName("NOME").SetText("Matriz");
  const RowSet rs =
      c->Query("SELECT NCHAVE, CAST(:NOME AS VARCHAR(20)) AS ECO FROM TEMPRESAS WHERE CNOME = :nome", &p);
  ASSERT_EQ(rs.RecordCount(), 1u);
  EXPECT_EQ(rs.AsInteger("nchave"), 1);
  EXPECT_EQ(rs.AsText("Eco"), "Matriz");
}

TEST_F(ConnectionTest, StatementsWithoutTransactionCommitByThemselves) {
  auto writer = pool().Acquire();
  // Held at the same time as the writer, so it is a separate connection and sees the new row only
  // if the insert was committed.
  auto reader = pool().Acquire();
  Parametros p;
  p.ParamByName("K").SetInteger(10);
  p.ParamByName("N").SetText("Nova");
  EXPECT_EQ(writer->Execute("INSERT INTO TEMPRESAS (NCHAVE, CNOME) VALUES (:K, :N)", &p), 1u);
  // The same parameter set serves both statements: this one uses only K, and the N left in it must
  // not be an error.
  EXPECT_EQ(reader->ScalarText("SELECT CNOME FROM TEMPRESAS WHERE NCHAVE = :K", &p), "Nova");
  // Two initial rows plus the one just inserted make 3; a row counts as updated even when its
  // value stays the same.
  EXPECT_EQ(writer->Execute("UPDATE TEMPRESAS SET CNOME = CNOME WHERE NCHAVE > 0"), 3u);
  EXPECT_EQ(writer->Execute("DELETE FROM TEMPRESAS WHERE NCHAVE = 99"), 0u);
  EXPECT_FALSE(writer->InTransaction());
}

TEST_F(ConnectionTest, ReturningClauseGivesItsRow) {
  auto c = pool().Acquire();
  // An INSERT goes through Query here, because RETURNING makes it yield a row; Execute reports
  // only a count.
  const RowSet rs = c->Query("INSERT INTO TEMPRESAS (NCHAVE, CNOME) VALUES (7, 'X') RETURNING NCHAVE, CNOME");
  ASSERT_EQ(rs.RecordCount(), 1u);
  EXPECT_EQ(rs.AsInteger(0), 7);
  EXPECT_EQ(rs.AsText(1), "X");
}

TEST_F(ConnectionTest, ScalarsOfEmptyOrNullResultsAreEmptyValues) {
  auto c = pool().Acquire();
  // The first statement returns no row, the second one row holding NULL. Both read alike, so a
  // caller that must tell a missing row from a stored 0 or empty text cannot use a scalar for it.
  for (const char* sql : {"SELECT NCHAVE FROM TEMPRESAS WHERE NCHAVE < 0",
                          "SELECT CAST(NULL AS VARCHAR(5)) FROM RDB$DATABASE"}) {
    SCOPED_TRACE(sql);
    EXPECT_EQ(c->ScalarInteger(sql), 0);
    EXPECT_EQ(c->ScalarReal(sql), 0.0);
    EXPECT_EQ(c->ScalarText(sql), "");
    EXPECT_FALSE(c->ScalarBoolean(sql));
  }
  EXPECT_EQ(c->ScalarInteger("SELECT COUNT(*) FROM TEMPRESAS"), 2);
  EXPECT_DOUBLE_EQ(c->ScalarReal("SELECT CAST(2.5 AS DOUBLE PRECISION) FROM RDB$DATABASE"), 2.5);
}

// A text reads as every door reads a flag (core/types/logico.h); one that
// spells none is false.
TEST_F(ConnectionTest, ScalarBooleanReadsTheSystemsFlags) {
  struct Case {
    const char* expression;
    bool expected;
  };
  // Texts match in either case and an unknown one such as 'x' is false, not an error. Numbers are
  // true when not zero, and 0.5 shows that the fraction counts: cut to an integer it would be 0
  // and read as false.
  const Case cases[] = {
      {"'T'", true}, {"'1'", true},  {"'F'", false},  {"'S'", true},  {"'t'", true},  {"'N'", false},
      {"'x'", false}, {"2", true},    {"0", false},    {"0.5", true},  {"TRUE", true}, {"FALSE", false},
  };
  auto c = pool().Acquire();
  for (const Case& k : cases) {
    EXPECT_EQ(c->ScalarBoolean(std::string("SELECT ") + k.expression + " FROM RDB$DATABASE"), k.expected)
        << k.expression;
  }
}

// Every bad statement raises DatabaseError with the engine's codes and
// message, and leaves the connection usable and the pool whole.
TEST_F(ConnectionTest, BadStatementsRaiseDatabaseError) {
  struct Case {
    const char* what;
    const char* sql;
    // Left null by the cases that bind nothing; calling an empty std::function would throw, hence
    // the test before the call.
    std::function<void(Parametros&)> fill;
    int sqlCode;
    const char* fragment;  // part of the message
  };
  // The parameter cases break a limit by their value: 40000 is above the smallint maximum of
  // 32767, 31 February does not exist, and the 61 letters are too many for CNOME. FALTA is named
  // in the SQL but never set.
  const Case cases[] = {
      {"syntax", "SELEC 1 FROM RDB$DATABASE", nullptr, -104, "Token unknown"},
      {"unknown table", "SELECT * FROM TNAOEXISTE", nullptr, -204, "TNAOEXISTE"},
      {"text for an integer", "SELECT * FROM TEMPRESAS WHERE NCHAVE = :CHAVE",
       [](Parametros& p) { p.ParamByName("CHAVE").SetText("abc"); }, -413, "CHAVE"},
      {"impossible date", "SELECT * FROM TTIPOS WHERE DDATA = :D",
       [](Parametros& p) { p.ParamByName("D").SetText("31/02/2024"); }, -413, "31/02/2024"},
      {"smallint overflow", "SELECT * FROM TTIPOS WHERE NPEQUENO = :N",
       [](Parametros& p) { p.ParamByName("N").SetInteger(40000); }, -802, "N"},
      {"parameter not given", "SELECT * FROM TEMPRESAS WHERE NCHAVE = :FALTA", nullptr, -313, "FALTA"},
      {"text longer than the column", "INSERT INTO TEMPRESAS (NCHAVE, CNOME) VALUES (5, :NOME)",
       [](Parametros& p) { p.ParamByName("NOME").SetText(std::string(61, 'x')); }, -303, "truncation"},
      {"not null column", "INSERT INTO TEMPRESAS (NCHAVE) VALUES (6)", nullptr, -625, "CNOME"},
      {"duplicate key", "INSERT INTO TEMPRESAS (NCHAVE, CNOME) VALUES (1, 'x')", nullptr, -803, "TEMPRESAS"},
  };
  auto c = pool().Acquire();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Parametros p;
    if (k.fill) k.fill(p);
    try {
      c->Execute(k.sql, &p);
      // Records the failure without leaving the loop, so the remaining cases still run.
      ADD_FAILURE() << "no error";
    } catch (const DatabaseError& e) {
      EXPECT_EQ(e.sqlCode(), k.sqlCode) << e.what();
      EXPECT_NE(std::string(e.what()).find(k.fragment), std::string::npos) << e.what();
      EXPECT_NE(e.gdsCode(), 0);
      EXPECT_FALSE(e.ConnectionLost());
    }
  }
  // All the cases ran on this one connection, so it has to survive each error. The count of 2 also
  // shows that none of the refused inserts left a row behind.
  EXPECT_FALSE(c->IsBroken());
  EXPECT_EQ(c->ScalarInteger("SELECT COUNT(*) FROM TEMPRESAS"), 2);
  // Must come before the counts below, since a connection still borrowed is not idle. A size of 1
  // means that no error made the pool open another.
  c.Release();
  EXPECT_EQ(pool().Size(), 1u);
  EXPECT_EQ(pool().IdleCount(), 1u);
}

TEST(ConnectionOpenTest, UnknownDatabaseFileNamesTheFile) {
  ConnectionConfig config = kvt::teste::TestDatabases::ConfigFor("/nonexistent/folder/KVT.FDB");
  try {
    Connection c(config);
    ADD_FAILURE() << "attached to a missing file";
  } catch (const DatabaseError& e) {
    EXPECT_NE(std::string(e.what()).find("/nonexistent/folder/KVT.FDB"), std::string::npos) << e.what();
    EXPECT_NE(e.gdsCode(), 0);
  }
}

TEST(ConnectionOpenTest, DatabaseNamesChooseEmbeddedOrServer) {
  struct Case {
    const char* database;
    bool server;
  };
  const Case cases[] = {
      {"/data/KVT.FDB", false}, {"KVT.FDB", false},          {"./dados/KVT.FDB", false},
      {"C:/dados/KVT.FDB", false}, {"localhost:/data/KVT.FDB", true}, {"db.local/3051:/data/KVT.FDB", true},
      {"127.0.0.1:KVT", true},
  };
  for (const Case& k : cases) {
    ConnectionConfig config;
    config.database = k.database;
    EXPECT_EQ(config.IsServerDatabase(), k.server) << k.database;
  }
}

TEST(ConnectionOpenTest, UnreachableServerIsAConnectionError) {
  ConnectionConfig config;
  config.database = "127.0.0.1/1:/tmp/kvt-none.fdb";  // nothing listens on port 1
  config.password = "x";
  try {
    Connection c(config);
    ADD_FAILURE() << "connected to port 1";
  } catch (const DatabaseError& e) {
    // A connection that never opened answers ConnectionLost just like one that dropped; the next
    // test relies on this to notice that there is no server.
    EXPECT_TRUE(e.ConnectionLost()) << e.gdsCode() << " " << e.what();
  }
}

TEST(ConnectionOpenTest, WrongPasswordOnAServerIsRefused) {
  ConnectionConfig config;
  config.database = "127.0.0.1:/tmp/kvt-none.fdb";
  config.password = "surely-not-the-password";
  try {
    Connection c(config);
    ADD_FAILURE() << "logged in with a wrong password";
  } catch (const DatabaseError& e) {
    // Without a server the login is never tried, so the test is skipped instead of failing;
    // GTEST_SKIP returns from the test here.
    if (e.ConnectionLost()) GTEST_SKIP() << "no Firebird server on 127.0.0.1: " << e.what();
    EXPECT_NE(std::string(e.what()).find("password"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace kvt::core::db
