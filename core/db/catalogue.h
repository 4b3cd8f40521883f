#pragma once
// What the database holds: user tables and views with their columns,
// primary keys, foreign keys and generators. Read once and refreshed after
// schema changes; it is the whitelist for every table, column and
// generator name that arrives from outside. Lookups ignore ASCII case.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/types/tipos.h"

namespace kvt::core::db {

class Connection;

struct ColumnInfo {
  std::string name;
  DataType type = DataType::Unknown;
  int size = 0;  // characters of a text column; 0 for the other types
  bool nullable = true;
  int scale = 0;  // digits after the point of NUMERIC/DECIMAL
};

struct ForeignKeyInfo {
  std::string name;  // constraint name
  std::string table;
  std::vector<std::string> columns;
  std::string referencedTable;
  std::vector<std::string> referencedColumns;
};

// A unique index (a primary key's and a unique constraint's included): the
// columns it covers, or, for an index on an expression, the expression's
// text and the table's columns named in it.
struct UniqueIndexInfo {
  std::string name;        // the index's name
  std::string constraint;  // the constraint it backs, if any
  std::string table;
  std::vector<std::string> columns;
  std::string expression;
};

struct TableInfo {
  std::string name;
  bool isView = false;
  std::vector<ColumnInfo> columns;  // in declaration order
  std::vector<std::string> primaryKey;

  const ColumnInfo* FindColumn(std::string_view column) const;
};

class Catalogue {
 public:
  // Reads everything in one read-only transaction (joined if one is open).
  static std::shared_ptr<const Catalogue> Read(Connection& connection);

  const std::vector<TableInfo>& Tables() const { return tables_; }
  const std::vector<ForeignKeyInfo>& ForeignKeys() const { return foreignKeys_; }
  const std::vector<std::string>& Generators() const { return generators_; }
  const std::vector<UniqueIndexInfo>& UniqueIndexes() const { return uniqueIndexes_; }
  // The unique index of that index or constraint name, or nullptr.
  const UniqueIndexInfo* FindUniqueIndex(std::string_view name) const;

  const TableInfo* FindTable(std::string_view table) const;
  const ColumnInfo* FindColumn(std::string_view table, std::string_view column) const;
  // True when some table or view has a column of that name.
  bool HasColumnNamed(std::string_view column) const;
  // True when some table or view has a column of that name of a date, time
  // or date-time type.
  bool HasTemporalColumnNamed(std::string_view column) const;
  // The generator's name as the database spells it, or nullptr.
  const std::string* FindGenerator(std::string_view generator) const;
  // Foreign keys declared on the table, and those that point at it.
  std::vector<const ForeignKeyInfo*> ForeignKeysOf(std::string_view table) const;
  std::vector<const ForeignKeyInfo*> ForeignKeysTo(std::string_view table) const;

 private:
  std::vector<TableInfo> tables_;  // sorted by upper-case name
  std::vector<ForeignKeyInfo> foreignKeys_;
  std::vector<std::string> generators_;
  std::vector<UniqueIndexInfo> uniqueIndexes_;
  std::vector<std::string> columnNames_;          // of every table, upper-case, sorted, once each
  std::vector<std::string> temporalColumnNames_;  // those of a date, time or date-time type
};

// The catalogue shared by every request: readers get a snapshot that stays
// valid while a refresh replaces it, without a lock once it was read.
class CatalogueCache {
 public:
  // The current catalogue, read through `connection` on first use.
  std::shared_ptr<const Catalogue> Get(Connection& connection);
  // Reads the catalogue again (after the schema changed).
  std::shared_ptr<const Catalogue> Refresh(Connection& connection);

 private:
  std::mutex firstRead_;  // one first read, not one per request waiting for it
  std::atomic<std::shared_ptr<const Catalogue>> current_;
};

// The next value of a generator that the catalogue knows (GEN_ID with the
// given step). The name is never pasted from outside text: an unknown name
// raises DatabaseError, a known one is written as the database spells it.
// The text "GEN_ID(<generator as the database spells it>, <step>)" for a
// statement of our own; an unknown generator raises DatabaseError.
std::string ChamadaGerador(const Catalogue& catalogue, std::string_view generator, std::int64_t step);

std::int64_t NextGeneratorValue(Connection& connection, const Catalogue& catalogue, std::string_view generator,
                                std::int64_t step = 1);

}  // namespace kvt::core::db
