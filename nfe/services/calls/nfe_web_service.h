#pragma once
// The NF-e layer over the SOAP frame, and the status service built on it.
//
// TNFeWebService binds a call to the NF-e settings: it shows the status of
// the call while it runs, takes its endpoint from the service-URL table by
// layout, state (or the shared authoriser of the contingency form) and
// environment, drops the SOAP header from layout 4.00 on, and puts back
// what it changed when the call ends. Its helpers turn a request writer's
// alerts or a schema refusal into an error before anything is sent, and
// an answer that cannot be read into an uncertain outcome (the request did
// reach the authority).
//
// TNFeStatusServico asks whether the authority's NF-e service is running
// (107); with AjustaAguardaConsultaRet it makes the wait before a batch
// result the authority's average time.

#include <initializer_list>
#include <string>

#include "core/types/date_time.h"
#include "nfe/model/codes/documento.h"
#include "nfe/model/codes/layouts.h"
#include "nfe/services/soap/dfe_web_service.h"
#include "nfe/services/ssl/escolhas_ssl.h"

namespace kvt::nfe {

class TGerador;
class TRespostaNFe;

class TNFeWebService : public TDFeWebService {
 public:
  explicit TNFeWebService(TKVTDFe& AOwner);

  void Clear() override;
  TStatusKVTNFe Status() const { return FPStatus; }
  TLayOut Layout() const { return FPLayout; }

 protected:
  std::string NomeClasse() const override { return "TNFeWebService"; }
  void PrepararServico() override;
  void DefinirURL() override;
  void EncerrarServico() override;
  std::string GerarVersaoDadosSoap() override;

  // The SOAP header goes only before layout 4.00; by default the version
  // the settings name decides.
  virtual TnfeVersaoDF VersaoDoCabecalho() const;
  // The service-URL lookup of FPLayout for that model, state and
  // environment; FPVersaoServico becomes the version found ("4.00").
  void LerURL(TnfeModeloDF modelo, int cUF, TnfeTipoAmbiente ambiente, double versao);
  // The same for the table's state key as given (no contingency authoriser).
  void LerURL(TnfeModeloDF modelo, const std::string& estado, TnfeTipoAmbiente ambiente, double versao);
  // "SVC-AN" or "SVC-RS" in those contingency forms, else the state.
  std::string ChaveEstado(int cUF) const;
  // wsdl namespace + `servico`.
  std::string Wsdl(const std::string& servico) const;
  // Layout 4.00 keeps a namespace or action the URL table gave; the older
  // layouts always build both. An empty `acao` makes the namespace the action.
  void DefinirServico(const std::string& servico, const std::string& acao);
  // The older layouts name some services apart for Bahia's NF-e of 3.10 in
  // the normal emission form.
  bool NomesDaBahia() const;
  // What every service's Clear sets first.
  void Perfil(TStatusKVTNFe status, TLayOut layout, const char* arqEnv, const char* arqResp);
  // The content of the first answer element of these names that is not empty.
  std::string PrimeiraResposta(std::initializer_list<const char*> nomes) const;
  // The request the writer built, when it raised no alert and the schema
  // folder's schema of `raiz` (when it holds one) accepts it; else
  // EKVTNFeException with the alerts or the validator's complaints.
  std::string PedidoAprovado(const TGerador& gerador, bool semAlertas, const std::string& raiz);
  // The schema check of PedidoAprovado alone, for a request that must be
  // signed before its schema accepts it.
  void ValidarPedido(const std::string& xml, const std::string& raiz);
  // The request of `pedido` (a writer of messages/) in the service's
  // version and the settings' writer options, as PedidoAprovado passes it.
  template <typename Pedido>
  std::string Gerar(Pedido& pedido, const std::string& raiz) {
    pedido.Versao = FPVersaoServico;
    CopiarOpcoesGerador(pedido.Gerador.Opcoes);
    const bool semAlertas = pedido.GerarXML();
    return PedidoAprovado(pedido.Gerador, semAlertas, raiz);
  }
  // The service of layout 4.00 (`servico4`, `acao4`), else of Bahia's
  // older names when they apply, else the older one (its namespace the
  // action).
  void EscolherServico(const char* servico4, const char* acao4, const char* servicoBahia, const char* acaoBahia,
                       const char* servicoAntigo);
  // Reads the answer in FPRetWS; an answer that cannot be read raises an
  // uncertain outcome with the reader's reason.
  void LerResposta(TRespostaNFe& leitor, bool lida) const;
  // "DD/MM/YYYY hh:nn:ss"; empty for no date unless `mesmoZerada`.
  static std::string DataHora(core::DateTime valor, bool mesmoZerada = false);
  void MudarStatus(TStatusKVTNFe status);

  TSSLType FOldSSLType = LT_all;
  std::string FOldHeaderElement;
  TStatusKVTNFe FPStatus = stIdle;
  TLayOut FPLayout = LayNfeStatusServico;
  TConfiguracoesNFe& FPConfiguracoesNFe;
};

class TNFeStatusServico : public TNFeWebService {
 public:
  using TNFeWebService::TNFeWebService;

  void Clear() override;

  const std::string& versao() const { return Fversao; }
  TnfeTipoAmbiente tpAmb() const { return FtpAmb; }
  const std::string& verAplic() const { return FverAplic; }
  int cStat() const { return FcStat; }
  const std::string& xMotivo() const { return FxMotivo; }
  int cUF() const { return FcUF; }
  core::DateTime dhRecbto() const { return FdhRecbto; }
  int TMed() const { return FTMed; }
  core::DateTime dhRetorno() const { return FdhRetorno; }
  const std::string& xObs() const { return FxObs; }

 protected:
  std::string NomeClasse() const override { return "TNFeStatusServico"; }
  void DefinirURL() override;
  void DefinirServicoEAction() override;
  void DefinirDadosMsg() override;
  bool TratarResposta() override;
  std::string MontarMsgLog() override;
  std::string MontarMsgErro(const std::exception& E) override;

 private:
  std::string Fversao;
  TnfeTipoAmbiente FtpAmb = taHomologacao;
  std::string FverAplic;
  int FcStat = 0;
  std::string FxMotivo;
  int FcUF = 0;
  core::DateTime FdhRecbto;
  int FTMed = 0;
  core::DateTime FdhRetorno;
  std::string FxObs;
};

}  // namespace kvt::nfe
