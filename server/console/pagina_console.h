#pragma once
// The console's page, its style and its script, carried in the binary so
// the console needs no files and no build step of its own.

#include <string>
#include <string_view>

namespace kvt::server::console {

// The page with the process's token in it, for the script's requests.
std::string PaginaConsole(std::string_view token);
std::string_view EstiloConsole();
std::string_view ScriptConsole();

}  // namespace kvt::server::console
