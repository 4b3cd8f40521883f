/*
 * Runs a private Firebird server for a test as a child process over a throwaway root folder. The
 * constructor picks a port and a password, fills the root with links to the installed files plus
 * its own configuration and security database, then starts the binary and waits for the port to
 * answer. Root, port and password stay the same for the object's life, so Parar followed by
 * Iniciar brings back the same server with its databases. The destructor stops the process before
 * it deletes the root.
 */
#include "testing/servidor_firebird.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "core/db/engine.h"
#include "testing/espera.h"
#include "testing/rede.h"
#include "testing/test_database.h"

namespace kvt::teste {
namespace {

namespace fs = std::filesystem;

// Where Debian's firebird3.0-server puts the server, its plugins, messages
// and the security database its post-install step creates.
const fs::path kBinario = "/usr/sbin/firebird";
const fs::path kBiblioteca = "/usr/lib/x86_64-linux-gnu/firebird/3.0";
const fs::path kSegurancaModelo = "/var/lib/firebird/3.0/system/security3.fdb";
const fs::path kIsql = "/usr/bin/isql-fb";

constexpr std::chrono::seconds kPrazoParada{15};

// Letters and digits only: the password travels inside SQL and shell text.
std::string SenhaAleatoria() {
  static constexpr char kAlfabeto[] = "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
  std::random_device aleatorio;
  std::string senha;
  // sizeof counts the terminating NUL, so one is subtracted to keep that byte from ever being
  // drawn.
  for (int i = 0; i < 20; ++i) senha += kAlfabeto[aleatorio() % (sizeof kAlfabeto - 1)];
  return senha;
}

// Makes one connection attempt and drops it at once. True means only that something listens on the
// port, not that a login works; a failed socket() counts as "not yet", so the polling in Iniciar
// simply tries again.
bool AceitaConexao(std::uint16_t porta) {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  if (s < 0) return false;
  sockaddr_in endereco{};
  endereco.sin_family = AF_INET;
  endereco.sin_port = htons(porta);
  endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool aceitou = connect(s, reinterpret_cast<const sockaddr*>(&endereco), sizeof endereco) == 0;
  close(s);
  return aceitou;
}

// A file that is missing or unreadable gives an empty string, which lets error messages append a
// log that may not exist.
std::string Ler(const fs::path& arquivo) {
  std::ifstream in(arquivo);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

bool ServidorFirebird::Instalado() {
  std::error_code ec;
  return fs::exists(kBinario, ec) && fs::exists(kSegurancaModelo, ec) && fs::exists(kIsql, ec);
}

// The root is assigned in the body because its name needs the port. If a step throws, the
// destructor does not run, and the root stays under the test folder until that is removed at
// program exit.
ServidorFirebird::ServidorFirebird() : porta_(PortaLivre()), senha_(SenhaAleatoria()) {
  raiz_ = TestDatabases::Folder() / ("firebird-" + std::to_string(porta_));
  PrepararRaiz();
  Iniciar();
}

ServidorFirebird::~ServidorFirebird() {
  Parar();
  std::error_code ec;
  fs::remove_all(raiz_, ec);
}

// The old root has to go first: creating a symlink or copying the security database fails when the
// target already exists, as it could if a port number came up twice in one program.
void ServidorFirebird::PrepararRaiz() {
  fs::remove_all(raiz_);
  fs::create_directories(raiz_ / "lock");
  fs::create_directories(raiz_ / "tmp");
  for (const char* parte : {"plugins", "intl", "UDF", "firebird.msg", "plugins.conf"}) {
    fs::create_symlink(kBiblioteca / parte, raiz_ / parte);
  }
  // Copied rather than linked, because the password change below writes to it.
  fs::copy_file(kSegurancaModelo, raiz_ / "security3.fdb");
  std::ofstream(raiz_ / "databases.conf") << "";
  // Each of these temporary streams closes its file at the end of its statement, so the contents
  // are complete before isql reads them.
  std::ofstream(raiz_ / "firebird.conf") << "ServerMode = Super\n"
                                         << "RemoteServicePort = " << porta_ << "\n"
                                         << "RemoteBindAddress = 127.0.0.1\n"
                                         << "SecurityDatabase = " << (raiz_ / "security3.fdb").string() << "\n";
  // The package's security database has a password of its own; this root's
  // copy gets the one the fixture made up, set with the embedded engine.
  std::ofstream(raiz_ / "senha.sql") << "ALTER USER SYSDBA PASSWORD '" << senha_ << "' USING PLUGIN Srp;\nCOMMIT;\n";
  // The server is not running yet, so isql opens the security database directly by its path. The
  // variables point it at this root instead of the installed one, and its output is kept for the
  // exception below.
  const std::string comando = "FIREBIRD='" + raiz_.string() + "' FIREBIRD_LOCK='" + (raiz_ / "lock").string() +
                              "' FIREBIRD_TMP='" + (raiz_ / "tmp").string() + "' " + kIsql.string() +
                              " -q -user SYSDBA -i '" + (raiz_ / "senha.sql").string() + "' '" +
                              (raiz_ / "security3.fdb").string() + "' > '" + (raiz_ / "isql.txt").string() +
                              "' 2>&1";
  if (std::system(comando.c_str()) != 0) {
    throw std::runtime_error("a senha do servidor Firebird de teste não pôde ser definida: " + Ler(raiz_ / "isql.txt"));
  }
  fs::remove(raiz_ / "senha.sql");
}

// Call it only when no server is running: the new process is created before the assignment drops
// the old one, and both would want the same port.
void ServidorFirebird::Iniciar() {
  processo_ = std::make_unique<ProcessoTeste>(
      std::vector<std::string>{kBinario.string()}, raiz_ / "saida.txt",
      std::vector<std::string>{"FIREBIRD=" + raiz_.string(), "FIREBIRD_LOCK=" + (raiz_ / "lock").string(),
                               "FIREBIRD_TMP=" + (raiz_ / "tmp").string()});
  // The wait also ends when the process dies, so a server that fails at startup is reported at
  // once. The second check catches a process that ended although the port answered.
  if (!EsperarAte([this] { return AceitaConexao(porta_) || processo_->Terminou(); }) || processo_->Terminou()) {
    // The output is collected before the reset because it is read through the process object; a
    // null processo_ then makes a later Parar do nothing.
    const std::string log = processo_->Saida() + Ler(raiz_ / "firebird.log");
    processo_.reset();
    throw std::runtime_error("o servidor Firebird de teste não abriu a porta " + std::to_string(porta_) + ": " + log);
  }
}

void ServidorFirebird::Parar() {
  if (!processo_) return;
  // The server may linger over attachments of clients that were killed; its
  // files are of no use after the test, so it is not waited for long.
  processo_->Parar(kPrazoParada);
  processo_.reset();
}

std::string ServidorFirebird::Caminho(const std::string& nome) const {
  return "127.0.0.1/" + std::to_string(porta_) + ":" + (raiz_ / nome).string();
}

std::string ServidorFirebird::CriarBanco(const std::string& nome) const {
  const std::string caminho = Caminho(nome);
  // The path goes through the server, so it must be running. The false turns forced writes off, as
  // test data need not survive a crash.
  core::db::CreateDatabase(Config(caminho), false);
  return caminho;
}

core::db::ConnectionConfig ServidorFirebird::Config(const std::string& caminho) const {
  core::db::ConnectionConfig config;
  config.database = caminho;
  config.user = kUsuario;
  config.password = senha_;
  return config;
}

}  // namespace kvt::teste
