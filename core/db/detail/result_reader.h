#pragma once
// Internal: reads the rows a statement returns into a RowSet. The columns
// are described once from the output metadata; each fetched row is then
// decoded straight into the row set's flat storage.

#include <cstdint>
#include <deque>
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
  // The rows of an open cursor the row set keeps (RowSet::LimitarLinhas):
  // all, the first ones (the fetch stops there) or the last ones.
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
    bool anexo = false;  // a binary value sent as an attachment array
  };

  void ReadBlob(const unsigned char* at, RowSet::Cell& cell, bool text, bool anexo);
  // Adds a cell's weight in the answer; past the row set's bound the read stops.
  void Pesar(std::size_t bytes);
  // The row just read weighs in the answer.
  void FecharLinha();
  // Keeping the last `linhas` rows: the rows before them go once they are
  // as many again (or weigh more than an answer), or at the end.
  void DescartarAntigas(std::size_t linhas, bool fim);

  fb::Status& status_;
  Firebird::IAttachment* attachment_;
  Firebird::ITransaction* transaction_;
  RowSet& target_;
  std::vector<Column> columns_;
  std::vector<std::uint64_t> buffer_;  // 8-byte aligned, as the message offsets assume
  std::string blobScratch_;
  // The bytes the answer of the rows kept would take (numbers at their
  // widest): of the row being read, of the rows that will be sent, and of
  // every row held while the last ones are kept.
  std::size_t pesoLinha_ = 0;
  std::size_t pesoEnviadas_ = 0;
  std::size_t pesoRetidas_ = 0;
  std::deque<std::size_t> pesos_;  // of each row held, while the last ones are kept
};

}  // namespace kvt::core::db
