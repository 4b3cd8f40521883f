#pragma once
// Company certificates on a token (the A3 form), reached through the
// token's PKCS#11 module with libp11: the certificate is read from the
// token, the private key never leaves it and signs there.

#include <filesystem>
#include <string_view>

#include "nfe/services/ssl/certificado_openssl.h"

namespace kvt::nfe {

// The certificate of serial `numeroSerie` (blanks and case ignored) on any
// token the module `modulo` offers, with its private key, after logging in
// with `pin`. A module that cannot be loaded, an unknown serial ("Certificado
// Digital não encontrado!"), a wrong PIN ("Senha do Certificado Digital
// inválida") or a certificate without its key on the token raise
// EKVTDFeException. Each module is loaded once for the process and stays
// loaded while any certificate of it is in use.
TCertificadoOpenSSL CarregarCertificadoDoToken(const std::filesystem::path& modulo, std::string_view numeroSerie,
                                               const TSenhaProtegida& pin);

}  // namespace kvt::nfe
