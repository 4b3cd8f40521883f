// kvtserver: the application server's executable.
//
//   kvtserver [--config FILE] [--create-database]
//
// Reads the settings file (default: the executable's path with ".ini"),
// starts the REST service when the configured database exists, and serves
// until SIGINT or SIGTERM. --create-database creates the configured
// embedded database file when it is missing, then exits.
#include <CLI/CLI.hpp>

#include <csignal>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

#include "core/db/connection_config.h"
#include "core/db/engine.h"
#include "core/log/server_log.h"
#include "core/text/ascii.h"
#include "server/service/registro_servidor.h"
#include "server/service/servico.h"
#include "server/service/verificacao_inicio.h"

namespace {

namespace fs = std::filesystem;

// Exit codes: 0 after a clean stop, these otherwise.
constexpr int kErroConfiguracao = 2;
constexpr int kErroInicio = 3;
constexpr int kErroBanco = 4;

fs::path Executavel(const char* argv0) {
  std::error_code ec;
  const fs::path proprio = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::absolute(argv0) : proprio;
}

// The signals that stop the server are taken by sigwait on the main
// thread; blocking them first makes every thread started later inherit
// the block, so no other thread is interrupted by them.
sigset_t BloquearSinaisDeParada() {
  sigset_t sinais;
  sigemptyset(&sinais);
  sigaddset(&sinais, SIGINT);
  sigaddset(&sinais, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &sinais, nullptr);
  return sinais;
}

int CriarBancoDados(const kvt::server::TINIWS& ini) {
  const std::string caminho = kvt::core::Trim(ini.CaminhoBancoDados);
  if (caminho.empty()) {
    std::cerr << "Favor informar o caminho do banco de dados." << std::endl;
    return kErroConfiguracao;
  }
  if (kvt::server::CaminhoEmServidor(caminho)) {
    std::cerr << "O banco de dados '" << caminho << "' fica num servidor: crie-o por lá." << std::endl;
    return kErroConfiguracao;
  }
  if (fs::exists(caminho)) {
    std::cout << "O banco de dados '" << caminho << "' já existe." << std::endl;
    return 0;
  }
  const fs::path pasta = fs::path(caminho).parent_path();
  if (!pasta.empty()) fs::create_directories(pasta);
  kvt::core::db::ConnectionConfig config;
  config.database = caminho;
  config.user = ini.UsuarioBanco;
  config.password = ini.SenhaBanco;
  kvt::core::db::CreateDatabase(config);
  std::cout << "Banco de dados criado: " << caminho << std::endl;
  return 0;
}

int Servir(const sigset_t& sinais) {
  int codigo = 0;
  {
    kvt::server::ServicoKvt servico(std::cout);
    if (servico.Iniciar()) {
      codigo = kErroInicio;
    } else {
      std::cout << "kvtserver: servindo na porta " << servico.PortaHTTP() << " (Ctrl+C para parar)." << std::endl;
      int sinal = 0;
      sigwait(&sinais, &sinal);
      servico.Parar();
    }
  }  // the service closes its database connections here
  return codigo;
}

}  // namespace

int main(int argc, char** argv) {
  const sigset_t sinais = BloquearSinaisDeParada();

  CLI::App app{"KVT application server"};
  std::string config;
  bool criarBanco = false;
  app.add_option("--config", config, "settings file (default: beside the executable, with .ini)");
  app.add_flag("--create-database", criarBanco, "create the configured database file when missing, then exit");
  CLI11_PARSE(app, argc, argv);
  const fs::path arquivo = config.empty() ? kvt::server::ArquivoConfiguracaoPadrao(Executavel(argv[0])) : fs::path(config);

  int codigo = 0;
  try {
    kvt::server::RegistrarClassesDoServidor();
    const kvt::server::TINIWS ini = kvt::server::CarregarConfiguracoes(arquivo);
    codigo = criarBanco ? CriarBancoDados(ini) : Servir(sinais);
  } catch (const std::exception& e) {
    std::cerr << e.what() << std::endl;
    codigo = criarBanco ? kErroBanco : kErroConfiguracao;
  }
  kvt::core::Log().Stop();
  kvt::core::db::ShutdownEngine();
  return codigo;
}
