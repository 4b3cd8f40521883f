#pragma once
// The REST service: the start sequence an operator knows (checks with their
// messages, the schema brought up to date before anything is served, the
// built-in users prepared), then the HTTP listener; and its stop. Messages
// that were boxes on the operator's screen go to the log and to standard
// error.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "server/http/mensagem_http.h"
#include "server/http/servidor_http.h"
#include "server/settings/configuracoes.h"

#include "core/db/connection_pool.h"

namespace kvt::core::db {
class CatalogueCache;
}  // namespace kvt::core::db

namespace kvt::server {

namespace http {
class AtendimentosEmCurso;
class ChamadasEmCurso;
class DespachanteRest;
class ServidorHttp;
}  // namespace http

// Reads the settings file (creating it with defaults when missing), makes
// it the process's settings, sets the regional format and starts the log
// under the base folder, where (and on standard error) each unknown section
// or key of the file is named with its line.
TINIWS CarregarConfiguracoes(const std::filesystem::path& arquivo);

class ServicoKvt {
 public:
  // `saida` receives the master user's generated password, once.
  explicit ServicoKvt(std::ostream& saida);
  ~ServicoKvt();
  ServicoKvt(const ServicoKvt&) = delete;
  ServicoKvt& operator=(const ServicoKvt&) = delete;

  // Runs the start sequence with the process's settings (INIWS()). Answers
  // the message of the step that failed (already logged), or nothing once
  // the server listens.
  std::optional<std::string> Iniciar();
  // Stops listening; the requests still running finish first.
  void Parar();
  bool Ativo() const;
  // Whether the last start failed because its HTTP address or port could
  // not be bound (taken by another program, or not this machine's).
  bool FalhouAoEscutar() const;
  // Whether the last start failed because another process holds the
  // database file; its message names the database (the engine's text is
  // logged only).
  bool BancoEmUso() const;
  // Whether the last start failed for a cause no wait mends: the database
  // file could not be opened (missing, damaged, not readable, a refused
  // login), or the secrets key file is missing or is not the database's.
  // Its message names the file and why; the engine's text is logged only.
  bool FalhouSemRemedio() const;
  // The port the listener bound (useful when the settings ask for port 0).
  std::uint16_t PortaHTTP() const;

  // Closes the database connections too (before the engine shuts down).
  void Encerrar();

  // Ends a start that waits for a database server which does not answer
  // (the program stops); no later start waits. The statements running now
  // are cancelled, without waiting for a call in progress.
  void Interromper();

  // A GET of a REST path run in process under the service identity (the
  // timed jobs), as a client's call runs; nothing when the service is not
  // active. Stopping the service waits for a call in progress.
  std::optional<http::RespostaHttp> ChamarComoServico(const std::string& caminho);

  // Runs `trabalho` on a connection of the service (the timed jobs' turns);
  // false, without running it, when the service is not active.
  bool NoBanco(const std::function<void(core::db::Connection&)>& trabalho);

  // The connections open on the listener now (the operator console's list).
  std::vector<http::ConexaoAberta> Conexoes();
  // The requests being answered now (what a stop past its deadline names),
  // reached without the locks a stop holds; null while the service is off.
  std::shared_ptr<const http::AtendimentosEmCurso> Atendimentos();

 private:
  std::optional<std::string> Falhar(const std::string& mensagem);
  void CancelarChamadas();
  core::db::ConnectionLease ConectarParaIniciar(const std::string& banco);

  std::ostream& saida_;
  std::string bancoAberto_;
  std::unique_ptr<core::db::ConnectionPool> pool_;
  std::unique_ptr<core::db::CatalogueCache> catalogo_;
  std::unique_ptr<http::DespachanteRest> despachante_;
  std::unique_ptr<http::ServidorHttp> http_;
  // Guards the listener and the dispatcher against in-process calls made
  // while the service starts or stops (taken first when both are).
  std::mutex chamadasInternas_;
  // Guards the listener against the status read from other threads (the
  // console, the timed jobs) while the service starts or stops.
  mutable std::mutex ouvinte_;
  // The dispatcher's requests on the database, reached at a stop without
  // the locks a call in progress may hold.
  std::mutex emCurso_;
  std::shared_ptr<http::ChamadasEmCurso> chamadas_;
  std::shared_ptr<http::AtendimentosEmCurso> atendimentos_;
  // Wakes a start that waits for the database server when the program stops.
  std::mutex espera_;
  std::condition_variable acordar_;
  bool interrompido_ = false;
  std::atomic<bool> falhouAoEscutar_{false};
  std::atomic<bool> bancoEmUso_{false};
  std::atomic<bool> falhouSemRemedio_{false};
};

}  // namespace kvt::server
