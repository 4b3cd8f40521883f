#pragma once
// The bare reference of the NF-e benchmarks: one libcurl POST of a prebuilt
// SOAP envelope over the test PKI's mutual TLS, on a fresh handle as the
// frame makes each call. Header-only, for the programs that link libcurl
// and the test PKI themselves.

#include <curl/curl.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "testing/pki_teste.h"

namespace kvt::bench {

inline std::size_t GuardarResposta(char* dados, std::size_t tamanho, std::size_t quantidade, void* destino) {
  static_cast<std::string*>(destino)->append(dados, tamanho * quantidade);
  return tamanho * quantidade;
}

// The answer's body; anything but a 200 answer throws.
inline std::string PostarSoapTls(const std::string& url, const std::string& envelope, curl_slist* cabecalhos) {
  const teste::PkiTeste& pki = teste::PkiTeste::Obter();
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
  CURL* c = curl.get();
  std::string corpo;
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_POSTFIELDS, envelope.c_str());
  curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE, static_cast<long>(envelope.size()));
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, cabecalhos);
  curl_easy_setopt(c, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  curl_easy_setopt(c, CURLOPT_CAINFO, pki.autoridade.c_str());
  curl_easy_setopt(c, CURLOPT_SSLCERT, pki.empresa.certificado.c_str());
  curl_easy_setopt(c, CURLOPT_SSLKEY, pki.empresa.chave.c_str());
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, 5000L);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &GuardarResposta);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &corpo);
  long status = 0;
  if (curl_easy_perform(c) != CURLE_OK || curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK ||
      status != 200) {
    throw std::runtime_error("post failed");
  }
  return corpo;
}

}  // namespace kvt::bench
