#pragma once
// The maintenance operations an operator runs from the console or from the
// command line, on the database the settings name. Each one shows its
// progress while it runs and leaves its lines in the log.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace kvt::server {

struct TINIWS;

// A manual backup into the folder "bkp" beside the database. True when the
// backup file exists afterwards; failures are logged, never raised.
bool RealizarBackupManual(const TINIWS& ini);

// Rewrites the fixed table from the registered fillers on a connection of
// its own. Raises with the reason when it cannot.
void RecarregarTabelasFixasDoBanco(const TINIWS& ini);

// "MD5.ini" beside the executable. Raises with the reason when it cannot.
void GerarIniMD5(const std::filesystem::path& executavel);

// Runs `operacao` and answers the log lines its thread wrote meanwhile
// (what the console shows of an operation, and what an option prints), not
// the lines of requests served at the same time.
std::vector<std::string> LinhasDoLogDurante(const std::function<void()>& operacao);

}  // namespace kvt::server
