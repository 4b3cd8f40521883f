/*
 * Performs a bounded HTTP GET with libcurl. ObterUrl prepares the thread's handle, applies the
 * limits and hands back the status and body, while Receber collects the body piece by piece and
 * stops the transfer once it would pass the limit. BaixarUrl adds the rule that only status 200
 * counts as success.
 */
#include "people/addresses/download_cep.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>
#include <stdexcept>

#include "core/text/format.h"
#include "core/security/tls_curl.h"

namespace kvt::people {
namespace {

// The user agent the service has always been asked with.
constexpr const char* kAgente = "Mozilla/4.0, Indy Library (Windows; en-US)";

// Shared between ObterUrl and the write callback for a single transfer; excedeu records that the
// callback itself stopped it.
struct Recebido {
  std::string corpo;
  std::size_t limite = 0;
  bool excedeu = false;
};

// libcurl treats a return value smaller than the bytes offered as an error and aborts. With a
// limit of 1048576 and 1048000 bytes held, a piece of 16384 is refused whole; a body of exactly
// the limit passes.
std::size_t Receber(char* dados, std::size_t tamanho, std::size_t quantidade, void* destino) {
  auto& recebido = *static_cast<Recebido*>(destino);
  const std::size_t bytes = tamanho * quantidade;
  if (recebido.corpo.size() + bytes > recebido.limite) {
    recebido.excedeu = true;
    return 0;  // stops the transfer
  }
  recebido.corpo.append(dados, bytes);
  return bytes;
}

void IniciarCurl() {
  // curl_global_init must run before any handle is made; call_once makes threads arriving together
  // wait until it is done.
  static std::once_flag feito;
  std::call_once(feito, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

RespostaUrl ObterUrl(const std::string& url, const LimitesDownload& limites) {
  IniciarCurl();
  // One handle per thread, reset for each GET: the connections it keeps
  // alive serve the next GET to the same service (a fare makes three).
  thread_local std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(nullptr, &curl_easy_cleanup);
  if (!curl) curl.reset(curl_easy_init());
  if (!curl) throw std::runtime_error("libcurl não iniciou.");
  CURL* c = curl.get();
  // Also clears the pointer to the previous call's Recebido, a local that no longer exists.
  curl_easy_reset(c);
  Recebido recebido;
  recebido.limite = limites.tamanhoMaximo;
  const bool seguro = url.starts_with("https://");
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_USERAGENT, kAgente);
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  // A reply reached over HTTPS is never followed down to plain HTTP.
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, seguro ? "https" : "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, limites.redirecionamentos);
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(limites.prazo.count()));
  // Keeps libcurl from using signals for time-outs, which is needed in a program with several
  // threads.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  // Refuses early when the server declares a larger size; Receber covers replies that declare
  // none.
  curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limites.tamanhoMaximo));
  core::ExigirTlsVerificado(c, limites.arquivoCA);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &Receber);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &recebido);

  const CURLcode resultado = curl_easy_perform(c);
  // Tested before the general error, since a stop by Receber would otherwise surface as a mere
  // write error.
  if (recebido.excedeu || resultado == CURLE_FILESIZE_EXCEEDED) {
    throw std::runtime_error(core::Format("resposta maior que %d bytes", limites.tamanhoMaximo));
  }
  if (resultado != CURLE_OK) throw std::runtime_error(curl_easy_strerror(resultado));
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  return {status, std::move(recebido.corpo)};
}

std::string BaixarUrl(const std::string& url, const LimitesDownload& limites) {
  RespostaUrl resposta = ObterUrl(url, limites);
  if (resposta.status != 200) throw std::runtime_error(core::Format("HTTP %d", resposta.status));
  return std::move(resposta.corpo);
}

}  // namespace kvt::people
