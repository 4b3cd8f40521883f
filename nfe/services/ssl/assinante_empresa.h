#pragma once
// Whose certificate signed a fiscal document. A signature that verifies
// says only that the document is as its signer left it; the certificate it
// carries may be anyone's. A document speaks for a company when its signer
// is the company's own certificate (the one the server keeps for it), or a
// certificate issued to the company's CNPJ that chains to the authorities
// the server trusts (a renewed certificate the server does not hold yet).

#include <openssl/x509.h>

#include <string>
#include <string_view>

namespace kvt::nfe {

// Whether the certificate `certificadoDER` speaks for the company of CNPJ
// `cnpj` (digits): it is `propria` (may be null), or it names that CNPJ (in
// its subject and in its ICP-Brasil field, where it has one) and chains to
// the authorities of `arquivoCA` (PEM; empty: the system's store). False
// with the reason in `motivo`. Validity dates are not held here: the
// authority held them against the moment it received the document.
bool AssinanteDaEmpresa(std::string_view certificadoDER, X509* propria, std::string_view cnpj,
                        const std::string& arquivoCA, std::string& motivo);

// Whether the certificate `certificadoDER` is the issuer's of a note whose
// emitter is `emitente` (CNPJ or CPF, digits): it names that emitter, or a
// CNPJ of the same 8-digit root (another establishment of the company), in
// its subject and in its ICP-Brasil field where it has one, and chains to
// the authorities of `arquivoCA` (PEM; empty: the system's store). The
// signer's subject goes to `assinante` once the certificate reads; false
// with the reason in `motivo`. Validity dates are not held here, as above.
bool AssinanteDoEmitente(std::string_view certificadoDER, std::string_view emitente, const std::string& arquivoCA,
                         std::string& assinante, std::string& motivo);

}  // namespace kvt::nfe
