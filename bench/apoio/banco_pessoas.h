#pragma once
// The people area's benchmarks run on a throw-away database with the real
// schema and the people register's classes registered besides the server's,
// their requests made by the master user. Only for benchmarks that link the
// people area.

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "bench/apoio/banco_servidor.h"
#include "bench/apoio/banco_temporario.h"
#include "core/context/request_context.h"
#include "core/db/catalogue.h"
#include "core/db/connection.h"
#include "core/system_tables/registro_sistema.h"
#include "core/tables/registro_tabelas.h"
#include "people/registro_pessoas.h"
#include "rest/registro_modulos.h"
#include "rest/registros.h"

namespace kvt::bench {

class BancoPessoas : public BancoServidor {
 public:
  BancoPessoas(std::string_view prefixo, const std::string& senhaMestre) : BancoServidor(prefixo, senhaMestre) {
    // The classes go into the process's registry once, however many
    // databases a benchmark compares.
    static std::once_flag registrado;
    std::call_once(registrado, [] {
      static rest::RegistroModulos modulosPessoas;
      rest::Registros registros{core::Tabelas(), modulosPessoas};
      people::RegistrarPessoas(registros);
    });
  }

  // A request context of the master user, as the dispatcher makes one.
  std::unique_ptr<core::RequestContext> Contexto() {
    return BancoServidor::Contexto(core::UsuarioServidor{1, "Tolvin", "127.0.0.1", "bench"});
  }
};

// The same database with one connection of its own and a request context
// of the master user over it, for benchmarks that call the people area in
// process on one connection (the time sheet, the time-clock import).
class BancoPessoasUmaConexao {
 public:
  explicit BancoPessoasUmaConexao(std::string_view prefixo) : banco_(prefixo) {
    banco_.AplicarEsquemaReal("senha de carga");
    conexao_ = std::make_unique<core::db::Connection>(banco_.Config());
    core::RegistrarTabelasSistema(core::Tabelas());
    rest::Registros registros{core::Tabelas(), modulos_};
    people::RegistrarPessoas(registros);
    ctx_ = std::make_unique<core::RequestContext>(
        [this] { return std::shared_ptr<core::db::Connection>(conexao_.get(), [](core::db::Connection*) {}); },
        core::UsuarioServidor{1, "Tolvin", "127.0.0.1", "bench"}, core::RequestContext::Relogio{}, &catalogo_);
  }

  core::db::Connection& conexao() { return *conexao_; }
  core::RequestContext& ctx() { return *ctx_; }

 private:
  BancoTemporario banco_;  // first in, last out
  core::db::CatalogueCache catalogo_;
  rest::RegistroModulos modulos_;
  std::unique_ptr<core::db::Connection> conexao_;
  std::unique_ptr<core::RequestContext> ctx_;
};

}  // namespace kvt::bench
