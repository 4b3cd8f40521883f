#pragma once
// The voiding of a range of skipped note numbers: the request inutNFe with
// its computed identifier (also read back from a stored request or a
// processed-voiding file) and the answer retInutNFe.

#include <filesystem>
#include <string>
#include <string_view>

#include "core/types/date_time.h"
#include "nfe/model/codes/documento.h"
#include "nfe/model/xml/signature.h"
#include "nfe/services/messages/mensagens_comum.h"

namespace kvt::nfe {

class TRetInutNFe : public TRespostaComCabecalho {
 public:
  std::string Id;  // the request's identifier, from a processed-voiding file
  std::string xJust;
  int cUF = 0;
  int ano = 0;
  std::string CNPJ;
  int Modelo = 0;
  int Serie = 0;
  int nNFIni = 0;
  int nNFFin = 0;
  core::DateTime dhRecbto;
  std::string dhRecbtoFuso;
  std::string nProt;

  // The answer retInutNFe, else the first infInut of the text.

  bool LerXml();
  // Every field but versao and the reader.
  void AssignCampos(const TRetInutNFe& origem);
};

class TinutNFe : public TPedidoNFe {
 public:
  TLeitor Leitor;  // used by LerXMLFromString
  TnfeTipoAmbiente tpAmb = taProducao;
  int cUF = 0;
  int ano = 0;       // four digits or two; GerarXML leaves two
  std::string CNPJ;  // formatting characters allowed
  int modelo = 0;
  int serie = 0;
  int nNFIni = 0;
  int nNFFin = 0;
  std::string xJust;
  std::string ID;  // computed by GerarXML, read by LerXMLFromString
  std::string Versao;
  TRetInutNFe RetInutNFe;  // filled by LerXMLFromString
  TSignature signature;    // written by GerarXML when its URI is set

  bool GerarXML();
  // The digits of ID followed by "-ped-inu.xml".
  std::string ObterNomeArquivo() const;
  // A stored request, or a processed-voiding file (request and answer),
  // read back. False when the text holds neither an answer nor a request.
  bool LerXMLFromString(const std::string& xml);
  bool LerXML(const std::filesystem::path& caminhoArquivo);

 private:
  void GerarID();
};

}  // namespace kvt::nfe
