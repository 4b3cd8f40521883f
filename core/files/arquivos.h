#pragma once

#include <string>

namespace kvt::core {

// MD5 digest of the file's bytes as 32 upper-case hexadecimal digits; an
// empty text when the file does not exist. A file that exists but cannot
// be read raises std::runtime_error.
std::string MD5Arquivo(const std::string& arquivo);

}  // namespace kvt::core
