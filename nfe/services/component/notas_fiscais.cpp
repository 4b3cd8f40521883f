/*
 * Sets up a note and its presets, keeps its plain and signed texts in step, tests whether a
 * protocol belongs to it, mails and prints it, and runs the same work over a whole list. A note
 * reaches settings, certificate and DANFE through the pointer to its list, which must therefore
 * outlive it. Generation, signing and schema validation over the list stop at the first exception,
 * while the signature and business-rule checks collect the failing notes' texts. Single-note
 * printing hands the DANFE that note's model; list printing hands it null.
 */
#include "nfe/services/component/notas_fiscais.h"

#include "core/text/ascii.h"
#include "core/text/textos.h"
#include "nfe/model/fiscal/excecoes_dfe.h"
#include "nfe/services/component/danfe_base.h"
#include "nfe/services/component/gravacao_documento.h"
#include "nfe/services/component/kvt_dfe.h"
#include "nfe/services/rules/chave_acesso_nota.h"
#include "nfe/services/ssl/assinatura_xml.h"

namespace kvt::nfe {
namespace {

// Matches the bare tag only, without prefix or attributes, and takes its first occurrence. For
// "<DigestValue>abc=</DigestValue>" the content starts at 0 + 11 + 2 = 13 and runs up to 17. A
// missing or unclosed tag gives an empty string.
std::string ConteudoDe(const std::string& xml, const std::string& tag) {
  const auto inicio = xml.find("<" + tag + ">");
  if (inicio == std::string::npos) return {};
  const auto de = inicio + tag.size() + 2;
  const auto ate = xml.find("</" + tag + ">", de);
  return ate == std::string::npos ? std::string() : xml.substr(de, ate - de);
}

// A textual test: a signature tag in any letter case is present, which says nothing of whether it
// verifies.
bool Assinado(std::string_view xml) { return core::UpperAscii(xml).find("<SIGNATURE") != std::string::npos; }

}  // namespace

NotaFiscal::NotaFiscal(TNotasFiscais& lista) : lista_(&lista) {
  NFe.Emit.EnderEmit.nro = "SEM NUMERO";
  NFe.Ide.tpNF = tnSaida;
  NFe.Ide.indPag = ipVista;
  NFe.Ide.verProc = "KVTNFe";
  TKVTDFe* componente = lista.Componente();
  // Without a component the fixed presets above are all the note gets, and its writer's clock hook
  // stays unset.
  if (componente == nullptr) return;
  const TConfiguracoesNFe& c = componente->Configuracoes();
  NFe.Ide.modelo = c.Geral().ModeloDFCodigo();
  NFe.infNFe.SetVersao(VersaoDFToDbl(c.Geral().VersaoDF()));
  NFe.Ide.tpAmb = c.WebServices().Ambiente();
  NFe.Ide.tpEmis = c.Geral().FormaEmissao();
  if (const TKVTNFeDANFEClass* danfe = componente->DANFE()) NFe.Ide.tpImp = danfe->TipoDANFE();
  // The writer dates its checks by the component's clock.
  escritor_.Agora = [componente] { return componente->Agora(); };
}

TKVTDFe& NotaFiscal::Componente() const {
  TKVTDFe* componente = lista_->Componente();
  if (componente == nullptr) throw EKVTNFeException("Nota fiscal sem componente NF-e associado");
  return *componente;
}

TConfiguracoesNFe& NotaFiscal::Configuracoes() const { return Componente().Configuracoes(); }

std::string NotaFiscal::NumID() const { return core::SomenteNumeros(NFe.infNFe.ID, false); }

bool NotaFiscal::ProtocoloDaNota() const {
  const TProcNFe& p = NFe.procNFe;
  // Empty values are refused first, so that two missing digests cannot pass for equal ones.
  if (core::Trim(p.nProt).empty() || p.digVal.empty()) return false;
  const std::string chave = NumID();
  // The length test keeps a note without a key from matching a protocol without one.
  return chave.size() == 44 && core::SomenteNumeros(p.chNFe, false) == chave && p.tpAmb == NFe.Ide.tpAmb.Valor() &&
         MesmoDigest(p.digVal, NFe.signature.DigestValue);
}

void NotaFiscal::SetXMLOriginal(std::string_view xml) {
  xmlOriginal_ = ConteudoDocumentoUTF8(xml);
  xmlAssinado_ = Assinado(xmlOriginal_) ? xmlOriginal_ : std::string();
}

const std::string& NotaFiscal::XMLAssinado() {
  if (xmlAssinado_.empty()) Assinar();
  return xmlAssinado_;
}

void NotaFiscal::DefinirAssinada(std::string xmlAssinado) {
  SetXMLOriginal(xmlAssinado);
  xmlAssinado_ = xmlOriginal_;
  // Of the model's signature only the digest is refreshed here; ProtocoloDaNota compares it with
  // the protocol's.
  NFe.signature.DigestValue = ConteudoDe(xmlAssinado_, "DigestValue");
}

void NotaFiscal::LimparProtocolo() {
  // tpAmb keeps its value, but with nProt empty ProtocoloDaNota and AmbienteDivergente both answer
  // false before reading it.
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

void NotaFiscal::EnviarEmail(const std::string& sPara, const std::string& sAssunto,
                             const std::vector<std::string>& sMensagem, bool EnviaPDF,
                             const std::vector<std::string>* sCC, const std::vector<std::string>* Anexos,
                             const std::vector<std::string>* sReplyTo) {
  TKVTDFe& componente = Componente();
  if (componente.MAIL() == nullptr) throw EKVTNFeException("Componente KVTMail não associado");
  std::vector<std::string> anexos;
  if (Anexos != nullptr) anexos = *Anexos;
  std::string xml;
  GravarStream(xml);
  if (EnviaPDF) {
    if (TKVTNFeDANFEClass* danfe = componente.DANFE()) {
      danfe->ImprimirDANFEPDF(&NFe);
      // The path is composed here rather than returned by the print call, so it has to match the
      // file ImprimirDANFEPDF writes.
      anexos.push_back(danfe->PathPDF() + NumID() + "-nfe.pdf");
    }
  }
  componente.EnviarEmail(sPara, sAssunto, &sMensagem, sCC, &anexos, &xml, NumID() + "-nfe.xml", sReplyTo);
}

bool NotaFiscal::ConferirChaveAcesso() const { return nfe::ConferirChaveAcesso(NFe); }

void NotaFiscal::Imprimir() {
  TKVTNFeDANFEClass* danfe = Componente().DANFE();
  if (danfe == nullptr) throw EKVTNFeException("Componente DANFE não associado.");
  danfe->ImprimirDANFE(&NFe);
}

void NotaFiscal::ImprimirPDF() {
  TKVTNFeDANFEClass* danfe = Componente().DANFE();
  if (danfe == nullptr) throw EKVTNFeException("Componente DANFE não associado.");
  danfe->ImprimirDANFEPDF(&NFe);
}

// ---------------------------------------------------------------------------

TKVTDFe& TNotasFiscais::ComponenteObrigatorio() const {
  if (componente_ == nullptr) throw EKVTNFeException("Nota fiscal sem componente NF-e associado");
  return *componente_;
}

NotaFiscal& TNotasFiscais::Add() {
  // Notes are held by pointer, so references handed out stay valid when the vector grows or
  // shifts, until that note is removed.
  notas_.push_back(std::make_unique<NotaFiscal>(*this));
  return *notas_.back();
}

NotaFiscal& TNotasFiscais::Insert(int Index) {
  // Count() itself is accepted and appends: with 3 notes, Insert takes 0 to 3 where Delete takes 0
  // to 2.
  if (Index < 0 || Index > Count()) throw EKVTNFeException("Índice de nota fora da lista: " + std::to_string(Index));
  auto nova = notas_.insert(notas_.begin() + Index, std::make_unique<NotaFiscal>(*this));
  return **nova;
}

void TNotasFiscais::Delete(int Index) {
  if (Index < 0 || Index >= Count()) throw EKVTNFeException("Índice de nota fora da lista: " + std::to_string(Index));
  notas_.erase(notas_.begin() + Index);
}

NotaFiscal* TNotasFiscais::PorChave(const std::string& chave) {
  const std::string digitos = core::SomenteNumeros(chave, false);
  // Otherwise a text without digits would match the first note that has no key yet.
  if (digitos.empty()) return nullptr;
  for (auto& nota : notas_) {
    if (nota->NumID() == digitos) return nota.get();
  }
  return nullptr;
}

void TNotasFiscais::GerarNFe() {
  for (auto& nota : notas_) nota->GerarXML();
}

void TNotasFiscais::Assinar() {
  // Called for its exception: without a component even an empty list raises.
  ComponenteObrigatorio();
  for (auto& nota : notas_) nota->Assinar();
}

void TNotasFiscais::Validar() {
  ComponenteObrigatorio();
  for (auto& nota : notas_) nota->Validar();
}

// Every note examined by `verificar`; the failing notes' `erro`, one per line.
bool TNotasFiscais::Examinar(bool (NotaFiscal::*verificar)(), const std::string& (NotaFiscal::*erro)() const,
                             std::string& Erros) {
  bool todas = true;
  for (auto& nota : notas_) {
    if (!((*nota).*verificar)()) {
      // Read only after a failure, since a passed signature check leaves an earlier ErroValidacao
      // in place.
      Erros += ((*nota).*erro)() + "\r\n";
      todas = false;
    }
  }
  return todas;
}

bool TNotasFiscais::VerificarAssinatura(std::string& Erros) {
  Erros.clear();
  if (notas_.empty()) {
    Erros = "Nenhuma NFe carregada";
    return false;
  }
  return Examinar(&NotaFiscal::VerificarAssinatura, &NotaFiscal::ErroValidacao, Erros);
}

bool TNotasFiscais::ValidarRegrasdeNegocios(std::string& Erros) {
  Erros.clear();
  // Exceptions are not caught on this path, so one raised by a note's check ends the run, with
  // `Erros` holding the texts gathered so far.
  return Examinar(&NotaFiscal::ValidarRegrasdeNegocios, &NotaFiscal::ErroRegrasdeNegocios, Erros);
}

TKVTNFeDANFEClass& TNotasFiscais::VerificarDANFE() const {
  TKVTNFeDANFEClass* danfe = ComponenteObrigatorio().DANFE();
  if (danfe == nullptr) throw EKVTNFeException("Componente DANFE não associado.");
  return *danfe;
}

void TNotasFiscais::Imprimir() { VerificarDANFE().ImprimirDANFE(nullptr); }
void TNotasFiscais::ImprimirCancelado() { VerificarDANFE().ImprimirDANFECancelado(nullptr); }
void TNotasFiscais::ImprimirResumido() { VerificarDANFE().ImprimirDANFEResumido(nullptr); }
void TNotasFiscais::ImprimirPDF() { VerificarDANFE().ImprimirDANFEPDF(nullptr); }
void TNotasFiscais::ImprimirResumidoPDF() { VerificarDANFE().ImprimirDANFEResumidoPDF(nullptr); }

}  // namespace kvt::nfe
