/*
 * Sets up a folder with a database copy and a settings file, starts a server program on it and
 * waits until its output says that it is serving. Two helpers supply the programs to compare: one
 * reads the earlier build from the command line, the other finds this build's server.
 */
#include "bench/apoio/servidor_processo.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "testing/rede.h"

namespace kvt::bench {

namespace fs = std::filesystem;

ServidorProcesso::ServidorProcesso(const std::string& programa, const fs::path& banco, const fs::path& pasta)
    : porta_(teste::PortaLivre()) {
  fs::create_directories(pasta);
  // Overwriting drops what an earlier run left in the same folder, so the server starts from the
  // state of `banco`.
  fs::copy_file(banco, pasta / "kvt.fdb", fs::copy_options::overwrite_existing);
  // No daily backup: a server takes the day's at its first tick after 02:00,
  // which would copy the database in the middle of one build's figures.
  std::FILE* ini = std::fopen((pasta / "kvtserver.ini").c_str(), "w");
  std::fprintf(ini,
               "[SERVIDOR]\nPortaHTTP=%d\nPortaConsole=%d\nEnderecoEscuta=127.0.0.1\nCaminhoBancoDados=%s\n"
               "ConexoesPorEndereco=64\nBackupAutomatico=0\n",
               static_cast<int>(porta_), static_cast<int>(teste::PortaLivre()), (pasta / "kvt.fdb").c_str());
  // Closing flushes the settings to disk, which must happen before the process below reads them.
  std::fclose(ini);
  processo_ = std::make_unique<teste::ProcessoTeste>(
      std::vector<std::string>{programa, "--config", (pasta / "kvtserver.ini").string()}, pasta / "saida.txt");
  if (!processo_->EsperarNaSaida("servindo na porta")) {
    std::fprintf(stderr, "%s did not start: %s\n", programa.c_str(), processo_->Saida().c_str());
    std::exit(1);
  }
}

BuildAntes LerBuildAntes(int argc, char** argv) {
  BuildAntes antes;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--antes=", 0) == 0) antes.programa = arg.substr(8);
    // 16 is the length of "--esquema-antes=", so "--esquema-antes=12" gives 12.
    if (arg.rfind("--esquema-antes=", 0) == 0) antes.passosEsquema = std::strtoul(arg.c_str() + 16, nullptr, 10);
  }
  return antes;
}

std::string ServidorDestaCompilacao() {
  // For a program at build/bench/x this gives build/app/kvtserver.
  return (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "app" / "kvtserver").string();
}

}  // namespace kvt::bench
