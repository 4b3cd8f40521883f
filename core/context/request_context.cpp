/*
 * Holds a request's connection from first use to release and follows the transactions run on it.
 * Conexao takes the connection and attaches an observer, which counts commits, logs writing
 * transactions and clears the notes of documents seen open. LiberarConexao, which the destructor
 * also calls, rolls back what is still open and detaches that observer.
 */
#include "core/context/request_context.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <stdexcept>

#include "core/errors/excecoes_web_service.h"
#include "core/log/server_log.h"
#include "core/security/criptografia.h"
#include "core/security/etiqueta_sessao.h"

namespace kvt::core {

RequestContext::RequestContext(FonteConexao fonte, UsuarioServidor usuario, Relogio relogio,
                               db::CatalogueCache* catalogo)
    : fonte_(std::move(fonte)), usuario_(std::move(usuario)), relogio_(std::move(relogio)), cacheCatalogo_(catalogo) {}

RequestContext::~RequestContext() {
  try {
    LiberarConexao();
  } catch (...) {
    // A connection that fails to roll back is dropped by its owner.
  }
}

void RequestContext::ExigirServidorAtivo() const {
  // Relaxed order is enough: the flag publishes no other data, and a late read only moves the stop
  // to the next check.
  if (parada_ && parada_->load(std::memory_order_relaxed)) {
    throw TExcecoesWebService("O servidor está parando: a operação foi interrompida e nada dela foi gravado.");
  }
}

db::Connection& RequestContext::Conexao() {
  if (!conexao_) {
    if (!fonte_) throw std::logic_error("requisição sem acesso ao banco de dados");
    conexao_ = fonte_();
    if (!conexao_) throw std::runtime_error("nenhuma conexão com o banco de dados disponível");
    // Every writing transaction of the request is logged with its caller;
    // the read-only ones of plain reads are not worth a line each.
    conexao_->SetTransactionObserver([this](db::TransactionEvent evento) {
      // A start, commit or rollback is a transaction boundary, and the row locks that back these
      // notes do not outlast it.
      if (evento != db::TransactionEvent::AutoCommitted) documentosAbertos_.clear();
      if (evento == db::TransactionEvent::AutoCommitted) {
        ++transacoesConfirmadas_;
        return;
      }
      // LiberarConexao empties conexao_ before it rolls back, so an event can arrive here with the
      // pointer null.
      if (conexao_ && conexao_->transactionMode() == db::TransactionMode::ReadOnly) return;
      switch (evento) {
        case db::TransactionEvent::Started:
          AddLog("O usuário %s (IP %s) iniciou uma transação (ID: %s).", usuario_.Nome, usuario_.IP,
                 EtiquetaSessao(usuario_.Sessao));
          break;
        case db::TransactionEvent::Committed:
          ++transacoesConfirmadas_;
          AddLog("O usuário %s (IP %s) finalizou uma transação (ID: %s).", usuario_.Nome, usuario_.IP,
                 EtiquetaSessao(usuario_.Sessao));
          break;
        case db::TransactionEvent::RolledBack:
          AddLog("O usuário %s (IP %s) cancelou uma transação (ID: %s).", usuario_.Nome, usuario_.IP,
                 EtiquetaSessao(usuario_.Sessao));
          break;
        case db::TransactionEvent::AutoCommitted:
          break;
      }
    });
    // An effect begun before the request took a connection protects this one too.
    if (efeitoExterno_ && avisoEfeitoExterno_) avisoEfeitoExterno_(*conexao_);
  }
  return *conexao_;
}

bool RequestContext::DocumentoVistoAberto(int origem, int chave) const {
  // A note counts only inside an open transaction and with no state write under way; otherwise the
  // answer is false and the caller has to check again.
  if (escritasDeEstado_ > 0 || !conexao_ || !conexao_->InTransaction()) return false;
  return std::find(documentosAbertos_.begin(), documentosAbertos_.end(), std::pair(origem, chave)) !=
         documentosAbertos_.end();
}

void RequestContext::AnotarDocumentoAberto(int origem, int chave) {
  if (escritasDeEstado_ > 0 || !conexao_ || !conexao_->InTransaction()) return;
  if (!DocumentoVistoAberto(origem, chave)) documentosAbertos_.emplace_back(origem, chave);
}

std::shared_ptr<const db::Catalogue> RequestContext::Catalogo() {
  // Kept for the rest of the request, so later calls see the same catalogue. The first call takes
  // the connection, with or without the process's cache.
  if (!catalogo_) catalogo_ = cacheCatalogo_ ? cacheCatalogo_->Get(Conexao()) : db::Catalogue::Read(Conexao());
  return catalogo_;
}

bool RequestContext::ConferirSenhaAtual(const std::string& armazenado, const std::string& digest) const {
  return conferidorSenhaAtual_ ? conferidorSenhaAtual_(armazenado, digest) : VerificarChaveAcesso(armazenado, digest);
}

void RequestContext::MarcarEfeitoExterno() {
  // The notice goes first: if it raises for a cancelled request, the flag stays false. With no
  // connection yet, the flag makes Conexao give the notice when it takes one.
  if (avisoEfeitoExterno_ && conexao_) avisoEfeitoExterno_(*conexao_);
  efeitoExterno_ = true;
}

void RequestContext::LiberarConexao() {
  if (!conexao_) return;
  // Moving the pointer out first makes a second call return at once, and the local copy lets go of
  // the connection even when the rollback raises.
  std::shared_ptr<db::Connection> conexao = std::move(conexao_);
  if (conexao->InTransaction()) {
    AddLog("Transação ainda aberta ao fim da requisição do usuário %s (ID: %s): desfeita.", usuario_.Nome,
           EtiquetaSessao(usuario_.Sessao));
    conexao->Rollback();
  }
  // The observer captures this, and a pooled connection can outlive the request.
  conexao->SetTransactionObserver({});
}

DateTime RequestContext::Agora() const { return relogio_ ? relogio_() : AgoraLocal(); }

}  // namespace kvt::core
