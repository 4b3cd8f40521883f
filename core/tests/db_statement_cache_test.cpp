/*
 * Runs the same SQL texts again and again on pooled connections, to check that a statement kept
 * from an earlier run still gives right results. Between the runs the tests change the parameter
 * values, end transactions either way, or alter the table from the same or another connection. The
 * later tests check that blobs survive byte for byte and that Describe reports the same fields as
 * Query without executing anything.
 */
#include <gtest/gtest.h>

#include <tuple>

#include "core/db/connection_pool.h"
#include "core/db/database_error.h"
#include "core/tests/db_test_schema.h"

namespace kvt::core::db {
namespace {

class StatementCacheTest : public kvt::teste::DatabaseTest {
 protected:
  kvt::teste::TestSchema Schema() const override { return DbTestSchema(); }
};

TEST_F(StatementCacheTest, PreparedTextsServeManyTransactionsAndNewValues) {
  auto c = pool().Acquire();
  Parametros p;
  // One parameter set serves all ten rounds; setting a name again replaces its value.
  for (int i = 10; i < 20; ++i) {
    p.ParamByName("K").SetInteger(i);
    p.ParamByName("N").SetText("nome " + std::to_string(i));
    c->StartTransaction();
    EXPECT_EQ(c->Execute("INSERT INTO TTIPOS (NCHAVE, CNOME) VALUES (:K, :N)", &p), 1u);
    // Odd keys stay and even ones are undone, leaving 11, 13, 15, 17 and 19: five from 10 up,
    // three from 15 up.
    if (i % 2) c->Commit(); else c->Rollback();
  }
  p.ParamByName("DESDE").SetInteger(10);
  // The set still holds K and N, which this text does not mention; parameters the statement does
  // not name are ignored.
  EXPECT_EQ(c->ScalarInteger("SELECT COUNT(*) FROM TTIPOS WHERE NCHAVE >= :DESDE", &p), 5);
  p.ParamByName("DESDE").SetInteger(15);
  EXPECT_EQ(c->ScalarInteger("SELECT COUNT(*) FROM TTIPOS WHERE NCHAVE >= :DESDE", &p), 3);
}

TEST_F(StatementCacheTest, SchemaChangesOnTheSameConnectionAreNotBlocked) {
  auto c = pool().Acquire();
  Parametros p;
  p.ParamByName("K").SetInteger(1);
  EXPECT_EQ(c->ScalarInteger("SELECT COUNT(*) FROM TTIPOS WHERE NCHAVE = :K", &p), 0);
  // A prepared statement that reads the table would keep it "in use".
  c->Execute("ALTER TABLE TTIPOS ADD CEXTRA VARCHAR(10)");
  c->Execute("ALTER TABLE TTIPOS DROP CEXTRA");
  // Same text as before the two changes, so it must work again after the table was altered under
  // it.
  EXPECT_EQ(c->ScalarInteger("SELECT COUNT(*) FROM TTIPOS WHERE NCHAVE = :K", &p), 0);
}

TEST_F(StatementCacheTest, AStatementKeptWhileAnotherConnectionChangedTheSchemaIsPreparedAgain) {
  auto c = pool().Acquire();
  auto outra = pool().Acquire();
  outra->Execute("CREATE TABLE TPROVISORIA (NCHAVE INTEGER, CNOME VARCHAR(10))");
  outra->Execute("INSERT INTO TPROVISORIA (NCHAVE, CNOME) VALUES (1, 'antes')");
  Parametros p;
  p.ParamByName("K").SetInteger(1);
  // One string for both reads, so the second asks for exactly the text that was run before the
  // column was replaced.
  const std::string sql = "SELECT CNOME FROM TPROVISORIA WHERE NCHAVE = :K";
  EXPECT_EQ(c->ScalarText(sql, &p), "antes");
  outra->Execute("ALTER TABLE TPROVISORIA DROP CNOME");
  outra->Execute("ALTER TABLE TPROVISORIA ADD CNOME VARCHAR(20)");
  // The column added again starts out NULL; this gives the second read a value that can only come
  // from the new column.
  outra->Execute("UPDATE TPROVISORIA SET CNOME = 'depois'");
  EXPECT_EQ(c->ScalarText(sql, &p), "depois");
}

TEST_F(StatementCacheTest, InlineBlobsKeepEveryByte) {
  auto c = pool().Acquire();
  Bytes bytes;
  // Every byte value once, zero included, so a blob cut at a zero byte or converted as text would
  // show up.
  for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<std::uint8_t>(i));
  Parametros p;
  p.ParamByName("K").SetInteger(7);
  p.ParamByName("B").SetBytes(bytes);
  p.ParamByName("M").SetMemo("Observação\r\ncom acentos");
  c->Execute("INSERT INTO TTIPOS (NCHAVE, BARQUIVO, MOBS) VALUES (:K, :B, :M)", &p);
  const RowSet rs = c->Query("SELECT BARQUIVO, MOBS FROM TTIPOS WHERE NCHAVE = :K", &p);
  EXPECT_EQ(rs.AsBytes(0, 0), bytes);
  EXPECT_EQ(rs.AsText(0, 1), "Observação\r\ncom acentos");
}

// Describing a query gives the fields its rows would have, every kind of
// column alike, and runs nothing: a text that fails whenever it runs is
// described all the same.
TEST_F(StatementCacheTest, DescribeGivesTheFieldsOfAQueryWithoutRunningIt) {
  auto c = pool().Acquire();
  Parametros p;
  p.ParamByName("K").SetInteger(7);
  // The division test further down needs this row too: over an empty table the quotient would
  // never be computed and Query would not fail.
  c->Execute("INSERT INTO TTIPOS (NCHAVE, CNOME) VALUES (:K, 'sete')", &p);
  const std::string todos = "SELECT * FROM TTIPOS WHERE NCHAVE = :K";
  for (int vez = 0; vez < 2; ++vez) {  // prepared now, then kept
    const RowSet lido = c->Query(todos, &p);
    const RowSet descrito = c->Describe(todos, &p);
    // Both counts are asserted, not just expected, because the loop below indexes the two sets in
    // step.
    ASSERT_EQ(lido.RecordCount(), 1u);
    EXPECT_TRUE(descrito.IsEmpty());
    ASSERT_EQ(descrito.FieldCount(), lido.FieldCount());
    for (std::size_t f = 0; f < lido.FieldCount(); ++f) {
      const FieldDef& a = lido.Field(f);
      const FieldDef& b = descrito.Field(f);
      EXPECT_EQ(std::tie(a.name, a.type, a.size, a.nullable, a.scale, a.relation, a.origin),
                std::tie(b.name, b.type, b.size, b.nullable, b.scale, b.relation, b.origin))
          << a.name;
    }
  }

  Parametros zero;
  zero.ParamByName("Z").SetInteger(0);
  // The cast gives the parameter a type, which the engine could not be sure of from a bare marker.
  const std::string divide = "SELECT NCHAVE / CAST(:Z AS INTEGER) AS RAZAO FROM TTIPOS";
  EXPECT_THROW(c->Query(divide, &zero), DatabaseError);
  const RowSet razao = c->Describe(divide, &zero);
  ASSERT_EQ(razao.FieldCount(), 1u);
  EXPECT_EQ(razao.Field(0).name, "RAZAO");
  // Describing still has the engine check the text, so an unknown column fails even though nothing
  // runs.
  EXPECT_THROW(c->Describe("SELECT NAO_EXISTE FROM TTIPOS WHERE NCHAVE = :K", &p), DatabaseError);
}

}  // namespace
}  // namespace kvt::core::db
