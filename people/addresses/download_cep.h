#pragma once
// The one HTTP GET of the postal-code lookup, with the limits an outside
// service must not be able to stretch: few redirects, never from HTTPS down
// to HTTP, a time-out, a bounded reply, the peer verified.

#include <chrono>
#include <cstddef>
#include <string>

namespace kvt::people {

struct LimitesDownload {
  std::string arquivoCA;  // PEM authorities; empty: the system's store
  std::chrono::milliseconds prazo{10000};
  std::size_t tamanhoMaximo = 1024 * 1024;
  long redirecionamentos = 10;
};

// The status and body of any reply; no connection, a time-out, a body over
// the limit or a redirect to plain HTTP from HTTPS raise std::runtime_error
// with the cause.
struct RespostaUrl {
  long status = 0;
  std::string corpo;
};
RespostaUrl ObterUrl(const std::string& url, const LimitesDownload& limites);

// The body of a 200 reply. Any other outcome (no connection, time-out, a
// status other than 200, a body over the limit, a redirect to plain HTTP
// from HTTPS) raises std::runtime_error with the cause.
std::string BaixarUrl(const std::string& url, const LimitesDownload& limites);

}  // namespace kvt::people
