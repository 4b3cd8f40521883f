#pragma once
// The real REST server on a loopback port over a fresh copy of the real
// schema, with the generic data API registered and the master user given a
// password, for the client library's tests.

#include <memory>
#include <string>

#include "client/http/cliente_http.h"
#include "core/context/request_context.h"
#include "core/db/catalogue.h"
#include "core/security/criptografia.h"
#include "core/tables/registro_tabelas.h"
#include "rest/registro_modulos.h"
#include "rest/registros.h"
#include "server/http/despachante_rest.h"
#include "server/http/servidor_http.h"
#include "server/registro_servidor.h"
#include "testing/contexto.h"
#include "testing/esquema_real.h"

namespace kvt::client::testes {

class ServidorLoopbackTest : public kvt::teste::DatabaseTest {
 protected:
  static constexpr const char* kUsuario = "Tolvin";
  static constexpr const char* kSenha = "senha do mestre";

  kvt::teste::TestSchema Schema() const override { return kvt::teste::EsquemaReal(); }

  void SetUp() override {
    DatabaseTest::SetUp();
    kvt::teste::RegistrarTabelasParaTestes();
    rest::Registros registros{core::Tabelas(), modulos_};
    server::RegistrarServidor(registros);
    ctx_ = kvt::teste::ContextoDoPool(pool(), {1, kUsuario, "127.0.0.1", "teste"});
    PrepararBanco();
    core::Parametros p;
    p.ParamByName("CHAVE").SetText(core::HashChaveAcesso(core::TCriptografia().Criptografar(kSenha)));
    ctx_->Conexao().Execute("UPDATE TUSUARIOS SET TCHAVEACESSO = :CHAVE WHERE CHAVE = 1", &p);
    ctx_->LiberarConexao();

    despachante_ = std::make_unique<server::http::DespachanteRest>(
        pool(), &catalogo_, std::string(core::TCriptografia::kAlfabetoPadrao), modulos_);
    server::http::ConfiguracaoHttp http;
    http.endereco = "127.0.0.1";
    http.porta = 0;
    http.threadsEntradaSaida = 2;
    http.threadsTrabalho = 4;
    servidor_ = std::make_unique<server::http::ServidorHttp>(
        http, [this](const server::http::RequisicaoHttp& r) { return despachante_->Atender(r); });
    servidor_->Iniciar();
    configuracao_.host = "127.0.0.1";
    configuracao_.porta = servidor_->Porta();
    configuracao_.usuario = kUsuario;
    configuracao_.senha = kSenha;
    configuracao_.timeoutLeituraMs = 20000;
  }

  void TearDown() override {
    servidor_.reset();
    despachante_.reset();
    ctx_.reset();
    DatabaseTest::TearDown();
  }

  // Tables or rows a suite needs before the server starts.
  virtual void PrepararBanco() {}

  core::RequestContext& ctx() { return *ctx_; }
  std::int64_t Contar(const std::string& sql) {
    const std::int64_t n = ctx_->Conexao().ScalarInteger(sql);
    ctx_->LiberarConexao();
    return n;
  }

  ConfiguracaoHttp configuracao_;
  rest::RegistroModulos modulos_;
  core::db::CatalogueCache catalogo_;
  std::unique_ptr<core::RequestContext> ctx_;
  std::unique_ptr<server::http::DespachanteRest> despachante_;
  std::unique_ptr<server::http::ServidorHttp> servidor_;
};

}  // namespace kvt::client::testes
