#pragma once
// The console's maintenance operations as command-line options, for
// scripts: each runs on the configured database, prints the log lines it
// wrote, and answers the program's exit code (0 on success).

#include <filesystem>

namespace kvt::server {
struct TINIWS;
}

namespace kvt::app {

enum class OperacaoLinhaComando { Backup, MD5, RecarregarTabelasFixas, DispararAvisos };

int ExecutarOperacao(OperacaoLinhaComando operacao, const server::TINIWS& ini,
                     const std::filesystem::path& executavel);

}  // namespace kvt::app
