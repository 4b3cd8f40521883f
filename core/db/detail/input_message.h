#pragma once
// Internal: the input message of a prepared statement, built from named
// parameters. Each placeholder of the SQL text (in text order, so a name
// used twice binds twice) takes the value of the parameter of that name,
// converted to the type the statement declares for it.

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "core/db/detail/firebird_api.h"
#include "core/params/parametros.h"

namespace kvt::core::db {

class InputMessage {
 public:
  InputMessage(fb::Status& status, Firebird::IAttachment* attachment, Firebird::ITransaction* transaction,
               Firebird::IStatement* statement, const std::deque<std::string>& names, const Parametros* params);

  Firebird::IMessageMetadata* metadata() const { return metadata_.get(); }
  unsigned char* buffer() { return buffer_.empty() ? nullptr : reinterpret_cast<unsigned char*>(buffer_.data()); }

 private:
  fb::Ref<Firebird::IMessageMetadata> metadata_;
  std::vector<std::uint64_t> buffer_;  // 8-byte aligned, as the message offsets assume
};

}  // namespace kvt::core::db
