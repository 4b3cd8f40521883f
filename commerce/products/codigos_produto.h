#pragma once
// The codes every product ends up with: a product code and a barcode, both
// texts. A barcode given stays as it is; a missing one is made from the
// product code's digits, padded with zeros in front to 8 characters, or
// from the key when the code has no digit; a missing product code is the
// barcode's text, or the key when both are missing.

#include <optional>
#include <string>
#include <string_view>

namespace kvt::commerce {

struct CodigosProduto {
  std::string codigo;
  std::string codigoBarras;
  bool operator==(const CodigosProduto&) const = default;
};

// The codes to store, or nothing when both are set already (blanks around
// them do not count).
std::optional<CodigosProduto> CompletarCodigosProduto(std::string_view codigo, std::string_view codigoBarras,
                                                      int chave);

}  // namespace kvt::commerce
