/*
 * Keeps the state, environment, proxy, timeouts and retry limits used for web-service calls.
 * Proxy, timeout and SSL type setters store the value and then pass it to the facade if there is
 * one; the rest stay in this group. Loading uses the same setters, so their limits apply to file
 * values too, and a key that is absent leaves its setting as it was.
 */
#include "nfe/services/settings/webservices_conf.h"

#include <limits>

#include "core/text/ascii.h"
#include "nfe/model/codes/estados.h"
#include "nfe/model/fiscal/excecoes_dfe.h"
#include "nfe/services/settings/ini_conf.h"

namespace kvt::nfe {
namespace {

// The detection mode has no code table; its three ordinals are checked here.
TTimeZoneModoDeteccao LerModoFuso(const TIniMemoria& ini, TTimeZoneModoDeteccao atual) {
  const long long valor = ini.LerInteiro("DFe", "TimeZone.Modo", atual);
  // The range is tested on the wide integer before the cast, so an ordinal outside the three never
  // becomes an enumeration value; it relies on tzSistema and tzManual being the lowest and
  // highest.
  return valor >= tzSistema && valor <= tzManual ? static_cast<TTimeZoneModoDeteccao>(valor) : atual;
}

// Milliseconds: a negative number in a file keeps the current value.
unsigned LerMilissegundos(const TIniMemoria& ini, std::string_view secao, std::string_view chave, unsigned atual) {
  const long long valor = ini.LerInteiro(secao, chave, atual);
  // The ceiling is that of int, not unsigned, because the timeout is cast back to int by the
  // caller. With a 32-bit int, 3000000000 would fit an unsigned but still keeps the current value.
  return valor >= 0 && valor <= std::numeric_limits<int>::max() ? static_cast<unsigned>(valor) : atual;
}

}  // namespace

void TWebServicesConf::SetUF(const std::string& v) {
  const std::string uf = core::UpperAscii(core::TrimView(v));
  // The lookup comes before either assignment, so the state and its code change together or not at
  // all: " sp " stores "SP" and 35. The error quotes the text as given, before trimming.
  const int codigo = UFToCodigoUF(uf);
  if (codigo < 0) throw EKVTDFeException("UF inválida: " + v);
  uf_ = uf;
  ufCodigo_ = codigo;
}

int TWebServicesConf::AmbienteCodigo() const { return std::stoi(TipoAmbienteToStr(ambiente_)); }

void TWebServicesConf::SetProxyHost(const std::string& v) {
  proxyHost_ = v;
  if (ssl_ != nullptr) ssl_->SetProxyHost(v);
}

void TWebServicesConf::SetProxyPort(const std::string& v) {
  proxyPort_ = v;
  if (ssl_ != nullptr) ssl_->SetProxyPort(v);
}

void TWebServicesConf::SetProxyUser(const std::string& v) {
  proxyUser_ = v;
  if (ssl_ != nullptr) ssl_->SetProxyUser(v);
}

void TWebServicesConf::SetProxyPass(std::string_view v) {
  proxyPass_.Definir(v);
  // The facade receives the protected object, not the plain text, so Definir has to run first.
  if (ssl_ != nullptr) ssl_->SetProxyPass(proxyPass_);
}

void TWebServicesConf::SetTimeOut(int v) {
  timeOut_ = v;
  if (ssl_ != nullptr) ssl_->SetTimeOut(v);
}

void TWebServicesConf::SetTimeOutPorThread(bool v) {
  timeOutPorThread_ = v;
  if (ssl_ != nullptr) ssl_->SetTimeOutPorThread(v);
}

void TWebServicesConf::SetSSLType(TSSLType v) {
  sslType_ = v;
  if (ssl_ != nullptr) ssl_->SetSSLType(v);
}

// State, time zone and proxy go to the fixed "DFe" section, the rest to the caller's. The
// service-URL table and its resource name are not written, so a settings file does not carry them.
void TWebServicesConf::GravarIni(TIniMemoria& ini, std::string_view sessao) const {
  ini.Escrever("DFe", "UF", uf_);
  ini.EscreverInteiro("DFe", "TimeZone.Modo", timeZoneConf_.ModoDeteccao());
  ini.Escrever("DFe", "TimeZone.Str", timeZoneConf_.TimeZoneStr());
  ini.Escrever("DFe", "Proxy.Host", proxyHost_);
  ini.Escrever("DFe", "Proxy.Port", proxyPort_);
  ini.Escrever("DFe", "Proxy.User", proxyUser_);
  EscreverOrdinal(ini, sessao, "Ambiente", ambiente_);
  ini.EscreverBool(sessao, "SalvarWS", salvar_);
  ini.EscreverInteiro(sessao, "Timeout", timeOut_);
  ini.EscreverBool(sessao, "TimeoutPorThread", timeOutPorThread_);
  ini.EscreverBool(sessao, "Visualizar", visualizar_);
  ini.EscreverBool(sessao, "AjustaAguardaConsultaRet", ajustaAguardaConsultaRet_);
  ini.EscreverInteiro(sessao, "AguardarConsultaRet", aguardarConsultaRet_);
  ini.EscreverInteiro(sessao, "IntervaloTentativas", intervaloTentativas_);
  ini.EscreverInteiro(sessao, "Tentativas", tentativas_);
  EscreverOrdinal(ini, sessao, "SSLType", sslType_);
  ini.Escrever(sessao, "QuebradeLinha", quebradeLinha_);
}

void TWebServicesConf::LerIni(const TIniMemoria& ini, std::string_view sessao) {
  // Reading the state first means an invalid one raises before anything else in this group has
  // changed.
  SetUF(ini.Ler("DFe", "UF", uf_));
  timeZoneConf_.SetModoDeteccao(LerModoFuso(ini, timeZoneConf_.ModoDeteccao()));
  timeZoneConf_.SetTimeZoneStr(ini.Ler("DFe", "TimeZone.Str", timeZoneConf_.TimeZoneStr()));
  SetProxyHost(ini.Ler("DFe", "Proxy.Host", proxyHost_));
  SetProxyPort(ini.Ler("DFe", "Proxy.Port", proxyPort_));
  SetProxyUser(ini.Ler("DFe", "Proxy.User", proxyUser_));
  IgnorarSegredoNoIni(ini, "DFe", "Proxy.Pass");
  SetAmbiente(LerOrdinal(ini, sessao, "Ambiente", ambiente_));
  SetSalvar(ini.LerBool(sessao, "SalvarWS", salvar_));
  SetTimeOut(static_cast<int>(LerMilissegundos(ini, sessao, "Timeout", static_cast<unsigned>(timeOut_))));
  SetTimeOutPorThread(ini.LerBool(sessao, "TimeoutPorThread", timeOutPorThread_));
  SetVisualizar(ini.LerBool(sessao, "Visualizar", visualizar_));
  SetAjustaAguardaConsultaRet(ini.LerBool(sessao, "AjustaAguardaConsultaRet", ajustaAguardaConsultaRet_));
  SetAguardarConsultaRet(LerMilissegundos(ini, sessao, "AguardarConsultaRet", aguardarConsultaRet_));
  // Two rules meet here: a negative number keeps the current interval, while 200 is accepted by
  // the reader and then raised to 1000 by the setter.
  SetIntervaloTentativas(LerMilissegundos(ini, sessao, "IntervaloTentativas", intervaloTentativas_));
  // Unlike the waits above, zero or a negative count does not keep the current value: the setter
  // replaces it with the default of 5.
  SetTentativas(static_cast<int>(ini.LerInteiro(sessao, "Tentativas", tentativas_)));
  SetSSLType(LerOrdinal(ini, sessao, "SSLType", sslType_));
  SetQuebradeLinha(ini.Ler(sessao, "QuebradeLinha", quebradeLinha_));
}

}  // namespace kvt::nfe
