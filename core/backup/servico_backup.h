#pragma once
// Firebird's backup service (core/db/servico_banco.h): the engine itself
// writes the backup file, so it is consistent while clients keep working.
// For a server database the file name is the server's.

#include <string>

namespace kvt::core {

struct ConexaoServico {
  std::string bancoDados;  // the database setting, as the connections use it
  std::string usuario = "sysdba";
  // From the settings; the embedded engine does not check it.
  std::string senha;
};

// Runs a backup of the database into `arquivo` and waits for its end.
// Raises DatabaseError with the engine's message when the service refuses
// or reports an error.
void ExecutarServicoBackup(const ConexaoServico& conexao, const std::string& arquivo);

}  // namespace kvt::core
