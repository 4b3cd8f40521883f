/*
 * Builds a connection's settings from the server's configuration and opens a connection with its
 * own statement watcher.
 */
#include "server/service/conexao_avulsa.h"

#include "core/text/ascii.h"
#include "server/settings/configuracoes.h"

namespace kvt::server {

core::db::ConnectionConfig ConfiguracaoConexaoBanco(const TINIWS& ini) {
  core::db::ConnectionConfig config;
  config.database = core::Trim(ini.CaminhoBancoDados);
  config.user = ini.UsuarioBanco;
  config.password = ini.SenhaBanco;
  config.lockTimeoutSeconds = ini.EsperaTravaSegundos;
  return config;
}

// Members are built in declaration order, so registro_ receives a watcher and a connection that
// already exist.
ConexaoAvulsa::ConexaoAvulsa(const TINIWS& ini)
    : vigia_(http::TempoLimiteConsultaDe(ini)),
      conexao_(ConfiguracaoConexaoBanco(ini)),
      registro_(vigia_, conexao_, -1) {}

}  // namespace kvt::server
