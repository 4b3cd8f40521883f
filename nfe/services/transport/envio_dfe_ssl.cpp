// The facade's sending: its settings turned into one HTTPS exchange.

#include "nfe/services/ssl/dfe_ssl.h"
#include "nfe/services/transport/transporte_https.h"

namespace kvt::nfe {

std::string TDFeSSL::Enviar(const std::string& ConteudoXML, const std::string& AURL, const std::string& ASoapAction,
                            const std::string& AMimeType) {
  // Cleared before the certificate is loaded, so that an exception from there does not leave the
  // codes of an earlier call.
  httpResultCode_ = 0;
  internalErrorCode_ = 0;
  OpcoesHttps opcoes;
  if (useCertificateHTTP_) {
    // opcoes only borrows these pointers; the certificate held by the facade must outlive the
    // exchange.
    const TCertificadoOpenSSL& certificado = CertificadoEmVigor();
    opcoes.certificado = certificado.Certificado();
    opcoes.chave = certificado.Chave();
    opcoes.cadeia = certificado.Cadeia();
  }
  opcoes.timeOutMs = timeOut_;
  opcoes.arquivoCA = arquivoCA_;
  opcoes.proxyHost = proxyHost_;
  opcoes.proxyPort = proxyPort_;
  opcoes.proxyUser = proxyUser_;
  // Passed by address, so no further copy of the password is made here.
  opcoes.proxyPass = &proxyPass_;
  RespostaHttps resposta;
  try {
    EnviarHttps({AURL, ASoapAction, AMimeType, ConteudoXML}, opcoes, resposta);
  } catch (...) {
    // EnviarHttps fills in the codes before it throws, so they are saved first. The bare rethrow
    // keeps the exception's real type, which tells callers whether a retry is allowed.
    httpResultCode_ = static_cast<int>(resposta.codigoHttp);
    internalErrorCode_ = resposta.codigoInterno;
    throw;
  }
  httpResultCode_ = static_cast<int>(resposta.codigoHttp);
  internalErrorCode_ = resposta.codigoInterno;
  return std::move(resposta.corpo);
}

}  // namespace kvt::nfe
