#pragma once
// The output buffer of the dataset writer: a caller's string written
// through a raw pointer. Room is made ahead (the string grows in large
// steps), each value is written by pointer and the string is cut back to
// what was written when the buffer goes away. Nothing else may touch the
// string while a JsonBuffer is writing into it.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>

#include "core/json/json_text.h"

namespace kvt::core {

class JsonBuffer {
 public:
  explicit JsonBuffer(std::string& out)
      : out_(out), start_(out.size()), exceptions_(std::uncaught_exceptions()) {
    cur_ = end_ = out_.data() + start_;
  }
  // Keeps what was written, or nothing of it when an error stopped the
  // writing half-way (no broken JSON left in the caller's string).
  ~JsonBuffer() { out_.resize(std::uncaught_exceptions() > exceptions_ ? start_ : Written()); }
  JsonBuffer(const JsonBuffer&) = delete;
  JsonBuffer& operator=(const JsonBuffer&) = delete;

  // Room for n bytes at the write position; valid until the next call.
  char* Room(std::size_t n) {
    if (n > static_cast<std::size_t>(end_ - cur_)) Grow(n);
    return cur_;
  }
  // Moves the write position to the end of what was written in Room.
  void Done(char* end) { cur_ = end; }

  void Put(char c) {
    *Room(1) = c;
    ++cur_;
  }
  // A literal of ours: a copy of known size.
  template <std::size_t N>
  void Put(const char (&literal)[N]) {
    std::memcpy(Room(N), literal, N - 1);
    cur_ += N - 1;
  }
  void Put(std::string_view text) {
    std::memcpy(Room(text.size()), text.data(), text.size());
    cur_ += text.size();
  }
  void Integer(std::int64_t value) { Done(WriteJsonInteger(Room(kJsonNumberRoom), value)); }
  void Real(double value) { Done(WriteJsonReal(Room(kJsonNumberRoom), value)); }
  // A quoted, escaped JSON string (see AppendJsonString).
  void String(std::string_view text);

 private:
  std::size_t Written() const { return static_cast<std::size_t>(cur_ - out_.data()); }

  void Grow(std::size_t n) {
    // Grow by what has been written so far at least, so that the string is
    // resized (and zero-filled) only a few times over a whole result.
    const std::size_t pos = Written();
    out_.resize(pos + n + std::max<std::size_t>(pos - start_, 4096));
    cur_ = out_.data() + pos;
    end_ = out_.data() + out_.size();
  }

  std::string& out_;
  std::size_t start_;
  int exceptions_;
  char* cur_;
  char* end_;
};

inline void JsonBuffer::String(std::string_view text) {
  constexpr std::size_t kChunk = 4096;
  Put('"');
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t limit = std::min(text.size(), i + kChunk);
    // A sequence begun before the limit may run 3 bytes past it.
    char* out = Room((limit - i + 3) * kJsonEscapeRoomPerByte);
    Done(WriteJsonEscaped(out, text, i, limit));
  }
  Put('"');
}

}  // namespace kvt::core
