#pragma once
// Outgoing TLS as every server-side libcurl handle uses it: TLS 1.2 at least,
// the peer's certificate and host name always verified, against the given
// authorities (a PEM file) or, when none is named, the system's store.

#include <string>

#include <curl/curl.h>

namespace kvt::core {

void ExigirTlsVerificado(CURL* curl, const std::string& arquivoCA);

}  // namespace kvt::core
