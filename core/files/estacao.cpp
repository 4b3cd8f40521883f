/*
 * Asks the system for the host name and shortens it, giving an empty text when the call fails.
 */
#include "core/files/estacao.h"

#include <unistd.h>

#include <climits>

namespace kvt::core {

std::string ObterNomeEstacao() {
  constexpr std::size_t kLongestName = 15;
  char buf[HOST_NAME_MAX + 1] = {};
  // The last byte of `buf` is never offered to gethostname, so the text always ends in a zero.
  if (gethostname(buf, sizeof buf - 1) != 0) return "";
  std::string name(buf);
  name = name.substr(0, name.find('.'));
  if (name.size() > kLongestName) name.resize(kLongestName);
  return name;
}

}  // namespace kvt::core
