#pragma once
// Bytes as upper-case hexadecimal, two digits each: how certificate
// serials, thumbprints and digests are shown and compared.

#include <string>
#include <string_view>

namespace kvt::nfe {

std::string Hexadecimal(std::string_view bytes);

}  // namespace kvt::nfe
