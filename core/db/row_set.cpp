/*
 * Holds a result set in memory as fixed-width rows of cells, kept in blocks of kRowsPerBlock rows.
 * Numbers, flags and moments sit in the cell itself, while a text cell keeps an offset and length
 * into the shared text_ and a blob cell an index into bytes_. Fields must be added before the
 * first row, because their number is the row width used in every cell address. AppendRow adds a
 * row of nulls, SetValue fills it, and the readers go through CellAt, which checks the position. A
 * cursor (current_, bof_, eof_) moves over the rows separately from those readers, which take the
 * row as an argument.
 */
#include "core/db/row_set.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/db/database_error.h"
#include "core/text/ascii.h"
#include "core/text/format.h"

namespace kvt::core::db {
namespace {

// AsBytes answers by reference, so its empty answer needs an object that outlives the call.
const Bytes kNoBytes;

// The three groups below tell where a cell keeps its value: integers in data.integer (as Boolean
// does), reals and moments in data.real, texts in text_.
bool IsIntegerType(DataType t) {
  return t == DataType::SmallInt || t == DataType::Integer || t == DataType::BigInt;
}
bool IsRealType(DataType t) { return t == DataType::Real || t == DataType::Decimal; }
bool IsMomentType(DataType t) { return t == DataType::Date || t == DataType::Time || t == DataType::DateTime; }
// Unknown fields (a NULL literal of a select list) keep whatever is set as text.
bool IsTextType(DataType t) { return t == DataType::Text || t == DataType::Memo || t == DataType::Unknown || t == DataType::Json; }

}  // namespace

// text_ and bytes_ are copied whole, so the offsets inside the copied cells stay right. Only rows
// in use are copied, block by block: were a block 4 rows, 10 rows would go as 4, 4 and 2.
RowSet::RowSet(const RowSet& other)
    : fields_(other.fields_),
      text_(other.text_),
      bytes_(other.bytes_),
      current_(other.current_),
      bof_(other.bof_),
      eof_(other.eof_) {
  // Needs fields_ already copied, since the block size comes from the row width.
  ReserveRows(other.rowCount_);
  for (std::size_t first = 0, block = 0; first < other.rowCount_; first += kRowsPerBlock, ++block) {
    const std::size_t rows = std::min(kRowsPerBlock, other.rowCount_ - first);
    std::copy_n(other.blocks_[block].get(), rows * fields_.size(), blocks_[block].get());
  }
  rowCount_ = other.rowCount_;
}

RowSet& RowSet::operator=(const RowSet& other) {
  // The copy is built apart and then moved in, so a failed allocation leaves this set as it was.
  if (this != &other) *this = RowSet(other);
  return *this;
}

void RowSet::AddField(FieldDef field) {
  if (rowCount_ != 0) throw DatabaseError("Não é possível incluir campos num conjunto de registros que já tem registros.");
  blocks_.clear();  // sized for the old row width
  fields_.push_back(std::move(field));
}

// ASCII case is ignored and the first match wins when names repeat; -1 when none matches, where
// FieldIndex throws.
int RowSet::FindField(std::string_view name) const {
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    if (EqualsIgnoreAsciiCase(fields_[i].name, name)) return static_cast<int>(i);
  }
  return -1;
}

std::size_t RowSet::FieldIndex(std::string_view name) const {
  const int i = FindField(name);
  if (i < 0) throw DatabaseError(Format("Campo '%s' não encontrado.", name));
  return static_cast<std::size_t>(i);
}

void RowSet::Clear() {
  ClearRows();
  blocks_.clear();
  fields_.clear();
}

// Fields and blocks stay, so the set can be refilled without allocating its cells again. Both
// flags true is the state of an empty set.
void RowSet::ClearRows() {
  text_.clear();
  bytes_.clear();
  rowCount_ = 0;
  current_ = 0;
  bof_ = eof_ = true;
}

// Adds whole blocks and leaves rowCount_ alone. Blocks already there do not move, so a reference
// to a cell survives later growth. The new cells are uninitialised until a row is written.
void RowSet::ReserveRows(std::size_t rows) {
  const std::size_t width = std::max<std::size_t>(fields_.size(), 1);
  while (blocks_.size() * kRowsPerBlock < rows) {
    blocks_.push_back(std::make_unique_for_overwrite<Cell[]>(kRowsPerBlock * width));
  }
}

// Gives the cells of the row after the last without counting it; the caller fills them and raises
// rowCount_. With a shift of 2 (4 rows a block), row 9 is in block 9 >> 2 = 2 at slot 9 & 3 = 1.
RowSet::Cell* RowSet::NewRowCells() {
  const std::size_t block = rowCount_ >> kBlockShift;
  if (block == blocks_.size()) ReserveRows(rowCount_ + 1);
  return blocks_[block].get() + (rowCount_ & (kRowsPerBlock - 1)) * fields_.size();
}

void RowSet::First() {
  current_ = 0;
  bof_ = true;
  eof_ = rowCount_ == 0;
}

// eof_ is set at once although current_ is on a real row, so a loop that runs until the end does
// not start from here.
void RowSet::Last() {
  current_ = rowCount_ == 0 ? 0 : rowCount_ - 1;
  bof_ = rowCount_ == 0;
  eof_ = true;
}

// Past the last row only eof_ changes: with 3 rows and current_ at 2, the position stays 2 and
// still reads the last record. Prior does the same with bof_ at row 0.
void RowSet::Next() {
  if (current_ + 1 < rowCount_) {
    ++current_;
    bof_ = false;
  } else {
    eof_ = true;
  }
}

void RowSet::Prior() {
  if (current_ > 0 && rowCount_ != 0) {
    --current_;
    eof_ = false;
  } else {
    bof_ = true;
  }
}

// Record numbers count from 1 and rows from 0: record 3 is row 2. Both flags are cleared, even on
// the first or last record.
void RowSet::SetRecNo(std::size_t recNo) {
  if (recNo < 1 || recNo > rowCount_) {
    throw DatabaseError(Format("Registro %d fora do conjunto de %d registros.", recNo, rowCount_));
  }
  current_ = recNo - 1;
  bof_ = eof_ = false;
}

std::size_t RowSet::CurrentRow() const {
  if (rowCount_ == 0) throw DatabaseError("O conjunto de registros está vazio.");
  return current_;
}

const RowSet::Cell& RowSet::CellAt(std::size_t row, std::size_t col) const {
  // Tested against rowCount_ and not the blocks, which may hold reserved cells that were never
  // written.
  if (row >= rowCount_ || col >= fields_.size()) {
    throw DatabaseError(Format("Posição inválida no conjunto de registros: registro %d, campo %d.", row, col));
  }
  return blocks_[row >> kBlockShift][(row & (kRowsPerBlock - 1)) * fields_.size() + col];
}

RowSet::Cell& RowSet::CellAt(std::size_t row, std::size_t col) {
  return const_cast<Cell&>(static_cast<const RowSet*>(this)->CellAt(row, col));
}

// The view points into text_, so storing a text, clearing or dropping rows can invalidate it. A
// field that is not text gives an empty view; AsText converts it instead.
std::string_view RowSet::TextView(std::size_t row, std::size_t col) const {
  const Cell& c = CellAt(row, col);
  if (c.null || !IsTextType(fields_[col].type)) return {};
  return std::string_view(text_).substr(c.data.offset, c.length);
}

Value RowSet::GetValue(std::size_t row, std::size_t col) const {
  const Cell& c = CellAt(row, col);
  if (c.null) return Value();
  switch (fields_[col].type) {
    case DataType::SmallInt:
    case DataType::Integer:
    case DataType::BigInt: return Value(c.data.integer);
    case DataType::Real:
    case DataType::Decimal: return Value(c.data.real);
    case DataType::Boolean: return Value(c.data.integer != 0);
    // The three moment types share data.real but are wrapped apart, so that the Value keeps its
    // kind.
    case DataType::Date: return Value::Date(DateTime(c.data.real));
    case DataType::Time: return Value::Time(DateTime(c.data.real));
    case DataType::DateTime: return Value::Timestamp(DateTime(c.data.real));
    case DataType::Blob: return Value(bytes_[c.data.offset]);
    case DataType::Text:
    case DataType::Memo:
    case DataType::Json:
    case DataType::Unknown: break;
  }
  return Value(std::string(text_, c.data.offset, c.length));
}

std::int64_t RowSet::AsInteger(std::size_t row, std::size_t col) const {
  const Cell& c = CellAt(row, col);
  if (c.null) return 0;
  const DataType t = fields_[col].type;
  if (IsIntegerType(t) || t == DataType::Boolean) return c.data.integer;
  // Rounds to the nearest, halves away from zero: 2.5 gives 3, -2.5 gives -3, and a moment stored
  // as 45000.75 gives 45001.
  if (IsRealType(t) || IsMomentType(t)) return std::llround(c.data.real);
  return GetValue(row, col).AsInteger();
}

double RowSet::AsReal(std::size_t row, std::size_t col) const {
  const Cell& c = CellAt(row, col);
  if (c.null) return 0.0;
  const DataType t = fields_[col].type;
  // Integers beyond 2^53 may lose their last digits in a double.
  if (IsIntegerType(t) || t == DataType::Boolean) return static_cast<double>(c.data.integer);
  if (IsRealType(t) || IsMomentType(t)) return c.data.real;
  return GetValue(row, col).AsReal();
}

std::string RowSet::AsText(std::size_t row, std::size_t col) const {
  const Cell& c = CellAt(row, col);
  if (c.null) return {};
  if (IsTextType(fields_[col].type)) return std::string(text_, c.data.offset, c.length);
  return GetValue(row, col).AsText();
}

bool RowSet::AsBoolean(std::size_t row, std::size_t col) const {
  const Cell& c = CellAt(row, col);
  if (c.null) return false;
  const DataType t = fields_[col].type;
  if (IsIntegerType(t) || t == DataType::Boolean) return c.data.integer != 0;
  if (IsRealType(t)) return c.data.real != 0.0;
  return GetValue(row, col).AsBoolean();
}

DateTime RowSet::AsDateTime(std::size_t row, std::size_t col) const {
  const Cell& c = CellAt(row, col);
  if (c.null) return DateTime();
  if (IsMomentType(fields_[col].type) || IsRealType(fields_[col].type)) return DateTime(c.data.real);
  return GetValue(row, col).AsDateTime();
}

// Null and fields that are not blobs give the empty constant, with no conversion. The reference
// lasts only until the blobs change, since bytes_ may move when it grows.
const Bytes& RowSet::AsBytes(std::size_t row, std::size_t col) const {
  const Cell& c = CellAt(row, col);
  if (c.null || fields_[col].type != DataType::Blob) return kNoBytes;
  return bytes_[c.data.offset];
}

// Block memory starts uninitialised, so each cell is set to null before the row is counted. The
// new row becomes the current one.
std::size_t RowSet::AppendRow() {
  Cell empty{};
  empty.null = true;
  std::fill_n(NewRowCells(), fields_.size(), empty);
  current_ = rowCount_++;
  bof_ = eof_ = false;
  return current_;
}

void RowSet::StoreText(Cell& cell, std::string_view text) {
  // Checked before the cast, since the cell keeps the length in 32 bits and a longer one would be
  // cut. The cell's null flag is left to the caller.
  if (text.size() > std::numeric_limits<std::uint32_t>::max()) {
    throw DatabaseError("Texto grande demais para o conjunto de registros.");
  }
  cell.data.offset = text_.size();
  cell.length = static_cast<std::uint32_t>(text.size());
  text_.append(text);
}

// Moves the remaining rows to the front: dropping 2 of 5 puts rows 2, 3, 4 at 0, 1, 2. The target
// is lower than the source throughout, so no row is overwritten before it is read. Texts and blobs
// are gathered into new buffers, which also lets go of replaced texts; the blocks are kept.
void RowSet::DescartarPrimeiras(std::size_t linhas) {
  linhas = std::min(linhas, rowCount_);
  if (linhas == 0) return;
  std::string text;
  std::vector<Bytes> bytes;
  const std::size_t width = fields_.size();
  for (std::size_t from = linhas, to = 0; from < rowCount_; ++from, ++to) {
    for (std::size_t col = 0; col < width; ++col) {
      Cell cell = CellAt(from, col);
      if (!cell.null && fields_[col].type == DataType::Blob) {
        cell.data.offset = bytes.size();
        // The index is read again from the stored cell, because the copy already carries its new
        // one.
        bytes.push_back(std::move(bytes_[CellAt(from, col).data.offset]));
      } else if (!cell.null && IsTextType(fields_[col].type)) {
        const std::uint64_t offset = text.size();
        text.append(text_, cell.data.offset, cell.length);
        cell.data.offset = offset;
      }
      blocks_[to >> kBlockShift][(to & (kRowsPerBlock - 1)) * width + col] = cell;
    }
  }
  text_ = std::move(text);
  bytes_ = std::move(bytes);
  rowCount_ -= linhas;
  First();
}

void RowSet::SetValue(std::size_t row, std::size_t col, const Value& value) {
  Cell& c = CellAt(row, col);
  if (value.IsNull()) {
    // Only the flag changes; the old text or blob stays in its buffer, out of reach.
    c.null = true;
    return;
  }
  // The new cell is built apart and assigned at the end, so a conversion that throws leaves the
  // old value in place.
  Cell next{};
  switch (fields_[col].type) {
    case DataType::SmallInt:
    case DataType::Integer:
    case DataType::BigInt: next.data.integer = value.AsInteger(); break;
    case DataType::Boolean: next.data.integer = value.AsBoolean() ? 1 : 0; break;
    case DataType::Real:
    case DataType::Decimal: next.data.real = value.AsReal(); break;
    // Date keeps only the day and Time only the time of day, whatever the given value carries.
    case DataType::Date: next.data.real = value.AsDateTime().DatePart().Serial(); break;
    case DataType::Time: next.data.real = value.AsDateTime().TimePart().Serial(); break;
    case DataType::DateTime: next.data.real = value.AsDateTime().Serial(); break;
    case DataType::Blob: {
      // A value that is not bytes is stored as the bytes of its text form.
      Bytes bytes = value.kind() == ValueKind::Bytes ? value.AsBytes() : [&] {
        const std::string t = value.AsText();
        return Bytes(t.begin(), t.end());
      }();
      // Needs a cell that is not null, since only then does its offset name a slot holding its
      // blob.
      if (!c.null && fields_[col].type == DataType::Blob) {
        bytes_[c.data.offset] = std::move(bytes);  // reuse the slot
        return;
      }
      next.data.offset = bytes_.size();
      bytes_.push_back(std::move(bytes));
      break;
    }
    case DataType::Text:
    case DataType::Memo:
    case DataType::Json:
    case DataType::Unknown:
      // Replaced text stays unused in the buffer until the rows are cleared.
      StoreText(next, value.kind() == ValueKind::Text ? std::string_view(value.Text()) : value.AsText());
      break;
  }
  next.null = false;
  c = next;
}

}  // namespace kvt::core::db
