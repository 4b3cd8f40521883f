#pragma once
// The database connections the server opens outside its pool (the console's
// maintenance, the operations of the command line): as a request's, they
// wait for a row another holds at most the lock time-out
// ("EsperaTravaSegundos"), and a maintenance statement running past the
// statements' time limit ("TempoLimiteConsulta") is cancelled, so that
// nothing waits for ever outside the watch of the requests.

#include "core/db/connection.h"
#include "core/db/connection_config.h"
#include "server/http/chamadas_em_curso.h"

namespace kvt::server {

struct TINIWS;

// Where the settings' database is, as whom, and the lock time-out.
core::db::ConnectionConfig ConfiguracaoConexaoBanco(const TINIWS& ini);

// A connection of its own with a watcher of its statements' time limit.
class ConexaoAvulsa {
 public:
  explicit ConexaoAvulsa(const TINIWS& ini);
  ConexaoAvulsa(const ConexaoAvulsa&) = delete;
  ConexaoAvulsa& operator=(const ConexaoAvulsa&) = delete;

  core::db::Connection& operator*() { return conexao_; }
  core::db::Connection* operator->() { return &conexao_; }

 private:
  // In this order: the watch ends before the connection closes, and the
  // watcher after both.
  http::ChamadasEmCurso vigia_;
  core::db::Connection conexao_;
  http::ChamadasEmCurso::Registro registro_;
};

}  // namespace kvt::server
