#pragma once
// Backups of the database: manual (one file per run) or automatic (at most
// one a day), into the folder "bkp" beside the database file, written by
// Firebird's backup service.

#include <filesystem>
#include <string>

#include "core/backup/servico_backup.h"
#include "core/types/date_time.h"

namespace kvt::core {

// The folder "bkp" beside the database file (beside the current folder when
// the path has no folder part); for a server database, beside its path on
// the server.
std::filesystem::path PastaBackup(const std::string& bancoDados);
// "yyyyMMdd.fbk" for the automatic backup, "yyyyMMddhhmmss.fbk" for a manual one.
std::string NomeArquivoBackup(DateTime momento, bool automatico);

// Backs the database up into PastaBackup / NomeArquivoBackup(agora) (a
// manual backup whose name another one took in the same second gets
// "-2", "-3"... before ".fbk"; no backup replaces another). True only when
// the service reported no error and the file exists. The folder must be the
// server's own (see CriarPastaPrivada): any other is named in the log. An automatic
// backup whose file already exists returns false at once, logging nothing.
// The service writes into a temporary name that becomes the backup's name
// only on success, so a failed run leaves no file that would stop the next
// automatic try. Every failure is logged and answered false, never raised.
// A database on a Firebird server ("host:path") is backed up by that server
// on its own machine, straight into the final name, with no check from here:
// true then means the service reported no error.
bool RealizarBackup(const ConexaoServico& conexao, bool automatico, DateTime agora);

}  // namespace kvt::core
