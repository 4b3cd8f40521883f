// Envelopes per second through the SOAP frame to a tax-authority stand-in
// with mutual TLS on loopback (testing/rest/servidor_tls_mutuo.h): a status
// request built, wrapped, checked, sent by the facade with the company's
// certificate on a new handle, its answer read. The reference, in the same
// run: a bare libcurl loop posting the same envelope with the same TLS
// settings (client certificate, the tests' authority, TLS 1.2 at least),
// a new handle per request too. The rounds alternate, so that a change of
// the machine's load touches both. Goal: the frame at least 80% of the
// reference's rate.
//
// Options: --segundos=N (length of each figure, default 3), --rodadas=N
// (default 3), in alternating rounds (bench/apoio/rodadas_alternadas.h).

#include <curl/curl.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

#include "bench/apoio/laco_medido.h"
#include "bench/apoio/post_soap_tls.h"
#include "bench/apoio/rodadas_alternadas.h"
#include "nfe/services/component/kvt_dfe.h"
#include "nfe/services/soap/dfe_web_service.h"
#include "testing/pki_teste.h"
#include "testing/rest/servidor_tls_mutuo.h"

namespace {

using kvt::teste::PkiTeste;
using kvt::teste::ServidorTlsMutuo;

constexpr const char* kNamespace = "http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4";
constexpr const char* kDados =
    "<consStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb><cUF>35</cUF>"
    "<xServ>STATUS</xServ></consStatServ>";
constexpr const char* kRetorno =
    "<nfeResultMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4\"><retConsStatServ "
    "xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb><cStat>107</cStat>"
    "<xMotivo>Servico em Operacao</xMotivo></retConsStatServ></nfeResultMsg>";

class TStatusBench : public kvt::nfe::TDFeWebService {
 public:
  TStatusBench(kvt::nfe::TKVTDFe& dono, std::string url) : TDFeWebService(dono), url_(std::move(url)) {
    FPHeaderElement.clear();  // layout 4.00: no header
  }

 protected:
  std::string NomeClasse() const override { return "TStatusBench"; }
  void DefinirURL() override { FPURL = url_; }
  void DefinirServicoEAction() override {
    FPServico = kNamespace;
    FPSoapAction = std::string(kNamespace) + "/nfeStatusServicoNF";
  }
  void DefinirDadosMsg() override { FPDadosMsg = kDados; }
  bool TratarResposta() override {
    FPRetWS = SepararResposta("nfeResultMsg");
    ExigirResposta();
    return FPRetWS.find("<cStat>107</cStat>") != std::string::npos;
  }

 private:
  std::string url_;
};

struct LacoFrame {
  explicit LacoFrame(const std::string& url) : servico(componente, url) {
    const PkiTeste& pki = PkiTeste::Obter();
    componente.Configuracoes().Certificados().SetDadosPFX(pki.empresa.DadosPFX());
    componente.Configuracoes().Certificados().SetSenha(PkiTeste::kSenhaPFX);
    componente.SSL().SetArquivoCA(pki.autoridade.string());
  }
  void Enviar() {
    if (!servico.Executar()) throw std::runtime_error("status not 107");
  }
  kvt::nfe::TKVTDFe componente;
  TStatusBench servico;
};

struct LacoReferencia {
  explicit LacoReferencia(std::string u) : url(std::move(u)) {
    envelope = std::string(
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?><soap12:Envelope "
                   "xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"><soap12:Body><nfeDadosMsg xmlns=\"") +
               kNamespace + "\">" + kDados + "</nfeDadosMsg></soap12:Body></soap12:Envelope>";
    cabecalhos = curl_slist_append(nullptr, "Content-Type: application/soap+xml; charset=utf-8");
  }
  ~LacoReferencia() { curl_slist_free_all(cabecalhos); }

  void Enviar() {
    corpo = kvt::bench::PostarSoapTls(url, envelope, cabecalhos);
    if (corpo.find("<cStat>107</cStat>") == std::string::npos) throw std::runtime_error("post failed");
  }

  std::string url;
  std::string envelope;
  curl_slist* cabecalhos = nullptr;
  std::string corpo;
};

}  // namespace

int main(int argc, char** argv) {
  const kvt::bench::OpcoesRodadas opcoes = kvt::bench::LerOpcoesRodadas(argc, argv);
  curl_global_init(CURL_GLOBAL_DEFAULT);
  PkiTeste::Obter();
  ServidorTlsMutuo autoridade(
      [](const ServidorTlsMutuo::Requisicao&) { return ServidorTlsMutuo::Resposta::Soap(kRetorno); });
  const std::string url = autoridade.Url("/ws/NFeStatusServico4.asmx");

  std::printf(
      "\nStatus requests to a mutual-TLS stand-in on loopback, new connection each, %.1f s per figure:\n"
      "  measured: TDFeWebService.Executar (envelope, checks, TDFeSSL.Enviar, answer read);\n"
      "  reference: bare libcurl POST of the same envelope, new handle, same TLS settings\n",
      opcoes.segundos);
  const bool ok = kvt::bench::CompararEmRodadas(
      opcoes, "envelopes/s",
      [&](double segundos) {
        return kvt::bench::RodarLaco<LacoFrame>(
            1, segundos, [&] { return std::make_unique<LacoFrame>(url); }, [](LacoFrame& l) { l.Enviar(); });
      },
      [&](double segundos) {
        return kvt::bench::RodarLaco<LacoReferencia>(
            1, segundos, [&] { return std::make_unique<LacoReferencia>(url); }, [](LacoReferencia& l) { l.Enviar(); });
      },
      80);
  curl_global_cleanup();
  return ok ? 0 : 1;
}
