#pragma once
// Name comparisons of the system ignore case for the letters a to z only.

#include <string>
#include <string_view>

namespace kvt::core {

inline char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string UpperAscii(std::string_view text);
bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b);

// Hash and equality for maps keyed by names that ignore ASCII case; a map
// of both is searched by a std::string_view without a copy of the name.
struct AsciiCaseInsensitiveHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const;
};
struct AsciiCaseInsensitiveEqual {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const { return EqualsIgnoreAsciiCase(a, b); }
};

std::string_view TrimView(std::string_view text);  // blanks and control characters at both ends
std::string Trim(std::string_view text);

}  // namespace kvt::core
