#pragma once
// Three national services: the query of the notes addressed to a company
// (consNFeDest / retConsNFeDest), the download of complete authorised notes
// by key (downloadNFe / retDownloadNFe, which rebuilds each note's
// authorised document from the plain or compressed forms the service
// returns), and the administration of the NFC-e security code
// (admCscNFCe / retAdmCscNFCe).

#include <filesystem>
#include <string>
#include <vector>

#include "core/types/date_time.h"
#include "nfe/model/codes/codigo_nfe.h"
#include "nfe/model/codes/documento.h"
#include "nfe/model/codes/eventos.h"
#include "nfe/services/messages/mensagens_comum.h"

namespace kvt::nfe {
namespace nfeRetConsNFeDest {

// The summary of a note or of its cancellation.
struct TresNFe {
  core::DateTime dhRecbto;
  std::string dhRecbtoFuso;
  core::DateTime dEmi;
  TnfeTipoNFe tpNF = tnEntrada;
  std::string digVal;
  std::string chNFe;
  double vNF = 0;
  std::string xNome;
  std::string CNPJCPF;
  std::string IE;
  TnfeSituacaoManifDest cSitConf = smdSemManifestacao;
  std::string NSU;
  TSituacaoDFe cSitNFe = snAutorizado;
};
using TresCanc = TresNFe;

struct TresCCe {
  core::DateTime dhRecbto;
  std::string dhRecbtoFuso;
  TnfeTipoNFe tpNF = tnEntrada;
  std::string chNFe;
  core::DateTime dhEvento;
  std::string dhEventoFuso;
  std::string xCorrecao;
  CodigoNFe<TnfeTpEvento> tpEvento = teNaoMapeado;
  std::string descEvento;
  std::string NSU;
  int nSeqEvento = 0;
};

struct TRetCollectionItem {
  TresNFe resNFe;
  TresCanc resCanc;
  TresCCe resCCe;
};

}  // namespace nfeRetConsNFeDest

class TConsNFeDest : public TPedidoNFe {
 public:
  TnfeTipoAmbiente tpAmb = taProducao;
  std::string CNPJ;
  TnfeIndicadorNFe indNFe = inTodas;
  TnfeIndicadorEmissor indEmi = ieTodos;
  std::string ultNSU;  // up to 15 digits; empty asks from 0
  std::string Versao;

  bool GerarXML();
  // The present moment as 14 digits followed by "-con-nfe-dest.xml".
  std::string ObterNomeArquivo() const;
};

class TRetConsNFeDest : public TRespostaComCabecalho {
 public:
  core::DateTime dhResp;
  std::string dhRespFuso;
  TnfeIndicadorContinuacao indCont = icNaoPossuiMaisDocumentos;
  std::string ultNSU;
  // Appended to by every read; a successful read leaves at least one item.
  std::vector<nfeRetConsNFeDest::TRetCollectionItem> ret;
  std::string XML;  // the whole answer given to the reader

  bool LerXml();
};

class TDownloadNFe : public TPedidoNFe {
 public:
  TnfeTipoAmbiente tpAmb = taProducao;
  std::string CNPJ;
  std::vector<std::string> Chaves;  // 1 to 10 access keys
  std::string Versao;

  bool GerarXML();
  // The present moment as 14 digits followed by "-ped-down-nfe.xml".
  std::string ObterNomeArquivo() const;
};

struct TRetNFeCollectionItem {
  std::string chNFe;
  int cStat = 0;
  std::string xMotivo;
  // The note's authorised document (nfeProc), without XML declaration.
  std::string procNFe;
  core::DateTime dhEmi;
  std::string dhEmiFuso;
  std::string NFeZip;      // the decompressed note or authorised document
  std::string ProtNFeZip;  // the decompressed protocol
};

class TRetDownloadNFe : public TRespostaComCabecalho {
 public:
  core::DateTime dhResp;
  std::string dhRespFuso;
  // Appended to by every read, never cleared.
  std::vector<TRetNFeCollectionItem> retNFe;
  std::string XML;  // the whole answer given to the reader

  bool LerXml();
  bool LerXMLFromFile(const std::filesystem::path& caminhoArquivo);
};

class TAdmCSCNFCe : public TPedidoNFe {
 public:
  std::string Versao;
  TnfeTipoAmbiente tpAmb = taProducao;
  TnfeIndOperacao indOP = ioConsultaCSC;
  std::string raizCNPJ;  // the first 8 digits of the company's CNPJ
  int idCsc = 0;
  std::string codigoCsc;  // the code to revoke

  bool GerarXML();
  // The present moment as 14 digits followed by "-ped-csc.xml".
  std::string ObterNomeArquivo() const;
};

struct TRetdadosCscCollectionItem {
  int idCsc = 0;
  std::string codigoCsc;
};

class TRetAdmCSCNFCe : public TRespostaNFe {
 public:
  std::string versao;
  TnfeTipoAmbiente tpAmb = taProducao;
  TnfeIndOperacao indOP = ioConsultaCSC;
  int cStat = 0;
  std::string xMotivo;
  // Appended to by every read; a successful read leaves at least one item.
  std::vector<TRetdadosCscCollectionItem> dadosCsc;

  bool LerXml();
};

}  // namespace kvt::nfe
