#include "nfe/services/component/notas_fiscais.h"

#include "core/text/listas.h"
#include "core/text/textos.h"
#include "nfe/model/fiscal/excecoes_dfe.h"
#include "nfe/services/component/kvt_dfe.h"
#include "nfe/writer/nfe_w.h"

namespace kvt::nfe {
namespace {

std::string SemDeclaracao(std::string xml) {
  if (const auto inicio = xml.find("<?"); inicio != std::string::npos) {
    if (const auto fim = xml.find("?>", inicio); fim != std::string::npos) xml.erase(inicio, fim + 2 - inicio);
  }
  return xml;
}

std::string ConteudoDe(const std::string& xml, const std::string& tag) {
  const auto inicio = xml.find("<" + tag + ">");
  if (inicio == std::string::npos) return {};
  const auto de = inicio + tag.size() + 2;
  const auto ate = xml.find("</" + tag + ">", de);
  return ate == std::string::npos ? std::string() : xml.substr(de, ate - de);
}

}  // namespace

std::string NotaFiscal::NumID() const { return core::SomenteNumeros(NFe.infNFe.ID, false); }

void NotaFiscal::Assinar(TKVTDFe& componente, TNFeW& escritor) {
  if (!escritor.GerarXml()) {
    throw EKVTNFeException(core::JuntarTextos(escritor.Gerador.ListaDeAlertas, "\r\n"));
  }
  DefinirAssinada(componente.SSL().Assinar(escritor.Gerador.ArquivoFormatoXML, "NFe", "infNFe"));
}

void NotaFiscal::Assinar(TKVTDFe& componente) {
  TNFeW escritor(NFe);
  Assinar(componente, escritor);
}

void NotaFiscal::DefinirAssinada(std::string xmlAssinado) {
  XMLAssinado = SemDeclaracao(std::move(xmlAssinado));
  XMLOriginal = XMLAssinado;
  NFe.signature.DigestValue = ConteudoDe(XMLAssinado, "DigestValue");
}

void NotaFiscal::LimparProtocolo() {
  TProcNFe& p = NFe.procNFe;
  p.verAplic.clear();
  p.chNFe.clear();
  p.nProt.clear();
  p.digVal.clear();
  p.xMotivo.clear();
  p.dhRecbto = {};
  p.dhRecbtoFuso.clear();
  p.cStat = 0;
}

NotaFiscal& TNotasFiscais::Add() {
  notas_.push_back(std::make_unique<NotaFiscal>());
  return *notas_.back();
}

void TNotasFiscais::Assinar() {
  if (componente_ == nullptr) throw EKVTNFeException("Notas sem componente");
  for (auto& nota : notas_) nota->Assinar(*componente_);
}

void TNotasFiscais::Validar() {}

NotaFiscal* TNotasFiscais::PorChave(const std::string& chave) {
  const std::string digitos = core::SomenteNumeros(chave, false);
  for (auto& nota : notas_) {
    if (nota->NumID() == digitos) return nota.get();
  }
  return nullptr;
}

}  // namespace kvt::nfe
