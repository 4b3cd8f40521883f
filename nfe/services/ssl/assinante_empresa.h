#pragma once
// Whose certificate signed a fiscal document. A signature that verifies
// says only that the document is as its signer left it; the certificate it
// carries may be anyone's. A document speaks for a company when its signer
// is the company's own certificate (the one the server keeps for it), or a
// certificate issued to the company's CNPJ that chains to the authorities
// the server trusts (a renewed certificate the server does not hold yet).

#include <openssl/x509.h>

#include <ctime>
#include <string>
#include <string_view>

#include "nfe/services/ssl/hierarquia_assinantes.h"

namespace kvt::nfe {

// Whether the certificate `certificadoDER` speaks for the company of CNPJ
// `cnpj` (digits): it is `propria` (may be null), or it names that CNPJ (in
// its subject and in its ICP-Brasil field, where it has one) and chains to
// the authorities of `arquivoCA` (PEM; empty: the system's store). False
// with the reason in `motivo`. Validity dates are not held here: the
// authority held them against the moment it received the document.
bool AssinanteDaEmpresa(std::string_view certificadoDER, X509* propria, std::string_view cnpj,
                        const std::string& arquivoCA, std::string& motivo);

// What the check of a supplier's signer found: accepted, a certificate that
// does not read, one that names another holder, or one the hierarchy
// refuses (`hierarquia` says why). The signer's subject once it reads, and
// the reason in Portuguese.
struct AssinanteDoEmitente {
  enum class Recusa { Nenhuma, Ilegivel, OutroTitular, Hierarquia };
  Recusa recusa = Recusa::Nenhuma;
  RecusaHierarquia hierarquia = RecusaHierarquia::Nenhuma;
  std::string assinante;
  std::string motivo;
  bool Aceito() const { return recusa == Recusa::Nenhuma; }
};

// Whether the certificate `certificadoDER` is the issuer's of a note whose
// emitter is `emitente` (CNPJ or CPF, digits), emitted at `emissao`
// (`emissaoTexto` as messages tell it): it names that emitter, or a CNPJ
// of the same 8-digit root (another establishment of the company), in its
// subject and in its ICP-Brasil field where it has one, and the hierarchy
// of `arquivoHierarquia` accepts it at that moment (ConferirNaHierarquia).
AssinanteDoEmitente ConferirAssinanteDoEmitente(std::string_view certificadoDER, std::string_view emitente,
                                                const std::string& arquivoHierarquia, std::time_t emissao,
                                                const std::string& emissaoTexto);

}  // namespace kvt::nfe
