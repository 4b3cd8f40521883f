#pragma once
// Internal: values in a message buffer. The engine places them at the
// offsets its metadata gives, which need not suit a value's alignment, so
// they are copied in and out, never cast.

#include <cstring>

namespace kvt::core::db::fb {

template <typename T>
T Get(const unsigned char* at) {
  T value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

template <typename T>
void Put(unsigned char* at, T value) {
  std::memcpy(at, &value, sizeof value);
}

}  // namespace kvt::core::db::fb
