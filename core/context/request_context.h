#pragma once
// Everything one request carries: who called, from where, on which session,
// the database connection it uses (taken on first use, given back when the
// request ends) and the clock. Nothing of it lives in a thread or a global,
// so a reused thread or connection never carries a previous caller.

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/db/catalogue.h"
#include "core/db/connection.h"
#include "core/types/date_time.h"

namespace kvt::core {

// The authenticated caller.
struct UsuarioServidor {
  int Id = 0;
  std::string Nome;
  std::string IP;
  std::string Sessao;  // the session id: a credential, so logs show only its EtiquetaSessao
};

class RequestContext {
 public:
  // Hands out a connection for the request; the shared pointer's deleter
  // gives it back (to a pool, typically).
  using FonteConexao = std::function<std::shared_ptr<db::Connection>()>;
  using Relogio = std::function<DateTime()>;

  // `catalogo` is the process's cache; without one the catalogue is read
  // for this request alone.
  explicit RequestContext(FonteConexao fonte, UsuarioServidor usuario = {}, Relogio relogio = {},
                          db::CatalogueCache* catalogo = nullptr);
  ~RequestContext();
  RequestContext(const RequestContext&) = delete;
  RequestContext& operator=(const RequestContext&) = delete;

  const UsuarioServidor& Usuario() const { return usuario_; }
  void DefinirUsuario(UsuarioServidor usuario) { usuario_ = std::move(usuario); }

  // The request's connection, taken on first use.
  db::Connection& Conexao();
  bool TemConexao() const { return conexao_ != nullptr; }
  // Gives the connection back; a transaction still open is rolled back.
  void LiberarConexao();

  // How many writing transactions the request has committed so far, each
  // statement that may have written and committed by itself (outside a
  // transaction) counted too: work that failed before any was committed
  // left nothing behind and may run again.
  int TransacoesConfirmadas() const { return transacoesConfirmadas_; }

  // Something of the request left the server (a message to a tax
  // authority, an e-mail, a file written, a call to an outside service):
  // the call must not run again, as that would repeat it. Set by the paths
  // that do it, before they do it. From then on the request is not
  // cancelled for a client gone or a stop: it runs to its end (the
  // statements' time limit still holds) and records what it did. A request
  // cancelled already raises its cancel here, and the effect never begins.
  void MarcarEfeitoExterno();
  bool TeveEfeitoExterno() const { return efeitoExterno_; }
  // How the one who watches the request's connection hears that an outside
  // effect begins on it (the HTTP dispatcher's watcher of statements); it
  // raises when the request was cancelled already.
  using AvisoEfeitoExterno = std::function<void(db::Connection&)>;
  void DefinirAvisoEfeitoExterno(AvisoEfeitoExterno aviso) { avisoEfeitoExterno_ = std::move(aviso); }

  // The flag the listener sets when the server is asked to stop: a write
  // that loops over a count a client sent looks at it between rows.
  void DefinirParada(const std::atomic<bool>* parada) { parada_ = parada; }
  // Raises, once a stop was asked, "O servidor está parando: ..." so that
  // the transaction under way rolls back and the server stops in time.
  void ExigirServidorAtivo() const;

  // Open while a method that changes a document's state (finishes, closes,
  // cancels) runs: it saves its state columns through the table objects,
  // that is through the generic writes, which refuse them to everyone else
  // (core/tables/colunas_estado.h). Only EscritaDeEstado opens it.
  bool EscritaDeEstadoAberta() const { return escritasDeEstado_ > 0; }

  // Documents (origin code, key) a check found open under their row's lock
  // in the open transaction: no other transaction finishes them before this
  // one ends, and this one only through an EscritaDeEstado, which forgets
  // them, so the check need not ask again. Nothing is noted while a state
  // write is open.
  bool DocumentoVistoAberto(int origem, int chave) const;
  void AnotarDocumentoAberto(int origem, int chave);

  // What the database holds: the whitelist of the names that arrive from outside.
  std::shared_ptr<const db::Catalogue> Catalogo();

  // Now, by the request's clock (tests pin it).
  DateTime Agora() const;

  // Ends every session of a user whose password changed (to the stored
  // value `chaveAcesso`), the caller's included; a caller who is that user
  // goes on in a fresh session of the new credential (Usuario().Sessao names
  // it from then on). The HTTP dispatcher, which keeps the sessions, sets
  // how; a context without sessions has none to end.
  using EncerradorSessoes = std::function<void(int usuario, const std::string& chaveAcesso)>;
  void DefinirEncerradorSessoes(EncerradorSessoes encerrador) { encerradorSessoes_ = std::move(encerrador); }
  void EncerrarSessoesDoUsuario(int usuario, const std::string& chaveAcesso) {
    if (encerradorSessoes_) encerradorSessoes_(usuario, chaveAcesso);
  }

  // Whether `digest` is the password whose hash `armazenado` holds, given
  // by the caller as its own current one: the HTTP dispatcher checks it as
  // a log-in try of the caller from its address (a wrong one counts toward
  // the same delay and lock-out, and a try the lock-out holds back raises
  // its sentence without looking at the password). A context without that
  // check compares the hash alone.
  using ConferidorSenhaAtual = std::function<bool(const std::string& armazenado, const std::string& digest)>;
  void DefinirConferidorSenhaAtual(ConferidorSenhaAtual conferidor) { conferidorSenhaAtual_ = std::move(conferidor); }
  bool ConferirSenhaAtual(const std::string& armazenado, const std::string& digest) const;

 private:
  FonteConexao fonte_;
  UsuarioServidor usuario_;
  Relogio relogio_;
  db::CatalogueCache* cacheCatalogo_;
  std::shared_ptr<const db::Catalogue> catalogo_;
  std::shared_ptr<db::Connection> conexao_;
  EncerradorSessoes encerradorSessoes_;
  ConferidorSenhaAtual conferidorSenhaAtual_;
  AvisoEfeitoExterno avisoEfeitoExterno_;
  const std::atomic<bool>* parada_ = nullptr;
  int transacoesConfirmadas_ = 0;
  int escritasDeEstado_ = 0;
  std::vector<std::pair<int, int>> documentosAbertos_;  // of the open transaction
  bool efeitoExterno_ = false;

  friend class EscritaDeEstado;
};

// The business "now": the current UTC instant in the configured zone
// (fuso_horario_negocio.h), whatever the machine's zone.
DateTime AgoraLocal();

}  // namespace kvt::core
