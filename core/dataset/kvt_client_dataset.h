#pragma once
// The row set every named SQL answers with, and the rows a table object
// edits: the rows of a query plus one pending edit or insert, posted locally.
// (The client role, bound to a server's named SQL over HTTP, lives in the
// client library.)

#include <string>
#include <string_view>
#include <vector>

#include "core/db/row_set.h"
#include "core/params/parametros.h"

namespace kvt::core {

class TKVTClientDataSet {
 public:
  enum class Estado { Navegando, Editando, Inserindo };

  TKVTClientDataSet() = default;
  explicit TKVTClientDataSet(db::RowSet linhas);

  // ---- rows and cursor ----
  db::RowSet& Linhas() { return linhas_; }
  const db::RowSet& Linhas() const { return linhas_; }
  std::size_t RecordCount() const { return linhas_.RecordCount(); }
  bool IsEmpty() const { return linhas_.IsEmpty(); }
  bool Eof() const { return linhas_.Eof(); }
  void First() { linhas_.First(); }
  void Next() { linhas_.Next(); }
  void Last() { linhas_.Last(); }
  std::size_t FieldCount() const { return linhas_.FieldCount(); }
  const db::FieldDef& Field(std::size_t index) const { return linhas_.Field(index); }
  int FindField(std::string_view nome) const { return linhas_.FindField(nome); }
  std::size_t FieldIndex(std::string_view nome) const { return linhas_.FieldIndex(nome); }
  // True when there is no current record.
  bool Vazio() const;

  // ---- values of the current record (the pending edit while there is one) ----
  Value FieldValue(std::size_t col) const;
  void SetFieldValue(std::size_t col, const Value& valor);
  bool IsNull(std::size_t col) const { return FieldValue(col).IsNull(); }

  // Typed getters by field name, as server code reads results.
  std::int32_t GetInt(std::string_view campo) const;
  std::string GetStr(std::string_view campo) const;
  DateTime GetData(std::string_view campo) const;
  DateTime GetHora(std::string_view campo) const;
  DateTime GetDH(std::string_view campo) const;
  double GetExt(std::string_view campo) const;
  // The field read as a flag (core/types/logico.h); false for NULL and for
  // a value that spells no flag.
  bool GetBln(std::string_view campo) const;

  // ---- editing ----
  Estado estado() const { return estado_; }
  bool Editando() const { return estado_ == Estado::Editando; }
  bool Inserindo() const { return estado_ == Estado::Inserindo; }
  void Append();  // a new record of NULLs, in insert state
  // Edits the current record; on an empty row set an insert starts instead
  // and the answer is false.
  bool Edit();
  void Cancel();
  void Post();    // writes the pending record into the rows
  void Delete();  // removes the current record

  // The record before the pending edit (NULLs for an insert) and as edited.
  const std::vector<Value>& ValoresOriginais() const { return originais_; }
  const std::vector<Value>& ValoresAtuais() const { return atuais_; }

  TParametros& Parametros() { return parametros_; }
  const TParametros& Parametros() const { return parametros_; }

 private:
  void CarregarBuffer();
  void ExigirEdicao() const;

  db::RowSet linhas_;
  Estado estado_ = Estado::Navegando;
  std::vector<Value> originais_;
  std::vector<Value> atuais_;
  TParametros parametros_;
};

}  // namespace kvt::core
