/*
 * Keeps one table row in memory and carries it between the database and the caller. ObterCampos or
 * ConectarTabela runs a named SQL text into cds_ and maps the declared columns to its fields, and
 * the typed getters and setters then work on that row set. Gravar turns the changes into a delta
 * for the generic insert or update and only marks the saved row to be read again. That read
 * happens in Dados, which the open checks go through, so code touching cds_ directly has to run
 * after one of them.
 */
#include "core/tables/interacao_tabela.h"

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "core/context/request_context.h"
#include "core/db/leitura_decisiva.h"
#include "core/db/transaction_scope.h"
#include "core/errors/excecoes_web_service.h"
#include "core/json/dataset_json.h"
#include "core/json/delta_json.h"
#include "core/json/leitura_json.h"
#include "core/json/parametros_json.h"
#include "core/tables/escrita_generica.h"
#include "core/tables/sql_nomeado.h"
#include "core/text/ascii.h"
#include "core/text/format.h"
#include "core/text/utf8.h"
#include "core/types/logico.h"

namespace kvt::core {

TInteracaoTabela::TInteracaoTabela(RequestContext& ctx, std::string nomeClasse, std::string nomeTabela,
                                   ColunasTabela colunas)
    : ctx_(ctx), nomeClasse_(std::move(nomeClasse)), nomeTabela_(std::move(nomeTabela)), colunas_(colunas) {}

// A pending edit or insert is discarded, never saved.
TInteracaoTabela::~TInteracaoTabela() = default;

void TInteracaoTabela::ObterCampos(int chaveRegistro, const Parametros* parametros) {
  Parametros lista;
  lista.Add("CHAVE").SetInteger(chaveRegistro);  // first, so that it wins the lookup by name
  if (parametros) {
    for (const Parametro& p : *parametros) lista.Add(p.name) = p;
  }
  if (chaveRegistro != 0) {
    // Whether the key names a row decides between editing it and a new row
    // (or a refusal of "not found"): a decisive read.
    Conectar(nomeClasse_ + ".SQLCadastro", &lista);
    // A re-read still pending from an earlier save is dropped; left set, Alterar below would run
    // the text again and replace this result.
    lerGravado_ = false;
    cds_ = std::make_unique<TKVTClientDataSet>(
        db::LerDecisivo(ctx_.Conexao(), [&] { return ConsultarClasseMetodo(ctx_, classeMetodo_, &parametros_); }));
    MapearColunas(colunas_, cds_->Linhas().Fields(), camposColunas_);
    Alterar();
  } else {
    // A new row reads nothing: its fields are those the text returns.
    Conectar(nomeClasse_ + ".SQLCadastro", &lista);
    AbrirVazio();
    Novo(true);
  }
}

void TInteracaoTabela::ConectarTabela(std::string classeMetodo, const Parametros* parametros) {
  Conectar(std::move(classeMetodo), parametros);
  Reabrir();
}

// Only records the text and its own copy of the parameters. The row set stays the old one until
// Reabrir or AbrirVazio replaces it, so a caller must follow with one of them.
void TInteracaoTabela::Conectar(std::string classeMetodo, const Parametros* parametros) {
  classeMetodo_ = std::move(classeMetodo);
  ultimaChaveExcluida_ = 0;
  ultimaChaveInserida_ = 0;
  parametros_ = parametros ? *parametros : Parametros();
}

void TInteracaoTabela::Reabrir() {
  // Cleared before anything else because Dados calls this and then Alterar, whose own open check
  // comes back to Dados; with the flag still set the two would call each other without end.
  lerGravado_ = false;
  cds_ = std::make_unique<TKVTClientDataSet>(ConsultarClasseMetodo(ctx_, classeMetodo_, &parametros_));
  MapearColunas(colunas_, cds_->Linhas().Fields(), camposColunas_);
}

void TInteracaoTabela::AbrirVazio() {
  lerGravado_ = false;
  cds_ = std::make_unique<TKVTClientDataSet>(DescreverClasseMetodo(ctx_, classeMetodo_, &parametros_));
  MapearColunas(colunas_, cds_->Linhas().Fields(), camposColunas_);
}

void TInteracaoTabela::Novo(bool chaveAutomatica) {
  ExigirAberto();
  cds_->Append();
  // Decides whether Gravar publishes a generated key through NovaChave; the key is generated
  // either way.
  chaveAutoInc_ = chaveAutomatica;
  novaChave_ = 0;
}

bool TInteracaoTabela::Alterar() {
  ExigirAberto();
  if (!cds_->Edit()) {
    // No row with that key: the object inserts a row, keyed by the write.
    chaveAutoInc_ = false;
    return false;
  }
  return true;
}

// Does nothing on an object that was never connected.
void TInteracaoTabela::Cancelar() {
  if (Dados()) cds_->Cancel();
}

bool TInteracaoTabela::Gravar(bool naoExecutarDepoisUpdate) {
  ExigirAberto();
  if (!cds_->Editando() && !cds_->Inserindo()) {
    throw TExcecoesWebService("O objeto (%s) não está em modo de edição.", nomeClasse_);
  }
  // Reset first, so a write that throws leaves 0 and not the key of an earlier save.
  ultimaChaveInserida_ = 0;
  const std::size_t colChave = cds_->FieldIndex("CHAVE");
  if (cds_->Inserindo()) {
    // A key of 0 is taken from the table's generator by the insert itself.
    const bool chaveGerada = cds_->FieldValue(colChave).AsInteger() == 0;
    if (chaveGerada) cds_->SetFieldValue(colChave, Value(0));
    // The delta compares original with current values, so it is built before Post.
    const std::string delta = MontarJSonDelta(cds_->Linhas().Fields(), cds_->ValoresOriginais(),
                                              cds_->ValoresAtuais(), nomeClasse_, false);
    cds_->Post();
    ultimaChaveInserida_ = InserirDados(ctx_, nlohmann::ordered_json::parse(delta));
    // With a key of 0 and an insert that returns 57, both ultimaChaveInserida_ and novaChave_
    // become 57. A caller's own key, say 12, changes only ultimaChaveInserida_.
    if (chaveGerada && chaveAutoInc_) novaChave_ = ultimaChaveInserida_;
  } else {
    const int chave = static_cast<int>(cds_->FieldValue(colChave).AsInteger());
    const std::string delta = MontarJSonDelta(cds_->Linhas().Fields(), cds_->ValoresOriginais(),
                                              cds_->ValoresAtuais(), nomeClasse_, true);
    cds_->Post();
    // A refused update leaves ultimaChaveInserida_ at 0, so the later re-read asks for key 0 and
    // not for the row that was being edited.
    if (AtualizarDados(ctx_, chave, nlohmann::ordered_json::parse(delta), naoExecutarDepoisUpdate)) {
      ultimaChaveInserida_ = chave;
    }
  }
  // The object then holds the saved row, or none when nothing was saved,
  // as read when it is next used.
  parametros_.ParamByName("CHAVE").SetInteger(ultimaChaveInserida_);
  lerGravado_ = true;
  return ultimaChaveInserida_ != 0;
}

// Deletes the row held in memory or, when there is none, the row of chaveCreate_, the key last
// given to DefinirChave or set by a derived class.
bool TInteracaoTabela::Excluir(bool excluirRelacionados) {
  int chave = chaveCreate_;
  if (Dados() && !cds_->IsEmpty()) {
    // Pending edits go first, so that the key read next is the row's own and not one typed over
    // it.
    cds_->Cancel();
    chave = static_cast<int>(cds_->FieldValue(cds_->FieldIndex("CHAVE")).AsInteger());
  }
  ultimaChaveExcluida_ = chave;
  db::TransactionScope transacao(ctx_.Conexao());
  // Related rows are handled before the row itself, and a refusal there skips ExcluirDados. Both
  // steps share one transaction, ended according to the combined result.
  bool ok = ControlarExclusaoRelacionados(ctx_, nomeTabela_, chave, excluirRelacionados, 0) &&
            ExcluirDados(ctx_, nomeClasse_, chave, false);
  transacao.Finish(ok);
  // The row leaves memory only after the database accepted the deletion.
  if (ok && cds_ && !cds_->IsEmpty()) cds_->Delete();
  if (!ok) ultimaChaveExcluida_ = 0;
  return ok;
}

// Accepts two shapes: an object is a delta's fields, set by name as pairs of value and type code;
// other JSON is read as a dataset and copied by position. Fields set before a bad pair raises its
// error keep their new values.
void TInteracaoTabela::AlimentarDados(const nlohmann::ordered_json& dados) {
  ExigirAberto();
  if (dados.is_object()) {
    // The fields object of a delta: each pair sets the field of its name.
    for (auto it = dados.begin(); it != dados.end(); ++it) {
      const std::size_t col = cds_->FieldIndex(UpperAscii(it.key()));
      const nlohmann::ordered_json& par = it.value();
      if (!par.is_array() || par.size() < 2) {
        throw TExcecoesWebService("Campo %s do delta sem valor e tipo.", TextoParaMensagem(it.key()));
      }
      // The type code is read even for a null value, so it must be valid there too.
      const TTipoDadosParametros codigo = CodigoDoCampo(par[1], it.key());
      if (par[0].is_null()) {
        cds_->SetFieldValue(col, Value());
        continue;
      }
      cds_->SetFieldValue(col, ValorDoJson(par[0], codigo, DestinoValor::Parametro, it.key(), Regional()));
    }
    return;
  }
  db::RowSet temporario;
  JSonToKVTClientDataSet(dados, temporario);
  TKVTClientDataSet origem(std::move(temporario));
  AlimentarDados(origem);
}

void TInteracaoTabela::AlimentarDados(const TKVTClientDataSet& dados) {
  ExigirAberto();
  if (dados.IsEmpty()) return;
  // Names are not compared, so both sets need the same column order. With 5 source fields and 8
  // here, the first 5 are overwritten, the key included if it is among them, and the last 3 keep
  // their values.
  const std::size_t n = std::min(dados.FieldCount(), cds_->FieldCount());
  for (std::size_t c = 0; c < n; ++c) cds_->SetFieldValue(c, dados.FieldValue(c));
}

// The reference lasts only until the row set is next replaced, for instance by the first use after
// a Gravar.
TKVTClientDataSet& TInteracaoTabela::CDS() {
  ExigirAberto();
  return *cds_;
}

// Besides refusing an unconnected object, this performs the re-read a save left pending, so
// callers may use cds_ directly afterwards.
void TInteracaoTabela::ExigirAberto() const {
  if (!Dados()) throw std::logic_error(Format("O objeto (%s) não está conectado à sua tabela.", nomeClasse_));
}

const TKVTClientDataSet* TInteracaoTabela::Dados() const {
  if (lerGravado_) {
    // Reading the saved row changes what the object shows, not what it is.
    auto& self = const_cast<TInteracaoTabela&>(*this);
    // Runs the same text with the key Gravar stored, then returns to edit state. If no row came
    // back, Alterar leaves chaveAutoInc_ false. Even a const query such as Editando can therefore
    // reach the database after a save.
    self.Reabrir();
    self.Alterar();
  }
  return cds_.get();
}

// Translates a position in the class's column list into a field of the current row set: if
// camposColunas_[2] is 5, position 2 gives field 5. The open check comes first because a pending
// re-read also rebuilds that map.
std::size_t TInteracaoTabela::CampoDaColuna(std::size_t posicao) const {
  ExigirAberto();
  if (posicao >= colunas_.size()) {
    throw std::out_of_range(
        Format("Índice de campo %d fora da lista da classe %s.", static_cast<int>(posicao), nomeClasse_));
  }
  const int campo = camposColunas_[posicao];
  // The row set's own message names the missing column.
  if (campo == kColunaAusente) return cds_->FieldIndex(colunas_[posicao].nome);
  return static_cast<std::size_t>(campo);
}

// Expects a field number from CampoDaColuna, which has already made sure that cds_ exists; the
// other private readers and writers rely on the same.
Value TInteracaoTabela::Ler(std::size_t campo) const { return cds_->FieldValue(campo); }

std::int32_t TInteracaoTabela::LerInteiro(std::size_t campo) const {
  return static_cast<std::int32_t>(Ler(campo).AsInteger());
}

// A value that cannot be read as a flag counts as false.
bool TInteracaoTabela::LerBooleano(std::size_t campo) const { return LogicoDoValor(Ler(campo)).value_or(false); }

Bytes TInteracaoTabela::LerBytes(std::size_t campo) const {
  const Value v = Ler(campo);
  if (v.kind() == ValueKind::Bytes) return v.AsBytes();
  // A value not held as bytes is returned as the bytes of its text.
  const std::string t = v.AsText();
  return Bytes(t.begin(), t.end());
}

void TInteracaoTabela::Escrever(std::size_t campo, const Value& valor) { cds_->SetFieldValue(campo, valor); }

void TInteracaoTabela::EscreverBooleano(std::size_t campo, bool valor) {
  const DataType tipo = cds_->Field(campo).type;
  if (tipo == DataType::SmallInt || tipo == DataType::Integer) {
    Escrever(campo, Value(valor ? 1 : 0));
  } else {
    Escrever(campo, Value(valor ? "T" : "F"));
  }
}

// A nonzero key names the row being inserted or, outside an insert, moves the object to that key's
// row. Zero starts a new row, unless one is already being inserted, which is then left as it is.
void TInteracaoTabela::DefinirChave(std::int32_t valor) {
  ExigirAberto();
  chaveCreate_ = valor;
  if (valor != 0) {
    if (cds_->Inserindo()) {
      cds_->SetFieldValue(cds_->FieldIndex("CHAVE"), Value(valor));
      return;
    }
    // Only CHAVE changes; the SQL text and the other parameters stay those of the last Conectar.
    parametros_.ParamByName("CHAVE").SetInteger(valor);
    Reabrir();
    // Edit is tried only when a row was found, so an unknown key does not go through Alterar's
    // path to an insert.
    if (!cds_->IsEmpty()) cds_->Edit();
    return;
  }
  if (!cds_->Inserindo()) Novo(true);
}

}  // namespace kvt::core
