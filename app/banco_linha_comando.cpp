#include "app/banco_linha_comando.h"

#include <iostream>

#include "core/db/connection.h"
#include "core/text/ascii.h"
#include "server/service/conexao_avulsa.h"
#include "server/service/verificacao_inicio.h"
#include "server/settings/configuracoes.h"

namespace kvt::app {
BancoEmUsoPorServidor::BancoEmUsoPorServidor(std::string_view acao)
    : std::runtime_error("O servidor está em execução com este banco de dados: pare-o antes de " + std::string(acao) +
                         ".") {}

std::unique_ptr<core::db::Connection> ConectarLinhaComando(const server::TINIWS& ini, std::string_view acao) {
  return AbrirSemServidor(
      acao, [&] { return std::make_unique<core::db::Connection>(server::ConfiguracaoConexaoBanco(ini)); });
}

void ExigirBancoLivre(const server::TINIWS& ini, std::string_view acao) {
  // A database server shares its files between clients: no lock to meet.
  const std::string caminho = core::Trim(ini.CaminhoBancoDados);
  if (caminho.empty() || server::CaminhoEmServidor(caminho)) return;
  try {
    ConectarLinhaComando(ini, acao);
  } catch (const core::db::DatabaseError&) {
    // Not held by another process: the option meets the fault and says it.
  }
}

int RelatarFalha(const std::exception& falha) {
  std::cerr << falha.what() << std::endl;
  return dynamic_cast<const BancoEmUsoPorServidor*>(&falha) != nullptr ? kCodigoServidorEmExecucao : kCodigoFalha;
}

}  // namespace kvt::app
