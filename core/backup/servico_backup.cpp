#include "core/backup/servico_backup.h"

#include "core/db/connection_config.h"
#include "core/db/servico_banco.h"

namespace kvt::core {

void ExecutarServicoBackup(const ConexaoServico& conexao, const std::string& arquivo) {
  db::ConnectionConfig banco;
  banco.database = conexao.bancoDados;
  banco.user = conexao.usuario;
  banco.password = conexao.senha;
  // The verbose lines are not kept: the log records the backup's outcome.
  db::BackupPeloServico(banco, arquivo);
}

}  // namespace kvt::core
