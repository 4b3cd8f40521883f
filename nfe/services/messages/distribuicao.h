#pragma once
// The national distribution of the documents a company takes part in,
// numbered by NSU: the request distDFeInt (from the last NSU received, one
// NSU or one access key) and the answer retDistDFeInt, whose docZip
// elements each carry one compressed document: a note's or an event's
// summary, a complete authorised note or a complete authorised event.

#include <filesystem>
#include <string>
#include <vector>

#include "core/money/currency.h"
#include "core/types/date_time.h"
#include "nfe/model/codes/codigo_nfe.h"
#include "nfe/model/codes/documento.h"
#include "nfe/model/codes/eventos.h"
#include "nfe/model/codes/layouts.h"
#include "nfe/services/messages/mensagens_comum.h"

namespace kvt::nfe {
namespace nfeRetDistDFeInt {

// A note's summary, or the same fields of a complete note.
struct TresNFe {
  std::string chNFe;
  std::string CNPJCPF;
  std::string xNome;
  std::string IE;
  core::DateTime dhEmi;
  std::string dhEmiFuso;
  TnfeTipoNFe tpNF = tnEntrada;
  core::Currency vNF;
  std::string digVal;
  core::DateTime dhRecbto;
  std::string dhRecbtoFuso;
  std::string nProt;
  TSituacaoDFe cSitNFe = snAutorizado;
};

struct TresEvento {
  int cOrgao = 0;
  std::string CNPJCPF;
  std::string chNFe;
  core::DateTime dhEvento;
  std::string dhEventoFuso;
  CodigoNFe<TnfeTpEvento> tpEvento = teNaoMapeado;
  int nSeqEvento = 0;
  std::string xEvento;
  core::DateTime dhRecbto;
  std::string dhRecbtoFuso;
  std::string nProt;
};

struct TDetEventoCTe {
  std::string chCTe;
  TpcteModal modal = mdRodoviario;
  core::DateTime dhEmi;
  std::string dhEmiFuso;
  std::string nProt;
  core::DateTime dhRecbto;
  std::string dhRecbtoFuso;
};

struct TDetEventoEmit {
  std::string CNPJ;
  std::string IE;
  std::string xNome;
};

struct TprocEvento_DetEvento {
  std::string Versao;
  std::string DescEvento;
  std::string nProt;
  std::string xJust;
  std::string xCorrecao;
  TDetEventoCTe CTe;
  TDetEventoEmit emit;
};

struct TprocEvento_RetInfEvento {
  std::string Id;
  TnfeTipoAmbiente tpAmb = taProducao;
  std::string verAplic;
  int cOrgao = 0;
  int cStat = 0;
  std::string xMotivo;
  std::string chNFe;
  CodigoNFe<TnfeTpEvento> tpEvento = teNaoMapeado;
  std::string xEvento;
  int nSeqEvento = 0;
  std::string CNPJDest;
  std::string emailDest;
  int cOrgaoAutor = 0;
  core::DateTime dhRegEvento;
  std::string dhRegEventoFuso;
  std::string nProt;
};

// A complete authorised event: the request's fields, its detail and the
// authority's reply.
struct TprocEvento {
  std::string Id;
  int cOrgao = 0;
  TnfeTipoAmbiente tpAmb = taProducao;
  std::string CNPJ;
  std::string chNFe;
  core::DateTime dhEvento;
  std::string dhEventoFuso;
  CodigoNFe<TnfeTpEvento> tpEvento = teNaoMapeado;
  int nSeqEvento = 0;
  std::string verEvento;
  TprocEvento_DetEvento DetEvento;
  TprocEvento_RetInfEvento RetInfEvento;
};

struct TdocZipCollectionItem {
  std::string NSU;
  TSchemaNFe schema = kSchemaNaoIdentificado;
  std::string InfZip;  // the decompressed document, as its bytes (UTF-8)
  TresNFe resNFe;
  TresEvento resEvento;
  TprocEvento procEvento;
  // The document's element with an XML declaration in front.
  std::string XML;
};

}  // namespace nfeRetDistDFeInt

class TDistDFeInt : public TPedidoNFe {
 public:
  std::string Versao;
  TnfeTipoAmbiente tpAmb = taProducao;
  int cUFAutor = 0;  // 0: not sent
  std::string CNPJCPF;
  // The query, first that is set: one NSU, one key, or from the last NSU
  // received (an empty one asks from the start). NSUs are up to 15 digits.
  std::string ultNSU;
  std::string NSU;
  std::string chNFe;

  // The request inside its message element nfeDadosMsg.
  bool GerarXML();
  // The present moment as 14 digits followed by "-con-dist-dfe.xml".
  std::string ObterNomeArquivo() const;
};

class TRetDistDFeInt : public TRespostaComCabecalho {
 public:
  core::DateTime dhResp;
  std::string dhRespFuso;
  std::string ultNSU;  // as written, 15 digits
  std::string maxNSU;
  // Appended to by every read, never cleared.
  std::vector<nfeRetDistDFeInt::TdocZipCollectionItem> docZip;
  std::string XML;  // the whole answer given to the reader

  // Unlike the other readers, this one raises what goes wrong (a document
  // that does not decompress or exceeds the limits, a refused value); the
  // items read before stay. A missing root returns false.

  bool LerXml();
  bool LerXMLFromFile(const std::filesystem::path& caminhoArquivo);
};

}  // namespace kvt::nfe
