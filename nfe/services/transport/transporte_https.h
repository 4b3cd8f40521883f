#pragma once
// HTTPS to the tax authorities: one SOAP 1.2 POST per call on a handle of
// its own, the company's certificate presented as client certificate (its
// key never leaves memory), the peer verified against the ICP-Brasil chain
// the operator installs (else the system's store), TLS 1.2 at least, an
// optional proxy.
//
// A failure is reported by how much the authority may have seen: one that
// certainly happened before any byte of the request left (name, connection,
// handshake, verification, a server that refused our certificate) is an
// EKVTDFeException, which a caller may retry; one after the request left
// (time-out waiting for the answer, a dropped connection, an HTTP error
// without SOAP Fault, an answer too large or with a DTD) is an
// EKVTDFeResultadoIncerto with the same kind of text, which must be settled
// by a consultation before anything is sent again.

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "nfe/model/fiscal/excecoes_dfe.h"
#include "nfe/services/ssl/senha_protegida.h"

namespace kvt::nfe {

// The request may have reached the authority: its outcome is unknown.
class EKVTDFeResultadoIncerto : public EKVTDFeException {
 public:
  using EKVTDFeException::EKVTDFeException;
};

// The largest answer accepted, in bytes.
inline constexpr std::size_t kLimiteRespostaHttps = 32u * 1024u * 1024u;

struct PedidoHttps {
  std::string url;
  std::string soapAction;  // empty: none
  std::string mimeType;    // empty: "application/soap+xml; charset=utf-8"
  std::string conteudo;
};

struct OpcoesHttps {
  long timeOutMs = 5000;  // connecting, and the whole exchange
  std::string arquivoCA;  // PEM of the trusted authorities; empty: the system's store
  // The client certificate, its key (a token's key works the same) and the
  // authorities above it; not owned. Null certificate: none is presented.
  X509* certificado = nullptr;
  EVP_PKEY* chave = nullptr;
  STACK_OF(X509) * cadeia = nullptr;
  std::string proxyHost;  // empty: no proxy
  std::string proxyPort;
  std::string proxyUser;
  const TSenhaProtegida* proxyPass = nullptr;
};

struct RespostaHttps {
  std::string corpo;
  long codigoHttp = 0;    // 0 when no answer came
  int codigoInterno = 0;  // libcurl's code of the failure, 0 when none
};

// Sends and returns the answer of status 200, or that of a SOAP Fault
// (which the caller reads: a refusal of the request as it stands, or an
// uncertain outcome when the Fault does not blame the request). Every other outcome
// raises as above with "Erro Interno: %d\r\nErro HTTP: %d\r\nURL: %s" and,
// after CR LF, the cause. The codes are left in `resposta` either way.
void EnviarHttps(const PedidoHttps& pedido, const OpcoesHttps& opcoes, RespostaHttps& resposta);

}  // namespace kvt::nfe
