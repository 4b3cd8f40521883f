#pragma once
// A vehicle makes one trip at a time: a trip of a sheet that is neither
// over nor lost may start only when no other such trip of the sheet holds
// the same vehicle. The check runs under the sheet's lock (the one the
// queue takes), so two dispatchers sending the same vehicle are served one
// after the other and the second is refused; a unique index on the running
// trips backs it for any other road.

#include <nlohmann/json_fwd.hpp>

namespace kvt::core {
class RequestContext;
}

namespace kvt::fleet {

// The generic writes' checks of a trip (insert: chave 0). They raise the
// refusal; true otherwise.
bool ConsistirInsertViagem(core::RequestContext& ctx, nlohmann::ordered_json& delta);
bool ConsistirUpdateViagem(core::RequestContext& ctx, int chave, nlohmann::ordered_json& delta);
// The running-trips index broke: a write that raced the check is answered
// with the same refusal.
void ViagemEmCursoRepetida(core::RequestContext& ctx, int chave, const nlohmann::ordered_json& delta);

}  // namespace kvt::fleet
