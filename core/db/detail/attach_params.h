#pragma once
// Internal: the database parameter block of an attachment.

#include <optional>
#include <string>

#include "core/db/connection_config.h"

namespace kvt::core::db {

class AttachParams {
 public:
  // `forcedWrites`, when given, sets the database's write mode (kept in its
  // header) as the attachment opens; left empty the mode stays as it is.
  AttachParams(const ConnectionConfig& config, bool creating, std::optional<bool> forcedWrites = std::nullopt);
  const unsigned char* data() const { return reinterpret_cast<const unsigned char*>(bytes_.data()); }
  unsigned length() const { return static_cast<unsigned>(bytes_.size()); }

 private:
  std::string bytes_;
};

}  // namespace kvt::core::db
