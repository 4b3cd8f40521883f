#pragma once
// The base of the fiscal-document component: it owns the settings, the
// certificate, signing and sending facade, the service-URL table and the
// schema-file cache, carries the component's events, writes its document
// files and sends its e-mail, and is the one place where its errors are
// logged and raised. One component serves one request.

#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/types/date_time.h"
#include "nfe/model/codes/documento.h"
#include "nfe/services/component/correio_dfe.h"
#include "nfe/services/endpoints/tabela_servicos.h"
#include "nfe/services/schemas/arquivos_schema.h"
#include "nfe/services/settings/configuracoes_nfe.h"
#include "nfe/services/ssl/dfe_ssl.h"

namespace kvt::nfe {

// Replaces the HTTPS exchange (the tests' transport): a non-zero
// InternalErrorCode is a failure.
using TKVTDFeOnTransmit = std::function<void(const std::string& Dados, const std::string& URL,
                                             const std::string& SoapAction, const std::string& MimeType,
                                             std::string& Resposta, int& HTTPResultCode, int& InternalErrorCode)>;
// Told of a failed exchange; Retentar asks for another attempt, which comes
// only when the request certainly did not reach the authority.
using TKVTDFeOnTransmitError =
    std::function<void(int HttpError, int InternalError, const std::string& URL, const std::string& DadosEnviados,
                       const std::string& SoapAction, bool& Retentar, bool& Tratado)>;
// Every log line and error text. Tratado is accepted and has no effect: an
// error is always raised.
using TKVTGravarLog = std::function<void(const std::string& ALogLine, bool& Tratado)>;

class TKVTNFeDANFEClass;
class TNFe;

class TKVTDFe {
 public:
  using Relogio = std::function<core::DateTime()>;

  // `pastaBase` stands for the program's folder (default folders are under
  // it); `relogio` is the component's clock (default: local time now).
  explicit TKVTDFe(std::filesystem::path pastaBase = {}, Relogio relogio = {});
  virtual ~TKVTDFe();
  TKVTDFe(const TKVTDFe&) = delete;
  TKVTDFe& operator=(const TKVTDFe&) = delete;

  TConfiguracoesNFe& Configuracoes() { return configuracoes_; }
  TDFeSSL& SSL() { return ssl_; }
  // The request's database connection, where a certificate given only by
  // its serial number is looked up (before the token of "ModuloPKCS11").
  void SetConexao(core::db::Connection* conexao) { ssl_.SetConexao(conexao); }
  core::DateTime Agora() const { return relogio_(); }

  TKVTDFeOnTransmit OnTransmit;
  TKVTDFeOnTransmitError OnTransmitError;
  TKVTGravarLog OnGerarLog;
  std::function<void()> OnStatusChange;

  TKVTMail* MAIL() const { return mail_.get(); }
  void SetMAIL(std::shared_ptr<TKVTMail> mail) { mail_ = std::move(mail); }

  virtual std::string ObterAbout() const { return "KVTDFe Ver: 0.1.0a"; }
  // "NFe"/"NFCe" in the NF-e component; the base has no model.
  virtual std::string GetNomeModeloDFe() const { return {}; }
  virtual std::string GetNameSpaceURI() const { return {}; }
  // The DANFE printer linked to the NF-e component; the base has none.
  virtual TKVTNFeDANFEClass* DANFE() const { return nullptr; }
  // Links a DANFE printer (the link is kept on both sides); only the NF-e
  // component takes one: the base raises "KVTDANFE.NFE deve ser do tipo TKVTNFe".
  virtual void SetDANFE(TKVTNFeDANFEClass* ADANFE);
  // The model of the first loaded note, after which the DANFE names its PDF
  // folder; null when none is loaded (the base loads no notes).
  virtual const TNFe* PrimeiraNotaFiscal() const { return nullptr; }
  // What the component is doing; the services set it while they run. The
  // base keeps no status and tells OnStatusChange of every setting.
  virtual void SetStatus(TStatusKVTNFe /*stNewStatus*/) {
    if (OnStatusChange) OnStatusChange();
  }
  // The schema of a service's request; the base knows none.
  virtual std::string NomeServicoParaSchema(std::string_view /*NomeServico*/) const { return {}; }

  // Loads the service-URL table: the settings' text, else the operator's
  // file, else the shipped table. Read once unless `forcar`.
  void LerParamsServicos(bool forcar = false);
  const TTabelaServicos& TabelaServicos();
  void LerServicoDeParams(std::string_view ModeloDFe, std::string_view UF, TnfeTipoAmbiente TipoAmbiente,
                          std::string_view NomeServico, double& Versao, std::string& URL, std::string& Servico,
                          std::string& SoapAction);
  void LerServicoDeParams(std::string_view ModeloDFe, std::string_view UF, TnfeTipoAmbiente TipoAmbiente,
                          std::string_view NomeServico, double& Versao, std::string& URL);
  virtual double LerVersaoDeParams(std::string_view ModeloDFe, std::string_view UF, TnfeTipoAmbiente TipoAmbiente,
                                   std::string_view NomeServico, double VersaoBase);
  virtual std::string LerURLDeParams(std::string_view ModeloDFe, std::string_view UF, TnfeTipoAmbiente TipoAmbiente,
                                     std::string_view NomeServico, double VersaoBase);
  // In the settings' schema folder (read again when it changes).
  virtual void LocalizarArquivoSchema(std::string_view NomeSchema, double& Versao, std::string& Arquivo);

  // Writes a document file (gravacao_documento.h): `NomeArquivo` is a plain
  // name, written under `aPath` or else Arquivos.PathSalvar. Request and
  // answer files pass `sobrescrever` off. Returns the file written; failures
  // other than a bad name raise "Erro ao salvar." + CRLF + the reason.
  std::filesystem::path GravarArquivo(const std::string& NomeArquivo, const std::string& ConteudoXML,
                                      const std::string& aPath = {}, bool sobrescrever = true);
  // The same, answering true. `ConteudoEhUTF8` is accepted for the callers
  // that pass it: the text is taken as UTF-8 when it is, and converted once
  // when it is not.
  bool Gravar(const std::string& NomeArquivo, const std::string& ConteudoXML, const std::string& aPath = {},
              bool ConteudoEhUTF8 = true);

  // `sMensagem` is the body (HTML when it holds tags; a plain copy without
  // tags goes beside it); `StreamNFe`, when given, is attached as NomeArq.
  virtual void EnviarEmail(const std::string& sPara, const std::string& sAssunto,
                           const std::vector<std::string>* sMensagem = nullptr,
                           const std::vector<std::string>* sCC = nullptr,
                           const std::vector<std::string>* Anexos = nullptr, const std::string* StreamNFe = nullptr,
                           const std::string& NomeArq = {}, const std::vector<std::string>* sReplyTo = nullptr);

  void FazerLog(const std::string& Msg, bool& Tratado);
  // Logs "ERRO: " + the text (Msg, then CRLF and E's message) and raises it;
  // an uncertain outcome stays uncertain.
  [[noreturn]] void GerarException(const std::string& Msg, const std::exception* E = nullptr);

 private:
  TDFeSSL ssl_;
  Relogio relogio_;
  TConfiguracoesNFe configuracoes_;
  std::shared_ptr<TKVTMail> mail_;
  TTabelaServicos tabela_;
  TArquivosSchema schemas_;
};

}  // namespace kvt::nfe
