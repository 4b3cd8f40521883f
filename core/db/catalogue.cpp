/*
 * Loads the Firebird system tables into an immutable snapshot of tables, columns, keys, unique
 * indexes and generators, and answers name lookups on it. Read runs its queries in a fixed order,
 * because later steps attach their rows to tables loaded earlier. CatalogueCache shares one
 * snapshot among threads and swaps in a new one on refresh. The generator functions at the end
 * check a name against a snapshot before it goes into SQL text.
 */
#include "core/db/catalogue.h"

#include <algorithm>
#include <unordered_map>

#include "core/db/connection.h"
#include "core/db/database_error.h"
#include "core/db/detail/statement.h"
#include "core/db/transaction_scope.h"
#include "core/params/parametros.h"
#include "core/text/ascii.h"
#include "core/text/format.h"

namespace kvt::core::db {
namespace {

// RDB$SYSTEM_FLAG may be NULL for user objects, hence the COALESCE here and in the other queries.
// Only views have a RDB$VIEW_BLR.
constexpr const char* kTablesSql =
    "SELECT R.RDB$RELATION_NAME, R.RDB$VIEW_BLR IS NOT NULL "
    "FROM RDB$RELATIONS R WHERE COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0 "
    "ORDER BY R.RDB$RELATION_NAME";

// NOT NULL may be set on the column itself or on the domain behind it, so both flags are
// consulted. The order by field position is what puts each table's columns in declaration order.
constexpr const char* kColumnsSql =
    "SELECT RF.RDB$RELATION_NAME, RF.RDB$FIELD_NAME, F.RDB$FIELD_TYPE, F.RDB$FIELD_SUB_TYPE, "
    "F.RDB$CHARACTER_LENGTH, F.RDB$FIELD_SCALE, COALESCE(RF.RDB$NULL_FLAG, F.RDB$NULL_FLAG, 0) "
    "FROM RDB$RELATION_FIELDS RF "
    "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
    "JOIN RDB$RELATIONS R ON R.RDB$RELATION_NAME = RF.RDB$RELATION_NAME "
    "WHERE COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0 "
    "ORDER BY RF.RDB$RELATION_NAME, RF.RDB$FIELD_POSITION";

// Ordered by position in the key, so that a composite key's columns are appended in key order.
constexpr const char* kPrimaryKeysSql =
    "SELECT RC.RDB$RELATION_NAME, S.RDB$FIELD_NAME "
    "FROM RDB$RELATION_CONSTRAINTS RC "
    "JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = RC.RDB$INDEX_NAME "
    "WHERE RC.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' "
    "ORDER BY RC.RDB$RELATION_NAME, S.RDB$FIELD_POSITION";

// Key columns and referenced columns are paired by their position in the
// two indices.
constexpr const char* kForeignKeysSql =
    "SELECT RC.RDB$CONSTRAINT_NAME, RC.RDB$RELATION_NAME, S.RDB$FIELD_NAME, "
    "UQ.RDB$RELATION_NAME, US.RDB$FIELD_NAME "
    "FROM RDB$RELATION_CONSTRAINTS RC "
    "JOIN RDB$REF_CONSTRAINTS REF ON REF.RDB$CONSTRAINT_NAME = RC.RDB$CONSTRAINT_NAME "
    "JOIN RDB$RELATION_CONSTRAINTS UQ ON UQ.RDB$CONSTRAINT_NAME = REF.RDB$CONST_NAME_UQ "
    "JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = RC.RDB$INDEX_NAME "
    "JOIN RDB$INDEX_SEGMENTS US ON US.RDB$INDEX_NAME = UQ.RDB$INDEX_NAME "
    "AND US.RDB$FIELD_POSITION = S.RDB$FIELD_POSITION "
    "WHERE RC.RDB$CONSTRAINT_TYPE = 'FOREIGN KEY' "
    "ORDER BY RC.RDB$CONSTRAINT_NAME, S.RDB$FIELD_POSITION";

// The outer joins keep indexes that back no constraint and indexes on an expression, which have no
// segments; COALESCE turns the gaps into empty texts that Read tests for. Sorting by index name
// keeps the rows of one index together.
constexpr const char* kUniqueIndexesSql =
    "SELECT TRIM(I.RDB$INDEX_NAME), TRIM(COALESCE(RC.RDB$CONSTRAINT_NAME, '')), TRIM(I.RDB$RELATION_NAME), "
    "TRIM(COALESCE(S.RDB$FIELD_NAME, '')), CAST(COALESCE(I.RDB$EXPRESSION_SOURCE, '') AS VARCHAR(4000)) "
    "FROM RDB$INDICES I "
    "LEFT JOIN RDB$RELATION_CONSTRAINTS RC ON RC.RDB$INDEX_NAME = I.RDB$INDEX_NAME "
    "LEFT JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = I.RDB$INDEX_NAME "
    "WHERE I.RDB$UNIQUE_FLAG = 1 AND COALESCE(I.RDB$SYSTEM_FLAG, 0) = 0 "
    "ORDER BY I.RDB$INDEX_NAME, S.RDB$FIELD_POSITION";

// The table's columns an index expression names, in the order they appear.
std::vector<std::string> ColunasDaExpressao(const TableInfo* table, std::string_view expression) {
  // Splits the text into runs of name characters and keeps those that are columns of the table,
  // once each. In UPPER(TRIM(NOME)) the words UPPER, TRIM and NOME are looked up, and only NOME
  // stays if it alone is a column. An unknown table gives an empty list.
  std::vector<std::string> columns;
  if (!table) return columns;
  const auto parteDoNome = [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '$';
  };
  for (std::size_t i = 0; i < expression.size();) {
    if (!parteDoNome(expression[i])) {
      ++i;
      continue;
    }
    std::size_t fim = i;
    while (fim < expression.size() && parteDoNome(expression[fim])) ++fim;
    const ColumnInfo* column = table->FindColumn(expression.substr(i, fim - i));
    if (column && std::find(columns.begin(), columns.end(), column->name) == columns.end()) {
      columns.push_back(column->name);
    }
    // Resumes after the whole word, so that no tail of a longer name is looked up by itself.
    i = fim;
  }
  return columns;
}

constexpr const char* kGeneratorsSql =
    "SELECT RDB$GENERATOR_NAME FROM RDB$GENERATORS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
    "ORDER BY RDB$GENERATOR_NAME";

// RDB$FIELDS.RDB$FIELD_TYPE codes.
DataType ColumnType(std::int64_t fieldType, std::int64_t subType, std::int64_t scale) {
  switch (fieldType) {
    case 7:   // SMALLINT
    case 8:   // INTEGER
    case 16:  // BIGINT
      // NUMERIC and DECIMAL are stored as scaled integers. The scale alone is not enough to tell
      // them apart: a NUMERIC(9,0) has scale 0 and is recognised by its subtype.
      if (scale < 0 || subType == 1 || subType == 2) return DataType::Decimal;
      return fieldType == 7 ? DataType::SmallInt : fieldType == 8 ? DataType::Integer : DataType::BigInt;
    case 10:  // FLOAT
    case 11:  // D_FLOAT
    case 27:  // DOUBLE PRECISION
      return DataType::Real;
    case 14:  // CHAR
    case 37:  // VARCHAR
    case 40:  // CSTRING
      return DataType::Text;
    case 12: return DataType::Date;
    case 13: return DataType::Time;
    case 35: return DataType::DateTime;
    case 23: return DataType::Boolean;
    // Subtype 1 is a text blob; the other subtypes are treated as binary.
    case 261: return subType == 1 ? DataType::Memo : DataType::Blob;
    // A type not listed above still gets its column into the catalogue, only without a known type.
    default: return DataType::Unknown;
  }
}

}  // namespace

// The pointer aims into this table's own vector, so it is valid only while the table lives and its
// columns are not changed.
const ColumnInfo* TableInfo::FindColumn(std::string_view column) const {
  for (const ColumnInfo& c : columns) {
    if (EqualsIgnoreAsciiCase(c.name, column)) return &c;
  }
  return nullptr;
}

std::shared_ptr<const Catalogue> Catalogue::Read(Connection& connection) {
  auto catalogue = std::make_shared<Catalogue>();
  TransactionScope scope(connection, TransactionMode::ReadOnly);

  // Maps each table name to its position in tables_, so that the column and key rows find their
  // table without a search.
  std::unordered_map<std::string, std::size_t> byName;
  RowSet rows = connection.Query(kTablesSql);
  for (rows.First(); !rows.Eof(); rows.Next()) {
    byName[rows.AsText(0)] = catalogue->tables_.size();
    catalogue->tables_.push_back(TableInfo{rows.AsText(0), rows.AsBoolean(1), {}, {}});
  }

  connection.Query(kColumnsSql, nullptr, rows);
  for (rows.First(); !rows.Eof(); rows.Next()) {
    const auto table = byName.find(rows.AsText(0));
    // Rows of a relation that the first query did not list are skipped.
    if (table == byName.end()) continue;
    ColumnInfo column;
    column.name = rows.AsText(1);
    column.type = ColumnType(rows.AsInteger(2), rows.AsInteger(3), rows.AsInteger(5));
    column.size = column.type == DataType::Text ? static_cast<int>(rows.AsInteger(4)) : 0;
    // The database stores the scale as a negative power of ten: -2 becomes 2 digits after the
    // point.
    column.scale = column.type == DataType::Decimal ? static_cast<int>(-rows.AsInteger(5)) : 0;
    column.nullable = rows.AsInteger(6) == 0;
    catalogue->tables_[table->second].columns.push_back(std::move(column));
  }

  connection.Query(kPrimaryKeysSql, nullptr, rows);
  for (rows.First(); !rows.Eof(); rows.Next()) {
    const auto table = byName.find(rows.AsText(0));
    if (table != byName.end()) catalogue->tables_[table->second].primaryKey.push_back(rows.AsText(1));
  }

  connection.Query(kForeignKeysSql, nullptr, rows);
  for (rows.First(); !rows.Eof(); rows.Next()) {
    auto& keys = catalogue->foreignKeys_;
    // Rows arrive sorted by constraint name, so a change of name starts a new key. A key of two
    // columns gives two rows but one entry.
    if (keys.empty() || keys.back().name != rows.AsText(0)) {
      keys.push_back(ForeignKeyInfo{rows.AsText(0), rows.AsText(1), {}, rows.AsText(3), {}});
    }
    keys.back().columns.push_back(rows.AsText(2));
    // Both lists grow together, one pair per row, which keeps columns[i] matched with
    // referencedColumns[i].
    keys.back().referencedColumns.push_back(rows.AsText(4));
  }

  connection.Query(kGeneratorsSql, nullptr, rows);
  for (rows.First(); !rows.Eof(); rows.Next()) catalogue->generators_.push_back(rows.AsText(0));

  connection.Query(kUniqueIndexesSql, nullptr, rows);
  for (rows.First(); !rows.Eof(); rows.Next()) {
    auto& indexes = catalogue->uniqueIndexes_;
    // Grouped like the foreign keys: the first row of an index creates its entry, the following
    // ones only add columns.
    if (indexes.empty() || indexes.back().name != rows.AsText(0)) {
      indexes.push_back(UniqueIndexInfo{rows.AsText(0), rows.AsText(1), rows.AsText(2), {}, rows.AsText(4)});
      if (!indexes.back().expression.empty()) {
        // Searches the catalogue still being built, so the tables and their columns must have been
        // loaded before this query is processed.
        indexes.back().columns = ColunasDaExpressao(catalogue->FindTable(rows.AsText(2)), indexes.back().expression);
      }
    }
    // Empty for an index on an expression, whose columns were already taken from its text.
    if (!rows.AsText(3).empty()) indexes.back().columns.push_back(rows.AsText(3));
  }

  for (const TableInfo& table : catalogue->tables_) {
    for (const ColumnInfo& column : table.columns) {
      catalogue->columnNames_.push_back(UpperAscii(column.name));
      if (column.type == DataType::Date || column.type == DataType::Time || column.type == DataType::DateTime) {
        catalogue->temporalColumnNames_.push_back(UpperAscii(column.name));
      }
    }
  }
  // Both lists must be sorted for the binary searches in HasColumnNamed and
  // HasTemporalColumnNamed; duplicates go because many tables may share a column name.
  for (std::vector<std::string>* names : {&catalogue->columnNames_, &catalogue->temporalColumnNames_}) {
    std::sort(names->begin(), names->end());
    names->erase(std::unique(names->begin(), names->end()), names->end());
  }

  scope.Commit();
  return catalogue;
}

const TableInfo* Catalogue::FindTable(std::string_view table) const {
  for (const TableInfo& t : tables_) {
    if (EqualsIgnoreAsciiCase(t.name, table)) return &t;
  }
  return nullptr;
}

const ColumnInfo* Catalogue::FindColumn(std::string_view table, std::string_view column) const {
  const TableInfo* t = FindTable(table);
  return t ? t->FindColumn(column) : nullptr;
}

bool Catalogue::HasColumnNamed(std::string_view column) const {
  // The list holds upper-case names, so the name searched for is folded the same way first.
  return std::binary_search(columnNames_.begin(), columnNames_.end(), UpperAscii(column));
}

bool Catalogue::HasTemporalColumnNamed(std::string_view column) const {
  return std::binary_search(temporalColumnNames_.begin(), temporalColumnNames_.end(), UpperAscii(column));
}

const UniqueIndexInfo* Catalogue::FindUniqueIndex(std::string_view name) const {
  for (const UniqueIndexInfo& i : uniqueIndexes_) {
    // An index without a constraint holds an empty text there; the test keeps an empty name from
    // matching it.
    if (EqualsIgnoreAsciiCase(i.name, name) || (!i.constraint.empty() && EqualsIgnoreAsciiCase(i.constraint, name))) {
      return &i;
    }
  }
  return nullptr;
}

const std::string* Catalogue::FindGenerator(std::string_view generator) const {
  for (const std::string& g : generators_) {
    if (EqualsIgnoreAsciiCase(g, generator)) return &g;
  }
  return nullptr;
}

// The pointers aim into this catalogue, so the caller must hold its shared_ptr for as long as it
// uses them. The result is empty when the table has no foreign keys or is unknown.
std::vector<const ForeignKeyInfo*> Catalogue::ForeignKeysOf(std::string_view table) const {
  std::vector<const ForeignKeyInfo*> out;
  for (const ForeignKeyInfo& k : foreignKeys_) {
    if (EqualsIgnoreAsciiCase(k.table, table)) out.push_back(&k);
  }
  return out;
}

std::vector<const ForeignKeyInfo*> Catalogue::ForeignKeysTo(std::string_view table) const {
  std::vector<const ForeignKeyInfo*> out;
  for (const ForeignKeyInfo& k : foreignKeys_) {
    if (EqualsIgnoreAsciiCase(k.referencedTable, table)) out.push_back(&k);
  }
  return out;
}

std::shared_ptr<const Catalogue> CatalogueCache::Get(Connection& connection) {
  // The usual path: once a snapshot is stored, readers never touch the mutex.
  if (auto current = current_.load(std::memory_order_acquire)) return current;
  std::lock_guard lock(firstRead_);
  // Looks again under the lock, since another thread may have finished the first read while this
  // one waited. If the read throws, nothing is stored and the next call tries again.
  auto current = current_.load(std::memory_order_acquire);
  if (!current) {
    current = Catalogue::Read(connection);
    current_.store(current, std::memory_order_release);
  }
  return current;
}

std::shared_ptr<const Catalogue> CatalogueCache::Refresh(Connection& connection) {
  // The schema changed: no connection keeps statements prepared before.
  ++SchemaGeneration();
  // If this read throws, the previous snapshot stays current, although the generation has already
  // moved on.
  std::shared_ptr<const Catalogue> fresh = Catalogue::Read(connection);
  current_.store(fresh, std::memory_order_release);
  return fresh;
}

namespace {

// The generator's name as the database spells it, quoted; quotes inside are
// doubled.
std::string GeradorCitado(const Catalogue& catalogue, std::string_view generator) {
  const std::string* name = catalogue.FindGenerator(generator);
  if (!name) throw DatabaseError(Format("Gerador '%s' não encontrado.", generator));
  std::string quoted = "\"";
  for (char c : *name) {
    if (c == '"') quoted.push_back('"');
    quoted.push_back(c);
  }
  quoted.push_back('"');
  return quoted;
}

}  // namespace

// Only builds the text; the generator advances when the statement holding it runs. With step 1 and
// a generator named PEDIDOS the result is GEN_ID("PEDIDOS", 1).
std::string ChamadaGerador(const Catalogue& catalogue, std::string_view generator, std::int64_t step) {
  return "GEN_ID(" + GeradorCitado(catalogue, generator) + ", " + std::to_string(step) + ")";
}

// The step travels as a parameter, and the CAST gives that parameter a type. RDB$DATABASE has
// exactly one row, so the generator advances once per call. Generators stand outside transactions:
// a rollback does not give the number back, and a step of 0 reads the current value without
// changing it.
std::int64_t NextGeneratorValue(Connection& connection, const Catalogue& catalogue, std::string_view generator,
                                std::int64_t step) {
  Parametros params;
  params.ParamByName("STEP").SetInteger(step);
  return connection.ScalarInteger(
      "SELECT GEN_ID(" + GeradorCitado(catalogue, generator) + ", CAST(:STEP AS BIGINT)) FROM RDB$DATABASE", &params);
}

}  // namespace kvt::core::db
