/*
 * Holds the general settings and moves them to and from INI text. Provider choices go to the
 * facade and also determine the preset, while the other values stay in this group. Loading runs
 * through the setters with the current values as fallbacks, so a missing key changes nothing and a
 * malformed IdCSC raises partway, after the settings read before it have been applied.
 */
#include "nfe/services/settings/geral_conf.h"

#include <algorithm>
#include <array>

#include "core/text/ascii.h"
#include "nfe/model/fiscal/excecoes_dfe.h"
#include "nfe/services/settings/ini_conf.h"

namespace kvt::nfe {
namespace {

constexpr std::array<std::string_view, 5> kTokensAlerta = {"%TAGNIVEL%", "%TAG%", "%ID%", "%MSG%", "%DESCRICAO%"};
constexpr std::size_t kDigitosIdCSC = 6;

}  // namespace

// EscolhasDoPreset receives the current choices as well as the preset, and its result is applied
// through the three setters so that the facade hears of each. `sslLib_` is assigned last, as `v`
// itself, so the requested preset stands even if those choices alone would map to another.
void TGeralConfNFe::SetSSLLib(TSSLLib v) {
  const EscolhasSSL escolhas = EscolhasDoPreset(v, escolhas_);
  recalcularPreset_ = false;
  SetSSLCryptLib(escolhas.crypt);
  SetSSLHttpLib(escolhas.http);
  SetSSLXmlSignLib(escolhas.xmlSign);
  recalcularPreset_ = true;
  sslLib_ = v;
}

void TGeralConfNFe::SetSSLCryptLib(TSSLCryptLib v) {
  // The facade is told before the field changes: if it raises, the stored choice and the preset
  // keep their old values. The two setters below follow the same order.
  if (ssl_ != nullptr) ssl_->SetSSLCryptLib(v);
  escolhas_.crypt = v;
  if (recalcularPreset_) sslLib_ = PresetDasEscolhas(escolhas_);
}

void TGeralConfNFe::SetSSLHttpLib(TSSLHttpLib v) {
  if (ssl_ != nullptr) ssl_->SetSSLHttpLib(v);
  escolhas_.http = v;
  if (recalcularPreset_) sslLib_ = PresetDasEscolhas(escolhas_);
}

void TGeralConfNFe::SetSSLXmlSignLib(TSSLXmlSignLib v) {
  if (ssl_ != nullptr) ssl_->SetSSLXmlSignLib(v);
  escolhas_.xmlSign = v;
  if (recalcularPreset_) sslLib_ = PresetDasEscolhas(escolhas_);
}

// The code comes from the enumeration's text, not its ordinal, so std::stoi needs that text to
// begin with a number.
int TGeralConfNFe::FormaEmissaoCodigo() const { return std::stoi(TipoEmissaoToStr(formaEmissao_)); }

int TGeralConfNFe::ModeloDFCodigo() const { return std::stoi(ModeloDFToStr(modeloDF_)); }

// One token is enough to keep the stored layout: "Erro: %MSG%" is returned as it is, while "Erro"
// gives the default. The search is case-sensitive, so "%msg%" does not count.
std::string TGeralConfNFe::FormatoAlerta() const {
  const bool temToken = std::any_of(kTokensAlerta.begin(), kTokensAlerta.end(), [&](std::string_view token) {
    return formatoAlerta_.find(token) != std::string::npos;
  });
  return temToken ? formatoAlerta_ : std::string(kFormatoAlertaPadrao);
}

void TGeralConfNFe::SetIdCSC(const std::string& v) {
  const std::string_view texto = core::TrimView(v);
  const bool soDigitos = std::all_of(texto.begin(), texto.end(), [](char c) { return c >= '0' && c <= '9'; });
  // The length limit also protects the padding below, where an unsigned subtraction would wrap for
  // longer text. " 12 " is trimmed to two digits and gets four zeros, "000012"; "1234567" raises.
  // Empty text passes the digit test and is stored empty, not as "000000".
  if (!soDigitos || texto.size() > kDigitosIdCSC) throw EKVTDFeException("IdCSC inválido: " + v);
  idCSC_ = texto.empty() ? std::string{} : std::string(kDigitosIdCSC - texto.size(), '0') + std::string(texto);
}

void TGeralConfNFe::SetCSC(std::string_view v) { csc_.Definir(core::TrimView(v)); }

void TGeralConfNFe::GravarIni(TIniMemoria& ini, std::string_view sessao) const {
  EscreverOrdinal(ini, "DFe", "SSLCryptLib", escolhas_.crypt);
  EscreverOrdinal(ini, "DFe", "SSLHttpLib", escolhas_.http);
  EscreverOrdinal(ini, "DFe", "SSLXmlSignLib", escolhas_.xmlSign);
  EscreverOrdinal(ini, sessao, "FormaEmissao", formaEmissao_);
  ini.EscreverBool(sessao, "SalvarGer", salvar_);
  ini.EscreverBool(sessao, "ExibirErroSchema", exibirErroSchema_);
  // This writes the effective layout, so a stored text without tokens is saved as the default.
  ini.Escrever(sessao, "FormatoAlerta", FormatoAlerta());
  ini.EscreverBool(sessao, "RetirarAcentos", retirarAcentos_);
  ini.EscreverBool(sessao, "RetirarEspacos", retirarEspacos_);
  ini.EscreverBool(sessao, "IdentarXML", identarXML_);
  ini.EscreverBool(sessao, "ValidarDigest", validarDigest_);
  ini.Escrever(sessao, "IdCSC", idCSC_);
  EscreverOrdinal(ini, sessao, "ModeloDF", modeloDF_);
  EscreverOrdinal(ini, sessao, "VersaoDF", versaoDF_);
  ini.EscreverBool(sessao, "AtualizarXMLCancelado", atualizarXMLCancelado_);
  EscreverOrdinal(ini, sessao, "VersaoQRCode", versaoQRCode_);
  ini.EscreverBool(sessao, "CamposFatObrigatorios", camposFatObrigatorios_);
}

void TGeralConfNFe::LerIni(const TIniMemoria& ini, std::string_view sessao) {
  // The preset has no key of its own: each of these setters recomputes it, and after the third it
  // reflects all the loaded choices.
  SetSSLCryptLib(LerOrdinal(ini, "DFe", "SSLCryptLib", escolhas_.crypt));
  SetSSLHttpLib(LerOrdinal(ini, "DFe", "SSLHttpLib", escolhas_.http));
  SetSSLXmlSignLib(LerOrdinal(ini, "DFe", "SSLXmlSignLib", escolhas_.xmlSign));
  SetFormaEmissao(LerOrdinal(ini, sessao, "FormaEmissao", formaEmissao_));
  SetSalvar(ini.LerBool(sessao, "SalvarGer", salvar_));
  SetExibirErroSchema(ini.LerBool(sessao, "ExibirErroSchema", exibirErroSchema_));
  SetFormatoAlerta(ini.Ler(sessao, "FormatoAlerta", formatoAlerta_));
  SetRetirarAcentos(ini.LerBool(sessao, "RetirarAcentos", retirarAcentos_));
  SetRetirarEspacos(ini.LerBool(sessao, "RetirarEspacos", retirarEspacos_));
  SetIdentarXML(ini.LerBool(sessao, "IdentarXML", identarXML_));
  SetValidarDigest(ini.LerBool(sessao, "ValidarDigest", validarDigest_));
  SetIdCSC(ini.Ler(sessao, "IdCSC", idCSC_));
  IgnorarSegredoNoIni(ini, sessao, "CSC");
  SetModeloDF(LerOrdinal(ini, sessao, "ModeloDF", modeloDF_));
  SetVersaoDF(LerOrdinal(ini, sessao, "VersaoDF", versaoDF_));
  SetAtualizarXMLCancelado(ini.LerBool(sessao, "AtualizarXMLCancelado", atualizarXMLCancelado_));
  SetVersaoQRCode(LerOrdinal(ini, sessao, "VersaoQRCode", versaoQRCode_));
  SetCamposFatObrigatorios(ini.LerBool(sessao, "CamposFatObrigatorios", camposFatObrigatorios_));
}

}  // namespace kvt::nfe
