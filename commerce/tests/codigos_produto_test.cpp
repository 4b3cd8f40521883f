// The codes a product is given when it lacks one: texts all the way, so
// that leading zeros and long barcodes survive.

#include <gtest/gtest.h>

#include "commerce/products/codigos_produto.h"

namespace kvt::commerce {
namespace {

TEST(CodigosProdutoTest, AMissingCodeIsMadeFromTheOtherOrTheKey) {
  struct Caso {
    const char* codigo;
    const char* barras;
    int chave;
    CodigosProduto esperado;
  };
  const Caso casos[] = {
      {"ABC-123", "", 9, {"ABC-123", "00000123"}},
      {"", "7891234567895", 9, {"7891234567895", "7891234567895"}},
      // A barcode with leading zeros or letters stays as given.
      {"", "0012", 9, {"0012", "0012"}},
      {"", "ABC", 9, {"ABC", "ABC"}},
      {"", "", 57, {"57", "00000057"}},
      // A code without a digit gives the key's barcode instead of failing.
      {"CAIXA", "  ", 4, {"CAIXA", "00000004"}},
      {"  X-0000000001234  ", "", 4, {"X-0000000001234", "0000000001234"}},
  };
  for (const Caso& c : casos) {
    const std::optional<CodigosProduto> r = CompletarCodigosProduto(c.codigo, c.barras, c.chave);
    ASSERT_TRUE(r.has_value()) << c.codigo << "/" << c.barras;
    EXPECT_EQ(*r, c.esperado) << c.codigo << "/" << c.barras;
  }
  EXPECT_FALSE(CompletarCodigosProduto(" 1 ", "2", 3).has_value());
}

}  // namespace
}  // namespace kvt::commerce
