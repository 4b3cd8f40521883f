#pragma once
// The consultation of one note by its access key (consSitNFe): the
// authority's protocol of it, an old-style cancellation, and the events it
// holds for it. When the component holds the same note, the protocol is
// written into it as a batch result would write it; a cancelled note keeps
// its authorised document and protocol number, takes the cancelled status,
// and the document with its events goes into RetNFeDFe.

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "nfe/services/calls/autorizacao.h"
#include "nfe/services/messages/consulta.h"

namespace kvt::nfe {

// The parts of a registered event the consultation reports.
struct TEventoConsultado {
  std::string tpEvento;
  int nSeqEvento = 0;
  int cStat = 0;
  std::string xMotivo;
  std::string nProt;
  core::DateTime dhRegEvento;
  std::string dhRegEventoFuso;
  std::string XML;  // the procEventoNFe element, as the answer holds it
};

class TNFeConsulta : public TNFeServicoNotas {
 public:
  TNFeConsulta(TKVTDFe& AOwner, TNotasFiscais& ANotasFiscais);

  void Clear() override;

  const std::string& NFeChave() const { return FNFeChave; }
  // Takes the digits of `valor`; a text that is no valid key raises
  // "Chave \"<valor>\" inválida." and keeps the key held.
  void SetNFeChave(const std::string& valor);

  const std::string& Protocolo() const { return FProtocolo; }
  core::DateTime DhRecbto() const { return FDhRecbto; }
  const std::string& XMotivo() const { return FXMotivo; }
  const std::string& versao() const { return Fversao; }
  const std::string& verAplic() const { return FverAplic; }
  TnfeTipoAmbiente TpAmb() const { return FTpAmb; }
  int cStat() const { return FcStat; }
  int cUF() const { return FcUF; }
  const std::string& RetNFeDFe() const { return FRetNFeDFe; }
  const TProcNFe& protNFe() const { return FprotNFe; }
  const TRetCancNFe& retCancNFe() const { return *FretCancNFe; }
  const std::vector<TEventoConsultado>& procEventoNFe() const { return FprocEventoNFe; }

 protected:
  std::string NomeClasse() const override { return "TNFeConsulta"; }
  void DefinirURL() override;
  void DefinirServicoEAction() override;
  void DefinirDadosMsg() override;
  bool TratarResposta() override;
  std::string MontarMsgLog() override;
  std::string MontarCUFSoap() override;
  std::string MontarPrefixoArquivo() override;

 private:
  // EKVTDFeResultadoIncerto when a key the answer names is not the one asked.
  void ExigirMesmaChave(std::initializer_list<std::string_view> chaves) const;
  void AtualizarNota(const TRetConsSitNFe& r, bool cancelada, bool sucesso);

  std::string FNFeChave;
  std::string FProtocolo;
  core::DateTime FDhRecbto;
  std::string FXMotivo;
  std::string Fversao;
  std::string FverAplic;
  int FcStat = 0;
  std::string FRetNFeDFe;
  TProcNFe FprotNFe;
  std::unique_ptr<TRetCancNFe> FretCancNFe = std::make_unique<TRetCancNFe>();
  std::vector<TEventoConsultado> FprocEventoNFe;
};

}  // namespace kvt::nfe
