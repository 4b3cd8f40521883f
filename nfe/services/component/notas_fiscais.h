#pragma once
// The notes a batch carries to the tax authority: each one's document
// model, the signed text that goes out, and what comes back (the protocol
// in NFe.procNFe and the authorised document nfeProc in XMLOriginal). The
// authorisation and consultation services read and fill these notes.

#include <memory>
#include <string>
#include <vector>

#include "nfe/model/document/nfe.h"
#include "nfe/services/component/regras_nfe.h"

namespace kvt::nfe {

class TKVTDFe;
class TNFeW;

class NotaFiscal {
 public:
  TNFe NFe;
  std::string XMLAssinado;  // the signed NFe element, as it is sent
  std::string XMLOriginal;  // the signed note, then its nfeProc once authorised
  std::string NomeArq;      // the file the note was loaded from or saved to
  std::string Msg;          // what the authority said of it, or why it stands apart
  // The authority's digest of the note differs from the note's own: the
  // protocol was kept, and the note needs a look before it is used.
  bool DigestDivergente = false;

  // The access key: the digits of infNFe's Id.
  std::string NumID() const;
  int cStat() const { return NFe.procNFe.cStat; }
  // The authority gave it its final word (authorised or denied).
  bool Confirmada() const { return CstatConfirmada(cStat()); }
  bool Processada() const { return Confirmada(); }

  // Writes the note with `escritor` (over this note's NFe) and signs it
  // with the component's certificate: XMLAssinado, XMLOriginal and the
  // model's signature DigestValue. A writer alert raises EKVTNFeException
  // with the alert lines; nothing is signed then.
  void Assinar(TKVTDFe& componente, TNFeW& escritor);
  // The same with a writer of default options.
  void Assinar(TKVTDFe& componente);
  // Takes a note already signed elsewhere (its NFe element).
  void DefinirAssinada(std::string xmlAssinado);

  // Empties what an earlier protocol wrote into the note.
  void LimparProtocolo();
};

class TNotasFiscais {
 public:
  // The component whose settings, certificate and files the notes use.
  explicit TNotasFiscais(TKVTDFe* componente = nullptr) : componente_(componente) {}
  TKVTDFe* Componente() const { return componente_; }

  // Signs every note; the first failure stops.
  void Assinar();
  // Checks every note against its schema; the first failure raises.
  void Validar();
  NotaFiscal& Add();
  void Clear() { notas_.clear(); }
  int Count() const { return static_cast<int>(notas_.size()); }
  NotaFiscal& operator[](int i) { return *notas_[static_cast<std::size_t>(i)]; }
  const NotaFiscal& operator[](int i) const { return *notas_[static_cast<std::size_t>(i)]; }
  // The first note whose key is the digits of `chave`; null when none.
  NotaFiscal* PorChave(const std::string& chave);

 private:
  TKVTDFe* componente_ = nullptr;
  std::vector<std::unique_ptr<NotaFiscal>> notas_;
};

}  // namespace kvt::nfe
