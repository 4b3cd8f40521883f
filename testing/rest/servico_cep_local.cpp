/*
 * Answers postal-code lookups from an in-memory map, with a few reserved codes that trigger
 * redirects, delay, broken XML or an oversized body. The constructor fills the map and starts one
 * listener, or two when TLS is on, all sharing Responder. Responder checks the path, then the
 * code's format, then the reserved codes, and looks in the map last. The listeners are declared
 * after the map, so they are destroyed before it.
 */
#include "testing/rest/servico_cep_local.h"

#include <regex>

namespace kvt::teste {
namespace {

constexpr const char* kTipoXml = "application/xml; charset=utf-8";

ServidorLocal::Resposta Xml(std::string corpo) { return ServidorLocal::Resposta{200, std::move(corpo), kTipoXml}; }

void Redirecionar(ServidorLocal::Resposta& r, const std::string& destino) {
  r.status = 302;
  r.cabecalhos.emplace_back("Location", destino);
}

}  // namespace

ServicoCEPLocal::ServicoCEPLocal(const CertificadoTeste* tls) {
  enderecos_[kCepSe] = {"Praça da Sé", "lado ímpar", "Sé", "São Paulo", "SP", "São Paulo", "3550308"};
  enderecos_[kCepPaulista] = {
      "Avenida Paulista", "de 612 a 1510 - lado par", "Bela Vista", "São Paulo", "SP", "São Paulo", "3550308"};
  enderecos_[kCepNovoEstado] = {"", "", "", "Rio Branco", "AC", "Acre", "1200401"};
  auto responder = [this](const ServidorLocal::Requisicao& r) { return Responder(r); };
  if (tls) http_ = std::make_unique<ServidorLocal>(responder);
  servidor_ = std::make_unique<ServidorLocal>(responder, tls);
}

ServicoCEPLocal::~ServicoCEPLocal() = default;

std::string ServicoCEPLocal::UrlBase() const { return servidor_->Endereco() + "/ws/"; }

std::string ServicoCEPLocal::XmlEndereco(const std::string& cep, const EnderecoCEP& e) {
  // The code gets its hyphen here: "01001000" becomes "01001-000". The region, gia, ddd and siafi
  // values are the same for every address.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xmlcep>\n  <cep>" + cep.substr(0, 5) + "-" + cep.substr(5) +
         "</cep>\n  <logradouro>" + e.logradouro + "</logradouro>\n  <complemento>" + e.complemento +
         "</complemento>\n  <unidade></unidade>\n  <bairro>" + e.bairro + "</bairro>\n  <localidade>" + e.localidade +
         "</localidade>\n  <uf>" + e.uf + "</uf>\n  <estado>" + e.estado +
         "</estado>\n  <regiao>Sudeste</regiao>\n  <ibge>" + e.ibge +
         "</ibge>\n  <gia>1004</gia>\n  <ddd>11</ddd>\n  <siafi>7107</siafi>\n</xmlcep>\n";
}

ServidorLocal::Resposta ServicoCEPLocal::Responder(const ServidorLocal::Requisicao& r) {
  // The group takes anything between the slashes, even nothing, so a malformed code gets 400 below
  // while a different path gets 404.
  static const std::regex kCaminho(R"(/ws/([^/]*)/xml)");
  std::smatch partes;
  if (!std::regex_match(r.alvo, partes, kCaminho)) return {404, "", ""};
  const std::string cep = partes[1];
  if (!std::regex_match(cep, std::regex("[0-9]{8}"))) return {400, "<h1>Bad Request</h1>", "text/html"};

  ServidorLocal::Resposta resposta;
  if (cep == kCepRedireciona) {
    Redirecionar(resposta, "/ws/" + std::string(kCepSe) + "/xml");
    return resposta;
  }
  // Without TLS there is no http_, and this code falls through to the map lookup like an ordinary
  // one.
  if (cep == kCepParaHttp && http_) {
    Redirecionar(resposta, http_->Endereco() + "/ws/" + std::string(kCepSe) + "/xml");
    return resposta;
  }
  if (cep == kCepLento) {
    resposta = Xml(XmlEndereco(kCepSe, enderecos_.at(kCepSe)));
    // The delay travels in the response instead of being slept here. The address is that of
    // kCepSe, which must still be in the map or at() throws.
    resposta.atrasoEnvio = kAtrasoLento;
    return resposta;
  }
  if (cep == kCepXmlQuebrado) return Xml("<xmlcep><cep>01001-000</cep><logradouro>Praça");
  // 2 << 20 is 2,097,152 bytes of filler. The XML itself is well formed, so only its size is out
  // of the ordinary.
  if (cep == kCepEnorme) return Xml("<xmlcep><cep>01001-000</cep><x>" + std::string(2 << 20, 'a') + "</x></xmlcep>");

  const auto endereco = enderecos_.find(cep);
  if (endereco == enderecos_.end()) {
    return Xml("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xmlcep><erro>true</erro></xmlcep>");
  }
  return Xml(XmlEndereco(cep, endereco->second));
}

}  // namespace kvt::teste
