#pragma once
// The voiding of a range of note numbers that will never be used
// (inutNFe): the request is written, signed and checked against its schema
// before it goes; when the authority voids the range (102) the proof, the
// signed request beside the answer (ProcInutNFe), is built and named, and
// written when the settings save documents. A refusal (563 for a range
// already voided included) leaves no proof. An answer lost or unreadable
// comes out as an uncertain outcome: the range may be voided already.

#include <string>

#include "core/types/date_time.h"
#include "nfe/services/calls/nfe_web_service.h"

namespace kvt::nfe {

class TNFeInutilizacao : public TNFeWebService {
 public:
  explicit TNFeInutilizacao(TKVTDFe& AOwner);

  void Clear() override;

  const std::string& ID() const { return FID; }
  const std::string& Protocolo() const { return FProtocolo; }
  int Modelo() const { return FModelo; }
  void SetModelo(int v) { FModelo = v; }
  int Serie() const { return FSerie; }
  void SetSerie(int v) { FSerie = v; }
  const std::string& CNPJ() const { return FCNPJ; }
  void SetCNPJ(const std::string& v) { FCNPJ = v; }
  int Ano() const { return FAno; }
  void SetAno(int v) { FAno = v; }
  int NumeroInicial() const { return FNumeroInicial; }
  void SetNumeroInicial(int v) { FNumeroInicial = v; }
  int NumeroFinal() const { return FNumeroFinal; }
  void SetNumeroFinal(int v) { FNumeroFinal = v; }
  const std::string& Justificativa() const { return FJustificativa; }
  // Trimmed; an empty text or one under 15 characters raises the
  // component's error and keeps the justification held.
  void SetJustificativa(const std::string& valor);

  const std::string& versao() const { return Fversao; }
  const std::string& verAplic() const { return FverAplic; }
  const std::string& xMotivo() const { return FxMotivo; }
  TnfeTipoAmbiente TpAmb() const { return FTpAmb; }
  int cStat() const { return FcStat; }
  int cUF() const { return FcUF; }
  core::DateTime dhRecbto() const { return FdhRecbto; }
  const std::string& XML_ProcInutNFe() const { return FXML_ProcInutNFe; }
  // The proof's file; empty unless the authority voided the range.
  const std::string& NomeArquivo() const { return FNomeArquivo; }

 protected:
  std::string NomeClasse() const override { return "TNFeInutilizacao"; }
  void DefinirURL() override;
  void DefinirServicoEAction() override;
  void DefinirDadosMsg() override;
  void GravarEnvio() override;
  bool TratarResposta() override;
  void GravarResposta() override;
  std::string MontarMsgLog() override;
  std::string MontarPrefixoArquivo() override;

 private:
  std::string PastaInutilizacao();

  std::string FID;
  std::string FProtocolo;
  int FModelo = 55;
  int FSerie = 0;
  std::string FCNPJ;
  int FAno = 0;
  int FNumeroInicial = 0;
  int FNumeroFinal = 0;
  std::string FJustificativa;
  std::string Fversao;
  std::string FverAplic;
  std::string FxMotivo;
  TnfeTipoAmbiente FTpAmb = taHomologacao;
  int FcStat = 0;
  int FcUF = 0;
  core::DateTime FdhRecbto;
  std::string FXML_ProcInutNFe;
  std::string FNomeArquivo;
};

}  // namespace kvt::nfe
