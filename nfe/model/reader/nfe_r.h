#pragma once
// TNFeR reads the XML of one NF-e, alone or inside the authorised document
// (nfeProc) with its protocol, into a document model TNFe: identification,
// parties, items with their products and taxes, totals, transport,
// billing, payment, the groups after them, the signature values, the
// NFC-e supplementary data and the protocol.
//
// A read starts from an empty model, so a reader kept for many documents
// never carries a value of one into the next. It checks no signature and
// recomputes no total, but it refuses what it cannot read faithfully: a
// text that is not an NF-e, a missing mandatory group, a number, date or
// code that is not one. Each refusal is an ErroLeituraNFe naming the group
// and the tag; a malformed XML text is an ErroXml of the parser.

#include <stdexcept>

#include "nfe/model/document/nfe.h"
#include "nfe/model/xml/leitor.h"

namespace kvt::nfe {

class ErroLeituraNFe : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TNFeR {
 public:
  // Binds the reader to the model it fills; the model must outlive it.
  explicit TNFeR(TNFe& nfe) : nfe_(&nfe) {}
  TNFeR(const TNFeR&) = delete;
  TNFeR& operator=(const TNFeR&) = delete;

  // The text to read goes into Leitor (SetArquivo or CarregarArquivo)
  // before LerXml.
  TLeitor Leitor;

  TNFe& NFe() { return *nfe_; }

  // Clears the model and reads Leitor's text into it. Returns true; every
  // failure throws, leaving in the model what was read before it.
  bool LerXml();

 private:
  TNFe* nfe_;
};

}  // namespace kvt::nfe
