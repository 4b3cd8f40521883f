#pragma once
// Calls of the generic data API as the dispatcher makes them: the module
// found by name in a registry filled by RegistrarServidor, the
// method by verb and path name, the arguments checked against their
// declared types, then invoked on a module made for a context over a fresh
// copy of the real schema.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/context/request_context.h"
#include "core/system_tables/usuario.h"
#include "core/tables/registro_tabelas.h"
#include "rest/registro_modulos.h"
#include "rest/registros.h"
#include "rest/server_methods.h"
#include "server/registro_servidor.h"
#include "testing/contexto.h"
#include "testing/esquema_real.h"

namespace kvt::server::testes {

using rest::ArgumentosRest;
using rest::ClasseServidor;
using rest::MetodoRest;
using rest::RegistroModulos;
using rest::TServerMethods;
using rest::VerboHttp;

inline const RegistroModulos& RegistroApi() {
  static const RegistroModulos registro = [] {
    RegistroModulos r;
    rest::Registros registros{core::Tabelas(), r};
    RegistrarServidor(registros);
    return r;
  }();
  return registro;
}

class ApiTest : public kvt::teste::DatabaseTest {
 protected:
  kvt::teste::TestSchema Schema() const override { return kvt::teste::EsquemaReal(); }
  void SetUp() override {
    DatabaseTest::SetUp();
    kvt::teste::RegistrarTabelasParaTestes();
    ctx_ = kvt::teste::ContextoDoPool(pool(), {core::TBD_Usuario::kChaveMestre, "Tolvin", "10.1.2.3", "s-1"});
  }
  void TearDown() override {
    ctx_.reset();
    DatabaseTest::TearDown();
  }
  core::RequestContext& ctx() { return *ctx_; }
  std::int64_t Contar(const std::string& sql) { return ctx().Conexao().ScalarInteger(sql); }

  // The reply body of TServerMethods/<nome> with those path segments and body.
  std::string Chamar(VerboHttp verbo, const std::string& nome, std::vector<std::string> segmentos = {},
                     std::string corpo = {}) {
    const ClasseServidor* classe = RegistroApi().Encontrar("TServerMethods");
    if (!classe) throw std::runtime_error("TServerMethods não registrado");
    const MetodoRest* metodo = classe->Encontrar(verbo, nome);
    if (!metodo) throw std::runtime_error("método não encontrado: " + nome);
    const ArgumentosRest args(std::move(segmentos), std::move(corpo));
    if (const auto erro = args.Verificar(metodo->argumentos)) throw std::runtime_error(*erro);
    const std::unique_ptr<TServerMethods> modulo = classe->Criar(ctx());
    return metodo->invocar(*modulo, args).Corpo();
  }
  std::string Get(const std::string& nome, std::vector<std::string> segmentos = {}) {
    return Chamar(VerboHttp::Get, nome, std::move(segmentos));
  }

  std::unique_ptr<core::RequestContext> ctx_;
};

}  // namespace kvt::server::testes
