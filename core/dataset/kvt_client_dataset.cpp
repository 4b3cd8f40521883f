/*
 * Keeps the rows of a query together with at most one pending record, which lives in two buffers
 * outside the rows until it is posted. The state decides where values come from: the rows while
 * browsing, the edit buffer while editing or inserting. Append or Edit fills the buffers,
 * SetFieldValue changes the edited one, and Post copies it into the rows or Cancel drops it.
 */
#include "core/dataset/kvt_client_dataset.h"

#include <limits>
#include <stdexcept>

#include "core/errors/excecoes_web_service.h"
#include "core/text/ascii.h"
#include "core/types/logico.h"

namespace kvt::core {

TKVTClientDataSet::TKVTClientDataSet(db::RowSet linhas) : linhas_(std::move(linhas)) { linhas_.First(); }

// An insert counts as a current record even on an empty row set, since its values live in the
// buffer.
bool TKVTClientDataSet::Vazio() const {
  return estado_ != Estado::Inserindo && linhas_.IsEmpty();
}

Value TKVTClientDataSet::FieldValue(std::size_t col) const {
  if (estado_ != Estado::Navegando) return atuais_.at(col);
  if (linhas_.IsEmpty()) {
    // With no record a valid column reads as an empty value, but a bad index still throws, as it
    // does on the edit buffer.
    if (col >= linhas_.FieldCount()) throw std::out_of_range("campo fora da lista");
    return Value();
  }
  return linhas_.GetValue(col);
}

void TKVTClientDataSet::SetFieldValue(std::size_t col, const Value& valor) {
  // Writing a browsed record starts its edit (an insert on an empty row
  // set), as a dataset field does.
  if (estado_ == Estado::Navegando) Edit();
  if (col >= atuais_.size()) throw std::out_of_range("campo fora da lista");
  atuais_[col] = valor;
}

std::int32_t TKVTClientDataSet::GetInt(std::string_view campo) const {
  const std::int64_t valor = FieldValue(FieldIndex(campo)).AsInteger();
  // A key a client sent as 2147483648 never wraps to a negative one.
  if (valor < std::numeric_limits<std::int32_t>::min() || valor > std::numeric_limits<std::int32_t>::max()) {
    throw TExcecoesWebService("O valor %d do campo %s não é um número inteiro válido.", valor, campo);
  }
  return static_cast<std::int32_t>(valor);
}

std::string TKVTClientDataSet::GetStr(std::string_view campo) const { return FieldValue(FieldIndex(campo)).AsText(); }

DateTime TKVTClientDataSet::GetData(std::string_view campo) const {
  return FieldValue(FieldIndex(campo)).AsDateTime().DatePart();
}

DateTime TKVTClientDataSet::GetHora(std::string_view campo) const {
  return FieldValue(FieldIndex(campo)).AsDateTime().TimePart();
}

DateTime TKVTClientDataSet::GetDH(std::string_view campo) const { return FieldValue(FieldIndex(campo)).AsDateTime(); }

double TKVTClientDataSet::GetExt(std::string_view campo) const { return FieldValue(FieldIndex(campo)).AsReal(); }

bool TKVTClientDataSet::GetBln(std::string_view campo) const {
  return LogicoDoValor(FieldValue(FieldIndex(campo))).value_or(false);
}

// Reads the state, so callers set it first: an edit copies the row under the cursor, an insert
// leaves the fields NULL. Both buffers start equal, so comparing them later shows what was
// changed.
void TKVTClientDataSet::CarregarBuffer() {
  const std::size_t n = linhas_.FieldCount();
  originais_.assign(n, Value());
  if (estado_ == Estado::Editando) {
    for (std::size_t c = 0; c < n; ++c) originais_[c] = linhas_.GetValue(c);
  }
  atuais_ = originais_;
}

void TKVTClientDataSet::Append() {
  estado_ = Estado::Inserindo;
  CarregarBuffer();
}

bool TKVTClientDataSet::Edit() {
  // A pending record is left as it is; the answer is true for an edit and false for an insert.
  if (estado_ != Estado::Navegando) return estado_ == Estado::Editando;
  if (linhas_.IsEmpty()) {
    Append();
    return false;
  }
  estado_ = Estado::Editando;
  CarregarBuffer();
  return true;
}

void TKVTClientDataSet::Cancel() {
  estado_ = Estado::Navegando;
  originais_.clear();
  atuais_.clear();
}

void TKVTClientDataSet::ExigirEdicao() const {
  if (estado_ == Estado::Navegando) throw std::logic_error("o registro não está em edição");
}

void TKVTClientDataSet::Post() {
  ExigirEdicao();
  std::size_t row = 0;
  if (estado_ == Estado::Inserindo) {
    row = linhas_.AppendRow();
  } else {
    // RecNo counts from 1, rows from 0. The row is taken from the cursor at this moment, so the
    // cursor must still be on the record that Edit loaded.
    row = linhas_.RecNo() - 1;
  }
  for (std::size_t c = 0; c < atuais_.size(); ++c) linhas_.SetValue(row, c, atuais_[c]);
  linhas_.SetRecNo(row + 1);
  Cancel();
}

void TKVTClientDataSet::Delete() {
  if (estado_ == Estado::Inserindo) {
    Cancel();
    return;
  }
  Cancel();
  if (linhas_.IsEmpty()) return;
  const std::size_t removida = linhas_.RecNo() - 1;
  db::RowSet restantes;
  for (const db::FieldDef& f : linhas_.Fields()) restantes.AddField(f);
  restantes.ReserveRows(linhas_.RecordCount() - 1);
  for (std::size_t r = 0; r < linhas_.RecordCount(); ++r) {
    if (r == removida) continue;
    const std::size_t novo = restantes.AppendRow();
    for (std::size_t c = 0; c < linhas_.FieldCount(); ++c) restantes.SetValue(novo, c, linhas_.GetValue(r, c));
  }
  linhas_ = std::move(restantes);
  // The cursor goes to the record that followed, or to the new last one: deleting record 3 of 3
  // gives min(3, 2) = 2, deleting record 1 gives min(1, 2) = 1.
  if (!linhas_.IsEmpty()) linhas_.SetRecNo(std::min(removida + 1, linhas_.RecordCount()));
}

}  // namespace kvt::core
