/*
 * Appends one field value as JSON to the caller's buffer. The declared field type, not the kind of
 * value held, picks the encoding: flags become a bare 1 or 0, dates and times regional strings,
 * binary content an attachment or a string. NULL is settled first, so the conversion step never
 * meets it.
 */
#include "core/json/valor_campo_json.h"

#include "core/json/anexo_json.h"
#include "core/json/json_text.h"
#include "core/json/tipos_json.h"
#include "core/text/format.h"

namespace kvt::core {
namespace {

void AppendConvertido(std::string& out, const db::FieldDef& campo, const Value& valor,
                      const RegionalFormat& regional) {
  switch (campo.type) {
    case DataType::SmallInt:
    case DataType::Integer:
    case DataType::BigInt: AppendJsonInteger(out, valor.AsInteger()); return;
    case DataType::Real:
    case DataType::Decimal: AppendJsonReal(out, valor.AsReal()); return;
    case DataType::Boolean: out.push_back(valor.AsBoolean() ? '1' : '0'); return;
    case DataType::Date: AppendJsonString(out, regional.FormatDate(valor.AsDateTime(regional))); return;
    case DataType::Time: AppendJsonString(out, regional.FormatTime(valor.AsDateTime(regional))); return;
    case DataType::DateTime: AppendJsonString(out, regional.FormatDateTime(valor.AsDateTime(regional))); return;
    case DataType::Blob: {
      // The views below may point into scratch, so it has to live until the append is done.
      std::string scratch;
      const std::string_view texto = BytesComoTexto(valor, scratch, regional);
      const std::span bytes(reinterpret_cast<const std::uint8_t*>(texto.data()), texto.size());
      if (ECampoBlobAnexo(campo.name)) {
        AppendArquivoJson(out, bytes);
      } else {
        AppendJsonString(out, TextoDosBytes(bytes));
      }
      return;
    }
    case DataType::Text:
    case DataType::Memo:
    case DataType::Json:
    case DataType::Unknown: break;
  }
  // Text is appended as held; any other kind, such as an integer in a Text field, is first
  // rendered with the regional format.
  if (valor.kind() == ValueKind::Text) {
    AppendJsonString(out, valor.Text());
  } else {
    AppendJsonString(out, valor.AsText(regional));
  }
}

}  // namespace

// The result may point into valor or into scratch, so it holds only while both live and stay
// unchanged.
std::string_view BytesComoTexto(const Value& valor, std::string& scratch, const RegionalFormat& regional) {
  if (valor.kind() == ValueKind::Bytes) {
    const Bytes& bytes = valor.AsBytes();
    return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  if (valor.kind() == ValueKind::Text) return valor.Text();
  scratch = valor.AsText(regional);
  return scratch;
}

void AppendValorCampo(std::string& out, const db::FieldDef& campo, const Value& valor,
                      const RegionalFormat& regional) {
  if (valor.IsNull()) {
    out += "null";
    return;
  }
  // Only ConversionError is rewrapped with the field's name; other exceptions pass through
  // unchanged.
  try {
    AppendConvertido(out, campo, valor, regional);
  } catch (const ConversionError& e) {
    throw ConversionError(Format("Valor inválido para o campo %s: %s", campo.name, e.what()));
  }
}

}  // namespace kvt::core
