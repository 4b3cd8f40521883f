#pragma once
// An in-memory result set: field definitions, rows and a cursor. Filled by
// queries and, later, by the JSON dataset reader and the client dataset.
//
// Storage is flat: one cell per column per row in blocks of rows, the text
// of every cell in one shared buffer and binary values in a side list, so
// that loading a large result allocates only when a block fills up or the
// text buffer grows, and never moves the cells it already holds.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/types/date_time.h"
#include "core/types/tipos.h"
#include "core/types/value.h"

namespace kvt::core::db {

struct FieldDef {
  std::string name;
  DataType type = DataType::Unknown;
  int size = 0;  // characters of a text field; 0 for the other types
  bool nullable = true;
  int scale = 0;  // digits after the point of a NUMERIC/DECIMAL field
  // Where a query's column comes from: the table (or view) and its column,
  // whatever alias the select list gives it. An expression has no relation
  // (the engine may still name it, "UPPER", "CONCATENATION").
  std::string relation;
  std::string origin;
};

// A query stopped reading because its rows would make an answer larger
// than the bound its row set was given (RowSet::LimitarResposta).
class RespostaGrandeDemais : public std::runtime_error {
 public:
  explicit RespostaGrandeDemais(std::size_t limite)
      : std::runtime_error("a leitura passaria do tamanho máximo de uma resposta"), limite_(limite) {}
  std::size_t Limite() const { return limite_; }

 private:
  std::size_t limite_;
};

class RowSet {
 public:
  RowSet() = default;
  RowSet(const RowSet& other);
  RowSet& operator=(const RowSet& other);
  RowSet(RowSet&&) noexcept = default;
  RowSet& operator=(RowSet&&) noexcept = default;

  // ---- fields ----
  // Fields can be added only while the row set holds no rows.
  void AddField(FieldDef field);
  std::size_t FieldCount() const { return fields_.size(); }
  const FieldDef& Field(std::size_t index) const { return fields_.at(index); }
  const std::vector<FieldDef>& Fields() const { return fields_; }
  // Position of a field, ASCII case ignored; -1 when there is none.
  int FindField(std::string_view name) const;
  // Same, but an unknown name raises DatabaseError.
  std::size_t FieldIndex(std::string_view name) const;

  // The rows a query brings are weighed as they arrive, as about the size
  // of the JSON they would make; once past `bytes` the query stops at once
  // with RespostaGrandeDemais, before the rest is read. 0: no bound. The
  // bound stays through Clear(); a copy does not take it.
  void LimitarResposta(std::size_t bytes) { limiteResposta_ = bytes; }
  std::size_t LimiteResposta() const { return limiteResposta_; }
  // A query keeps at most `linhas` rows (0: all): the first ones, the fetch
  // stopping there, or with `ultimas` the last ones, holding about twice as
  // many at most while it reads; only the rows kept weigh in the bound
  // above. The count stays through Clear(); a copy does not take it.
  void LimitarLinhas(std::size_t linhas, bool ultimas) {
    limiteLinhas_ = linhas;
    ultimasLinhas_ = ultimas;
  }
  std::size_t LimiteLinhas() const { return limiteLinhas_; }
  bool UltimasLinhas() const { return ultimasLinhas_; }

  void Clear();      // fields and rows
  void ClearRows();  // rows only
  void ReserveRows(std::size_t rows);

  // ---- cursor ----
  std::size_t RecordCount() const { return rowCount_; }
  bool IsEmpty() const { return rowCount_ == 0; }
  void First();
  void Last();
  void Next();   // past the last row sets Eof and stays on it
  void Prior();  // before the first row sets Bof and stays on it
  bool Eof() const { return eof_; }
  bool Bof() const { return bof_; }
  // 1-based number of the current row; 0 when there are no rows.
  std::size_t RecNo() const { return rowCount_ == 0 ? 0 : current_ + 1; }
  // Moves to the 1-based row number.
  void SetRecNo(std::size_t recNo);

  // ---- reading the current row, by field index or by name ----
  bool IsNull(std::size_t col) const { return IsNull(CurrentRow(), col); }
  std::int64_t AsInteger(std::size_t col) const { return AsInteger(CurrentRow(), col); }
  double AsReal(std::size_t col) const { return AsReal(CurrentRow(), col); }
  std::string AsText(std::size_t col) const { return AsText(CurrentRow(), col); }
  bool AsBoolean(std::size_t col) const { return AsBoolean(CurrentRow(), col); }
  DateTime AsDateTime(std::size_t col) const { return AsDateTime(CurrentRow(), col); }
  const Bytes& AsBytes(std::size_t col) const { return AsBytes(CurrentRow(), col); }
  Value GetValue(std::size_t col) const { return GetValue(CurrentRow(), col); }

  bool IsNull(std::string_view name) const { return IsNull(FieldIndex(name)); }
  std::int64_t AsInteger(std::string_view name) const { return AsInteger(FieldIndex(name)); }
  double AsReal(std::string_view name) const { return AsReal(FieldIndex(name)); }
  std::string AsText(std::string_view name) const { return AsText(FieldIndex(name)); }
  bool AsBoolean(std::string_view name) const { return AsBoolean(FieldIndex(name)); }
  DateTime AsDateTime(std::string_view name) const { return AsDateTime(FieldIndex(name)); }
  const Bytes& AsBytes(std::string_view name) const { return AsBytes(FieldIndex(name)); }
  Value GetValue(std::string_view name) const { return GetValue(FieldIndex(name)); }

  // ---- reading any row (0-based) ----
  // NULL reads as 0, 0.0, "", false, day zero and no bytes. A value that
  // does not convert to the kind asked for raises ConversionError.
  bool IsNull(std::size_t row, std::size_t col) const { return CellAt(row, col).null; }
  std::int64_t AsInteger(std::size_t row, std::size_t col) const;
  double AsReal(std::size_t row, std::size_t col) const;
  // Numbers, dates and times as the regional format writes them.
  std::string AsText(std::size_t row, std::size_t col) const;
  // The stored text of a text or memo field without copying ("" otherwise).
  std::string_view TextView(std::size_t row, std::size_t col) const;
  bool AsBoolean(std::size_t row, std::size_t col) const;
  DateTime AsDateTime(std::size_t row, std::size_t col) const;
  const Bytes& AsBytes(std::size_t row, std::size_t col) const;
  Value GetValue(std::size_t row, std::size_t col) const;

  // ---- writing in memory ----
  // Appends a row of NULLs and makes it the current row; returns its index.
  std::size_t AppendRow();
  // The value is converted to the field's type (ConversionError when it
  // cannot be); NULL clears the cell.
  void SetValue(std::size_t col, const Value& value) { SetValue(CurrentRow(), col, value); }
  void SetValue(std::string_view name, const Value& value) { SetValue(CurrentRow(), FieldIndex(name), value); }
  void SetValue(std::size_t row, std::size_t col, const Value& value);

 private:
  friend class RowSetFiller;  // the query reader fills cells directly

  // A whole number, a real or a moment in the payload; a text is a slice of
  // text_; a binary value is an index into bytes_.
  struct Cell {
    union {
      std::int64_t integer;
      double real;
      std::uint64_t offset;
    } data;
    std::uint32_t length;
    bool null;
  };

  static constexpr std::size_t kBlockShift = 10;
  static constexpr std::size_t kRowsPerBlock = std::size_t{1} << kBlockShift;

  std::size_t CurrentRow() const;
  const Cell& CellAt(std::size_t row, std::size_t col) const;
  Cell& CellAt(std::size_t row, std::size_t col);
  // The cells of row rowCount_ (not yet counted), uninitialised.
  Cell* NewRowCells();
  void StoreText(Cell& cell, std::string_view text);
  // Drops the first `linhas` rows; the rest move to the front, their texts
  // and binary values to fresh storage.
  void DescartarPrimeiras(std::size_t linhas);

  std::vector<FieldDef> fields_;
  // kRowsPerBlock rows of FieldCount() cells each; blocks outlive
  // ClearRows() for reuse, not Clear() (the row width may change).
  std::vector<std::unique_ptr<Cell[]>> blocks_;
  std::string text_;
  std::vector<Bytes> bytes_;
  std::size_t rowCount_ = 0;
  std::size_t current_ = 0;
  bool bof_ = true;
  bool eof_ = true;
  std::size_t limiteResposta_ = 0;
  std::size_t limiteLinhas_ = 0;
  bool ultimasLinhas_ = false;
};

}  // namespace kvt::core::db
