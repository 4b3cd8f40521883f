#pragma once
// The general group of the NF-e settings: provider choices (kept in step
// with the facade), emission form, document model and layout, what the
// writers are told, and the NFC-e security code.

#include <string>

#include "nfe/model/codes/documento.h"
#include "nfe/model/codes/layouts.h"
#include "nfe/model/ini/ini_memoria.h"
#include "nfe/services/ssl/dfe_ssl.h"

namespace kvt::nfe {

class TGeralConfNFe {
 public:
  static constexpr std::string_view kFormatoAlertaPadrao = "TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.";

  // `ssl` may be null (settings of no component); the group does not own it.
  explicit TGeralConfNFe(TDFeSSL* ssl) : ssl_(ssl) {}

  // A preset sets the three choices; each choice set alone recomputes the
  // preset from the three (libCustom when they match no preset).
  TSSLLib SSLLib() const { return sslLib_; }
  void SetSSLLib(TSSLLib v);
  TSSLCryptLib SSLCryptLib() const { return escolhas_.crypt; }
  void SetSSLCryptLib(TSSLCryptLib v);
  TSSLHttpLib SSLHttpLib() const { return escolhas_.http; }
  void SetSSLHttpLib(TSSLHttpLib v);
  TSSLXmlSignLib SSLXmlSignLib() const { return escolhas_.xmlSign; }
  void SetSSLXmlSignLib(TSSLXmlSignLib v);

  TnfeTipoEmissao FormaEmissao() const { return formaEmissao_; }
  void SetFormaEmissao(TnfeTipoEmissao v) { formaEmissao_ = v; }
  int FormaEmissaoCodigo() const;  // the tpEmis code, 1 to 9

  bool Salvar() const { return salvar_; }
  void SetSalvar(bool v) { salvar_ = v; }
  bool ExibirErroSchema() const { return exibirErroSchema_; }
  void SetExibirErroSchema(bool v) { exibirErroSchema_ = v; }
  // The stored layout, or the default one when it has none of the tokens.
  std::string FormatoAlerta() const;
  void SetFormatoAlerta(const std::string& v) { formatoAlerta_ = v; }
  bool RetirarAcentos() const { return retirarAcentos_; }
  void SetRetirarAcentos(bool v) { retirarAcentos_ = v; }
  bool RetirarEspacos() const { return retirarEspacos_; }
  void SetRetirarEspacos(bool v) { retirarEspacos_ = v; }
  bool IdentarXML() const { return identarXML_; }
  void SetIdentarXML(bool v) { identarXML_ = v; }
  // Kept in the settings file for the clients that set it; a protocol of
  // another digest never authorises a note, whatever it says.
  bool ValidarDigest() const { return validarDigest_; }
  void SetValidarDigest(bool v) { validarDigest_ = v; }

  TnfeModeloDF ModeloDF() const { return modeloDF_; }
  void SetModeloDF(TnfeModeloDF v) { modeloDF_ = v; }
  int ModeloDFCodigo() const;  // 55 or 65
  TnfeVersaoDF VersaoDF() const { return versaoDF_; }
  void SetVersaoDF(TnfeVersaoDF v) { versaoDF_ = v; }
  bool AtualizarXMLCancelado() const { return atualizarXMLCancelado_; }
  void SetAtualizarXMLCancelado(bool v) { atualizarXMLCancelado_ = v; }
  // Up to six digits, stored left-filled with zeros; anything else raises
  // "IdCSC inválido: " + the value and keeps the stored one.
  const std::string& IdCSC() const { return idCSC_; }
  void SetIdCSC(const std::string& v);
  const TSenhaProtegida& CSC() const { return csc_; }
  void SetCSC(std::string_view v);  // trimmed
  TnfeVersaoQrCode VersaoQRCode() const { return versaoQRCode_; }
  void SetVersaoQRCode(TnfeVersaoQrCode v) { versaoQRCode_ = v; }
  bool CamposFatObrigatorios() const { return camposFatObrigatorios_; }
  void SetCamposFatObrigatorios(bool v) { camposFatObrigatorios_ = v; }

  void GravarIni(TIniMemoria& ini, std::string_view sessao) const;
  void LerIni(const TIniMemoria& ini, std::string_view sessao);

 private:
  TDFeSSL* ssl_;
  TSSLLib sslLib_ = libNone;
  EscolhasSSL escolhas_{cryNone, httpNone, xsNone};
  // Off while a preset sets the three choices, so they do not recompute it.
  bool recalcularPreset_ = true;
  TnfeTipoEmissao formaEmissao_ = teNormal;
  bool salvar_ = true;
  bool exibirErroSchema_ = true;
  std::string formatoAlerta_{kFormatoAlertaPadrao};
  bool retirarAcentos_ = true;
  bool retirarEspacos_ = true;
  bool identarXML_ = false;
  bool validarDigest_ = true;
  TnfeModeloDF modeloDF_ = moNFe;
  TnfeVersaoDF versaoDF_ = ve310;
  bool atualizarXMLCancelado_ = false;
  std::string idCSC_;
  TSenhaProtegida csc_;
  TnfeVersaoQrCode versaoQRCode_ = veqr000;
  bool camposFatObrigatorios_ = true;
};

}  // namespace kvt::nfe
