#pragma once
// The fixtures most database tests start from. TesteComContexto gives each
// test a pool over a copy of its schema and a request context over that
// pool, as the dispatcher makes one; TesteBancoReal does so over the real
// schema with the system's table classes registered, and
// TesteBancoRealLeitura over the one shared copy, for suites that only read.

#include <cstdint>
#include <memory>
#include <string>

#include "core/context/request_context.h"
#include "testing/test_database.h"

namespace kvt::teste {

class TesteComContexto : public DatabaseTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The caller the context carries: the master user, from the loopback
  // address, unless a suite needs someone else.
  virtual core::UsuarioServidor Usuario() const;

  core::RequestContext& ctx() { return *ctx_; }
  core::db::Connection& conexao() { return ctx_->Conexao(); }

 private:
  std::unique_ptr<core::RequestContext> ctx_;
};

class TesteBancoReal : public TesteComContexto {
 protected:
  TestSchema Schema() const override;
  void SetUp() override;
};

class TesteBancoRealLeitura : public TesteBancoReal {
 protected:
  bool WritesData() const override { return false; }
};

}  // namespace kvt::teste
