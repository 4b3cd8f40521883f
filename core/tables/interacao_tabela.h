#pragma once
// The row object under every table object: it reads its table's rows through
// its own class's SQLCadastro, gives typed access to the columns by the
// index of its field list, and saves and deletes through the generic writes,
// so that server code editing a record passes the same checks, hooks, key
// generator and audit as a client's write.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/dataset/kvt_client_dataset.h"
#include "core/params/parametros.h"
#include "core/types/tipos.h"

namespace kvt::core {

class RequestContext;

class TInteracaoTabela {
 public:
  TInteracaoTabela(RequestContext& ctx, std::string nomeClasse, std::string nomeTabela);
  virtual ~TInteracaoTabela();
  TInteracaoTabela(const TInteracaoTabela&) = delete;
  TInteracaoTabela& operator=(const TInteracaoTabela&) = delete;

  const std::string& NomeClasse() const { return nomeClasse_; }
  const std::string& NomeTabela() const { return nomeTabela_; }
  RequestContext& Contexto() const { return ctx_; }

  // ---- opening and state ----
  // Builds the index map from "0=CHAVE, 1=TDESCRICAO, ...", reads the row of
  // the key (CHAVE put first in the parameters) and edits it, or starts a
  // new row for key 0 or a key that no row has.
  void ObterCampos(int chaveRegistro, std::string_view indicesCampos, const Parametros* parametros = nullptr);
  void ConectarTabela(std::string classeMetodo, const Parametros* parametros);
  void Reabrir();
  void Novo(bool chaveAutomatica);
  bool Alterar();
  void Cancelar();

  TKVTClientDataSet& CDS();
  const TMatrizTexto& Campos() const { return campos_; }
  bool Editando() const { return cds_ && cds_->Editando(); }
  bool Inserindo() const { return cds_ && cds_->Inserindo(); }
  bool Aberto() const { return cds_ != nullptr; }
  bool Vazio() const { return !cds_ || cds_->Vazio(); }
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

  // ---- typed access by field-list index ----
  std::string GetStr(int indice) const;
  std::int32_t GetInt(int indice) const;
  DateTime GetDHr(int indice) const;
  DateTime GetDat(int indice) const;
  DateTime GetHor(int indice) const;
  bool GetBln(int indice) const;
  double GetExt(int indice) const;
  std::int32_t GetTTC(int indice) const { return GetInt(indice); }
  std::int32_t GetDoc(int indice) const { return GetInt(indice); }
  std::string GetMemo(int indice) const { return GetStr(indice); }
  Bytes GetArq(int indice) const;

  void SetStr(int indice, std::string_view valor);
  void SetInt(int indice, std::int32_t valor);
  void SetDHr(int indice, DateTime valor);  // 0 writes NULL
  void SetDat(int indice, DateTime valor);  // 0 writes NULL
  void SetHor(int indice, DateTime valor);  // 0 writes NULL, midnight included
  void SetBln(int indice, bool valor);      // 1/0 in integer columns, "T"/"F" in others
  void SetExt(int indice, double valor);
  void SetFK(int indice, std::int32_t valor);  // 0 writes NULL
  void SetTTC(int indice, std::int32_t ordinal) { SetInt(indice, ordinal); }
  void SetDoc(int indice, std::int32_t ordinal) { SetInt(indice, ordinal); }
  void SetKey(int indice, std::int32_t valor);
  void SetMemo(int indice, std::string_view valor);
  void SetArq(int indice, Bytes valor);

  bool IsNull(int indice) const;
  void SetNull(int indice);

 protected:
  int chaveCreate_ = 0;

 private:
  std::size_t Coluna(int indice) const;
  void ExigirAberto() const;

  RequestContext& ctx_;
  std::string nomeClasse_;
  std::string nomeTabela_;
  TMatrizTexto indiceCampo_;
  TMatrizTexto campos_;
  std::unique_ptr<TKVTClientDataSet> cds_;
  Parametros parametros_;
  std::string classeMetodo_;
  bool chaveAutoInc_ = false;
  int novaChave_ = 0;
  int ultimaChaveExcluida_ = 0;
  int ultimaChaveInserida_ = 0;
};

// The index map of a field list: the n-th item names index n-1, whatever
// number is written before its "=".
TMatrizTexto MapaIndicesCampos(std::string_view indicesCampos);

}  // namespace kvt::core
