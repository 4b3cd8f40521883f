#include "core/db/detail/input_message.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>

#include "core/db/detail/message_bytes.h"
#include "core/text/ascii.h"
#include "core/text/format.h"
#include "core/types/faixa_datas.h"
#include "core/types/logico.h"

namespace kvt::core::db {
namespace {

using Firebird::IMessageMetadata;

// VARCHAR parameters carry at most this many bytes.
constexpr std::size_t kMaxVaryingBytes = 32765;
// The engine's character set of raw bytes.
constexpr unsigned kCharsetOctets = 1;
// Blob segments are at most 64 KB.
constexpr std::size_t kBlobSegment = 32768;

bool IsTextParam(unsigned type) { return type == SQL_TEXT || type == SQL_VARYING; }

// Parameter value that failed conversion: the engine's codes for it.
[[noreturn]] void ThrowConversion(const std::string& name, std::string_view why) {
  throw DatabaseError(Format("Erro de conversão no parâmetro %s: %s", name, why), -413, isc_convert_error);
}

[[noreturn]] void ThrowOverflow(const std::string& name) {
  throw DatabaseError(Format("Estouro numérico no parâmetro %s.", name), -802, isc_arith_except);
}

// The engine would store NaN and infinities as they are; no column of the
// system means them, so they are refused whatever path they came by.
double FiniteReal(const Value& v, const std::string& name) {
  const double d = v.AsReal();
  if (!std::isfinite(d)) ThrowConversion(name, "o valor não é um número finito");
  return d;
}

// A date of the business (core/types/faixa_datas.h), or the zero date
// with or without a time of day (times kept in timestamp columns). A serial
// outside would be stored as another year.
DateTime CheckedDate(const Value& v, const std::string& name) {
  const DateTime d = v.AsDateTime();
  const double serial = d.Serial();
  const bool diaZero = serial >= 0.0 && serial < 1.0;
  if (!std::isfinite(serial) || (!DataNaFaixaAceita(d) && !diaZero)) {
    ThrowConversion(name, "a data está fora da faixa aceita (de 01/01/1900 a 31/12/2199)");
  }
  return d;
}

std::string TextOf(const Value& v) {
  if (v.kind() == ValueKind::Text) return v.Text();
  if (v.kind() == ValueKind::Bytes) return std::string(v.AsBytes().begin(), v.AsBytes().end());
  return v.AsText();
}

double PowerOfTen(int exponent) {
  double r = 1.0;
  for (int i = 0; i < exponent; ++i) r *= 10.0;
  return r;
}

// The value as the scaled integer a SMALLINT/INTEGER/BIGINT/NUMERIC column
// stores, within [low, high].
std::int64_t ScaledInteger(const Value& v, int scale, std::int64_t low, std::int64_t high, const std::string& name) {
  const int digits = -scale;  // NUMERIC(15,2) has scale -2
  if (digits <= 0 && v.kind() != ValueKind::Real) {
    const std::int64_t i = v.AsInteger();
    if (i < low || i > high) ThrowOverflow(name);
    return i;
  }
  if (v.kind() == ValueKind::Integer || v.kind() == ValueKind::Boolean) {
    const std::int64_t i = v.AsInteger();
    const std::int64_t factor = static_cast<std::int64_t>(PowerOfTen(digits));
    if (i > high / factor || i < low / factor) ThrowOverflow(name);
    return i * factor;
  }
  const double d = FiniteReal(v, name) * PowerOfTen(digits);
  // 2^63 is exactly representable; anything at or beyond it overflows.
  if (!std::isfinite(d) || d >= 9223372036854775808.0 || d < -9223372036854775808.0) ThrowOverflow(name);
  const std::int64_t i = std::llround(d);
  if (i < low || i > high) ThrowOverflow(name);
  return i;
}

bool StrictBoolean(const Value& v, const std::string& name) {
  if (v.kind() != ValueKind::Text) return v.AsBoolean();
  if (TrimView(v.Text()).empty()) return false;
  if (const std::optional<bool> lido = LerLogico(v.Text())) return *lido;
  ThrowConversion(name, Format("'%s' não é um valor lógico válido", v.Text()));
}

using fb::Put;

ISC_QUAD WriteBlob(fb::Status& status, Firebird::IAttachment* attachment, Firebird::ITransaction* transaction,
                   std::string_view content) {
  ISC_QUAD id{};
  fb::Ref<Firebird::IBlob> blob(attachment->createBlob(&status, transaction, &id, 0, nullptr));
  for (std::size_t at = 0; at < content.size(); at += kBlobSegment) {
    const std::size_t n = std::min(kBlobSegment, content.size() - at);
    blob->putSegment(&status, static_cast<unsigned>(n), content.data() + at);
  }
  blob->close(&status);
  blob.release();  // close released it
  return id;
}

}  // namespace

InputMessage::InputMessage(fb::Status& status, Firebird::IAttachment* attachment,
                           Firebird::ITransaction* transaction, Firebird::IStatement* statement,
                           const std::deque<std::string>& names, const Parametros* params) {
  fb::Ref<IMessageMetadata> declared(statement->getInputMetadata(&status));
  const unsigned count = declared->getCount(&status);
  if (count != names.size()) {
    throw DatabaseError(Format("O comando tem %d parâmetros, mas o texto SQL nomeia %d.", count, names.size()),
                        -313, isc_dsql_sqlda_value_err);
  }
  if (count == 0) {
    metadata_ = std::move(declared);
    return;
  }

  // Each placeholder's value; a name that the list does not hold is an error
  // (an unassigned parameter that the list does hold binds NULL).
  std::vector<const Value*> values(count);
  for (unsigned i = 0; i < count; ++i) {
    const Parametro* p = params ? params->FindParam(names[i]) : nullptr;
    if (!p) throw DatabaseError(Format("Parâmetro '%s' não informado.", names[i]), -313, isc_dsql_sqlda_value_err);
    values[i] = &p->value;
  }

  // Text travels as VARCHAR of its own length, so the engine itself reports
  // a text too long for its column.
  std::vector<std::string> texts(count);
  fb::Ref<Firebird::IMetadataBuilder> builder(declared->getBuilder(&status));
  for (unsigned i = 0; i < count; ++i) {
    const unsigned type = declared->getType(&status, i);
    if (values[i]->IsNull()) continue;
    if (IsTextParam(type)) {
      texts[i] = TextOf(*values[i]);
      if (texts[i].size() > kMaxVaryingBytes) {
        throw DatabaseError(Format("Texto longo demais para o parâmetro %s.", names[i]), -802, isc_string_truncation);
      }
    } else if (type == SQL_BLOB) {
      // Short contents travel inline and the engine makes the blob itself:
      // creating it from here costs several calls per value. Binary blobs
      // travel as octets, so no byte is taken for a character.
      std::string content = TextOf(*values[i]);
      if (content.size() > kMaxVaryingBytes) continue;
      texts[i] = std::move(content);
      if (declared->getSubType(&status, i) != isc_blob_text) builder->setCharSet(&status, i, kCharsetOctets);
    } else {
      continue;
    }
    builder->setType(&status, i, SQL_VARYING);
    builder->setLength(&status, i, static_cast<unsigned>(std::max<std::size_t>(texts[i].size(), 1)));
  }
  metadata_.reset(builder->getMetadata(&status));
  IMessageMetadata* meta = metadata_.get();
  buffer_.assign((meta->getMessageLength(&status) + 7) / 8, 0);
  unsigned char* const base = buffer();

  for (unsigned i = 0; i < count; ++i) {
    const Value& v = *values[i];
    const std::string& name = names[i];
    unsigned char* at = base + meta->getOffset(&status, i);
    Put<ISC_SHORT>(base + meta->getNullOffset(&status, i), v.IsNull() ? -1 : 0);
    const unsigned type = meta->getType(&status, i);
    if (v.IsNull() || type == SQL_NULL) continue;
    const int scale = meta->getScale(&status, i);
    try {
      switch (type) {
        case SQL_SHORT:
          Put<ISC_SHORT>(at, static_cast<ISC_SHORT>(ScaledInteger(v, scale, INT16_MIN, INT16_MAX, name)));
          break;
        case SQL_LONG:
          Put<ISC_LONG>(at, static_cast<ISC_LONG>(ScaledInteger(v, scale, INT32_MIN, INT32_MAX, name)));
          break;
        case SQL_INT64:
          Put<ISC_INT64>(at, ScaledInteger(v, scale, INT64_MIN, INT64_MAX, name));
          break;
        case SQL_FLOAT: {
          const double d = FiniteReal(v, name);
          if (std::fabs(d) > std::numeric_limits<float>::max()) ThrowOverflow(name);
          Put<float>(at, static_cast<float>(d));
          break;
        }
        case SQL_DOUBLE:
        case SQL_D_FLOAT: Put<double>(at, FiniteReal(v, name)); break;
        case SQL_BOOLEAN: Put<FB_BOOLEAN>(at, StrictBoolean(v, name) ? FB_TRUE : FB_FALSE); break;
        case SQL_TYPE_DATE: Put<ISC_DATE>(at, CheckedDate(v, name).ToFirebirdDate()); break;
        case SQL_TYPE_TIME: Put<ISC_TIME>(at, v.AsDateTime().ToFirebirdTime()); break;
        case SQL_TIMESTAMP: {
          const DateTime moment = CheckedDate(v, name);
          Put<ISC_TIMESTAMP>(at, ISC_TIMESTAMP{moment.ToFirebirdDate(), moment.ToFirebirdTime()});
          break;
        }
        case SQL_VARYING:
          Put<ISC_USHORT>(at, static_cast<ISC_USHORT>(texts[i].size()));
          std::memcpy(at + sizeof(ISC_USHORT), texts[i].data(), texts[i].size());
          break;
        case SQL_BLOB: Put<ISC_QUAD>(at, WriteBlob(status, attachment, transaction, TextOf(v))); break;
        default:
          throw DatabaseError(Format("Tipo %d do parâmetro %s não é suportado.", type, name), -804,
                              isc_dsql_datatype_err);
      }
    } catch (const ConversionError& e) {
      ThrowConversion(name, e.what());
    }
  }
}

}  // namespace kvt::core::db
