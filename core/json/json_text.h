#pragma once
// Low-level JSON text output shared by the dataset, delta and parameter
// writers: everything appends straight into one caller-owned buffer, so a
// large result set is written without a document tree and without an
// allocation per value.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kvt::core {

// JSON that is not in the shape the system expects (not an array, a field
// description that is no [code, size] pair, a row with too few values, text
// that does not parse).
class JsonFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A JSON string literal with its quotes. Quotes, backslashes and control
// characters are escaped; valid UTF-8 passes unchanged; each byte that does
// not start a valid UTF-8 sequence becomes U+FFFD, so the output is always
// valid JSON whatever the stored bytes are.
void AppendJsonString(std::string& out, std::string_view text);
// The same without the quotes: the text's part of a string literal.
void AppendJsonStringContents(std::string& out, std::string_view text);

// The bytes AppendJsonStringContents writes for the text: what a text
// takes on the wire, escapes and replacement characters included.
std::size_t TamanhoJsonEscapado(std::string_view text);
// The same for one ASCII character (below 0x80).
std::size_t TamanhoJsonEscapadoAscii(unsigned char c);

// A whole number in decimal digits.
void AppendJsonInteger(std::string& out, std::int64_t value);

// A real with up to 15 significant digits and a point, plain notation while
// the integer part fits the 15 digits and the value is at least 0.00001,
// otherwise "d.dddE[-]x" (1.5E20). NaN and infinities have no JSON form and
// are written as null.
void AppendJsonReal(std::string& out, double value);

// ---- raw forms for writers that make room first ----
// Each writes at `out`, which must have room for the bound given, and
// returns the end of what it wrote.
inline constexpr std::size_t kJsonNumberRoom = 32;
char* WriteJsonInteger(char* out, std::int64_t value);
char* WriteJsonReal(char* out, double value);
// Escapes text[i..) without quotes, stopping once i reaches `limit` (a
// UTF-8 sequence begun before it is finished, up to 3 bytes past it).
// Room needed: 6 bytes per byte read.
inline constexpr std::size_t kJsonEscapeRoomPerByte = 6;
char* WriteJsonEscaped(char* out, std::string_view text, std::size_t& i, std::size_t limit);

}  // namespace kvt::core
