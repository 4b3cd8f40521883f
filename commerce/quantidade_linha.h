#pragma once
// The quantity of a document's line (return, receipt, inventory count) as a
// write gives it through the generic data API: checked before the row is
// stored, so that no line can take stock the wrong way or by an amount no
// business means.

#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace kvt::commerce {

// When the delta gives `coluna` a value: finite, above zero (or zero too,
// when `aceitaZero`) and at most core::kQuantidadeMaxima; else raises the
// refusal naming `campo` ("A quantidade devolvida").
void ExigirQuantidadeDoDelta(const nlohmann::ordered_json& delta, std::string_view coluna, std::string_view campo,
                             bool aceitaZero = false);

}  // namespace kvt::commerce
