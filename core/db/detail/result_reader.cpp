/*
 * Turns the rows of an open cursor into the cells of a RowSet, and stops with an exception once
 * the JSON answer they would make outweighs the set's limit. The constructor maps the metadata
 * into column descriptors and a message buffer; ReadAll then has each fetch overwrite that buffer,
 * and AppendBufferRow decodes it through the descriptors. While cells are decoded, Pesar adds to
 * the current row's weight, and FecharLinha moves that weight into the running totals. When the
 * set keeps its last rows instead of its first, pesos_ holds one weight per retained row, so
 * DescartarAntigas drops rows and weights together.
 */
#include "core/db/detail/result_reader.h"

#include <algorithm>
#include <span>

#include "core/db/detail/message_bytes.h"
#include "core/json/anexo_json.h"
#include "core/json/json_text.h"
#include "core/json/tipos_json.h"
#include "core/text/format.h"

namespace kvt::core::db {
namespace {

using fb::Get;

// The weight of a cell in the answer's JSON: its separator and quotes (or
// a null), a number or a moment at its widest, a text or binary value as
// the bytes its escaped form takes.
constexpr std::size_t kPesoCelula = 4;
constexpr std::size_t kPesoNumero = 24;

// Bytes per character of the character sets text arrives in: the attachment
// asks for UTF8, so only OCTETS and NONE columns keep one byte each.
int BytesPerChar(unsigned charSet) {
  // The low byte is the character set; the bits above it carry the collation and must not take
  // part in the match.
  switch (charSet & 0xFF) {
    case 3: return 3;  // UNICODE_FSS
    case 4: return 4;  // UTF8
    default: return 1;
  }
}

}  // namespace

// Clears the target first, then adds one field and one column descriptor per metadata column, in
// the same order, so that index i means the same column in both. A type that is not handled throws
// here, before a row is fetched.
RowSetFiller::RowSetFiller(fb::Status& status, Firebird::IAttachment* attachment, Firebird::ITransaction* transaction,
                           Firebird::IMessageMetadata* metadata, RowSet& target)
    : status_(status), attachment_(attachment), transaction_(transaction), target_(target) {
  target_.Clear();
  const unsigned count = metadata->getCount(&status);
  columns_.reserve(count);
  for (unsigned i = 0; i < count; ++i) {
    FieldDef field;
    field.name = metadata->getAlias(&status, i);
    field.relation = metadata->getRelation(&status, i);
    field.origin = metadata->getField(&status, i);
    field.nullable = metadata->isNullable(&status, i);
    const unsigned type = metadata->getType(&status, i);
    const int scale = metadata->getScale(&status, i);
    const unsigned length = metadata->getLength(&status, i);
    Column c{Kind::Null, false, false, 1.0, metadata->getOffset(&status, i), metadata->getNullOffset(&status, i), length};
    const bool scaled = scale < 0 && (type == SQL_SHORT || type == SQL_LONG || type == SQL_INT64);
    if (scaled) {
      c.scaled = true;
      // Scale -2 gives a divisor of 100, so a raw 12345 is later read as 123.45.
      for (int d = 0; d < -scale; ++d) c.divisor *= 10.0;
      field.type = DataType::Decimal;
      field.scale = -scale;
    }
    switch (type) {
      case SQL_SHORT: c.kind = Kind::Short; if (!scaled) field.type = DataType::SmallInt; break;
      case SQL_LONG: c.kind = Kind::Long; if (!scaled) field.type = DataType::Integer; break;
      case SQL_INT64: c.kind = Kind::Int64; if (!scaled) field.type = DataType::BigInt; break;
      case SQL_FLOAT: c.kind = Kind::Float; field.type = DataType::Real; break;
      case SQL_DOUBLE:
      case SQL_D_FLOAT: c.kind = Kind::Double; field.type = DataType::Real; break;
      case SQL_TEXT:
      case SQL_VARYING: {
        const unsigned charSet = metadata->getCharSet(&status, i);
        c.kind = type == SQL_TEXT ? Kind::Char : Kind::Varchar;
        c.trimBlanks = type == SQL_TEXT && (charSet & 0xFF) != 1;  // OCTETS is binary: keep it whole
        field.type = DataType::Text;
        // The metadata length is in bytes while a field's size is in characters: 80 bytes of UTF8
        // give a size of 20.
        field.size = static_cast<int>(length) / BytesPerChar(charSet);
        break;
      }
      case SQL_TYPE_DATE: c.kind = Kind::Date; field.type = DataType::Date; break;
      case SQL_TYPE_TIME: c.kind = Kind::Time; field.type = DataType::Time; break;
      case SQL_TIMESTAMP: c.kind = Kind::Timestamp; field.type = DataType::DateTime; break;
      case SQL_BOOLEAN: c.kind = Kind::Boolean; field.type = DataType::Boolean; break;
      case SQL_BLOB: {
        const bool text = metadata->getSubType(&status, i) == isc_blob_text;
        c.kind = text ? Kind::TextBlob : Kind::BinaryBlob;
        field.type = text ? DataType::Memo : DataType::Blob;
        c.anexo = !text && ECampoBlobAnexo(field.name);
        break;
      }
      case SQL_NULL: c.kind = Kind::Null; field.type = DataType::Unknown; break;
      default:
        throw DatabaseError(Format("O campo %s tem um tipo (%d) que não é suportado.", field.name, type), -804,
                            isc_dsql_datatype_err);
    }
    columns_.push_back(c);
    target_.AddField(std::move(field));
  }
  // Rounds the message length up to whole units of eight bytes: 13 bytes take 2 units.
  buffer_.assign((metadata->getMessageLength(&status) + 7) / 8, 0);
}

// A limit of 0 reads the cursor to its end. When the first rows are wanted, the count is tested
// before the fetch, so no row beyond the limit is asked for. When the last rows are wanted, the
// end has to be reached, since only then is it known which rows they are.
void RowSetFiller::ReadAll(Firebird::IResultSet* cursor) {
  const std::size_t limite = target_.LimiteLinhas();
  const bool ultimas = limite != 0 && target_.UltimasLinhas();
  while ((limite == 0 || ultimas || target_.RecordCount() < limite) &&
         cursor->fetchNext(&status_, buffer()) == Firebird::IStatus::RESULT_OK) {
    AppendBufferRow();
    if (ultimas) DescartarAntigas(limite, false);
  }
  // Discards during the loop are put off, so surplus rows may remain here; this call trims the set
  // to the limit whatever their number.
  if (ultimas) DescartarAntigas(limite, true);
  target_.First();
}

// Keeps two totals: pesoRetidas_ for the rows held in memory and pesoEnviadas_ for those that
// would be sent. With the last 2 rows wanted and weights 10, 20 and 30, the third row makes them
// 60 and 50, because the row of 10 has left the window.
void RowSetFiller::FecharLinha() {
  pesoEnviadas_ += pesoLinha_;
  pesoRetidas_ += pesoLinha_;
  const std::size_t limite = target_.LimiteLinhas();
  if (limite != 0 && target_.UltimasLinhas()) {
    pesos_.push_back(pesoLinha_);
    // The row that left the last ones no longer weighs in what is sent.
    if (pesos_.size() > limite) pesoEnviadas_ -= pesos_[pesos_.size() - 1 - limite];
  }
  pesoLinha_ = 0;
}

void RowSetFiller::DescartarAntigas(std::size_t linhas, bool fim) {
  const std::size_t retidas = pesos_.size();
  if (retidas <= linhas) return;
  const std::size_t limiteResposta = target_.LimiteResposta();
  // Dropping from the front moves what remains, so it is done in batches: with 100 rows wanted, at
  // 1124 retained; with 5000 wanted, at 10000. Heavy rows do not wait for that: surplus weighing
  // more than the answer limit is dropped at once, which keeps memory bounded.
  const bool muitas = retidas >= linhas + std::max<std::size_t>(linhas, 1024);
  const bool pesadas = limiteResposta != 0 && pesoRetidas_ - pesoEnviadas_ > limiteResposta;
  if (!fim && !muitas && !pesadas) return;
  target_.DescartarPrimeiras(retidas - linhas);
  pesos_.erase(pesos_.begin(), pesos_.begin() + static_cast<std::ptrdiff_t>(retidas - linhas));
  // What is left is exactly the window that would be sent, so both totals are equal again.
  pesoRetidas_ = pesoEnviadas_;
}

void RowSetFiller::AppendBufferRow() {
  RowSet& rs = target_;
  const std::size_t n = columns_.size();
  RowSet::Cell* const cells = rs.NewRowCells();
  const unsigned char* const base = buffer();
  for (std::size_t i = 0; i < n; ++i) {
    const Column& col = columns_[i];
    RowSet::Cell& cell = cells[i];
    cell.length = 0;
    Pesar(kPesoCelula);
    // The indicator is nonzero for null; the value bytes are then not read.
    cell.null = Get<ISC_SHORT>(base + col.nullOffset) != 0;
    if (cell.null) {
      cell.data.integer = 0;
      continue;
    }
    const unsigned char* at = base + col.offset;
    switch (col.kind) {
      case Kind::Short:
      case Kind::Long:
      case Kind::Int64: {
        const std::int64_t raw = col.kind == Kind::Short  ? Get<ISC_SHORT>(at)
                                 : col.kind == Kind::Long ? Get<ISC_LONG>(at)
                                                          : Get<ISC_INT64>(at);
        if (col.scaled) {
          cell.data.real = static_cast<double>(raw) / col.divisor;
        } else {
          cell.data.integer = raw;
        }
        break;
      }
      case Kind::Float: cell.data.real = Get<float>(at); break;
      case Kind::Double: cell.data.real = Get<double>(at); break;
      case Kind::Char: {
        // A CHAR arrives at its full declared length, padded with blanks and without a length of
        // its own. A trimmed value of blanks alone becomes an empty text, not a null.
        std::size_t len = col.length;
        if (col.trimBlanks) {
          while (len > 0 && at[len - 1] == ' ') --len;
        }
        // Cells keep an offset into the shared text, not a pointer, because the text may move in
        // memory as it grows.
        cell.data.offset = rs.text_.size();
        cell.length = static_cast<std::uint32_t>(len);
        rs.text_.append(reinterpret_cast<const char*>(at), len);
        break;
      }
      case Kind::Varchar: {
        const std::size_t len = Get<ISC_USHORT>(at);
        cell.data.offset = rs.text_.size();
        cell.length = static_cast<std::uint32_t>(len);
        rs.text_.append(reinterpret_cast<const char*>(at + sizeof(ISC_USHORT)), len);
        break;
      }
      case Kind::Date: cell.data.real = DateTime::FromFirebird(Get<ISC_DATE>(at)).Serial(); break;
      case Kind::Time: cell.data.real = DateTime::FromFirebirdTime(Get<ISC_TIME>(at)).Serial(); break;
      case Kind::Timestamp: {
        const auto ts = Get<ISC_TIMESTAMP>(at);
        cell.data.real = DateTime::FromFirebird(ts.timestamp_date, ts.timestamp_time).Serial();
        break;
      }
      case Kind::Boolean: cell.data.integer = Get<FB_BOOLEAN>(at) ? 1 : 0; break;
      case Kind::TextBlob: ReadBlob(at, cell, true, false); break;
      case Kind::BinaryBlob: ReadBlob(at, cell, false, col.anexo); break;
      case Kind::Null: cell.null = true; break;
    }
    // Blobs were already weighed segment by segment in ReadBlob; weighing them here would count
    // them twice.
    if (col.kind == Kind::Char || col.kind == Kind::Varchar) {
      Pesar(TamanhoJsonEscapado(std::string_view(rs.text_).substr(cell.data.offset, cell.length)));
    } else if (col.kind != Kind::TextBlob && col.kind != Kind::BinaryBlob) {
      Pesar(kPesoNumero);
    }
  }
  // The row is counted once its cells are filled, so an exception while decoding leaves it out of
  // rowCount_.
  ++rs.rowCount_;
  FecharLinha();
}

// Called before the row is complete, so a single huge row is stopped partway. The row's weight is
// added even without a limit, since FecharLinha still needs it.
void RowSetFiller::Pesar(std::size_t bytes) {
  pesoLinha_ += bytes;
  const std::size_t limite = target_.LimiteResposta();
  if (limite == 0) return;
  // While the last rows are kept, the row being read pushes the oldest of
  // them out of what is sent.
  const std::size_t ultimas = target_.UltimasLinhas() ? target_.LimiteLinhas() : 0;
  // With the last 2 rows wanted and closed weights 10 and 20, the row being read will push out the
  // 10, so the test is 30 - 10 plus the current row's weight. The outgoing weight is part of
  // pesoEnviadas_, so the subtraction cannot go below zero.
  const std::size_t saindo = ultimas != 0 && pesos_.size() >= ultimas ? pesos_[pesos_.size() - ultimas] : 0;
  if (pesoEnviadas_ - saindo + pesoLinha_ > limite) throw RespostaGrandeDemais(limite);
}

void RowSetFiller::ReadBlob(const unsigned char* at, RowSet::Cell& cell, bool text, bool anexo) {
  ISC_QUAD id = Get<ISC_QUAD>(at);
  // If weighing a segment throws, the holder's destructor still releases the blob.
  fb::Ref<Firebird::IBlob> blob(attachment_->openBlob(&status_, transaction_, &id, 0, nullptr));
  blobScratch_.clear();
  char chunk[32768];
  for (;;) {
    unsigned got = 0;
    const int result = blob->getSegment(&status_, sizeof chunk, chunk, &got);
    // RESULT_SEGMENT means the segment was larger than the chunk and its remainder comes with the
    // next call, so those bytes are kept too; any other result but RESULT_OK ends the reading.
    if (result != Firebird::IStatus::RESULT_OK && result != Firebird::IStatus::RESULT_SEGMENT) break;
    blobScratch_.append(chunk, got);
    // A memo of megabytes is weighed as it comes, not once held whole (a
    // character cut between two segments weighs a few bytes too many).
    const std::string_view segmento(chunk, got);
    Pesar(text ? TamanhoJsonEscapado(segmento)
               : TamanhoJsonBinario(std::span(reinterpret_cast<const std::uint8_t*>(chunk), got), anexo));
  }
  blob->close(&status_);
  blob.release();  // close released it
  if (text) {
    cell.data.offset = target_.text_.size();
    cell.length = static_cast<std::uint32_t>(blobScratch_.size());
    target_.text_.append(blobScratch_);
  } else {
    // For binary content the offset is an index into bytes_, one entry per value, and the cell's
    // length stays 0; the entry knows its own size.
    cell.data.offset = target_.bytes_.size();
    target_.bytes_.emplace_back(blobScratch_.begin(), blobScratch_.end());
  }
}

}  // namespace kvt::core::db
