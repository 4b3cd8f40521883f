#pragma once
// Internal: reads the rows a statement returns into a RowSet. The columns
// are described once from the output metadata; each fetched row is then
// decoded straight into the row set's flat storage.

#include <cstdint>
#include <vector>

#include "core/db/detail/firebird_api.h"
#include "core/db/row_set.h"

namespace kvt::core::db {

class RowSetFiller {
 public:
  // Defines the row set's fields from the metadata (the row set is cleared).
  RowSetFiller(fb::Status& status, Firebird::IAttachment* attachment, Firebird::ITransaction* transaction,
               Firebird::IMessageMetadata* metadata, RowSet& target);

  unsigned char* buffer() { return reinterpret_cast<unsigned char*>(buffer_.data()); }
  // Appends the row held in buffer().
  void AppendBufferRow();
  // Every row of an open cursor; the cursor is closed at the end.
  void ReadAll(Firebird::IResultSet* cursor);

 private:
  enum class Kind : std::uint8_t {
    Short, Long, Int64, Float, Double, Char, Varchar, Date, Time, Timestamp, Boolean, TextBlob, BinaryBlob, Null
  };
  struct Column {
    Kind kind;
    bool scaled;     // NUMERIC/DECIMAL stored as a scaled integer
    bool trimBlanks; // CHAR pads with blanks
    double divisor;
    unsigned offset;
    unsigned nullOffset;
    unsigned length;
  };

  void ReadBlob(const unsigned char* at, RowSet::Cell& cell, bool text);
  // Adds a cell's weight in the answer; past the row set's bound the read stops.
  void Pesar(std::size_t bytes);

  fb::Status& status_;
  Firebird::IAttachment* attachment_;
  Firebird::ITransaction* transaction_;
  RowSet& target_;
  std::vector<Column> columns_;
  std::vector<std::uint64_t> buffer_;  // 8-byte aligned, as the message offsets assume
  std::string blobScratch_;
  std::size_t peso_ = 0;  // the answer the rows read so far would make, about
};

}  // namespace kvt::core::db
