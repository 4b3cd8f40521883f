/*
 * Keeps a client-side row set in step with a REST server: rows are fetched as JSON into the base
 * class's rows, and each post or deletion is applied locally first and then sent as a request of
 * its own. The source is either a class and method of the server, from which the GetDados address
 * is built, or an outside URL that is only read; giving one drops the other. The HTTP settings
 * must be given before any call to the server's own methods. After a post reaches the server the
 * rows are fetched again and the cursor is put back on the record.
 */
#include "client/dataset/conjunto_dados_remoto.h"

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <utility>
#include <vector>

#include "core/json/dataset_json.h"
#include "core/json/delta_json.h"
#include "core/json/parametros_json.h"
#include "core/tables/sql_nomeado.h"
#include "core/text/ascii.h"

namespace kvt::client {
namespace {

constexpr const char* kChave = "CHAVE";

std::string ErroMetodoExterno(std::string_view metodoExterno, const std::string& classe, const std::string& metodo) {
  return "Ocorreu um erro ao executar o método externo '" + std::string(metodoExterno) + "'.\r\nClasse: " + classe +
         "\r\nMétodo: " + metodo;
}

// Element 0 of a reply array, or null.
nlohmann::json PrimeiroElemento(const std::string& resposta) {
  // Text that is not JSON parses to a discarded value, which is not an array, so it ends as null
  // like "[]" does. The callers then read null as key 0 or as false, without an exception.
  const nlohmann::json json = nlohmann::json::parse(resposta, nullptr, /*allow_exceptions=*/false);
  if (json.is_array() && !json.empty()) return json[0];
  return nullptr;
}

// The JSON text of the element read as a Boolean text; anything else is false.
bool BooleanoDoElemento(const nlohmann::json& valor) {
  // A string is taken without its quotes and any other value by its JSON text, so both ["True"]
  // and [true] count as true, while [1] and null do not.
  const std::string texto = valor.is_string() ? valor.get<std::string>() : valor.dump();
  return core::EqualsIgnoreAsciiCase(core::TrimView(texto), "true");
}

// The event handlers are taken off for the length of a post, and put back
// however it ends.
class HandlersDesligados {
 public:
  // The handlers are moved out, not copied, so a handler that posts the same row set again does
  // not call itself. One assigned during the post is overwritten when this object is destroyed.
  explicit HandlersDesligados(ConjuntoDadosRemoto& cds)
      : cds_(cds), antes_(std::exchange(cds.BeforePost, nullptr)), depois_(std::exchange(cds.AfterPost, nullptr)) {}
  ~HandlersDesligados() {
    cds_.BeforePost = std::move(antes_);
    cds_.AfterPost = std::move(depois_);
  }
  // A copy's destructor would put the handlers back while the post is still running.
  HandlersDesligados(const HandlersDesligados&) = delete;
  HandlersDesligados& operator=(const HandlersDesligados&) = delete;
  const std::function<void(ConjuntoDadosRemoto&)>& Antes() const { return antes_; }
  const std::function<void(ConjuntoDadosRemoto&)>& Depois() const { return depois_; }

 private:
  ConjuntoDadosRemoto& cds_;
  std::function<void(ConjuntoDadosRemoto&)> antes_;
  std::function<void(ConjuntoDadosRemoto&)> depois_;
};

}  // namespace

ConjuntoDadosRemoto::ConjuntoDadosRemoto() : http_(std::make_unique<ClienteHttp>()) {}

ConjuntoDadosRemoto::~ConjuntoDadosRemoto() = default;

// Blank text clears the class but leaves url_ alone, which SetURL relies on. Any other text
// replaces an outside URL. Without "BD_" in it, the first character is dropped and "TBD_" put in
// front: "TUsuario.SQLCadastro" becomes "TBD_Usuario.SQLCadastro".
void ConjuntoDadosRemoto::SetClasseMetodoServidor(std::string_view valor) {
  const std::string_view texto = core::TrimView(valor);
  if (texto.empty()) {
    classeMetodoServidor_.clear();
    classeServidor_.clear();
    metodoClasseServidor_.clear();
    return;
  }
  url_.clear();
  urlExterna_ = false;
  // Clients may write the class with a bare T before the table name.
  classeMetodoServidor_ = texto.find("BD_") == std::string_view::npos ? "TBD_" + std::string(texto.substr(1))
                                                                       : std::string(texto);
  const core::ClasseMetodo partes = core::SepararClasseMetodo(classeMetodoServidor_);
  classeServidor_ = partes.classe;
  metodoClasseServidor_ = partes.metodo;
}

void ConjuntoDadosRemoto::SetIdHTTP(const ConfiguracaoHttp& configuracao) {
  http_->Configurar(configuracao);
  temIdHttp_ = true;
}

// The class is cleared last, by a blank text, because a class that is not blank would wipe the URL
// just stored.
void ConjuntoDadosRemoto::SetURL(std::string_view url) {
  urlExterna_ = !core::TrimView(url).empty();
  url_ = std::string(url);
  SetClasseMetodoServidor("");
}

// The arguments are path segments and their order is fixed: class and method, parameters as JSON,
// execute flag, row count, inverted order. The first two are encoded, since a slash or quote
// inside a parameter's value would break the path.
std::string ConjuntoDadosRemoto::MontarUrlGetDados(bool executar) const {
  ExigirCliente();
  return Rest("GetDados/") + CodificarValorUrl(classeMetodoServidor_) + "/" +
         CodificarValorUrl(core::MontarJSonParametros(Parametros())) + "/" + (executar ? "True" : "False") + "/" +
         std::to_string(quantidadeRegistrosUrl_) + "/" + (inverterOrdemRegistrosUrl_ ? "True" : "False");
}

std::string ConjuntoDadosRemoto::Rest(std::string_view metodo) const {
  return http_->Base() + "/kvt/rest/TServerMethods/" + std::string(metodo);
}

// http_ exists from the constructor on, so the flag, not the pointer, tells whether a connection
// was configured.
void ConjuntoDadosRemoto::ExigirCliente() const {
  if (!temIdHttp_) {
    throw std::logic_error("O conjunto de dados " + classeMetodoServidor_ + " não tem conexão HTTP definida.");
  }
}

// A bound set rebuilds its address on each call, so the current parameter values go out; an
// outside URL is requested as it stands. With neither, or when the body is not JSON, the result is
// empty.
std::optional<std::string> ConjuntoDadosRemoto::ChamarGetDados(bool executar) {
  if (Vinculado()) {
    url_ = MontarUrlGetDados(executar);
  } else if (!urlExterna_ || core::TrimView(url_).empty()) {
    url_.clear();
    return std::nullopt;
  }
  std::string corpo = http_->Requisitar(Verbo::Get, url_).corpo;
  if (!nlohmann::json::accept(corpo)) return std::nullopt;
  return corpo;
}

// Returns the new record's key, read from an integer or from text: [42] and ["42"] both give 42.
// Zero means the server gave no key, and Post treats that as nothing written.
int ConjuntoDadosRemoto::ChamarInserirDados(const std::string& delta) {
  ExigirCliente();
  const nlohmann::json chave = PrimeiroElemento(http_->Requisitar(Verbo::Put, Rest("InserirDados"), delta).corpo);
  if (chave.is_number_integer()) return chave.get<int>();
  if (chave.is_string()) return std::stoi(chave.get<std::string>());
  return 0;
}

bool ConjuntoDadosRemoto::ChamarAtualizarDados(int chave, const std::string& delta) {
  ExigirCliente();
  const std::string url = Rest("AtualizarDados/") + std::to_string(chave);
  return BooleanoDoElemento(PrimeiroElemento(http_->Requisitar(Verbo::Post, url, delta).corpo));
}

bool ConjuntoDadosRemoto::ChamarExcluirDados(int chave) {
  ExigirCliente();
  const std::string url = Rest("ExcluirDados/") + CodificarValorUrl(classeServidor_) + "/" + std::to_string(chave);
  return BooleanoDoElemento(PrimeiroElemento(http_->Requisitar(Verbo::Delete, url).corpo));
}

void ConjuntoDadosRemoto::Open() {
  if (Vinculado() || urlExterna_) {
    if (const std::optional<std::string> dados = ChamarGetDados(false)) {
      // The reply is converted into a separate row set first, so an exception there leaves the
      // present rows alone. Cancel comes before the swap because an edit under way belongs to the
      // old rows.
      core::db::RowSet novas;
      core::JSonTextToKVTClientDataSet(*dados, novas);
      Cancel();
      Linhas() = std::move(novas);
      First();
    }
  }
  // Rows just fetched are not changes of the client's.
  alteracoesPendentes_ = 0;
  // The set becomes active even when nothing was fetched.
  ativo_ = true;
}

void ConjuntoDadosRemoto::Close() {
  Cancel();
  Linhas().Clear();
  ativo_ = false;
}

void ConjuntoDadosRemoto::Reabrir() {
  Close();
  Open();
}

// The rows in the reply are ignored. The execute flag exists only in the address of a bound set;
// an outside URL gets the same GET as in Open.
void ConjuntoDadosRemoto::Execute() { ChamarGetDados(true); }

// Zero stands for no record: no CHAVE column, no rows, or a NULL key.
int ConjuntoDadosRemoto::ChaveAtual() const {
  const int campo = FindField(kChave);
  if (campo < 0 || Vazio()) return 0;
  const core::Value valor = FieldValue(static_cast<std::size_t>(campo));
  return valor.IsNull() ? 0 : static_cast<int>(valor.AsInteger());
}

// Returns the record's key once the server has written it, and 0 when there was nothing to post,
// nothing changed, the set is not bound or no key came back. AfterPost runs only in the first
// case.
int ConjuntoDadosRemoto::Post() {
  if (estado() == Estado::Navegando) return 0;
  HandlersDesligados handlers(*this);
  if (handlers.Antes()) handlers.Antes()(*this);
  const bool inserindo = Inserindo();
  // Taken after BeforePost, so that its changes to the fields are sent too, and before the base
  // class's Post, which ends the edit these values belong to.
  const std::vector<core::db::FieldDef> campos = Linhas().Fields();
  const std::vector<core::Value> antes = ValoresOriginais();
  const std::vector<core::Value> digitados = ValoresAtuais();
  core::TKVTClientDataSet::Post();

  // An insertion always counts as changed; an edit needs at least one field that differs, or no
  // request is made.
  bool alterado = inserindo;
  for (std::size_t c = 0; !alterado && c < campos.size(); ++c) {
    alterado = core::CampoAlterado(campos[c], antes[c], digitados[c]);
  }
  if (!Vinculado() || !alterado) return 0;

  ++alteracoesPendentes_;
  int resultado = 0;
  if (inserindo) {
    resultado = ChamarInserirDados(core::MontarJSonDelta(campos, antes, digitados, classeServidor_, false));
    if (resultado != 0) alteracoesPendentes_ = 0;
  } else {
    const int chave = ChaveAtual();
    // A refusal throws with the edit already in the local rows and the pending count still raised;
    // the handlers are put back as the exception leaves.
    if (!ChamarAtualizarDados(chave, core::MontarJSonDelta(campos, antes, digitados, classeServidor_, true))) {
      throw std::runtime_error(ErroMetodoExterno("UpdateDadosCds", classeServidor_, metodoClasseServidor_));
    }
    resultado = chave;
    alteracoesPendentes_ = 0;
  }

  if (resultado != 0) {
    ReposicionarRegistro(resultado);
    if (handlers.Depois()) handlers.Depois()(*this);
    return resultado;
  }
  // Nothing was written: the user's input goes back into a row still to
  // be posted.
  ReposicionarRegistro(0);
  if (inserindo) {
    Append();
  } else {
    Edit();
  }
  // The refetch replaced the rows, so the input comes from the copy made earlier. Both counts
  // bound the loop because the fetched set may have a different number of columns.
  for (std::size_t c = 0; c < digitados.size() && c < FieldCount(); ++c) SetFieldValue(c, digitados[c]);
  return 0;
}

// A row still being inserted, or an empty set, concerns only the base class, and the server is not
// called. Otherwise the key is read before the local deletion, after which the cursor no longer
// stands on that row. If the server refuses, the exception comes with the row already gone
// locally.
void ConjuntoDadosRemoto::Delete() {
  if (Inserindo() || Linhas().IsEmpty()) {
    core::TKVTClientDataSet::Delete();
    return;
  }
  const int chave = ChaveAtual();
  core::TKVTClientDataSet::Delete();
  if (!Vinculado()) return;
  ++alteracoesPendentes_;
  if (!ChamarExcluirDados(chave)) {
    throw std::runtime_error(ErroMetodoExterno("CancelDadosCds", classeServidor_, metodoClasseServidor_));
  }
  alteracoesPendentes_ = 0;
}

void ConjuntoDadosRemoto::Refresh() {
  if (Vinculado()) {
    ReposicionarRegistro(0);
  } else if (urlExterna_) {
    const std::size_t posicao = Linhas().RecNo();
    Reabrir();
    if (posicao >= 1 && posicao <= RecordCount()) Linhas().SetRecNo(posicao);
  }
}

// Fetches again and returns to a record: the given key, or the current one when chave is 0. With a
// CHAVE parameter only that record is fetched; without it the whole set is searched, ending on the
// last row if the key is absent.
void ConjuntoDadosRemoto::ReposicionarRegistro(int chave) {
  if (!Vinculado()) return;
  const int campo = FindField(kChave);
  const int atual = ChaveAtual();
  if (campo >= 0 && (atual != 0 || chave != 0)) {
    const int alvo = chave != 0 ? chave : atual;
    if (core::Parametro* parametro = Parametros().FindParam(kChave)) {
      // The row set shows one record: fetch that one.
      parametro->SetInteger(alvo);
      Reabrir();
      return;
    }
    Reabrir();
    for (std::size_t r = 0; r < RecordCount(); ++r) {
      Linhas().SetRecNo(r + 1);
      if (!Linhas().IsNull(static_cast<std::size_t>(campo)) && Linhas().AsInteger(static_cast<std::size_t>(campo)) == alvo) {
        return;
      }
    }
    Last();
    return;
  }
  // With no key to look for, the cursor goes back by its number, counted from 1. If row 5 was
  // current and only 4 come back, it stays where Open left it.
  const std::size_t posicao = Linhas().RecNo();
  Reabrir();
  if (posicao >= 1 && posicao <= RecordCount()) Linhas().SetRecNo(posicao);
}

}  // namespace kvt::client
