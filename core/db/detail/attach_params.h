#pragma once
// Internal: the database parameter block of an attachment.

#include <string>

#include "core/db/connection_config.h"

namespace kvt::core::db {

class AttachParams {
 public:
  AttachParams(const ConnectionConfig& config, bool creating, bool forcedWrites = true);
  const unsigned char* data() const { return reinterpret_cast<const unsigned char*>(bytes_.data()); }
  unsigned length() const { return static_cast<unsigned>(bytes_.size()); }

 private:
  std::string bytes_;
};

}  // namespace kvt::core::db
