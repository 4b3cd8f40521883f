#pragma once
// printf-style formatting of the system's own texts ("%s", "%d", "%f",
// "%.2f", "%%"). The pattern must be a literal of ours: FormatText only
// converts from compile-time constants, so outside text (a database or tax
// authority message, a client value) can only ever be an argument.

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace kvt::core {

class FormatText {
 public:
  consteval FormatText(const char* text) : text_(text) {}  // NOLINT: implicit on purpose
  constexpr const char* c_str() const { return text_; }
  constexpr std::string_view view() const { return text_; }

 private:
  const char* text_;
};

class FormatArg {
 public:
  FormatArg(std::string_view v) : value_(v) {}
  FormatArg(const std::string& v) : value_(std::string_view(v)) {}
  FormatArg(const char* v) : value_(std::string_view(v ? v : "")) {}
  FormatArg(int v) : value_(static_cast<std::int64_t>(v)) {}
  FormatArg(long v) : value_(static_cast<std::int64_t>(v)) {}
  FormatArg(long long v) : value_(static_cast<std::int64_t>(v)) {}
  FormatArg(unsigned v) : value_(static_cast<std::int64_t>(v)) {}
  FormatArg(unsigned long v) : value_(static_cast<std::int64_t>(v)) {}
  FormatArg(unsigned long long v) : value_(static_cast<std::int64_t>(v)) {}
  FormatArg(double v) : value_(v) {}
  FormatArg(bool v) : value_(static_cast<std::int64_t>(v ? 1 : 0)) {}

  const std::variant<std::string_view, std::int64_t, double>& value() const { return value_; }

 private:
  std::variant<std::string_view, std::int64_t, double> value_;
};

// Formats with the process's regional decimal separator for "%f".
// A missing argument is written as an empty text; surplus arguments are
// ignored. An argument of another kind than its directive asks is converted.
std::string FormatList(FormatText pattern, std::initializer_list<FormatArg> args);
// The same over arguments gathered at run time.
std::string FormatSpan(FormatText pattern, std::span<const FormatArg> args);

// The same, writing the pattern's own double quotes as apostrophes (the
// arguments keep theirs): error texts for clients travel inside JSON.
std::string FormatListQuotesAsApostrophes(FormatText pattern, std::initializer_list<FormatArg> args);

template <typename... Args>
std::string Format(FormatText pattern, const Args&... args) {
  return FormatList(pattern, {FormatArg(args)...});
}

}  // namespace kvt::core
