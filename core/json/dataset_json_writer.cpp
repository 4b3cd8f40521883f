/*
 * Writes a row set as dataset JSON. Each column's output form is chosen once from its field, then
 * the cells are written row by row through a JsonBuffer over the caller's string. Rows are read by
 * index, so the cursor stays put during the writing and is moved once at the end. The field object
 * and the rows follow the same column order, which is what ties a value to its field.
 */
#include "core/json/dataset_json.h"

#include <vector>

#include "core/json/anexo_json.h"
#include "core/json/json_buffer.h"
#include "core/json/json_text.h"
#include "core/json/momento_json.h"
#include "core/json/tipos_json.h"

namespace kvt::core {
namespace {

// How the cells of a column are written, decided once per column.
enum class Saida { Inteiro, Real, Booleano, Texto, Data, Hora, DataHora, Anexo, BlobComoTexto };

// The type alone decides, except for a blob, where the field's name tells an attachment from plain
// bytes written as text. Types without a form of their own fall through to text.
Saida SaidaDoCampo(const db::FieldDef& field) {
  switch (field.type) {
    case DataType::SmallInt:
    case DataType::Integer:
    case DataType::BigInt: return Saida::Inteiro;
    case DataType::Real:
    case DataType::Decimal: return Saida::Real;
    case DataType::Boolean: return Saida::Booleano;
    case DataType::Date: return Saida::Data;
    case DataType::Time: return Saida::Hora;
    case DataType::DateTime: return Saida::DataHora;
    case DataType::Blob: return ECampoBlobAnexo(field.name) ? Saida::Anexo : Saida::BlobComoTexto;
    case DataType::Text:
    case DataType::Memo:
    case DataType::Json:
    case DataType::Unknown: break;
  }
  return Saida::Texto;
}

// The order of the entries is part of the format: the cells of a row carry no names and are
// matched to these by position.
void WriteDescricaoCampos(JsonBuffer& out, const std::vector<db::FieldDef>& fields) {
  out.Put('{');
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) out.Put(',');
    out.String(fields[i].name);
    out.Put(":[");
    out.Integer(CodigoTipoCampo(fields[i].type));
    out.Put(',');
    out.Integer(TamanhoCampo(fields[i]));
    out.Put(']');
  }
  out.Put('}');
}

void WriteCelula(JsonBuffer& out, const db::RowSet& linhas, std::size_t row, std::size_t col, Saida saida,
                 FormatosMomentoJson& momentos) {
  // Comes before the typed reads, so a NULL number or flag is written as null and not as some
  // converted value.
  if (linhas.IsNull(row, col)) {
    out.Put("null");
    return;
  }
  switch (saida) {
    case Saida::Inteiro: out.Integer(linhas.AsInteger(row, col)); return;
    case Saida::Real: out.Real(linhas.AsReal(row, col)); return;
    case Saida::Booleano: out.Put(linhas.AsBoolean(row, col) ? '1' : '0'); return;
    case Saida::Texto: out.String(linhas.TextView(row, col)); return;
    case Saida::Data: momentos.WriteData(out, linhas.AsDateTime(row, col)); return;
    case Saida::Hora: momentos.WriteHora(out, linhas.AsDateTime(row, col)); return;
    case Saida::DataHora: momentos.WriteDataHora(out, linhas.AsDateTime(row, col)); return;
    case Saida::Anexo: WriteArquivoJson(out, linhas.AsBytes(row, col)); return;
    case Saida::BlobComoTexto: out.String(TextoDosBytes(linhas.AsBytes(row, col))); return;
  }
}

// Typical bytes of one row: numbers and flags take their usual width,
// dates and times their pattern's, texts half their declared size.
std::size_t TamanhoLinhaEstimado(const std::vector<db::FieldDef>& fields, const std::vector<Saida>& saidas,
                                 const RegionalFormat& regional) {
  // The two brackets of a row and the comma between rows. With an integer and a text of size 50
  // the estimate is 3 + 8 + (25 + 3) = 39 bytes.
  std::size_t bytes = 3;
  for (std::size_t col = 0; col < fields.size(); ++col) {
    switch (saidas[col]) {
      case Saida::Inteiro: bytes += 8; break;
      case Saida::Real: bytes += 10; break;
      case Saida::Booleano: bytes += 2; break;
      case Saida::Data: bytes += regional.dateFormat.size() + 3; break;
      case Saida::Hora: bytes += regional.timeFormat.size() + 3; break;
      case Saida::DataHora: bytes += regional.dateFormat.size() + regional.timeFormat.size() + 4; break;
      // A text without a declared size gives nothing to halve, so a flat 48 is taken.
      case Saida::Texto: bytes += fields[col].size > 0 ? static_cast<std::size_t>(fields[col].size) / 2 + 3 : 48; break;
      case Saida::Anexo:
      case Saida::BlobComoTexto: bytes += 64; break;
    }
  }
  return bytes;
}

// Leaves the cursor where a loop of "write, Next" over [first, end) ends.
void PosicionarApos(db::RowSet& linhas, std::size_t end) {
  // With no rows there is no position to move to.
  if (linhas.IsEmpty()) return;
  if (end < linhas.RecordCount()) {
    // The end index is 0-based and the record number 1-based: after writing 3 of 10 rows, end is 3
    // and record 4, the first one not written, becomes current.
    linhas.SetRecNo(end + 1);
  } else {
    // No row follows the last one written, so the cursor is stepped past the last record.
    linhas.Last();
    linhas.Next();
  }
}

}  // namespace

// Rows [first, end) are written. With 10 rows and a limit of 3 that is 0 to 2, or 7 to 9 with
// inverter. Text already in the string is kept and the JSON goes after it.
void AppendDataSetJson(std::string& out, db::RowSet& linhas, int quantidadeRegistros, bool inverter,
                       const RegionalFormat& regional) {
  const std::size_t total = linhas.RecordCount();
  std::size_t first = 0;
  std::size_t end = total;
  if (quantidadeRegistros > 0) {
    const auto limit = static_cast<std::size_t>(quantidadeRegistros);
    if (inverter) {
      // The comparison guards the unsigned subtraction: 2 rows with a limit of 3 would otherwise
      // wrap to a huge index.
      first = total > limit ? total - limit : 0;
    } else {
      end = std::min(total, limit);
    }
  }

  const std::vector<db::FieldDef>& fields = linhas.Fields();
  std::vector<Saida> saidas;
  saidas.reserve(fields.size());
  for (const db::FieldDef& field : fields) saidas.push_back(SaidaDoCampo(field));
  FormatosMomentoJson momentos(regional);

  {
    // The block ends the buffer's life before the cursor moves: its destructor cuts the string to
    // what was written. If a cell throws, the string goes back to its earlier length and the
    // cursor is not moved.
    JsonBuffer buffer(out);
    // A guess of the output keeps the buffer from growing (and copying what
    // it holds) while the rows are written.
    buffer.Room(64 + fields.size() * 32 + (end - first) * TamanhoLinhaEstimado(fields, saidas, regional));
    buffer.Put('[');
    WriteDescricaoCampos(buffer, fields);
    // With no rows to write, the result still has both parts: the field object and an empty array.
    buffer.Put(",[");
    for (std::size_t row = first; row < end; ++row) {
      if (row > first) buffer.Put(',');
      buffer.Put('[');
      for (std::size_t col = 0; col < fields.size(); ++col) {
        if (col > 0) buffer.Put(',');
        // The same momentos object serves all cells, so the regional patterns are handed over once
        // per call and not per cell.
        WriteCelula(buffer, linhas, row, col, saidas[col], momentos);
      }
      buffer.Put(']');
    }
    buffer.Put("]]");
  }
  PosicionarApos(linhas, end);
}

std::string KVTClientDataSetToJson(db::RowSet& linhas, int quantidadeRegistros, bool inverter,
                                   const RegionalFormat& regional) {
  std::string out;
  AppendDataSetJson(out, linhas, quantidadeRegistros, inverter, regional);
  return out;
}

}  // namespace kvt::core
