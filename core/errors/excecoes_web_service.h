#pragma once
// The error a REST client must see. The dispatcher answers it with HTTP 500
// and the body {"erro": message}, and logs it with the caller.

#include <stdexcept>
#include <string>

#include "core/text/format.h"

namespace kvt::core {

class TExcecoesWebService : public std::runtime_error {
 public:
  // The pattern's own double quotes become apostrophes; the arguments keep
  // theirs. A NUL an argument still carries is written as a mark, since
  // what() ends at the first one and would cut the message there.
  template <typename... Args>
  explicit TExcecoesWebService(FormatText mensagem, const Args&... args)
      : std::runtime_error(NulosVisiveis(FormatListQuotesAsApostrophes(mensagem, {FormatArg(args)...}))) {}

  // The message as the reply body: {"erro": "..."}.
  std::string Json() const;

 private:
  static std::string NulosVisiveis(std::string mensagem);
};

// The reply body for any message (JSON-escaped).
std::string CorpoErroJson(const std::string& mensagem);

}  // namespace kvt::core
