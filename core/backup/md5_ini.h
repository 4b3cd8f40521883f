#pragma once
// "MD5.ini" beside the executable: section "MD5", key "WS", the MD5 of the
// executable's file as hexadecimal text (the value MD5WS answers clients).

#include <filesystem>

namespace kvt::core {

// Creates the file, or updates that key keeping whatever else it holds.
// Raises std::runtime_error when the executable cannot be read or the file
// cannot be written.
void GravarIniMD5(const std::filesystem::path& executavel);

}  // namespace kvt::core
