/*
 * Keeps the sources of the company certificate (PFX path, PFX bytes, serial number, password) and
 * loads it from them on first use. A setter given a new value unloads the current certificate, so
 * the next call to Certificado reads the new source.
 */
#include "nfe/model/fiscal/excecoes_dfe.h"
#include "nfe/services/ssl/dfe_ssl.h"

namespace kvt::nfe {

void TDFeSSL::SetArquivoPFX(const std::string& v) {
  if (v == arquivoPFX_) return;
  arquivoPFX_ = v;
  // Bytes go before a path when loading, so bytes left here would hide the new file.
  dadosPFX_.clear();
  DescarregarCertificado();
}

void TDFeSSL::SetDadosPFX(const std::string& v) {
  if (v == dadosPFX_) return;
  dadosPFX_ = v;
  DescarregarCertificado();
}

void TDFeSSL::SetNumeroSerie(const std::string& v) {
  if (v == numeroSerie_) return;
  numeroSerie_ = v;
  dadosPFX_.clear();
  DescarregarCertificado();
}

void TDFeSSL::SetSenha(const TSenhaProtegida& v) {
  if (senha_ == v.Valor()) return;
  senha_ = v;
  DescarregarCertificado();
}

void TDFeSSL::CarregarCertificado() {
  DescarregarCertificado();
  // Sources are tried in the order bytes, path, serial number, and the first one filled is the
  // only one used.
  if (!dadosPFX_.empty()) {
    certificado_ = std::make_unique<TCertificadoOpenSSL>(TCertificadoOpenSSL::DoPKCS12(dadosPFX_, senha_));
  } else if (!arquivoPFX_.empty()) {
    certificado_ = std::make_unique<TCertificadoOpenSSL>(TCertificadoOpenSSL::DoArquivoPKCS12(arquivoPFX_, senha_));
  } else if (!numeroSerie_.empty()) {
    if (!carregadorPorSerie_) throw EKVTDFeException("Certificado Digital não encontrado!");
    certificado_ = std::make_unique<TCertificadoOpenSSL>(carregadorPorSerie_(numeroSerie_, senha_));
  } else {
    throw EKVTDFeException("Número de Série do Certificado Digital não especificado !");
  }
}

void TDFeSSL::CarregarCertificadoSeNecessario() {
  if (!CertificadoLido()) CarregarCertificado();
}

// The reference lasts only until the certificate is unloaded or loaded again, which a setter given
// a new value brings about.
const TCertificadoOpenSSL& TDFeSSL::Certificado() {
  CarregarCertificadoSeNecessario();
  return *certificado_;
}

core::DateTime TDFeSSL::CertDataVenc() { return Certificado().Dados().DataVenc; }

}  // namespace kvt::nfe
