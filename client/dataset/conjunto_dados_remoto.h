#pragma once
// The client role of the JSON client dataset: a row set bound to a named
// SQL of the server ("TBD_Usuario.SQLCadastro"). Opening fetches its rows
// with GetDados, posting sends the insert or the changed fields through
// the generic writes, deleting sends the delete, refreshing fetches again.
// The rows, the cursor, the typed getters and the pending edit are the core
// row set's; this class adds the server round trips.
//
//   client::ConjuntoDadosRemoto cds;
//   cds.SetIdHTTP(configuracao);
//   cds.SetClasseMetodoServidor("TBD_Usuario.SQLCadastro");
//   cds.Parametros().ParamByName("CHAVE").SetInteger(0);
//   cds.Open();
//   cds.Append();
//   cds.SetFieldValue(cds.FieldIndex("TDESCRICAO"), core::Value("ana"));
//   int chave = cds.Post();

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "client/http/cliente_http.h"
#include "core/dataset/kvt_client_dataset.h"

namespace kvt::client {

class ConjuntoDadosRemoto : public core::TKVTClientDataSet {
 public:
  ConjuntoDadosRemoto();
  ~ConjuntoDadosRemoto();
  ConjuntoDadosRemoto(const ConjuntoDadosRemoto&) = delete;
  ConjuntoDadosRemoto& operator=(const ConjuntoDadosRemoto&) = delete;

  // ---- binding ----
  // "TBD_X.SQLy"; a class written with a bare T ("TUsuario.SQLy") becomes
  // "TBD_Usuario". Blank unbinds. Binding clears the outside address.
  void SetClasseMetodoServidor(std::string_view classeMetodo);
  const std::string& ClasseMetodoServidor() const { return classeMetodoServidor_; }
  const std::string& ClasseServidor() const { return classeServidor_; }
  const std::string& MetodoClasseServidor() const { return metodoClasseServidor_; }
  bool Vinculado() const { return !classeMetodoServidor_.empty(); }

  // The server, credentials and time-outs (copied into the row set's own client).
  void SetIdHTTP(const ConfiguracaoHttp& configuracao);
  bool TemIdHTTP() const { return temIdHttp_; }

  // Rows read from an outside address instead of a named SQL (unbinds);
  // blank clears it.
  void SetURL(std::string_view url);
  // The last GetDados address built, or the outside address.
  const std::string& URL() const { return url_; }
  bool URLExterna() const { return urlExterna_; }

  // Row limit of GetDados (0: all) and the last-rows flag.
  int QuantidadeRegistrosURL() const { return quantidadeRegistrosUrl_; }
  void SetQuantidadeRegistrosURL(int n) { quantidadeRegistrosUrl_ = n; }
  bool InverterOrdemRegistrosURL() const { return inverterOrdemRegistrosUrl_; }
  void SetInverterOrdemRegistrosURL(bool v) { inverterOrdemRegistrosUrl_ = v; }

  // ---- life of the rows ----
  // Fetches the rows (a bound row set or one with an outside address);
  // otherwise just opens the local rows.
  void Open();
  void Close();
  bool Active() const { return ativo_; }
  // Runs the named SQL on the server as a command.
  void Execute();
  // Posts the pending edit or insert; a bound row set writes it on the
  // server and answers the record's key (0 when nothing was written there).
  // A refused insert keeps the row in insert state with the values typed.
  int Post();
  // Deletes the current row, on the server too when bound.
  void Delete();
  // Fetches again, staying on the same record where possible.
  void Refresh();
  // Local changes the server has not accepted yet.
  std::size_t AlteracoesPendentes() const { return alteracoesPendentes_; }

  std::function<void(ConjuntoDadosRemoto&)> BeforePost;
  std::function<void(ConjuntoDadosRemoto&)> AfterPost;

  // The GetDados address of the current binding and parameters.
  std::string MontarUrlGetDados(bool executar) const;

 private:
  std::optional<std::string> ChamarGetDados(bool executar);
  int ChamarInserirDados(const std::string& delta);
  bool ChamarAtualizarDados(int chave, const std::string& delta);
  bool ChamarExcluirDados(int chave);
  void ReposicionarRegistro(int chave);
  void Reabrir();
  int ChaveAtual() const;
  void ExigirCliente() const;
  std::string Rest(std::string_view metodo) const;

  std::unique_ptr<ClienteHttp> http_;
  bool temIdHttp_ = false;
  std::string classeMetodoServidor_;
  std::string classeServidor_;
  std::string metodoClasseServidor_;
  std::string url_;
  bool urlExterna_ = false;
  int quantidadeRegistrosUrl_ = 0;
  bool inverterOrdemRegistrosUrl_ = false;
  bool ativo_ = false;
  std::size_t alteracoesPendentes_ = 0;
};

}  // namespace kvt::client
