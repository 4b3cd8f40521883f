#pragma once
// The hierarchy a supplier's signer is checked against, as the issuer of
// the certificates publishes it: one PEM bundle holding its roots and the
// authorities between them and the signers. A note carries only its
// signer's certificate, so the chain is built from the bundle: the
// self-signed certificates in it are the anchors, the others only links
// that must themselves reach an anchor. The system's own store (the web's
// roots) never takes part.

#include <openssl/x509.h>

#include <ctime>
#include <string>

namespace kvt::nfe {

// Why a signer's certificate is not accepted by the hierarchy.
enum class RecusaHierarquia {
  Nenhuma,
  SemHierarquia,  // the file is missing, unreadable or holds no root
  Cadeia,         // the chain does not reach a root (an issuer missing, a forged link)
  Validade,       // a certificate of the chain was not valid at the moment asked
  Uso,            // the signer's key usage does not allow signing
};

// Whether `certificado` chains through the hierarchy of `arquivo` (PEM) to
// one of its roots with every certificate valid at `momento` (told as
// `momentoTexto` in messages), and its key usage allows signing
// (digitalSignature or nonRepudiation; a certificate without that extension
// is not restricted). Otherwise the kind of refusal, with the reason in
// Portuguese in `motivo`, naming the certificate that fails (and, for a
// missing issuer, the issuer's name) or the setting to fill.
RecusaHierarquia ConferirNaHierarquia(X509* certificado, const std::string& arquivo, std::time_t momento,
                                      const std::string& momentoTexto, std::string& motivo);

}  // namespace kvt::nfe
