/*
 * Applies the TLS options to a caller's curl handle, so it must run before the transfer starts.
 */
#include "core/security/tls_curl.h"

namespace kvt::core {

void ExigirTlsVerificado(CURL* curl, const std::string& arquivoCA) {
  curl_easy_setopt(curl, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  // libcurl copies the path, so the string need not outlive this call.
  if (!arquivoCA.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, arquivoCA.c_str());
}

}  // namespace kvt::core
