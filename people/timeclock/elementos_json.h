#pragma once
// The elements of the JSON arrays the time-clock methods receive: days
// (date-time numbers, time cut) and keys (whole numbers, each counted once).

#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/types/date_time.h"

namespace kvt::people {

// Each element a day at midnight; an element that is no date fails the
// call before anything is written.
std::vector<core::DateTime> LerDiasJson(const nlohmann::json& dias);
// Each element a whole number, in the order first met; repeats dropped.
std::vector<int> LerChavesJson(const nlohmann::json& chaves);

}  // namespace kvt::people
