#pragma once
// TNFeW writes one NF-e document model (TNFe) as the XML text of an NF-e
// (model 55) or NFC-e (model 65) of layout 2.00, 3.00, 3.10 or 4.00,
// through its own TGerador. Writing never stops on bad data: each problem
// becomes a line of Gerador.ListaDeAlertas and the document is still
// written in full; GerarXml returns false when any alert was raised.
//
// The writer changes the model only where the document needs a value the
// model does not hold yet, and only in PrepararModelo (which GerarXml
// runs first):
//  - infNFe.ID, Ide.cDV and Ide.cNF take the access key built for the note
//    (a cNF of 0 or -1 is replaced by the code drawn for it, and one of -2
//    by the code taken from the note's identity, the same at every run);
//  - IPI.cEnq of an item whose IPI group is written becomes "999" when empty;
//  - before layout 3.10, Dest.indIEDest becomes inContribuinte (that
//    layout has no such field, and a reader of it assumes a taxpayer).
// Nothing else in the model changes: the signature block is written from a
// copy, and the homologation texts replace model values only in the text.
//
// A signed note read from a document (the reader keeps its original text
// in procNFe.XML_NFe) and not changed since is written as that text, with
// the authority's protocol as it came: none of the normalisations below
// applies to it, and the model is left as it is.

#include <functional>
#include <string>

#include "core/types/date_time.h"
#include "nfe/model/document/nfe.h"
#include "nfe/model/fiscal/montar_chave.h"
#include "nfe/model/text/fuso_horario.h"
#include "nfe/model/xml/gerador.h"
#include "nfe/writer/opcoes_nfe_w.h"

namespace kvt::nfe {

class TNFeW {
 public:
  using Relogio = std::function<core::DateTime()>;

  // The model is the caller's and must outlive the writer.
  explicit TNFeW(TNFe& nfe);

  TGerador Gerador;
  nfeNFeW::TGeradorOpcoes Opcoes;
  // How the UTC offset after each date-time is found. A value of this
  // writer: no other document's setting can change it mid-run.
  TTimeZoneConf FusoHorario;
  // Today's date for the checks of numbers that carry a year (DI, RE,
  // drawback): only its year is read. The machine's clock unless a test
  // pins it.
  Relogio Agora;
  // Source of the numeric code cNF of a note without one; cryptographic
  // unless a test pins it.
  SorteioUniforme Sorteio = SorteioCriptografico;

  TNFe& NFe() { return nfe_; }
  const TNFe& NFe() const { return nfe_; }

  // Set by each run: whether rates are written with four decimals (from
  // layout 3.10), and the layout version as "4.00".
  bool Usar_tcDe4() const { return usarDe4_; }
  const std::string& Versao() const { return versao_; }

  // Builds the access key and applies the changes to the model listed
  // above. Throws EKVTDFeException when Ide.cNF is below -2.
  void PrepararModelo();

  // Clears the alerts and the text, prepares the model and writes the
  // whole document into Gerador.ArquivoFormatoXML and, with
  // Opcoes.GerarTXTSimultaneamente, its TXT image into
  // Gerador.ArquivoFormatoTXT (empty for a version without a TXT layout).
  // True when no alert was raised. The exception of PrepararModelo passes through, with nothing
  // written.
  bool GerarXml();

  // The digits of infNFe.ID followed by "-nfe.xml".
  std::string ObterNomeArquivo() const;

 private:
  void LerVersao();
  void UsarEsquema();
  std::string TXTDaNotaLida() const;

  TNFe& nfe_;
  bool usarDe4_ = false;
  std::string versao_;
};

}  // namespace kvt::nfe
