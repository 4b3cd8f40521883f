#include "app/banco_linha_comando.h"

#include <iostream>

#include "core/db/connection.h"
#include "core/log/server_log.h"
#include "core/text/ascii.h"
#include "server/console/acesso_console.h"
#include "server/service/conexao_avulsa.h"
#include "server/service/verificacao_inicio.h"
#include "server/settings/configuracoes.h"

namespace kvt::app {
namespace {

// Whether another process holds the configured local database file (the
// engine's text goes to the log). A database server shares its files
// between clients: no lock to meet there. Any other failure (no path, a
// missing file) is left to the caller, which meets it and says it.
bool PresoPorOutroProcesso(const server::TINIWS& ini) {
  const std::string caminho = core::Trim(ini.CaminhoBancoDados);
  if (caminho.empty() || server::CaminhoEmServidor(caminho)) return false;
  try {
    core::db::Connection conexao(server::ConfiguracaoConexaoBanco(ini));
  } catch (const core::db::DatabaseError& e) {
    if (!e.BancoEmUso()) return false;
    core::AddLog("%s", e.what());
    return true;
  }
  return false;
}

}  // namespace

BancoEmUsoPorServidor::BancoEmUsoPorServidor(std::string_view acao)
    : std::runtime_error("O servidor está em execução com este banco de dados: pare-o antes de " + std::string(acao) +
                         ".") {}

std::unique_ptr<core::db::Connection> ConectarLinhaComando(const server::TINIWS& ini, std::string_view acao) {
  return AbrirSemServidor(
      acao, [&] { return std::make_unique<core::db::Connection>(server::ConfiguracaoConexaoBanco(ini)); });
}

void ExigirBancoLivre(const server::TINIWS& ini, std::string_view acao) {
  if (PresoPorOutroProcesso(ini)) throw BancoEmUsoPorServidor(acao);
}

std::optional<std::string> BancoEmUsoPorOutroProcesso(const server::TINIWS& ini) {
  if (!PresoPorOutroProcesso(ini)) return std::nullopt;
  return server::MensagemBancoEmUso(core::Trim(ini.CaminhoBancoDados), ini.ArquivoConfiguracao);
}

int RelatarFalha(const std::exception& falha) {
  std::cerr << falha.what() << std::endl;
  return dynamic_cast<const BancoEmUsoPorServidor*>(&falha) != nullptr ? kCodigoServidorEmExecucao : kCodigoFalha;
}

}  // namespace kvt::app
