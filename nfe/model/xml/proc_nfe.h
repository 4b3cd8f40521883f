#pragma once
// TProcNFe holds the authority's protocol of a note and builds the nfeProc
// document an authorised NF-e is stored and exchanged as: the signed NFe
// element followed by its protNFe.
//
// GerarXML takes the note and the protocol texts as given (XML_NFe and
// XML_prot), or, when both are empty, gathers them: the note from the file
// PathNFe, the protocol from a saved receipt-query answer
// (PathRetConsReciNFe), from a saved status-query answer
// (PathRetConsSitNFe), or from its own fields. Every problem becomes an
// alert of Gerador and GerarXML returns false; it returns true only when
// it wrote the document.

#include <filesystem>
#include <string>

#include "core/types/date_time.h"
#include "nfe/model/codes/documento.h"
#include "nfe/model/text/fuso_horario.h"
#include "nfe/model/xml/gerador.h"

namespace kvt::nfe {

class TProcNFe {
 public:
  // The wrapper's own writer: the document and the alerts of GerarXML.
  TGerador Gerador;

  std::filesystem::path PathNFe;             // note file, when XML_NFe and XML_prot are empty
  std::filesystem::path PathRetConsReciNFe;  // saved receipt-query answer
  std::filesystem::path PathRetConsSitNFe;   // saved status-query answer

  TnfeTipoAmbiente tpAmb = taProducao;
  std::string verAplic;  // the authority's application version
  std::string chNFe;     // access key, 44 digits
  core::DateTime dhRecbto;
  std::string dhRecbtoFuso;  // the UTC offset dhRecbto was read with ("-03:00"); empty when not read
  std::string nProt;     // protocol number
  std::string digVal;    // digest of the note as received
  int cStat = 0;
  std::string xMotivo;
  std::string Versao;    // layout version of the wrapper, such as "4.00"

  std::string XML_NFe;   // the signed note (as read from a signed document: its original bytes)
  std::string XML_prot;  // the protNFe element

  // How the offset after dhRecbto is found when the protocol is built from
  // the fields (layouts from 3.10).
  TTimeZoneConf FusoHorario;

  // Copies every field but the writer.
  void Assign(const TProcNFe& origem);

  bool GerarXML();

 private:
  void ReunirTextos();
  std::string LerNota();
  void ExtrairChave(const std::string& nota);
  std::string ProtocoloDoRecibo();
  std::string ProtocoloDaSituacao();
  std::string ProtocoloDosCampos() const;
  void MontarDocumento();
};

}  // namespace kvt::nfe
