/*
 * Checks the snapshot of the database schema that Catalogue::Read takes over a connection: tables,
 * views, columns, primary and foreign keys, and generator names. Lookups ignore letter case and
 * give null for an unknown name. CatalogueCache keeps one snapshot until Refresh reads another,
 * and NextGeneratorValue uses a snapshot to decide which generator names it accepts.
 */
#include <gtest/gtest.h>

#include "core/db/catalogue.h"
#include "core/db/connection.h"
#include "core/db/database_error.h"
#include "core/db/transaction_scope.h"
#include "core/tests/db_test_schema.h"

namespace kvt::core::db {
namespace {

// The counts and names expected below mirror DbTestSchema: adding a table, a TTIPOS column or a
// foreign key there means changing them here.
class CatalogueTest : public kvt::teste::DatabaseTest {
 protected:
  kvt::teste::TestSchema Schema() const override { return DbTestSchema(); }
};

TEST_F(CatalogueTest, KnowsTablesColumnsAndKeys) {
  auto c = pool().Acquire();
  const auto catalogue = Catalogue::Read(*c);
  EXPECT_EQ(catalogue->Tables().size(), 5u);  // four tables and a view
  EXPECT_EQ(catalogue->FindTable("RDB$RELATIONS"), nullptr);  // system tables are not offered

  // Asked for in lower case, the table is found and reports its name as the database stores it.
  const TableInfo* tipos = catalogue->FindTable("ttipos");
  ASSERT_NE(tipos, nullptr);
  EXPECT_EQ(tipos->name, "TTIPOS");
  EXPECT_FALSE(tipos->isView);
  ASSERT_EQ(tipos->columns.size(), 16u);
  EXPECT_EQ(tipos->columns.front().name, "NCHAVE");  // declaration order
  EXPECT_EQ(tipos->primaryKey, std::vector<std::string>{"NCHAVE"});
  struct Expected {
    const char* column;
    DataType type;
    // Declared length of a text column; the other types in the list report 0.
    int size;
    // Digits after the decimal point as a positive number, although Firebird's system tables hold
    // the scale as zero or negative.
    int scale;
    bool nullable;
  };
  const Expected expected[] = {
      {"nchave", DataType::Integer, 0, 0, false}, {"NPEQUENO", DataType::SmallInt, 0, 0, true},
      {"NGRANDE", DataType::BigInt, 0, 0, true},  {"NFLUTUANTE", DataType::Real, 0, 0, true},
      {"NVALOR", DataType::Decimal, 0, 2, true},  {"NTAXA", DataType::Decimal, 0, 4, true},
      {"CSIGLA", DataType::Text, 6, 0, true},     {"CNome", DataType::Text, 40, 0, true},
      {"DDATA", DataType::Date, 0, 0, true},      {"HHORA", DataType::Time, 0, 0, true},
      {"DMOMENTO", DataType::DateTime, 0, 0, true}, {"LATIVO", DataType::Boolean, 0, 0, true},
      {"MOBS", DataType::Memo, 0, 0, true},       {"BARQUIVO", DataType::Blob, 0, 0, true},
  };
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.column);
    const ColumnInfo* col = catalogue->FindColumn("TTIPOS", e.column);
    // The checks below dereference the pointer, so a missing column ends the test here.
    ASSERT_NE(col, nullptr);
    EXPECT_EQ(col->type, e.type) << DataTypeName(col->type);
    EXPECT_EQ(col->size, e.size);
    EXPECT_EQ(col->scale, e.scale);
    EXPECT_EQ(col->nullable, e.nullable);
  }
  EXPECT_EQ(catalogue->FindColumn("TTIPOS", "NNADA"), nullptr);
  // An unknown table gives null just as an unknown column does, with no exception.
  EXPECT_EQ(catalogue->FindColumn("TNADA", "NCHAVE"), nullptr);
  EXPECT_FALSE(catalogue->FindColumn("TEMPRESAS", "CNOME")->nullable);

  const TableInfo* view = catalogue->FindTable("VEmpresas");
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(view->isView);
  EXPECT_EQ(view->columns.size(), 2u);
}

// The sales key spans two columns, so the local and referenced lists must keep the same order:
// entry 0 of one pairs with entry 0 of the other.
TEST_F(CatalogueTest, ForeignKeysPairTheirColumns) {
  auto c = pool().Acquire();
  const auto catalogue = Catalogue::Read(*c);
  ASSERT_EQ(catalogue->ForeignKeys().size(), 2u);

  // Searches from the referencing side, while ForeignKeysTo below searches from the referenced
  // side.
  const auto ofVendas = catalogue->ForeignKeysOf("tvendas");
  ASSERT_EQ(ofVendas.size(), 1u);
  EXPECT_EQ(ofVendas[0]->name, "FK_TVENDAS_FILIAL");
  EXPECT_EQ(ofVendas[0]->table, "TVENDAS");
  EXPECT_EQ(ofVendas[0]->columns, (std::vector<std::string>{"NEMPRESA", "NFILIAL"}));
  EXPECT_EQ(ofVendas[0]->referencedTable, "TFILIAIS");
  EXPECT_EQ(ofVendas[0]->referencedColumns, (std::vector<std::string>{"NEMPRESA", "NFILIAL"}));

  const auto toEmpresas = catalogue->ForeignKeysTo("TEMPRESAS");
  ASSERT_EQ(toEmpresas.size(), 1u);
  EXPECT_EQ(toEmpresas[0]->table, "TFILIAIS");
  EXPECT_EQ(toEmpresas[0]->columns, std::vector<std::string>{"NEMPRESA"});
  EXPECT_EQ(toEmpresas[0]->referencedColumns, std::vector<std::string>{"NCHAVE"});
  EXPECT_EQ(catalogue->FindTable("TFILIAIS")->primaryKey, (std::vector<std::string>{"NEMPRESA", "NFILIAL"}));
}

TEST_F(CatalogueTest, RefreshSeesSchemaChangesAndOldSnapshotsStayValid) {
  auto c = pool().Acquire();
  CatalogueCache cache;
  const auto before = cache.Get(*c);
  c->Execute("CREATE TABLE TNOVA (NCHAVE INTEGER)");
  // Compares snapshot pointers: the new table does not make the cache read again, so Get still
  // hands out the earlier snapshot.
  EXPECT_EQ(cache.Get(*c), before);  // read once
  EXPECT_EQ(cache.Get(*c)->FindTable("TNOVA"), nullptr);
  const auto after = cache.Refresh(*c);
  EXPECT_NE(after->FindTable("TNOVA"), nullptr);
  // Refresh also replaces what Get returns from then on.
  EXPECT_EQ(cache.Get(*c), after);
  // The earlier snapshot is neither updated nor destroyed while the test holds it, so pointers
  // taken from it keep working across a refresh.
  EXPECT_EQ(before->FindTable("TNOVA"), nullptr);
  EXPECT_NE(before->FindTable("TTIPOS"), nullptr);
}

TEST_F(CatalogueTest, GeneratorsOnlyByNamesTheCatalogueKnows) {
  auto c = pool().Acquire();
  const auto catalogue = Catalogue::Read(*c);
  EXPECT_EQ(NextGeneratorValue(*c, *catalogue, "GEN_TTIPOS"), 1);
  EXPECT_EQ(NextGeneratorValue(*c, *catalogue, "gen_ttipos"), 2);
  // The step is added to the last value: 2 + 10 = 12.
  EXPECT_EQ(NextGeneratorValue(*c, *catalogue, "GEN_TTIPOS", 10), 12);
  // A generator name cannot be bound as a parameter, so it has to match a known name as a whole;
  // an unknown name, extra SQL after a real one and added quotes are all refused.
  for (const char* bad : {"GEN_NADA", "GEN_TTIPOS, 1) FROM RDB$DATABASE; --", "\"GEN_TTIPOS\"", ""}) {
    EXPECT_THROW(NextGeneratorValue(*c, *catalogue, bad), DatabaseError) << bad;
  }
  // Generators advance outside transactions: a rollback keeps the value used.
  {
    // The scope ends without a commit, so its transaction is rolled back.
    TransactionScope scope(*c);
    // 13 follows 12, so the refused names above used up no value.
    EXPECT_EQ(NextGeneratorValue(*c, *catalogue, "GEN_TTIPOS"), 13);
  }
  // Had the rollback returned the value, this would be 13 again.
  EXPECT_EQ(NextGeneratorValue(*c, *catalogue, "GEN_TTIPOS"), 14);
}

}  // namespace
}  // namespace kvt::core::db
