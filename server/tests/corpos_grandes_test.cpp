// The server's own modules (the generic data API among them): every method
// that takes a JSON body refuses an object of very many names in time linear
// in its size.
#include <gtest/gtest.h>

#include "testing/rest/corpos_de_muitos_nomes.h"
#include "testing/rest/servidor_real.h"

namespace kvt::server::testes {
namespace {

class CorposGrandesTest : public teste::TesteServidorReal {};

TEST_F(CorposGrandesTest, AnObjectOfManyNamesIsRefusedInTimeLinearInItsSize) {
  EXPECT_GT(teste::ConferirCorposDeMuitosNomes(rest(), Modulos()), 3);
}

}  // namespace
}  // namespace kvt::server::testes
