#pragma once
// The row object under every table object: it reads its table's rows through
// its own class's SQLCadastro, gives typed access to the columns its class
// declares (coluna_tabela.h), and saves and deletes through the generic writes,
// so that server code editing a record passes the same checks, hooks, key
// generator and audit as a client's write.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/dataset/kvt_client_dataset.h"
#include "core/params/parametros.h"
#include "core/tables/coluna_tabela.h"
#include "core/types/tipos.h"

namespace kvt::core {

class RequestContext;

class TInteracaoTabela {
 public:
  // `colunas` is the class's constant column array (empty for classes that
  // only hold SQL texts); the object keeps a view of it.
  TInteracaoTabela(RequestContext& ctx, std::string nomeClasse, std::string nomeTabela, ColunasTabela colunas = {});
  virtual ~TInteracaoTabela();
  TInteracaoTabela(const TInteracaoTabela&) = delete;
  TInteracaoTabela& operator=(const TInteracaoTabela&) = delete;

  const std::string& NomeClasse() const { return nomeClasse_; }
  const std::string& NomeTabela() const { return nomeTabela_; }
  RequestContext& Contexto() const { return ctx_; }
  ColunasTabela Colunas() const { return colunas_; }

  // ---- opening and state ----
  // Reads the row of the key (CHAVE put first in the parameters) and edits
  // it, or starts a new row for key 0 or a key that no row has.
  void ObterCampos(int chaveRegistro, const Parametros* parametros = nullptr);
  void ConectarTabela(std::string classeMetodo, const Parametros* parametros);
  void Reabrir();
  void Novo(bool chaveAutomatica);
  bool Alterar();
  void Cancelar();

  TKVTClientDataSet& CDS();
  bool Editando() const { return Dados() && cds_->Editando(); }
  bool Inserindo() const { return Dados() && cds_->Inserindo(); }
  bool Aberto() const { return cds_ != nullptr; }
  bool Vazio() const { return !Dados() || cds_->Vazio(); }
  int NovaChave() const { return novaChave_; }
  int UltimaChaveExcluida() const { return ultimaChaveExcluida_; }
  int UltimaChaveInserida() const { return ultimaChaveInserida_; }

  // ---- saving and deleting, through the generic writes ----
  // True only when the row was really saved (a refused insert or update is
  // false); the object then stays in edit state on the saved row, or in
  // insert state when it holds no row.
  virtual bool Gravar(bool naoExecutarDepoisUpdate = false);
  // Deletes the current row; with excluirRelacionados the rows of other
  // tables that refer to it go too, otherwise such rows refuse the delete.
  virtual bool Excluir(bool excluirRelacionados = false);

  // ---- filling the current row from outside ----
  // The first row of a dataset JSON, copied by position.
  void AlimentarDados(const nlohmann::ordered_json& dadosOuCampos);
  // The current row of another row set, copied by position.
  void AlimentarDados(const TKVTClientDataSet& dados);

  // ---- typed access by the class's column enum ----
  std::string GetStr(EnumColuna auto coluna) const { return Ler(Campo(coluna)).AsText(); }
  std::int32_t GetInt(EnumColuna auto coluna) const { return LerInteiro(Campo(coluna)); }
  DateTime GetDHr(EnumColuna auto coluna) const { return Ler(Campo(coluna)).AsDateTime(); }
  DateTime GetDat(EnumColuna auto coluna) const { return GetDHr(coluna).DatePart(); }
  DateTime GetHor(EnumColuna auto coluna) const { return GetDHr(coluna).TimePart(); }
  bool GetBln(EnumColuna auto coluna) const { return LerBooleano(Campo(coluna)); }
  double GetExt(EnumColuna auto coluna) const { return Ler(Campo(coluna)).AsReal(); }
  std::int32_t GetTTC(EnumColuna auto coluna) const { return GetInt(coluna); }
  std::int32_t GetDoc(EnumColuna auto coluna) const { return GetInt(coluna); }
  std::string GetMemo(EnumColuna auto coluna) const { return GetStr(coluna); }
  Bytes GetArq(EnumColuna auto coluna) const { return LerBytes(Campo(coluna)); }

  void SetStr(EnumColuna auto coluna, std::string_view valor) { Escrever(Campo(coluna), Value(valor)); }
  void SetInt(EnumColuna auto coluna, std::int32_t valor) { Escrever(Campo(coluna), Value(valor)); }
  // 0 writes NULL
  void SetDHr(EnumColuna auto coluna, DateTime valor) {
    Escrever(Campo(coluna), valor.Serial() == 0 ? Value() : Value::Timestamp(valor));
  }
  // 0 writes NULL
  void SetDat(EnumColuna auto coluna, DateTime valor) {
    Escrever(Campo(coluna), valor.Serial() == 0 ? Value() : Value::Date(valor));
  }
  // 0 writes NULL, midnight included
  void SetHor(EnumColuna auto coluna, DateTime valor) {
    Escrever(Campo(coluna), valor.Serial() == 0 ? Value() : Value::Time(valor));
  }
  // 1/0 in integer columns, "T"/"F" in others
  void SetBln(EnumColuna auto coluna, bool valor) { EscreverBooleano(Campo(coluna), valor); }
  void SetExt(EnumColuna auto coluna, double valor) { Escrever(Campo(coluna), Value(valor)); }
  // 0 writes NULL
  void SetFK(EnumColuna auto coluna, std::int32_t valor) {
    Escrever(Campo(coluna), valor == 0 ? Value() : Value(valor));
  }
  void SetTTC(EnumColuna auto coluna, std::int32_t ordinal) { SetInt(coluna, ordinal); }
  void SetDoc(EnumColuna auto coluna, std::int32_t ordinal) { SetInt(coluna, ordinal); }
  // The key column: moves the object to the row of that key (or sets the
  // key of the row being inserted); 0 starts a new row.
  void SetKey(EnumColuna auto, std::int32_t valor) { DefinirChave(valor); }
  void SetMemo(EnumColuna auto coluna, std::string_view valor) { SetStr(coluna, valor); }
  void SetArq(EnumColuna auto coluna, Bytes valor) { Escrever(Campo(coluna), Value(std::move(valor))); }

  bool IsNull(EnumColuna auto coluna) const { return Ler(Campo(coluna)).IsNull(); }
  void SetNull(EnumColuna auto coluna) { Escrever(Campo(coluna), Value()); }

 protected:
  int chaveCreate_ = 0;

 private:
  // The row set's column of a declared column.
  std::size_t Campo(EnumColuna auto coluna) const { return CampoDaColuna(static_cast<std::size_t>(coluna)); }
  std::size_t CampoDaColuna(std::size_t posicao) const;
  void ExigirAberto() const;
  // The row set, read again first when a save left it to be read (null
  // when the object is not connected).
  const TKVTClientDataSet* Dados() const;
  void Conectar(std::string classeMetodo, const Parametros* parametros);
  // The row set of the text's fields with no row, read without running it.
  void AbrirVazio();

  Value Ler(std::size_t campo) const;
  std::int32_t LerInteiro(std::size_t campo) const;
  bool LerBooleano(std::size_t campo) const;
  Bytes LerBytes(std::size_t campo) const;
  void Escrever(std::size_t campo, const Value& valor);
  void EscreverBooleano(std::size_t campo, bool valor);
  void DefinirChave(std::int32_t valor);

  RequestContext& ctx_;
  std::string nomeClasse_;
  std::string nomeTabela_;
  ColunasTabela colunas_;
  // The row set's column of each declared column (kColunaAusente when it has
  // none of that name); mapped again whenever the row set is read again.
  std::vector<int> camposColunas_;
  std::unique_ptr<TKVTClientDataSet> cds_;
  // A save is followed by a read of the saved row, done when the object is
  // next used: most objects are dropped once saved, and the read would be
  // wasted on them.
  bool lerGravado_ = false;
  Parametros parametros_;
  std::string classeMetodo_;
  bool chaveAutoInc_ = false;
  int novaChave_ = 0;
  int ultimaChaveExcluida_ = 0;
  int ultimaChaveInserida_ = 0;
};

}  // namespace kvt::core
