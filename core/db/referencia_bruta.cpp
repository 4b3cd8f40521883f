#include "core/db/referencia_bruta.h"

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/db/detail/connection_state.h"
#include "core/db/detail/firebird_api.h"
#include "core/db/detail/message_bytes.h"

namespace kvt::core::db {
namespace {

void PutText(unsigned char* buffer, Firebird::IMessageMetadata* meta, unsigned i, std::string_view texto) {
  fb::Status status;
  if (meta->getType(&status, i) != SQL_VARYING) throw std::runtime_error("expected a VARCHAR input");
  const auto tamanho = static_cast<ISC_USHORT>(texto.size());
  std::memcpy(buffer + meta->getOffset(&status, i), &tamanho, sizeof tamanho);
  std::memcpy(buffer + meta->getOffset(&status, i) + sizeof tamanho, texto.data(), texto.size());
}

template <typename T>
void Put(unsigned char* buffer, Firebird::IMessageMetadata* meta, unsigned i, T valor) {
  fb::Status status;
  fb::Put(buffer + meta->getOffset(&status, i), valor);
}

}  // namespace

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
  std::vector<std::uint64_t> inBuffer((in->getMessageLength(&status) + 7) / 8, 0);
  auto* inBytes = reinterpret_cast<unsigned char*>(inBuffer.data());
  const ISC_LONG bounds[2] = {primeira, ultima};
  for (unsigned i = 0; i < 2; ++i) {
    std::memcpy(inBytes + in->getOffset(&status, i), &bounds[i], sizeof(ISC_LONG));
    const ISC_SHORT notNull = 0;
    std::memcpy(inBytes + in->getNullOffset(&status, i), &notNull, sizeof notNull);
  }
  Firebird::IMessageMetadata* out = statement->getOutputMetadata(&status);
  const unsigned columns = out->getCount(&status);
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
      if (fb::Get<ISC_SHORT>(row + nullOffsets[i])) continue;
      const unsigned char* at = row + offsets[i];
      switch (types[i]) {
        case SQL_SHORT: soma += fb::Get<ISC_SHORT>(at); break;
        case SQL_LONG: soma += fb::Get<ISC_LONG>(at); break;
        case SQL_INT64: soma += fb::Get<ISC_INT64>(at); break;
        case SQL_DOUBLE: soma += static_cast<std::int64_t>(fb::Get<double>(at)); break;
        case SQL_VARYING: soma += fb::Get<ISC_USHORT>(at); break;
        case SQL_TEXT: soma += at[0]; break;
        case SQL_TYPE_DATE: soma += fb::Get<ISC_DATE>(at); break;
        case SQL_TIMESTAMP: soma += fb::Get<ISC_TIMESTAMP>(at).timestamp_time; break;
        case SQL_BOOLEAN: soma += at[0]; break;
        default: break;
      }
    }
  }
  cursor->close(&status);
  out->release();
  in->release();
  statement->free(&status);
  return count;
}

struct InsercaoBruta::Preparada {
  fb::Status status;  // one for every row, as a hand-written loop keeps it
  Firebird::IAttachment* attachment = nullptr;
  fb::Ref<Firebird::IStatement> statement;
  fb::Ref<Firebird::IMessageMetadata> meta;
  std::vector<std::uint64_t> memoria;  // 8-byte aligned, as the message offsets assume
  unsigned char* buffer() { return reinterpret_cast<unsigned char*>(memoria.data()); }
};

InsercaoBruta::InsercaoBruta(Connection& conexao) : preparada_(std::make_unique<Preparada>()) {
  Preparada& p = *preparada_;
  p.attachment = detail::ConnectionAccess::Of(conexao).attachment;
  fb::Status status;
  Firebird::ITransaction* preparo = p.attachment->startTransaction(&status, 0, nullptr);
  p.statement.reset(p.attachment->prepare(
      &status, preparo, 0,
      "INSERT INTO TBENCH_INSERCAO (CHAVE, TDESCRICAO, NQUANTIDADE, NVALOR, DDATA, DDATAHORA, LATIVO, TOBSERVACAO, "
      "NCHEMPRESA, TCODIGO) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
      SQL_DIALECT_V6, Firebird::IStatement::PREPARE_PREFETCH_METADATA));
  preparo->commit(&status);
  p.meta.reset(p.statement->getInputMetadata(&status));
  p.memoria.assign((p.meta->getMessageLength(&status) + 7) / 8, 0);
  unsigned char* buffer = p.buffer();
  Firebird::IMessageMetadata* meta = p.meta.get();
  const ISC_DATE data = fb::Util()->encodeDate(2026, 12, 14);
  ISC_TIMESTAMP momento;
  momento.timestamp_date = data;
  momento.timestamp_time = fb::Util()->encodeTime(10, 30, 0, 0);
  PutText(buffer, meta, 1, "Produto de teste");
  Put<ISC_LONG>(buffer, meta, 2, 12);
  Put<double>(buffer, meta, 3, 1234.56);
  Put<ISC_DATE>(buffer, meta, 4, data);
  Put<ISC_TIMESTAMP>(buffer, meta, 5, momento);
  PutText(buffer, meta, 6, "T");
  PutText(buffer, meta, 7, "Observação de uma linha inserida pelo benchmark");
  Put<ISC_LONG>(buffer, meta, 8, 1);
  PutText(buffer, meta, 9, "ABC-123");
}

InsercaoBruta::~InsercaoBruta() = default;

void InsercaoBruta::Inserir(std::int32_t chave) {
  Preparada& p = *preparada_;
  Put<ISC_LONG>(p.buffer(), p.meta.get(), 0, chave);
  Firebird::ITransaction* tra = p.attachment->startTransaction(&p.status, 0, nullptr);
  p.statement->execute(&p.status, tra, p.meta.get(), p.buffer(), nullptr, nullptr);
  tra->commit(&p.status);
}

}  // namespace kvt::core::db
