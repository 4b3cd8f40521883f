/*
 * Fills in a product's missing code or barcode from the other one or from its key, and answers
 * nothing when both are present.
 */
#include "commerce/products/codigos_produto.h"

#include <string>

#include "core/text/ascii.h"
#include "core/text/textos.h"

namespace kvt::commerce {

namespace {

std::string PreencherOitoDigitos(std::string digitos) {
  // Pads but never cuts: "123" becomes "00000123". The size test also keeps the unsigned
  // subtraction from wrapping.
  if (digitos.size() < 8) digitos.insert(0, 8 - digitos.size(), '0');
  return digitos;
}

}  // namespace

std::optional<CodigosProduto> CompletarCodigosProduto(std::string_view codigo, std::string_view codigoBarras,
                                                      int chave) {
  const std::string c(core::TrimView(codigo));
  const std::string b(core::TrimView(codigoBarras));
  if (!c.empty() && !b.empty()) return std::nullopt;
  if (c.empty() && !b.empty()) return CodigosProduto{b, b};
  if (!c.empty()) {
    const std::string digitos = core::SomenteNumeros(c, false);
    // With key 57, "AB-12" gives the barcode "00000012" and "ABC" gives "00000057".
    return CodigosProduto{c, PreencherOitoDigitos(digitos.empty() ? std::to_string(chave) : digitos)};
  }
  return CodigosProduto{std::to_string(chave), PreencherOitoDigitos(std::to_string(chave))};
}

}  // namespace kvt::commerce
