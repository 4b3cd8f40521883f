#pragma once
// The keys a fleet method receives as a JSON array: whole numbers, in the
// order sent. Anything else fails the call, naming the argument, before
// anything is written.

#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace kvt::fleet {

std::vector<int> LerChavesJson(const nlohmann::json& chaves, std::string_view argumento);

}  // namespace kvt::fleet
