#pragma once
// The authorisation of notes: TNFeRecepcao sends the notes of the list as
// one batch (enviNFe), asynchronous, synchronous or gzip-compressed, and
// is answered with a receipt (103) or, synchronously, with the note's
// protocol (104); TNFeRetRecepcao asks with the receipt for the batch's
// result, waiting and asking again while the batch is in processing (105),
// and writes each protocol into its note (ProcessarProtocolos); TNFeRecibo
// asks the same once and only reports.
//
// An answer that cannot be read comes out as an uncertain outcome, like a
// lost one: the batch may have been taken.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "nfe/services/calls/nfe_web_service.h"
#include "nfe/services/component/notas_fiscais.h"
#include "nfe/services/messages/consulta.h"
#include "nfe/services/messages/status_recibo.h"

namespace kvt::nfe {

// Base of the services that work on the note list: the layout version of
// the first note, its endpoint, and the protocol written into a note.
class TNFeServicoNotas : public TNFeWebService {
 public:
  TNFeServicoNotas(TKVTDFe& AOwner, TNotasFiscais& ANotasFiscais)
      : TNFeWebService(AOwner), FNotasFiscais(ANotasFiscais) {}

  // Writes a protocol into `nota` as a batch result does: the protocol
  // fields, and for an authorised or denied note its nfeProc (and its file
  // when the settings save them). A digest that differs from the note's is
  // kept, the note flagged and the difference told in its Msg and the log.
  void ProtocoloNaNota(NotaFiscal& nota, const TProcNFe& protocolo, const std::string& XMLprotNFe,
                       const std::string& versao);

 protected:
  void PrepararServico() override;
  TnfeVersaoDF VersaoDoCabecalho() const override { return FVersaoDF; }
  // The endpoint of the authorisation layouts for the first note (`lay`
  // when the version authorises, else `layAntigo`); a note of another
  // environment than the configured one raises.
  void DefinirURLAutorizacao(TLayOut lay, TLayOut layAntigo);

  TNotasFiscais& FNotasFiscais;
  TnfeVersaoDF FVersaoDF = ve400;
  TnfeTipoAmbiente FTpAmb = taHomologacao;
  int FcUF = 0;
};

class TNFeRecepcao : public TNFeServicoNotas {
 public:
  TNFeRecepcao(TKVTDFe& AOwner, TNotasFiscais& ANotasFiscais);

  void Clear() override;

  std::string Lote() const;
  void SetLote(const std::string& v) { FLote = v; }
  std::string Recibo() const;
  bool Sincrono() const { return FSincrono; }
  void SetSincrono(bool v) { FSincrono = v; }
  bool Zipado() const { return FZipado; }
  void SetZipado(bool v) { FZipado = v; }

  const std::string& versao() const { return Fversao; }
  TnfeTipoAmbiente TpAmb() const { return FTpAmb; }
  const std::string& verAplic() const { return FverAplic; }
  int cStat() const { return FcStat; }
  const std::string& xMotivo() const { return FxMotivo; }
  int cUF() const { return FcUF; }
  core::DateTime dhRecbto() const { return FdhRecbto; }
  int TMed() const { return FTMed; }
  const TRetConsSitNFe& NFeRetornoSincrono() const { return *FNFeRetornoSincrono; }
  const TretEnvNFe& NFeRetorno() const { return *FNFeRetorno; }

 protected:
  std::string NomeClasse() const override { return "TNFeRecepcao"; }
  void DefinirURL() override;
  void DefinirServicoEAction() override;
  void DefinirDadosMsg() override;
  bool TratarResposta() override;
  std::string MontarMsgLog() override;
  std::string MontarPrefixoArquivo() override;

 private:
  bool RespostaSincrona() const;

  std::string FLote;
  std::string FRecibo;
  bool FSincrono = false;
  bool FZipado = false;
  std::string Fversao;
  std::string FverAplic;
  int FcStat = 0;
  std::string FxMotivo;
  core::DateTime FdhRecbto;
  int FTMed = 0;
  std::unique_ptr<TRetConsSitNFe> FNFeRetornoSincrono = std::make_unique<TRetConsSitNFe>();
  std::unique_ptr<TretEnvNFe> FNFeRetorno = std::make_unique<TretEnvNFe>();
};

// What the result services share: the consReciNFe request and the
// reading of its answer.
class TNFeConsultaRecibo : public TNFeServicoNotas {
 public:
  using TNFeServicoNotas::TNFeServicoNotas;

  std::string Recibo() const;
  void SetRecibo(const std::string& v) { FRecibo = v; }
  const std::string& versao() const { return Fversao; }
  TnfeTipoAmbiente TpAmb() const { return FTpAmb; }
  const std::string& verAplic() const { return FverAplic; }
  int cStat() const { return FcStat; }
  const std::string& xMotivo() const { return FxMotivo; }
  int cUF() const { return FcUF; }
  int cMsg() const { return FcMsg; }
  const std::string& xMsg() const { return FxMsg; }
  const TRetConsReciNFe& NFeRetorno() const { return *FNFeRetorno; }

 protected:
  void LimparResultado(TStatusKVTNFe status);
  void DefinirURL() override;
  void DefinirServicoEAction() override;
  void DefinirDadosMsg() override;
  // Reads the answer; true when its cStat is `sucesso`.
  bool LerRetorno(int sucesso);
  std::string MontarMsgLog() override;

  std::string FRecibo;
  std::string Fversao;
  std::string FverAplic;
  int FcStat = 0;
  std::string FxMotivo;
  int FcMsg = 0;
  std::string FxMsg;
  std::unique_ptr<TRetConsReciNFe> FNFeRetorno = std::make_unique<TRetConsReciNFe>();
};

class TNFeRetRecepcao : public TNFeConsultaRecibo {
 public:
  using Dormidor = std::function<void(unsigned milissegundos)>;

  TNFeRetRecepcao(TKVTDFe& AOwner, TNotasFiscais& ANotasFiscais);

  void Clear() override;
  // Waits AguardarConsultaRet, then asks until the batch leaves processing
  // or Tentativas further attempts were made; true when some note of the
  // list was confirmed.
  bool Executar();
  bool ProcessarProtocolos();

  const std::string& Protocolo() const { return FProtocolo; }
  void SetProtocolo(const std::string& v) { FProtocolo = v; }
  const std::string& ChaveNFe() const { return FChaveNFe; }
  void SetChaveNFe(const std::string& v) { FChaveNFe = v; }
  // How the loop waits (milliseconds); a real sleep unless a test sets it.
  Dormidor Dormir;

 protected:
  std::string NomeClasse() const override { return "TNFeRetRecepcao"; }
  bool TratarResposta() override;
  void EncerrarServico() override;
  std::string MontarPrefixoArquivo() override;

 private:
  std::string FProtocolo;
  std::string FChaveNFe;
  // Keys of the protocols of the last answer, whose notes Clear resets.
  std::vector<std::string> FChavesAnteriores;
};

class TNFeRecibo : public TNFeConsultaRecibo {
 public:
  TNFeRecibo(TKVTDFe& AOwner, TNotasFiscais& ANotasFiscais);

  void Clear() override;

 protected:
  std::string NomeClasse() const override { return "TNFeRecibo"; }
  bool TratarResposta() override;
};

}  // namespace kvt::nfe
