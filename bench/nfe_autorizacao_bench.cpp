// Notes authorised per second through TWebServices.Envia against the local
// tax authority (testing/nfe/autoridade/) over mutual TLS: a signed 10-item
// note sent as an asynchronous batch (the batch checked against its schema,
// compressed nothing, sent by the facade), its result asked for once with
// the receipt (waits 0) and the protocol written into the note with its
// nfeProc. The reference, in the same run: two bare libcurl POSTs per note
// of envelopes built beforehand from the same signed notes (the batch,
// then the result query with the receipt put in), same TLS settings, a new
// handle per request as the facade does. Every note has its own key, so the
// authority does the same work for both. Goal: Envia at least 60% of the
// reference's rate.
//
// Options: --segundos=N (length of each figure, default 3), --rodadas=N
// (default 3), in alternating rounds (bench/apoio/rodadas_alternadas.h);
// --notas=N (signed notes prepared for each side, default 2500; when a
// side runs out it starts again, and the authority then answers duplicates).

#include <curl/curl.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/apoio/laco_medido.h"
#include "bench/apoio/post_soap_tls.h"
#include "bench/apoio/rodadas_alternadas.h"
#include "nfe/services/calls/web_services.h"
#include "nfe/services/component/kvt_dfe.h"
#include "testing/nfe/autoridade/autoridade_fiscal_local.h"
#include "testing/nfe/escrita_nfe.h"
#include "testing/pki_teste.h"

namespace {

using kvt::nfe::NotaFiscal;
using kvt::nfe::TKVTDFe;
using kvt::teste::AutoridadeFiscalLocal;
using kvt::teste::PkiTeste;

constexpr const char* kWsdl = "http://www.portalfiscal.inf.br/nfe/wsdl/";

void Configurar(TKVTDFe& componente, const AutoridadeFiscalLocal& autoridade) {
  const PkiTeste& pki = PkiTeste::Obter();
  auto& c = componente.Configuracoes();
  c.Certificados().SetDadosPFX(pki.empresa.DadosPFX());
  c.Certificados().SetSenha(PkiTeste::kSenhaPFX);
  c.WebServices().SetUF("SP");
  c.WebServices().SetAmbiente(kvt::nfe::taHomologacao);
  c.WebServices().SetParams(autoridade.TabelaServicos());
  c.WebServices().SetAguardarConsultaRet(0);
  c.Geral().SetVersaoDF(kvt::nfe::ve400);
  c.Geral().SetSalvar(false);
  c.Arquivos().SetSalvar(false);
  componente.SSL().SetArquivoCA(pki.autoridade.string());
}

// Signed notes, each under its own number; taken in turn by a loop.
struct Notas {
  kvt::nfe::TNotasFiscais lista;

  Notas(TKVTDFe& componente, int quantidade, int primeiroNumero) : lista(&componente) {
    for (int i = 0; i < quantidade; ++i) {
      NotaFiscal& nota = lista.Add();
      nota.NFe = kvt::teste::NotaComItens(10);
      nota.NFe.Ide.nNF = primeiroNumero + i;
      nota.NFe.Ide.tpAmb = kvt::nfe::taHomologacao;
      nota.NFe.Emit.CNPJCPF = PkiTeste::kCNPJEmpresa;
      const kvt::nfe::TNFeW escritor = kvt::teste::Escritor(nota.NFe);
      nota.Escritor().Agora = escritor.Agora;
      nota.Escritor().Sorteio = escritor.Sorteio;
      nota.Assinar();
    }
  }
  const NotaFiscal& Proxima() { return lista[static_cast<int>(proxima++ % static_cast<std::size_t>(lista.Count()))]; }
  std::atomic<std::size_t> proxima{0};
};

struct LacoEnvia {
  LacoEnvia(const AutoridadeFiscalLocal& autoridade, Notas& n) : notas(n) {
    Configurar(componente, autoridade);
    servicos.Retorno().Dormir = [](unsigned) {};
  }
  void Enviar() {
    lista.Clear();
    NotaFiscal& nota = lista.Add();
    const NotaFiscal& origem = notas.Proxima();
    nota.NFe = origem.NFe;
    nota.SetXMLOriginal(origem.XMLOriginal());
    if (!servicos.Envia(++lote, false, false) || nota.cStat() != 100) throw std::runtime_error("not authorised");
  }
  TKVTDFe componente;
  kvt::nfe::TNotasFiscais lista;
  kvt::nfe::TWebServices servicos{componente, lista};
  Notas& notas;
  int lote = 0;
};

std::string Envelope(const std::string& servico, const std::string& corpo) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><soap12:Envelope "
         "xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"><soap12:Body><nfeDadosMsg xmlns=\"" +
         std::string(kWsdl) + servico + "\">" + corpo + "</nfeDadosMsg></soap12:Body></soap12:Envelope>";
}

// The envelopes of each note, built before measuring.
struct Envelopes {
  std::vector<std::string> lotes;
  std::atomic<std::size_t> proximo{0};

  explicit Envelopes(Notas& notas) {
    for (int i = 0; i < notas.lista.Count(); ++i) {
      const std::string& assinado = notas.lista[i].XMLAssinadoAtual();
      lotes.push_back(Envelope("NFeAutorizacao4",
                               "<enviNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><idLote>1"
                               "</idLote><indSinc>0</indSinc>" +
                                   assinado.substr(assinado.find("<NFe")) + "</enviNFe>"));
    }
  }
};

struct LacoReferencia {
  LacoReferencia(const AutoridadeFiscalLocal& autoridade, Envelopes& e)
      : urlLote(autoridade.Url("/ws/nfeautorizacao4")),
        urlRecibo(autoridade.Url("/ws/nferetautorizacao4")),
        envelopes(e) {
    consulta = Envelope("NFeRetAutorizacao4",
                        "<consReciNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb>"
                        "<nRec>000000000000000</nRec></consReciNFe>");
    posicaoRecibo = consulta.find("<nRec>") + 6;
  }

  std::string Postar(const std::string& url, const std::string& acao, const std::string& envelope) {
    const std::string tipo = "Content-Type: application/soap+xml; charset=utf-8; action=\"" + acao + "\"";
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> cabecalhos(curl_slist_append(nullptr, tipo.c_str()),
                                                                           &curl_slist_free_all);
    return kvt::bench::PostarSoapTls(url, envelope, cabecalhos.get());
  }

  void Enviar() {
    const std::string& lote = envelopes.lotes[envelopes.proximo++ % envelopes.lotes.size()];
    const std::string recibo = Postar(urlLote, std::string(kWsdl) + "NFeAutorizacao4/nfeAutorizacaoLote", lote);
    const std::size_t nRec = recibo.find("<nRec>");
    if (nRec == std::string::npos) throw std::runtime_error("no receipt");
    consulta.replace(posicaoRecibo, 15, recibo, nRec + 6, 15);
    const std::string resultado =
        Postar(urlRecibo, std::string(kWsdl) + "NFeRetAutorizacao4/nfeRetAutorizacaoLote", consulta);
    if (resultado.find("<cStat>100</cStat>") == std::string::npos) throw std::runtime_error("not authorised");
  }

  std::string urlLote, urlRecibo;
  Envelopes& envelopes;
  std::string consulta;
  std::size_t posicaoRecibo = 0;
};

int LerNotas(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--notas=", 8) == 0) return std::max(1, std::atoi(argv[i] + 8));
  }
  return 2500;
}

}  // namespace

int main(int argc, char** argv) {
  const kvt::bench::OpcoesRodadas opcoes = kvt::bench::LerOpcoesRodadas(argc, argv);
  const int quantidade = LerNotas(argc, argv);
  curl_global_init(CURL_GLOBAL_DEFAULT);
  PkiTeste::Obter();
  AutoridadeFiscalLocal autoridade;
  TKVTDFe assinador;
  Configurar(assinador, autoridade);
  Notas notasEnvia(assinador, quantidade, 1);
  Notas notasReferencia(assinador, quantidade, 1 + quantidade);
  Envelopes envelopes(notasReferencia);

  std::printf(
      "\nA 10-item note authorised through the local tax authority over mutual TLS, %.1f s per figure:\n"
      "  measured: TWebServices.Envia, asynchronous (batch, result query, protocol and nfeProc in the note);\n"
      "  reference: two bare libcurl POSTs of envelopes built beforehand, new handle each, same TLS settings\n",
      opcoes.segundos);
  const bool ok = kvt::bench::CompararEmRodadas(
      opcoes, "notes/s",
      [&](double segundos) {
        return kvt::bench::RodarLaco<LacoEnvia>(
            1, segundos, [&] { return std::make_unique<LacoEnvia>(autoridade, notasEnvia); },
            [](LacoEnvia& l) { l.Enviar(); });
      },
      [&](double segundos) {
        return kvt::bench::RodarLaco<LacoReferencia>(
            1, segundos, [&] { return std::make_unique<LacoReferencia>(autoridade, envelopes); },
            [](LacoReferencia& l) { l.Enviar(); });
      },
      60);
  if (notasEnvia.proxima > static_cast<std::size_t>(notasEnvia.lista.Count()) ||
      envelopes.proximo > envelopes.lotes.size()) {
    std::printf("  (notes reused: raise --notas for figures without duplicates)\n");
  }
  curl_global_cleanup();
  return ok ? 0 : 1;
}
