#pragma once
// Values written into a log line come from outside (user names, paths,
// messages of the database or of a client): a line break among them would
// start a forged line of its own. The log writes every value through this
// escape, so no caller has to remember it.

#include <string>
#include <string_view>

namespace kvt::core {

// The text with every control character (C0, DEL, C1), the Unicode line and
// paragraph separators and every byte that is not well-formed UTF-8 written
// as a visible escape: "\r", "\n", "\t", "\xNN" for bytes, "\uNNNN" for
// code points. Any other text comes back unchanged.
std::string EscaparParaLog(std::string_view texto);

}  // namespace kvt::core
