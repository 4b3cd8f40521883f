// NF-e notes of 10 and 500 items signed and their signature checked through
// the signing facade (TDFeSSL: text in, signed text out, checked from the
// text with the certificate it carries), in notes per second. The
// reference, measured in the same run on the same text and key, is the
// same work in bare xmlsec calls: parse, signature template, sign, write;
// parse again, verify with the key at hand. The difference is what the
// facade adds: finding the element and its Id, the checks of the text, the
// guarded parse and reading the key from the carried certificate.

#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/valid.h>
#include <xmlsec/crypto.h>
#include <xmlsec/strings.h>
#include <xmlsec/templates.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmlsec.h>
#include <xmlsec/xmltree.h>

#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>

#include "bench/apoio/taxas_benchmark.h"
#include "nfe/services/ssl/assinatura_xml.h"
#include "nfe/services/ssl/dfe_ssl.h"
#include "testing/nfe/documentos_nfe.h"
#include "testing/pki_teste.h"

namespace {

using namespace kvt::nfe;
namespace documentos = kvt::teste::documentos;
using kvt::teste::PkiTeste;

const std::string& Nota(int itens) {
  static std::map<int, std::string> notas;
  auto [posicao, nova] = notas.try_emplace(itens);
  if (nova) posicao->second = documentos::DocumentoNFe(itens);
  return posicao->second;
}

TDFeSSL& Fachada() {
  static TDFeSSL ssl = [] {
    TDFeSSL criada;
    criada.SetDadosPFX(PkiTeste::Obter().empresa.DadosPFX());
    criada.SetSenha(TSenhaProtegida(PkiTeste::kSenhaPFX));
    criada.CarregarCertificado();
    return criada;
  }();
  return ssl;
}

void AssinarEVerificarPelaFachada(benchmark::State& state, int itens) {
  const std::string& xml = Nota(itens);
  TDFeSSL& ssl = Fachada();
  std::string erro;
  for (auto _ : state) {
    const std::string assinado = ssl.Assinar(xml, "NFe", "infNFe");
    if (!ssl.VerificarAssinatura(assinado, erro, "infNFe")) state.SkipWithError(erro.c_str());
    benchmark::DoNotOptimize(assinado.data());
  }
  state.SetItemsProcessed(state.iterations());
}

// The same certificate and key as an xmlsec key, made once.
xmlSecKeyPtr ChaveDireta() {
  static xmlSecKeyPtr chave = [] {
    IniciarXmlSec();
    const std::string pfx = PkiTeste::Obter().empresa.DadosPFX();
    xmlSecKeyPtr lida =
        xmlSecOpenSSLAppPkcs12LoadMemory(reinterpret_cast<const xmlSecByte*>(pfx.data()),
                                         static_cast<xmlSecSize>(pfx.size()), PkiTeste::kSenhaPFX, nullptr, nullptr);
    if (lida == nullptr) throw std::runtime_error("PKCS#12 not loaded by xmlsec");
    return lida;
  }();
  return chave;
}

xmlNodePtr PrimeiroElemento(xmlNodePtr no) {
  while (no != nullptr && no->type != XML_ELEMENT_NODE) no = no->next;
  return no;
}

// The NFe root, its infNFe with the Id registered, the old signature gone.
xmlNodePtr PrepararDocumento(xmlDocPtr doc, bool removerAssinatura) {
  xmlNodePtr nfe = xmlDocGetRootElement(doc);
  xmlNodePtr inf = PrimeiroElemento(nfe->children);
  xmlAttrPtr id = xmlHasProp(inf, BAD_CAST "Id");
  xmlChar* valor = xmlNodeListGetString(doc, id->children, 1);
  xmlAddID(nullptr, doc, valor, id);
  xmlFree(valor);
  xmlNodePtr assinatura = xmlSecFindChild(nfe, xmlSecNodeSignature, xmlSecDSigNs);
  if (removerAssinatura && assinatura != nullptr) {
    xmlUnlinkNode(assinatura);
    xmlFreeNode(assinatura);
    return nullptr;
  }
  return assinatura;
}

std::string AssinarDireto(const std::string& xml) {
  xmlDocPtr doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr, XML_PARSE_NONET);
  PrepararDocumento(doc, true);
  xmlNodePtr modelo = xmlSecTmplSignatureCreate(doc, xmlSecTransformInclC14NId, xmlSecTransformRsaSha1Id, nullptr);
  xmlAddChild(xmlDocGetRootElement(doc), modelo);
  const std::string uri = "#NFe" + std::string(documentos::kChave);
  xmlNodePtr referencia =
      xmlSecTmplSignatureAddReference(modelo, xmlSecTransformSha1Id, nullptr, BAD_CAST uri.c_str(), nullptr);
  xmlSecTmplReferenceAddTransform(referencia, xmlSecTransformEnvelopedId);
  xmlSecTmplReferenceAddTransform(referencia, xmlSecTransformInclC14NId);
  xmlSecTmplX509DataAddCertificate(xmlSecTmplKeyInfoAddX509Data(xmlSecTmplSignatureEnsureKeyInfo(modelo, nullptr)));
  xmlSecDSigCtxPtr contexto = xmlSecDSigCtxCreate(nullptr);
  contexto->signKey = ChaveDireta();
  const bool ok = xmlSecDSigCtxSign(contexto, modelo) >= 0;
  contexto->signKey = nullptr;  // lent, not given: the key is made once
  xmlSecDSigCtxDestroy(contexto);
  xmlChar* texto = nullptr;
  int tamanho = 0;
  xmlDocDumpMemoryEnc(doc, &texto, &tamanho, "UTF-8");
  std::string assinado(reinterpret_cast<const char*>(texto), static_cast<std::size_t>(tamanho));
  xmlFree(texto);
  xmlFreeDoc(doc);
  if (!ok) throw std::runtime_error("bare signing failed");
  return assinado;
}

bool VerificarDireto(const std::string& assinado) {
  xmlDocPtr doc = xmlReadMemory(assinado.data(), static_cast<int>(assinado.size()), nullptr, nullptr, XML_PARSE_NONET);
  xmlNodePtr assinatura = PrepararDocumento(doc, false);
  xmlSecDSigCtxPtr contexto = xmlSecDSigCtxCreate(nullptr);
  contexto->signKey = ChaveDireta();
  const bool ok = xmlSecDSigCtxVerify(contexto, assinatura) >= 0 && contexto->status == xmlSecDSigStatusSucceeded;
  contexto->signKey = nullptr;
  xmlSecDSigCtxDestroy(contexto);
  xmlFreeDoc(doc);
  return ok;
}

void AssinarEVerificarDireto(benchmark::State& state, int itens) {
  const std::string& xml = Nota(itens);
  for (auto _ : state) {
    const std::string assinado = AssinarDireto(xml);
    if (!VerificarDireto(assinado)) state.SkipWithError("bare verification failed");
    benchmark::DoNotOptimize(assinado.data());
  }
  state.SetItemsProcessed(state.iterations());
}

void Fachada10(benchmark::State& state) { AssinarEVerificarPelaFachada(state, 10); }
void Fachada500(benchmark::State& state) { AssinarEVerificarPelaFachada(state, 500); }
void XmlSecDireto10(benchmark::State& state) { AssinarEVerificarDireto(state, 10); }
void XmlSecDireto500(benchmark::State& state) { AssinarEVerificarDireto(state, 500); }

BENCHMARK(Fachada10)->Unit(benchmark::kMicrosecond);
BENCHMARK(XmlSecDireto10)->Unit(benchmark::kMicrosecond);
BENCHMARK(Fachada500)->Unit(benchmark::kMicrosecond);
BENCHMARK(XmlSecDireto500)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  std::map<std::string, double> taxas = kvt::bench::RodarComTaxas();
  for (const int itens : {10, 500}) {
    const double fachada = taxas["Fachada" + std::to_string(itens)];
    const double direto = taxas["XmlSecDireto" + std::to_string(itens)];
    if (fachada > 0 && direto > 0) {
      std::printf("\n%d-item note, sign and verify: facade %.1f notes/s, bare xmlsec %.1f notes/s\n", itens, fachada,
                  direto);
      std::printf("  facade at %.0f%% of the bare calls' speed (goal: 80%% or more)\n", 100.0 * fachada / direto);
    }
  }
  benchmark::Shutdown();
  return 0;
}
