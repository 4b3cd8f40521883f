#pragma once
// The people area's benchmarks run on a throw-away database with the real
// schema and the people register's classes registered besides the server's,
// their requests made by the master user. Only for benchmarks that link the
// people area.

#include <memory>
#include <string>
#include <string_view>

#include "bench/apoio/banco_servidor.h"
#include "core/tables/registro_tabelas.h"
#include "people/registro_pessoas.h"
#include "rest/registro_modulos.h"
#include "rest/registros.h"

namespace kvt::bench {

class BancoPessoas : public BancoServidor {
 public:
  BancoPessoas(std::string_view prefixo, const std::string& senhaMestre) : BancoServidor(prefixo, senhaMestre) {
    rest::Registros registros{core::Tabelas(), modulosPessoas_};
    people::RegistrarPessoas(registros);
  }

  // A request context of the master user, as the dispatcher makes one.
  std::unique_ptr<core::RequestContext> Contexto() {
    return BancoServidor::Contexto(core::UsuarioServidor{1, "Tolvin", "127.0.0.1", "bench"});
  }

 private:
  rest::RegistroModulos modulosPessoas_;
};

}  // namespace kvt::bench
