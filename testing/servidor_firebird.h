#pragma once
// A Firebird server of the test's own: the installed server binary run as a
// child process over a temporary root (its own firebird.conf listening on a
// free loopback port, its own security database whose SYSDBA password the
// fixture makes up, its own lock folder), with the databases the test
// creates inside that root. Stopped when the object goes, killed when the
// test program dies.
//
//   ServidorFirebird servidor;
//   const std::string banco = servidor.CriarBanco("kvt.fdb");  // "127.0.0.1/porta:/.../kvt.fdb"
//   core::db::Connection c(servidor.Config(banco));

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "core/db/connection_config.h"
#include "testing/processo_teste.h"

namespace kvt::teste {

class ServidorFirebird {
 public:
  static constexpr const char* kUsuario = "SYSDBA";

  // True when the server package is installed (scripts/setup.sh installs it).
  static bool Instalado();

  // Starts the server and waits until it accepts connections;
  // std::runtime_error, with the server's own log, when it does not.
  ServidorFirebird();
  ~ServidorFirebird();
  ServidorFirebird(const ServidorFirebird&) = delete;
  ServidorFirebird& operator=(const ServidorFirebird&) = delete;

  std::uint16_t Porta() const { return porta_; }
  const std::string& Senha() const { return senha_; }
  const std::filesystem::path& Raiz() const { return raiz_; }

  // The server path of a database file of the root: "127.0.0.1/porta:<raiz>/<nome>".
  std::string Caminho(const std::string& nome) const;
  // Creates an empty database there (UTF8) and answers its server path.
  std::string CriarBanco(const std::string& nome) const;
  // Settings that reach `caminho` through this server as SYSDBA.
  core::db::ConnectionConfig Config(const std::string& caminho) const;

  // Stops the server (the databases stay); Iniciar starts it again on the same port.
  void Parar();
  void Iniciar();

 private:
  void PrepararRaiz();

  std::filesystem::path raiz_;
  std::uint16_t porta_ = 0;
  std::string senha_;
  std::unique_ptr<ProcessoTeste> processo_;
};

}  // namespace kvt::teste
