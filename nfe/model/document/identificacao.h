#pragma once
// Identification of a note: the infNFe attributes (access key and layout
// version) and the ide group with the documents it refers to.

#include <string>
#include <vector>

#include "core/types/date_time.h"
#include "nfe/model/codes/documento.h"

namespace kvt::nfe {

class TInfNFe {
 public:
  std::string ID;  // "NFe" followed by the 44-digit access key

  // The layout version (2.00, 3.10, 4.00). A version never set, or not
  // positive, reads as 2.00, the oldest layout the system knows.
  double Versao() const { return versao_ > 0 ? versao_ : 2.0; }
  void SetVersao(double versao) { versao_ = versao; }
  // The attribute text of the version: versao="4.00".
  std::string VersaoStr() const;

  bool operator==(const TInfNFe& outro) const { return ID == outro.ID && Versao() == outro.Versao(); }

 private:
  double versao_ = 0;
};

// Referenced paper note (model 1/1A).
struct TRefNF {
  int cUF = 0;
  std::string AAMM;
  std::string CNPJ;
  int modelo = 0;
  int serie = 0;
  int nNF = 0;
  bool operator==(const TRefNF&) const = default;
};

// Referenced rural producer's note.
struct TRefNFP {
  int cUF = 0;
  std::string AAMM;
  std::string CNPJCPF;
  std::string IE;
  std::string modelo;
  int serie = 0;
  int nNF = 0;
  bool operator==(const TRefNFP&) const = default;
};

// Referenced fiscal-printer coupon.
struct TRefECF {
  CodigoNFe<TnfeECFModRef> modelo = ECFModRefVazio;
  std::string nECF;
  std::string nCOO;
  bool operator==(const TRefECF&) const = default;
};

struct TNFrefCollectionItem {
  std::string refNFe;  // access key of a referenced NF-e
  std::string refCTe;  // access key of a referenced CT-e
  std::string refNFeSig;  // access key of a referenced NF-e with its numeric code zeroed, for secrecy
  TRefNF RefNF;
  TRefNFP RefNFP;
  TRefECF RefECF;
  bool operator==(const TNFrefCollectionItem&) const = default;
};
using TNFrefCollection = std::vector<TNFrefCollectionItem>;

struct TIde {
  int cUF = 0;  // IBGE state code
  int cNF = 0;  // numeric code of the access key
  std::string natOp;
  CodigoNFe<TnfeIndicadorPagamento> indPag = ipVista;
  int modelo = 0;  // 55 or 65
  int serie = 0;
  int nNF = 0;
  // Emission, and leaving or entry, as local times of the document. From
  // layout 3.10 on they travel with their UTC offset, kept beside them
  // ("-03:00"); an empty offset means the document stated none and the
  // writer takes it from its time-zone setting.
  core::DateTime dEmi;
  std::string dEmiFuso;
  core::DateTime dSaiEnt;
  std::string dSaiEntFuso;
  core::DateTime hSaiEnt;  // time of leaving, layouts before 3.10
  CodigoNFe<TnfeTipoNFe> tpNF = tnEntrada;
  CodigoNFe<TnfeDestinoOperacao> idDest = doInterna;
  int cMunFG = 0;  // IBGE municipality code
  TNFrefCollection NFref;
  CodigoNFe<TnfeTipoImpressao> tpImp = tiSemGeracao;
  CodigoNFe<TnfeTipoEmissao> tpEmis = teNormal;
  int cDV = 0;  // check digit of the access key
  CodigoNFe<TnfeTipoAmbiente> tpAmb = taProducao;
  CodigoNFe<TnfeFinalidadeNFe> finNFe = fnNormal;
  CodigoNFe<TnfeConsumidorFinal> indFinal = cfNao;
  CodigoNFe<TnfePresencaComprador> indPres = pcNao;
  // Sale through an intermediary's platform: "0" no, "1" yes, empty when
  // the document does not say (before layout 4.00 it cannot).
  std::string indIntermed;
  CodigoNFe<TnfeProcessoEmissao> procEmi = peAplicativoContribuinte;
  std::string verProc;
  core::DateTime dhCont;  // entry into contingency
  std::string dhContFuso;
  std::string xJust;      // reason for contingency
  bool operator==(const TIde&) const = default;
};

}  // namespace kvt::nfe
