#pragma once
// A local stand-in for the public postal-code service: on a free loopback
// port (over TLS when given the test certificate), it answers
// "/ws/<8 digits>/xml" as the service documents it: the address of a known
// code, <erro>true</erro> for an unknown one, 400 for a malformed one.
// Some codes stand for the service misbehaving, each the kind of failure a
// lookup must survive:
//
//   kCepRedireciona  redirects to the code kCepSe
//   kCepParaHttp     redirects to the same path on a plain-HTTP stand-in
//   kCepLento        answers after kAtrasoLento (longer than a test's time-out)
//   kCepXmlQuebrado  answers XML that does not parse
//   kCepEnorme       answers a body larger than a lookup accepts
//
//   ServicoCEPLocal cep;
//   ... "URLConsultaCEP" = cep.UrlBase() ...

#include <chrono>
#include <map>
#include <memory>
#include <string>

#include "testing/rest/servidor_local.h"

namespace kvt::teste {

struct EnderecoCEP {
  std::string logradouro, complemento, bairro, localidade, uf, estado, ibge;
};

class ServicoCEPLocal {
 public:
  static constexpr const char* kCepSe = "01001000";
  static constexpr const char* kCepPaulista = "01310100";
  static constexpr const char* kCepNovoEstado = "69900000";
  static constexpr const char* kCepRedireciona = "99999001";
  static constexpr const char* kCepParaHttp = "99999002";
  static constexpr const char* kCepLento = "99999003";
  static constexpr const char* kCepXmlQuebrado = "99999004";
  static constexpr const char* kCepEnorme = "99999005";
  static constexpr std::chrono::milliseconds kAtrasoLento{3000};

  explicit ServicoCEPLocal(const CertificadoTeste* tls = nullptr);
  ~ServicoCEPLocal();

  // "http://127.0.0.1:<porta>/ws/" (https with TLS): the setting's value.
  std::string UrlBase() const;
  // The addresses answered, by code (8 digits); tests may add their own.
  std::map<std::string, EnderecoCEP>& Enderecos() { return enderecos_; }
  ServidorLocal& Servidor() { return *servidor_; }

  // The service's documented XML reply for an address.
  static std::string XmlEndereco(const std::string& cep, const EnderecoCEP& e);

 private:
  ServidorLocal::Resposta Responder(const ServidorLocal::Requisicao& r);

  std::map<std::string, EnderecoCEP> enderecos_;
  std::unique_ptr<ServidorLocal> http_;  // where kCepParaHttp leads
  std::unique_ptr<ServidorLocal> servidor_;
};

}  // namespace kvt::teste
