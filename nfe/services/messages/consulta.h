#pragma once
// The protocol consultation of one note by its access key: the request
// consSitNFe and the answer retConsSitNFe, with the note's protocol, a
// cancellation result (infCanc) and every event registered for the note.
// TRetCancNFe also reads a cancellation result standing alone.

#include <string>
#include <vector>

#include "core/types/date_time.h"
#include "nfe/model/codes/documento.h"
#include "nfe/model/xml/proc_nfe.h"
#include "nfe/services/messages/mensagens_comum.h"

namespace kvt::nfe {

class TConsSitNFe : public TPedidoNFe {
 public:
  TnfeTipoAmbiente tpAmb = taProducao;
  std::string chNFe;  // access key, 44 digits
  std::string Versao;

  bool GerarXML();
  // The digits of chNFe followed by "-ped-sit.xml".
  std::string ObterNomeArquivo() const;
};

class TRetCancNFe : public TRespostaComCabecalho {
 public:
  int cUF = 0;
  std::string chNFE;
  core::DateTime dhRecbto;
  std::string dhRecbtoFuso;
  std::string nProt;

  // Reads the first infCanc element of the text. Key, date and protocol
  // are read only for a cancelled note (cStat 101, 151 or 155).

  bool LerXml();
};

class TRetConsSitNFe : public TRespostaComCabecalho {
 public:
  // The answer's root. The synchronous batch submission's answer
  // (retEnviNFe) has the same shape and is read by naming its root here.
  std::string NomeRaiz = "retConsSitNFe";

  int cUF = 0;
  core::DateTime dhRecbto;
  std::string dhRecbtoFuso;
  std::string chNfe;
  // The protocol fields, read when cStat says the note has one.
  TProcNFe protNFe;
  // The cancellation result; its cStat is 0 when the answer had none.
  TRetCancNFe retCancNFe;
  // Every procEventoNFe of the answer, in document order, each as a
  // document of its own (declaring its namespace), for the event reader.
  // Replaced by every read.
  std::vector<std::string> procEventoNFe;
  std::string nRec;        // present in the synchronous batch answer
  std::string XMLprotNFe;  // the whole protNFe element, declaring its namespace

  bool LerXml();
};

}  // namespace kvt::nfe
