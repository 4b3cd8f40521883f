#pragma once
// The checks of a refuelling written through the generic API: a value and a
// quantity above zero, and an odometer that does not go back from the
// vehicle's earlier refuellings (a lower reading would be sorted into the
// consumption averages as if it came first).

#include <nlohmann/json_fwd.hpp>

namespace kvt::core {
class RequestContext;
}

namespace kvt::fleet {

bool ConsistirInsertAbastecimento(core::RequestContext& ctx, nlohmann::ordered_json& delta);
bool ConsistirUpdateAbastecimento(core::RequestContext& ctx, int chave, nlohmann::ordered_json& delta);

}  // namespace kvt::fleet
