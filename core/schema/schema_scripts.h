#pragma once
// The database schema as an ordered list of scripts, one statement each,
// embedded in the binary from the numbered files of schema/. Script n is
// element n - 1; a database's version is the number of its last script.

#include <string_view>
#include <vector>

namespace kvt::core {

struct SchemaScript {
  std::string_view fileName;
  std::string_view sql;
};

const std::vector<SchemaScript>& SchemaScripts();

}  // namespace kvt::core
