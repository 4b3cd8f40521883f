#pragma once
// The notes the NF-e component works on. Each note owns its document
// model, the writer that turns it into XML and the reader that fills it
// from XML, and keeps the texts and check results of that document: the
// text generated or loaded, the signed text that goes out, the writer's
// alerts and the errors of the schema, signature and business-rule checks.
// A note reaches its component (settings, certificate, files, DANFE)
// through its list. The authorisation and consultation services read the
// notes and write the authority's protocol back into them.

#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nfe/model/document/nfe.h"
#include "nfe/model/reader/nfe_r.h"
#include "nfe/services/component/regras_nfe.h"
#include "nfe/writer/nfe_w.h"

namespace kvt::nfe {

class TKVTDFe;
class TNotasFiscais;
class TConfiguracoesNFe;

class NotaFiscal {
 public:
  // A new note takes its presets from the list's component: model, layout,
  // environment and emission type from the settings, the printing kind
  // from the linked DANFE.
  explicit NotaFiscal(TNotasFiscais& lista);
  NotaFiscal(const NotaFiscal&) = delete;
  NotaFiscal& operator=(const NotaFiscal&) = delete;

  TNFe NFe;
  std::string NomeArq;  // the file the note was last loaded from or saved to
  std::string Msg;      // what the authority said of it, or why it stands apart
  // The authority's digest of the note differs from the note's own: the
  // protocol was kept, and the note needs a look before it is used.
  bool DigestDivergente = false;

  // The last text generated or loaded: UTF-8 with its declaration.
  const std::string& XMLOriginal() const { return xmlOriginal_; }
  // Takes `xml` as the note's text: brought to UTF-8 with the UTF-8
  // declaration in place of its own (bytes that are not UTF-8 read as
  // Windows-1252 when no other encoding is declared); a signed text also
  // becomes XMLAssinado, any other empties it.
  void SetXMLOriginal(std::string_view xml);
  // The signed text; a note not signed yet is signed first.
  const std::string& XMLAssinado();
  // The signed text as it stands, empty when the note is not signed.
  const std::string& XMLAssinadoAtual() const { return xmlAssinado_; }
  void SetXMLAssinado(std::string xml) { xmlAssinado_ = std::move(xml); }
  // Takes a note already signed elsewhere (its NFe element).
  void DefinirAssinada(std::string xmlAssinado);

  const std::string& Alertas() const { return alertas_; }
  const std::string& ErroValidacao() const { return erroValidacao_; }
  const std::string& ErroValidacaoCompleto() const { return erroValidacaoCompleto_; }
  const std::string& ErroRegrasdeNegocios() const { return erroRegrasdeNegocios_; }

  // The access key: the digits of infNFe's Id.
  std::string NumID() const;
  int cStat() const { return NFe.procNFe.cStat; }
  // The note carries the authority's protocol of its own key, environment
  // and digest: a number, the note's key, the note's tpAmb and a digest
  // equal to its signature's.
  // Only such a protocol speaks for the note; a status alone (a
  // consultation without protNFe, an answer about another key) does not.
  bool ProtocoloDaNota() const;
  // Authorised or denied by a protocol of the note (the statuses of
  // CstatConfirmada).
  bool Confirmada() const { return CstatConfirmada(cStat()) && ProtocoloDaNota(); }
  // Authorised for use (100, or 150 out of time) by a protocol of the note.
  bool Autorizada() const { return (cStat() == 100 || cStat() == 150) && ProtocoloDaNota(); }
  // The note carries a numbered protocol of the other environment (tpAmb):
  // it speaks for no document of this one.
  bool AmbienteDivergente() const { return !NFe.procNFe.nProt.empty() && NFe.procNFe.tpAmb != NFe.Ide.tpAmb.Valor(); }
  // Denied for use (CstatDenegada) by a protocol of the note.
  bool Denegada() const { return CstatDenegada(cStat()) && ProtocoloDaNota(); }
  bool Processada() const { return CstatProcessado(cStat()); }
  bool Cancelada() const { return CstatCancelada(cStat()); }

  // The writer over NFe (the settings are copied into it at every run; a
  // test may pin its clock and draw here).
  TNFeW& Escritor() { return escritor_; }
  TNotasFiscais& Lista() const { return *lista_; }

  // Writes the model as XML with the settings' options and time zone;
  // XMLOriginal takes the text, Alertas the writer's alerts. A note saved
  // before whose key changed gets the default name in the same folder.
  std::string GerarXML();
  // The model in the TXT layout of its version.
  std::string GerarTXT();

  // Checks the emitter against the certificate, generates and signs the
  // note (the signature read back into the model); an NFC-e gets its QR
  // code and consultation address. A note whose written text still carries
  // a signature that verifies (a signed note loaded and not changed) keeps
  // it: a loaded one leaves exactly as it was loaded. Saved when the
  // settings say so.
  void Assinar();
  // Schema validation of the NFe element; EKVTNFeException on failure,
  // ErroValidacao and ErroValidacaoCompleto left set.
  void Validar();
  // False with ErroValidacao when the signature does not hold.
  bool VerificarAssinatura();
  // The business rules at the component's clock; false with their texts in
  // ErroRegrasdeNegocios.
  bool ValidarRegrasdeNegocios();
  // Whether the access key in infNFe's Id is made of the note's own fields
  // (the check digit aside).
  bool ConferirChaveAcesso() const;

  // The full name of the note's file: `NomeArquivo` (default: key +
  // "-nfe.xml"), under `PathArquivo` unless it names its own folder, else
  // under the settings' NF-e folder.
  std::string CalcularNomeArquivoCompleto(std::string NomeArquivo = {}, std::string PathArquivo = {});
  bool GravarXML(const std::string& NomeArquivo = {}, const std::string& PathArquivo = {});
  bool GravarTXT(const std::string& NomeArquivo = {}, const std::string& PathArquivo = {});
  // `AStream` takes the bytes of XMLOriginal (generated first when empty).
  bool GravarStream(std::string& AStream);

  // Loads an XML text into the model; XMLOriginal (and XMLAssinado for a
  // signed text) takes it. Reader and parser errors pass through.
  bool LerXML(std::string_view AXML);
  std::string XML() const { return xmlOriginal_; }
  void SetXML(std::string_view AXML) { LerXML(AXML); }

  // The note as INI text and back (from text only, never a file name). The
  // INI carries the access key: a note without one is generated first.
  bool LerArqIni(std::string_view AIniString);
  std::string GerarNFeIni();

  void EnviarEmail(const std::string& sPara, const std::string& sAssunto, const std::vector<std::string>& sMensagem,
                   bool EnviaPDF, const std::vector<std::string>* sCC = nullptr,
                   const std::vector<std::string>* Anexos = nullptr,
                   const std::vector<std::string>* sReplyTo = nullptr);
  void Imprimir();
  void ImprimirPDF();

  // Empties what an earlier protocol wrote into the note.
  void LimparProtocolo();

 private:
  TKVTDFe& Componente() const;
  TConfiguracoesNFe& Configuracoes() const;
  const std::string& DocumentoNFe() const;
  // Runs the writer with the settings; `txt` also writes the TXT layout.
  void Gerar(bool txt);
  // GerarXML, unless the last run was GerarXML's and read exactly what a
  // run now would read: then its text stands as it is.
  void GerarXMLSeMudou();
  // Takes a signed text that is the serialisation of a parsed document as
  // its own NFe document when the NFe element is its root.
  void LembrarDocumentoNFe();

  // What the writer read in the last run of GerarXML (the model as the run
  // left it, the writer's settings, the year of its clock) and the text it
  // wrote: the same reads give the same text.
  struct EscritaAnterior {
    TNFe modelo;
    TGeradorOpcoes gerador;
    std::string prefixo;
    std::string ignorarTagNivel;
    nfeNFeW::TGeradorOpcoes opcoes;
    TTimeZoneConf fuso;
    int ano = 0;
    std::string texto;
    bool assinado = false;  // whether the text carries a signature
  };
  // The writer's settings and clock as a run would read them now, the
  // model aside.
  bool MesmosAjustes(const EscritaAnterior& anterior) const;

  TNotasFiscais* lista_;
  TNFeW escritor_{NFe};
  TNFeR leitor_{NFe};
  std::string xmlOriginal_;
  std::string xmlAssinado_;
  std::string xmlLido_;  // the signed text as loaded, left as it is while the note is unchanged
  std::string alertas_;
  std::string erroValidacao_;
  std::string erroValidacaoCompleto_;
  std::string erroRegrasdeNegocios_;
  std::optional<EscritaAnterior> escritaAnterior_;
  // The last NFe element cut out, and the text it was cut from.
  mutable std::string documentoNFe_;
  mutable std::string fonteDocumentoNFe_;
};

class TNotasFiscais {
 public:
  // The component whose settings, certificate and files the notes use.
  explicit TNotasFiscais(TKVTDFe* componente = nullptr) : componente_(componente) {}
  TKVTDFe* Componente() const { return componente_; }

  NotaFiscal& Add();
  NotaFiscal& Insert(int Index);
  void Clear() { notas_.clear(); }
  void Delete(int Index);
  int Count() const { return static_cast<int>(notas_.size()); }
  NotaFiscal& operator[](int i) { return *notas_.at(static_cast<std::size_t>(i)); }
  const NotaFiscal& operator[](int i) const { return *notas_.at(static_cast<std::size_t>(i)); }
  // The first note whose key is the digits of `chave`; null when none.
  NotaFiscal* PorChave(const std::string& chave);

  void GerarNFe();
  // Signs every note; the first failure stops.
  void Assinar();
  // Checks every note against its schema; the first failure raises.
  void Validar();
  // Every note examined; the failing notes' texts, one per line, in Erros.
  // An empty list is false with "Nenhuma NFe carregada".
  bool VerificarAssinatura(std::string& Erros);
  // Every note examined; true when none broke a rule (also for no note).
  bool ValidarRegrasdeNegocios(std::string& Erros);

  // Loads the NF-e documents of a text (NFe, nfeProc or procNFe, one after
  // the other): one note each. A document that cannot be read raises, its
  // note removed. True when the list holds any note afterwards.
  bool LoadFromString(std::string_view AXMLString, bool AGerarNFe = false);
  bool LoadFromFile(const std::string& CaminhoArquivo, bool AGerarNFe = false);
  bool LoadFromStream(std::istream& AStream, bool AGerarNFe = false);
  bool LoadFromIni(std::string_view AIniString);
  std::string GerarIni();

  bool GravarXML(const std::string& APathNomeArquivo = {});
  bool GravarTXT(const std::string& APathNomeArquivo = {});

  void Imprimir();
  void ImprimirCancelado();
  void ImprimirResumido();
  void ImprimirPDF();
  void ImprimirResumidoPDF();

 private:
  TKVTDFe& ComponenteObrigatorio() const;
  bool Examinar(bool (NotaFiscal::*verificar)(), const std::string& (NotaFiscal::*erro)() const, std::string& Erros);
  class TKVTNFeDANFEClass& VerificarDANFE() const;

  TKVTDFe* componente_ = nullptr;
  std::vector<std::unique_ptr<NotaFiscal>> notas_;
};

}  // namespace kvt::nfe
