/*
 * Runs one select straight through the Firebird interfaces: prepare, fill the input message by
 * hand, open a cursor, fetch each row into one reused buffer, then close and free. The connection
 * lends its attachment and open transaction, which stay open afterwards. Each call pays for its
 * own prepare, and the sum makes the loop read from the columns instead of only counting rows.
 */
#include "core/db/referencia_bruta.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/db/detail/connection_state.h"
#include "core/db/detail/firebird_api.h"
#include "core/db/detail/message_bytes.h"

namespace kvt::core::db {

// soma is added to and not reset, so the caller sets its starting value.
int LeituraBruta(Connection& conexao, std::string_view sql, std::int32_t primeira, std::int32_t ultima,
                 std::int64_t& soma) {
  detail::ConnectionState& estado = detail::ConnectionAccess::Of(conexao);
  Firebird::IAttachment* attachment = estado.attachment;
  Firebird::ITransaction* transaction = estado.transaction;
  fb::Status status;
  Firebird::IStatement* statement =
      attachment->prepare(&status, transaction, static_cast<unsigned>(sql.size()), sql.data(), SQL_DIALECT_V6,
                          Firebird::IStatement::PREPARE_PREFETCH_METADATA);
  Firebird::IMessageMetadata* in = statement->getInputMetadata(&status);
  // Whole 8-byte words keep the message aligned for its widest fields; the length is rounded up,
  // so 20 bytes take (20 + 7) / 8 = 3 words.
  std::vector<std::uint64_t> inBuffer((in->getMessageLength(&status) + 7) / 8, 0);
  auto* inBytes = reinterpret_cast<unsigned char*>(inBuffer.data());
  const ISC_LONG bounds[2] = {primeira, ultima};
  for (unsigned i = 0; i < 2; ++i) {
    // Copied as a 4-byte integer without a look at the parameter's type, so the statement must
    // describe both parameters as such.
    std::memcpy(inBytes + in->getOffset(&status, i), &bounds[i], sizeof(ISC_LONG));
    const ISC_SHORT notNull = 0;
    std::memcpy(inBytes + in->getNullOffset(&status, i), &notNull, sizeof notNull);
  }
  Firebird::IMessageMetadata* out = statement->getOutputMetadata(&status);
  const unsigned columns = out->getCount(&status);
  // The layout is read once here, so the row loop makes no metadata calls.
  std::vector<unsigned> offsets(columns), nullOffsets(columns), types(columns);
  for (unsigned i = 0; i < columns; ++i) {
    offsets[i] = out->getOffset(&status, i);
    nullOffsets[i] = out->getNullOffset(&status, i);
    types[i] = out->getType(&status, i);
  }
  std::vector<std::uint64_t> outBuffer((out->getMessageLength(&status) + 7) / 8, 0);
  auto* row = reinterpret_cast<unsigned char*>(outBuffer.data());
  Firebird::IResultSet* cursor = statement->openCursor(&status, transaction, in, inBytes, out, 0);
  int count = 0;
  while (cursor->fetchNext(&status, row) == Firebird::IStatus::RESULT_OK) {
    ++count;
    for (unsigned i = 0; i < columns; ++i) {
      // A nonzero indicator marks a null, whose data bytes hold no value to add.
      if (fb::Get<ISC_SHORT>(row + nullOffsets[i])) continue;
      const unsigned char* at = row + offsets[i];
      switch (types[i]) {
        case SQL_SHORT: soma += fb::Get<ISC_SHORT>(at); break;
        case SQL_LONG: soma += fb::Get<ISC_LONG>(at); break;
        case SQL_INT64: soma += fb::Get<ISC_INT64>(at); break;
        case SQL_DOUBLE: soma += static_cast<std::int64_t>(fb::Get<double>(at)); break;
        // A VARCHAR begins with its 2-byte length, and that length is what is added, not the
        // characters.
        case SQL_VARYING: soma += fb::Get<ISC_USHORT>(at); break;
        case SQL_TEXT: soma += at[0]; break;
        case SQL_TYPE_DATE: soma += fb::Get<ISC_DATE>(at); break;
        // Only the time half of the timestamp goes into the sum.
        case SQL_TIMESTAMP: soma += fb::Get<ISC_TIMESTAMP>(at).timestamp_time; break;
        case SQL_BOOLEAN: soma += at[0]; break;
        default: break;
      }
    }
  }
  // The cursor goes before the statement it came from. A successful close or free also gives up
  // the interface, so only the two metadata objects need release().
  cursor->close(&status);
  out->release();
  in->release();
  statement->free(&status);
  return count;
}

}  // namespace kvt::core::db
