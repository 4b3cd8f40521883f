#pragma once
// Base64 as fiscal documents carry it (digests, certificates, compressed
// documents): the authorities may break it in lines, and blanks between its
// characters mean nothing.

#include <optional>
#include <string>
#include <string_view>

namespace kvt::nfe {

// The bytes of `base64`, blanks (space, tab, CR, LF) ignored; none when it
// is no Base64.
std::optional<std::string> BytesDeBase64(std::string_view base64);

}  // namespace kvt::nfe
