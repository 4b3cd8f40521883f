#pragma once
// Digests, signed digests and HMACs of the facade, in the output forms the
// fiscal messages use (upper-case hexadecimal, Base64 or the bytes).

#include <string>
#include <string_view>

#include "nfe/model/codes/enumerado.h"
#include "nfe/model/fiscal/modelo_assinatura.h"

typedef struct evp_pkey_st EVP_PKEY;

namespace kvt::nfe {

#define KVT_SSL_HASH_OUTPUT(X) X(outHexa) X(outBase64) X(outBinary)
KVT_NFE_ENUM(TSSLHashOutput, KVT_SSL_HASH_OUTPUT)

// The digest of `dados`; with `chaveAssinatura`, the digest signed with
// that private key. Empty data: "Stream vazio"; a digest this build does
// not offer raises EKVTDFeException.
std::string CalcHash(std::string_view dados, TSSLDgst digest, TSSLHashOutput modoSaida,
                     EVP_PKEY* chaveAssinatura = nullptr);

// Standard HMAC (RFC 2104) of `mensagem` under `chave`; the bytes.
std::string CalcHMAC(std::string_view mensagem, std::string_view chave, TSSLDgst digest);

}  // namespace kvt::nfe
