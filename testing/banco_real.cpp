/*
 * Layers the fixtures' set-up: table classes are registered first, then the base opens the pool,
 * then the context is built over it.
 */
#include "testing/banco_real.h"

#include "core/system_tables/usuario.h"
#include "testing/contexto.h"
#include "testing/esquema_real.h"

namespace kvt::teste {

void TesteComContexto::SetUp() {
  DatabaseTest::SetUp();
  // Called from SetUp rather than a constructor, so a suite's override of Usuario() takes effect.
  ctx_ = ContextoDoPool(pool(), Usuario());
}

void TesteComContexto::TearDown() {
  ctx_.reset();  // its connection goes back before the pool closes
  DatabaseTest::TearDown();
}

core::UsuarioServidor TesteComContexto::Usuario() const {
  return {core::TBD_Usuario::kChaveMestre, "Tolvin", "127.0.0.1", "sessao-teste"};
}

TestSchema TesteBancoReal::Schema() const { return EsquemaReal(); }

void TesteBancoReal::SetUp() {
  RegistrarTabelasParaTestes();
  TesteComContexto::SetUp();
}

}  // namespace kvt::teste
