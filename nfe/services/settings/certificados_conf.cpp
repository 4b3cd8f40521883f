/*
 * Keeps the certificate's source and password, and passes each change to the facade when there is
 * one. Settings are written from the stored fields and read back through the setters, so a loaded
 * file or serial number reaches the facade just as one set by code does.
 */
#include "nfe/services/settings/certificados_conf.h"

#include <algorithm>

#include "core/text/ascii.h"
#include "nfe/services/settings/ini_conf.h"
#include "nfe/services/ssl/certificado_openssl.h"

namespace kvt::nfe {

void TCertificadosConf::SetArquivoPFX(const std::string& v) {
  arquivoPFX_ = v;
  if (ssl_ != nullptr) ssl_->SetArquivoPFX(v);
}

void TCertificadosConf::SetDadosPFX(const std::string& v) {
  dadosPFX_ = v;
  if (ssl_ != nullptr) ssl_->SetDadosPFX(v);
}

void TCertificadosConf::SetNumeroSerie(const std::string& v) {
  // The facade gets the normalised number, not the caller's text, so both sides hold the same
  // form.
  numeroSerie_ = NormalizarNumeroSerie(v);
  if (ssl_ != nullptr) ssl_->SetNumeroSerie(numeroSerie_);
}

void TCertificadosConf::SetSenha(std::string_view v) {
  if (senha_ == v) return;
  senha_.Definir(v);
  if (ssl_ != nullptr) ssl_->SetSenha(senha_);
}

// The PKCS#12 bytes and the password stay out of files: the certificate
// lives sealed in the database and its password among the sealed settings.
void TCertificadosConf::GravarIni(TIniMemoria& ini) const {
  ini.Escrever("DFe", "ArquivoPFX", arquivoPFX_);
  ini.Escrever("DFe", "NumeroSerie", numeroSerie_);
  ini.EscreverBool("DFe", "VerificarValidade", verificarValidade_);
}

void TCertificadosConf::LerIni(const TIniMemoria& ini) {
  SetArquivoPFX(ini.Ler("DFe", "ArquivoPFX", arquivoPFX_));
  SetNumeroSerie(ini.Ler("DFe", "NumeroSerie", numeroSerie_));
  // These keys are only looked for so the log can mention them; the stored password and bytes stay
  // as they were.
  for (const char* chave : {"DadosPFX", "Senha", "FK"}) IgnorarSegredoNoIni(ini, "DFe", chave);
  SetVerificarValidade(ini.LerBool("DFe", "VerificarValidade", verificarValidade_));
}

}  // namespace kvt::nfe
