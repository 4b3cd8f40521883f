#pragma once
// The NF-e component: the object through which the issuing module and the
// supplier import generate, sign, check, send, consult, cancel, correct and
// void NF-e documents. It owns the notes, the service set (whose event
// batch is the component's), the correction-letter and download holders,
// the voiding request and the download reply; a DANFE printer may be
// linked to it.
//
// Every error raises: the component's own texts go through GerarException
// (logged once, "ERRO: " kept where the text carries it), and the
// services' failures pass through as they come, an uncertain outcome
// (EKVTNFeResultadoIncerto) unchanged, so that the caller keeps the note
// or the event pending and consults it before anything goes again.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "nfe/model/codes/documento.h"
#include "nfe/model/codes/eventos.h"
#include "nfe/services/calls/web_services.h"
#include "nfe/services/component/kvt_dfe.h"
#include "nfe/services/component/notas_fiscais.h"
#include "nfe/services/messages/carta_correcao.h"
#include "nfe/services/messages/destinadas_download_csc.h"
#include "nfe/services/messages/distribuicao.h"
#include "nfe/services/messages/inutilizacao.h"

namespace kvt::nfe {

class TKVTNFeDANFEClass;

// Holds the correction letters a caller builds apart; EnviarCartaCorrecao
// sends them through the event batch.
class TCartaCorrecao {
 public:
  cce::TCCeNFe& CCe() { return FCCe; }

 private:
  cce::TCCeNFe FCCe;
};

// Holds a download request (the service is withdrawn; kept for callers
// that still fill one).
class TDownload {
 public:
  TDownloadNFe& Download() { return FDownload; }

 private:
  TDownloadNFe FDownload;
};

class TKVTNFe : public TKVTDFe {
 public:
  explicit TKVTNFe(std::filesystem::path pastaBase = {}, Relogio relogio = {});
  // A linked DANFE is told to drop its link; it is not destroyed.
  ~TKVTNFe() override;

  std::string ObterAbout() const override { return "KVTNFe Ver: 2.0.0a"; }
  // "NFe" or "NFCe", after Geral.ModeloDF.
  std::string GetNomeModeloDFe() const override;
  std::string GetNameSpaceURI() const override;
  std::string NomeServicoParaSchema(std::string_view NomeServico) const override;

  TKVTNFeDANFEClass* DANFE() const override { return FDANFE; }
  // Links `ADANFE` (null unlinks): the old printer drops its link when it
  // still points here, and the new one is told this component. Setting the
  // value held does nothing.
  void SetDANFE(TKVTNFeDANFEClass* ADANFE) override;
  const TNFe* PrimeiraNotaFiscal() const override;

  TStatusKVTNFe Status() const { return FStatus; }
  // Stores the status and tells OnStatusChange, only when it changes.
  void SetStatus(TStatusKVTNFe stNewStatus) override;

  TWebServices& WebServices() { return FWebServices; }
  TNotasFiscais& NotasFiscais() { return FNotasFiscais; }
  TCartaCorrecao& CartaCorrecao() { return FCartaCorrecao; }
  // The batch the event service sends.
  TEventoNFe& EventoNFe() { return FWebServices.EventoNFe(); }
  TinutNFe& InutNFe() { return FInutNFe; }
  TDownload& DownloadNFe() { return FDownloadNFe; }
  TRetDownloadNFe& RetDownloadNFe() { return FRetDownloadNFe; }
  // The last distribution's reply, as the distribution service read it.
  const TRetDistDFeInt& RetDistDFeInt() { return FWebServices.DistribuicaoDFe().retDistDFeInt(); }

  // Signs and checks every note (1 to 50), sends them as batch `ALote` and
  // fetches their protocols; then, with `Imprimir` and a DANFE, prints
  // each authorised note. True, or the service set's refusal or uncertain
  // outcome raised as it comes.
  bool Enviar(const std::string& ALote, bool Imprimir = false, bool Sincrono = false, bool Zipado = false);
  bool Enviar(int ALote, bool Imprimir = false, bool Sincrono = false, bool Zipado = false);

  // Sends the events of EventoNFe (1 to 20) as batch `idLote`, completing
  // each from its loaded note: sequence 0 becomes 1, the environment is
  // the settings', an empty author or key comes from the note, and a
  // cancellation without protocol takes the note's, else the one a
  // consultation of its key answers (a note not authorised there refuses
  // the cancellation with the authority's answer).
  bool EnviarEvento(std::int64_t idLote);
  // The correction letters of CartaCorrecao, sent as the event batch.
  bool EnviarCartaCorrecao(std::int64_t idLote);
  // Cancels every loaded note, each after a consultation shows it
  // authorised, with the protocol it answers.
  bool Cancelamento(const std::string& AJustificativa, std::int64_t ALote = 0);
  // Consults `AChave` (the note list is emptied first), or every loaded
  // note when it is empty. True only when every answer is final
  // (authorised, denied or cancelled).
  bool Consultar(const std::string& AChave = {});
  // Voids the numbers of the settings' model in that series and year.
  bool Inutilizar(const std::string& ACNPJ, const std::string& AJustificativa, int AAno, int ASerie, int ANumInicial,
                  int ANumFinal);

  bool DistribuicaoDFe(int AcUFAutor, const std::string& ACNPJCPF, const std::string& AultNSU, const std::string& ANSU,
                       const std::string& AchNFe = {});
  bool DistribuicaoDFePorUltNSU(int AcUFAutor, const std::string& ACNPJCPF, const std::string& AultNSU);
  bool DistribuicaoDFePorNSU(int AcUFAutor, const std::string& ACNPJCPF, const std::string& ANSU);
  bool DistribuicaoDFePorChaveNFe(int AcUFAutor, const std::string& ACNPJCPF, const std::string& AchNFe);

  // The authority's services withdrawn in 2017: each raises the text that
  // points to DistribuicaoDFe.
  [[noreturn]] bool ConsultaNFeDest(const std::string& CNPJ, TnfeIndicadorNFe IndNFe, TnfeIndicadorEmissor IndEmi,
                                    const std::string& ultNSU);
  [[noreturn]] bool Download();

  bool AdministrarCSC(const std::string& ARaizCNPJ, TnfeIndOperacao AIndOP, int AIdCSC, const std::string& ACodigoCSC);

  // The base's mail, with the status stNFeEmail while it is sent.
  void EnviarEmail(const std::string& sPara, const std::string& sAssunto,
                   const std::vector<std::string>* sMensagem = nullptr, const std::vector<std::string>* sCC = nullptr,
                   const std::vector<std::string>* Anexos = nullptr, const std::string* StreamNFe = nullptr,
                   const std::string& NomeArq = {}, const std::vector<std::string>* sReplyTo = nullptr) override;
  // Mails the first event's PDF (printed by the DANFE) beside `Anexos`.
  void EnviarEmailEvento(const std::string& sPara, const std::string& sAssunto,
                         const std::vector<std::string>* sMensagem = nullptr,
                         const std::vector<std::string>* sCC = nullptr,
                         const std::vector<std::string>* Anexos = nullptr,
                         const std::vector<std::string>* sReplyTo = nullptr);

  // Forwarded to the linked DANFE; without one: "Componente DANFE não associado."
  void ImprimirEvento();
  void ImprimirEventoPDF();
  void ImprimirInutilizacao();
  void ImprimirInutilizacaoPDF();

 private:
  bool ExecutarDistribuicaoDFe(int AcUFAutor, const std::string& ACNPJCPF, const std::string& AultNSU,
                               const std::string& ANSU, const std::string& AchNFe);
  // Consults `chave` and answers its authorisation protocol; a failed
  // consultation, or one that does not answer an authorised note, raises
  // the authority's answer.
  std::string ProtocoloAutorizacao(const std::string& chave);
  TKVTNFeDANFEClass& DANFEAssociado();

  TKVTNFeDANFEClass* FDANFE = nullptr;
  TNotasFiscais FNotasFiscais{this};
  TCartaCorrecao FCartaCorrecao;
  TinutNFe FInutNFe;
  TDownload FDownloadNFe;
  TRetDownloadNFe FRetDownloadNFe;
  TStatusKVTNFe FStatus = stIdle;
  TWebServices FWebServices{*this, FNotasFiscais};
};

}  // namespace kvt::nfe
