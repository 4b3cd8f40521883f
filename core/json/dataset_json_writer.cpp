#include "core/json/dataset_json.h"

#include <vector>

#include "core/json/anexo_json.h"
#include "core/json/json_text.h"
#include "core/json/tipos_json.h"

namespace kvt::core {
namespace {

// How the cells of a column are written, decided once per column.
enum class Saida { Inteiro, Real, Booleano, Texto, Data, Hora, DataHora, Anexo, BlobComoTexto };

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

void AppendDescricaoCampos(std::string& out, const std::vector<db::FieldDef>& fields) {
  out.push_back('{');
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) out.push_back(',');
    AppendJsonString(out, fields[i].name);
    out += ":[";
    AppendJsonInteger(out, CodigoTipoCampo(fields[i].type));
    out.push_back(',');
    AppendJsonInteger(out, TamanhoCampo(fields[i]));
    out.push_back(']');
  }
  out.push_back('}');
}

void AppendCelula(std::string& out, const db::RowSet& linhas, std::size_t row, std::size_t col, Saida saida,
                  const RegionalFormat& regional) {
  if (linhas.IsNull(row, col)) {
    out += "null";
    return;
  }
  switch (saida) {
    case Saida::Inteiro: AppendJsonInteger(out, linhas.AsInteger(row, col)); return;
    case Saida::Real: AppendJsonReal(out, linhas.AsReal(row, col)); return;
    case Saida::Booleano: out.push_back(linhas.AsBoolean(row, col) ? '1' : '0'); return;
    case Saida::Texto: AppendJsonString(out, linhas.TextView(row, col)); return;
    case Saida::Data: AppendJsonString(out, regional.FormatDate(linhas.AsDateTime(row, col))); return;
    case Saida::Hora: AppendJsonString(out, regional.FormatTime(linhas.AsDateTime(row, col))); return;
    case Saida::DataHora: AppendJsonString(out, regional.FormatDateTime(linhas.AsDateTime(row, col))); return;
    case Saida::Anexo: AppendArquivoJson(out, linhas.AsBytes(row, col)); return;
    case Saida::BlobComoTexto: {
      const Bytes& bytes = linhas.AsBytes(row, col);
      AppendJsonString(out, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
      return;
    }
  }
}

// Leaves the cursor where a loop of "write, Next" over [first, end) ends.
void PosicionarApos(db::RowSet& linhas, std::size_t end) {
  if (linhas.IsEmpty()) return;
  if (end < linhas.RecordCount()) {
    linhas.SetRecNo(end + 1);
  } else {
    linhas.Last();
    linhas.Next();
  }
}

}  // namespace

void AppendDataSetJson(std::string& out, db::RowSet& linhas, int quantidadeRegistros, bool inverter,
                       const RegionalFormat& regional) {
  const std::size_t total = linhas.RecordCount();
  std::size_t first = 0;
  std::size_t end = total;
  if (quantidadeRegistros > 0) {
    const auto limit = static_cast<std::size_t>(quantidadeRegistros);
    if (inverter) {
      first = total > limit ? total - limit : 0;
    } else {
      end = std::min(total, limit);
    }
  }

  const std::vector<db::FieldDef>& fields = linhas.Fields();
  std::vector<Saida> saidas;
  saidas.reserve(fields.size());
  for (const db::FieldDef& field : fields) saidas.push_back(SaidaDoCampo(field));

  // A rough guess of the output keeps the buffer from growing in many steps.
  out.reserve(out.size() + 64 + fields.size() * 32 + (end - first) * (fields.size() * 12 + 4));
  out.push_back('[');
  AppendDescricaoCampos(out, fields);
  out += ",[";
  for (std::size_t row = first; row < end; ++row) {
    if (row > first) out.push_back(',');
    out.push_back('[');
    for (std::size_t col = 0; col < fields.size(); ++col) {
      if (col > 0) out.push_back(',');
      AppendCelula(out, linhas, row, col, saidas[col], regional);
    }
    out.push_back(']');
  }
  out += "]]";
  PosicionarApos(linhas, end);
}

std::string KVTClientDataSetToJson(db::RowSet& linhas, int quantidadeRegistros, bool inverter,
                                   const RegionalFormat& regional) {
  std::string out;
  AppendDataSetJson(out, linhas, quantidadeRegistros, inverter, regional);
  return out;
}

}  // namespace kvt::core
