#include "nfe/model/ini/windows_1252.h"

#include "core/text/utf8.h"

namespace kvt::nfe {
namespace {

// 0x80 to 0x9F are the page's own; the five codes it leaves unassigned keep
// their value, as Windows itself converts them.
constexpr char32_t kDe80a9F[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

}  // namespace

void AcrescentarWindows1252(std::string& destino, unsigned char byte) {
  if (byte < 0x80) {
    destino += static_cast<char>(byte);
  } else {
    core::AcrescentarUTF8(destino, byte < 0xA0 ? kDe80a9F[byte - 0x80] : char32_t{byte});
  }
}

std::string Windows1252ParaUTF8(std::string_view texto) {
  std::string utf8;
  utf8.reserve(texto.size() + texto.size() / 8);
  for (const char c : texto) AcrescentarWindows1252(utf8, static_cast<unsigned char>(c));
  return utf8;
}

}  // namespace kvt::nfe
