#pragma once
// The certificate group of the NF-e settings: where the certificate comes
// from and its password, each change handed to the facade.

#include <string>

#include "nfe/model/ini/ini_memoria.h"
#include "nfe/services/ssl/dfe_ssl.h"

namespace kvt::nfe {

class TCertificadosConf {
 public:
  explicit TCertificadosConf(TDFeSSL* ssl) : ssl_(ssl) {}

  const std::string& ArquivoPFX() const { return arquivoPFX_; }
  void SetArquivoPFX(const std::string& v);
  // The bytes of a PKCS#12 file.
  const std::string& DadosPFX() const { return dadosPFX_; }
  void SetDadosPFX(const std::string& v);
  // Stored without blanks and upper-cased.
  const std::string& NumeroSerie() const { return numeroSerie_; }
  void SetNumeroSerie(const std::string& v);
  // The password (a token's PIN); setting the one already held changes nothing.
  const TSenhaProtegida& Senha() const { return senha_; }
  void SetSenha(std::string_view v);
  bool VerificarValidade() const { return verificarValidade_; }
  void SetVerificarValidade(bool v) { verificarValidade_ = v; }

  void GravarIni(TIniMemoria& ini) const;
  void LerIni(const TIniMemoria& ini);

 private:
  TDFeSSL* ssl_;
  std::string arquivoPFX_;
  std::string dadosPFX_;
  std::string numeroSerie_;
  TSenhaProtegida senha_;
  bool verificarValidade_ = true;
};

}  // namespace kvt::nfe
