#pragma once
// The real REST server for a test: the HTTP listener and the dispatcher on
// a free loopback port, over a fresh copy of the real schema (the test's
// own pool and context see the same database), serving the system's
// modules, with the master user's password set to kSenha. rest() calls
// its methods over HTTP as the master user.

#include <cstdint>
#include <memory>
#include <string>

#include "core/db/catalogue.h"
#include "testing/banco_real.h"
#include "testing/rest/cliente_rest.h"

namespace kvt::rest {
class RegistroModulos;
}

namespace kvt::server {
namespace http {
class DespachanteRest;
class ServidorHttp;
}  // namespace http
}  // namespace kvt::server

namespace kvt::teste {

class TesteServidorReal : public TesteBancoReal {
 protected:
  static constexpr const char* kUsuario = "Tolvin";
  static constexpr const char* kSenha = "senha do mestre";

  TesteServidorReal();
  ~TesteServidorReal() override;
  void SetUp() override;
  void TearDown() override;

  // The server's transactions wait for a held row as long as the running
  // server's default setting lets them.
  int LockTimeoutSeconds() const override;

  // The modules served: the system's, unless a suite brings its own.
  virtual const rest::RegistroModulos& Modulos() const;

  ClienteRest& rest() { return *rest_; }
  std::uint16_t Porta() const;
  server::http::ServidorHttp& servidor() { return *servidor_; }
  server::http::DespachanteRest& despachante() { return *despachante_; }
  core::db::CatalogueCache& catalogo() { return catalogo_; }

  // Gives the user of that key the password, stored as the server stores it.
  void DefinirSenha(int chaveUsuario, const std::string& senha);
  // An ordinary user of that login, in a group of its own with no total
  // control and no permission rows, whose password is kSenhaUsuarioComum.
  static constexpr const char* kSenhaUsuarioComum = "senha do usuário comum";
  void CriarUsuarioComum(const std::string& login);

 private:
  core::db::CatalogueCache catalogo_;
  std::unique_ptr<server::http::DespachanteRest> despachante_;
  std::unique_ptr<server::http::ServidorHttp> servidor_;
  std::unique_ptr<ClienteRest> rest_;
};

}  // namespace kvt::teste
