#pragma once
// The messages of the first steps of authorisation: the service-status
// query (consStatServ and its answer retConsStatServ), the answer to a
// batch submission (retEnviNFe, with the batch's receipt), and the query of
// a batch's result by its receipt (consReciNFe and retConsReciNFe, one
// protocol per note of the batch).

#include <string>
#include <vector>

#include "core/types/date_time.h"
#include "nfe/model/codes/documento.h"
#include "nfe/services/messages/mensagens_comum.h"

namespace kvt::nfe {

class TConsStatServ : public TPedidoNFe {
 public:
  TnfeTipoAmbiente tpAmb = taProducao;
  int cUF = 0;         // IBGE code of the state asked
  std::string Versao;  // the service's version, as the service table gives it

  bool GerarXML();
  // The present moment as 14 digits followed by "-ped-sta.xml".
  std::string ObterNomeArquivo() const;
};

class TRetConsStatServ : public TRespostaComCabecalho {
 public:
  int cUF = 0;
  core::DateTime dhRecbto;
  std::string dhRecbtoFuso;  // the UTC offset dhRecbto was written with
  int tMed = 0;              // average answer time, in seconds
  core::DateTime dhRetorno;
  std::string dhRetornoFuso;
  std::string xObs;

  bool LerXml();
};

struct TInfREC {
  std::string nRec;  // the batch's receipt number
  core::DateTime dhRecbto;
  std::string dhRecbtoFuso;
  int tMed = 0;
};

class TretEnvNFe : public TRespostaComCabecalho {
 public:
  int cUF = 0;
  TInfREC infRec;

  bool LerXml();
};

class TConsReciNFe : public TPedidoNFe {
 public:
  TnfeTipoAmbiente tpAmb = taProducao;
  std::string nRec;  // receipt number, 15 digits
  std::string Versao;

  bool GerarXML();
  // The digits of nRec followed by "-ped-rec.xml".
  std::string ObterNomeArquivo() const;
};

// One note's protocol in a batch result.
struct TProtNFeCollectionItem {
  TnfeTipoAmbiente tpAmb = taProducao;
  std::string verAplic;
  std::string chNFe;
  core::DateTime dhRecbto;
  std::string dhRecbtoFuso;
  std::string nProt;
  std::string digVal;
  int cStat = 0;
  std::string xMotivo;
  // The whole protNFe element, declaring the namespace it stands in, as
  // the authorised document wraps the note with it.
  std::string XMLprotNFe;
};

class TRetConsReciNFe : public TRespostaComCabecalho {
 public:
  std::string nRec;
  int cUF = 0;
  int cMsg = 0;
  std::string xMsg;
  // Appended to by every read (batch processed, cStat 104), never cleared.
  std::vector<TProtNFeCollectionItem> ProtNFe;

  bool LerXML();
};

}  // namespace kvt::nfe
