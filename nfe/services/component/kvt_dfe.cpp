/*
 * Holds what a fiscal component needs around its documents: settings, service addresses, schema
 * lookup, file writing, e-mail and error reporting. The constructor copies the server's settings
 * in, and later changes belong to this component alone. The service table is loaded on first use,
 * and the version and URL queries all go through the full LerServicoDeParams. Failures in writing
 * a file pass through GerarException, which logs before it throws.
 */
#include "nfe/services/component/kvt_dfe.h"

#include "core/context/request_context.h"
#include "core/text/ascii.h"
#include "nfe/model/fiscal/excecoes_dfe.h"
#include "nfe/services/component/configuracao_servidor_nfe.h"
#include "nfe/services/component/gravacao_documento.h"
#include "nfe/services/transport/transporte_https.h"

namespace kvt::nfe {
namespace {

// Drops everything from "<" to the next ">": "<b>Oi</b>" gives "Oi". A "<" that is never closed
// drops the rest of the text.
std::string SemMarcacao(const std::string& texto) {
  std::string saida;
  saida.reserve(texto.size());
  bool dentro = false;
  for (const char c : texto) {
    if (c == '<') dentro = true;
    if (!dentro) saida.push_back(c);
    if (c == '>') dentro = false;
  }
  return saida;
}

// A null list counts as an empty one, so optional arguments can be passed straight in.
std::string Juntar(const std::vector<std::string>* linhas, const char* separador) {
  std::string texto;
  for (std::size_t i = 0; linhas != nullptr && i < linhas->size(); ++i) {
    if (i > 0) texto += separador;
    texto += (*linhas)[i];
  }
  return texto;
}

}  // namespace

// An empty clock falls back to the local time. The two callbacks capture this, so they are valid
// only while the object stays at the same address.
TKVTDFe::TKVTDFe(std::filesystem::path pastaBase, Relogio relogio)
    : relogio_(relogio ? std::move(relogio) : Relogio(core::AgoraLocal)),
      configuracoes_(
          &ssl_, std::move(pastaBase), [this] { return ssl_.CertCNPJ(); }, [this] { return relogio_(); }) {
  // The server's settings are the defaults every component starts from.
  const ConfiguracaoServidorNFe servidor = ConfiguracaoServidorNFeAtual();
  TArquivosConfNFe& arquivos = configuracoes_.Arquivos();
  // The three paths are set only when given, so that an empty one leaves the default of the
  // settings object. The values after them are passed on even when empty.
  if (!servidor.pastaSchemas.empty()) arquivos.SetPathSchemas(servidor.pastaSchemas);
  if (!servidor.arquivoServicos.empty()) arquivos.SetIniServicos(servidor.arquivoServicos);
  if (!servidor.pastaDocumentos.empty()) arquivos.SetPathSalvar(servidor.pastaDocumentos);
  ssl_.SetArquivoCA(servidor.arquivoCA);
  ssl_.SetModuloPKCS11(servidor.moduloPKCS11);
  TWebServicesConf& webServices = configuracoes_.WebServices();
  webServices.SetProxyHost(servidor.proxyHost);
  webServices.SetProxyPort(servidor.proxyPort);
  webServices.SetProxyUser(servidor.proxyUsuario);
  webServices.SetProxyPass(servidor.proxySenha.Valor());
}

TKVTDFe::~TKVTDFe() = default;

void TKVTDFe::LerParamsServicos(bool forcar) {
  if (tabela_.Carregada() && !forcar) return;
  TWebServicesConf& webServices = configuracoes_.WebServices();
  // Text already in Params wins over the file. Forcing a reload therefore parses that same text
  // again; the file is read again only if Params has been emptied first.
  if (webServices.Params().empty()) {
    webServices.SetParams(TextoTabelaServicos(configuracoes_.Arquivos().IniServicos()));
  }
  tabela_.Carregar(webServices.Params());
}

const TTabelaServicos& TKVTDFe::TabelaServicos() {
  LerParamsServicos();
  return tabela_;
}

void TKVTDFe::LerServicoDeParams(std::string_view ModeloDFe, std::string_view UF, TnfeTipoAmbiente TipoAmbiente,
                                 std::string_view NomeServico, double& Versao, std::string& URL, std::string& Servico,
                                 std::string& SoapAction) {
  // Gives the table a way to ask which version the schema folder offers for a service.
  // LocalizarArquivoSchema takes the version by reference, so the lambda's own copy carries the
  // answer back; a service without a schema answers 0.
  const VersaoDoSchema versaoDoSchema = [this](std::string_view nomeServico, double versao) {
    const std::string schema = NomeServicoParaSchema(nomeServico);
    if (schema.empty()) return 0.0;
    std::string arquivo;
    LocalizarArquivoSchema(schema, versao, arquivo);
    return versao;
  };
  TabelaServicos().LerServicoDeParams(ModeloDFe, UF, TipoAmbiente, NomeServico, Versao, URL, Servico, SoapAction,
                                      versaoDoSchema);
}

void TKVTDFe::LerServicoDeParams(std::string_view ModeloDFe, std::string_view UF, TnfeTipoAmbiente TipoAmbiente,
                                 std::string_view NomeServico, double& Versao, std::string& URL) {
  std::string servico, soapAction;
  LerServicoDeParams(ModeloDFe, UF, TipoAmbiente, NomeServico, Versao, URL, servico, soapAction);
}

double TKVTDFe::LerVersaoDeParams(std::string_view ModeloDFe, std::string_view UF, TnfeTipoAmbiente TipoAmbiente,
                                  std::string_view NomeServico, double VersaoBase) {
  // VersaoBase is a copy that serves both ways: the wanted version goes in and the one found comes
  // out, without touching the caller's variable.
  std::string url;
  LerServicoDeParams(ModeloDFe, UF, TipoAmbiente, NomeServico, VersaoBase, url);
  return VersaoBase;
}

std::string TKVTDFe::LerURLDeParams(std::string_view ModeloDFe, std::string_view UF, TnfeTipoAmbiente TipoAmbiente,
                                    std::string_view NomeServico, double VersaoBase) {
  std::string url;
  LerServicoDeParams(ModeloDFe, UF, TipoAmbiente, NomeServico, VersaoBase, url);
  return url;
}

void TKVTDFe::LocalizarArquivoSchema(std::string_view NomeSchema, double& Versao, std::string& Arquivo) {
  schemas_.LocalizarArquivoSchema(configuracoes_.Arquivos().PathSchemas(), NomeSchema, Versao, Arquivo);
}

std::filesystem::path TKVTDFe::GravarArquivo(const std::string& NomeArquivo, const std::string& ConteudoXML,
                                             const std::string& aPath, bool sobrescrever) {
  // Checked outside the try so that a bad name raises its own message, without the "Erro ao
  // salvar." prefix and without a log entry.
  ValidarNomeArquivoDocumento(NomeArquivo);
  const std::string pasta = core::Trim(aPath.empty() ? configuracoes_.Arquivos().PathSalvar() : aPath);
  try {
    return GravarDocumento(pasta, NomeArquivo, ConteudoDocumentoUTF8(ConteudoXML), sobrescrever);
  } catch (const std::exception& e) {
    // GerarException always throws, which is why no return follows.
    GerarException("Erro ao salvar.", &e);
  }
}

bool TKVTDFe::Gravar(const std::string& NomeArquivo, const std::string& ConteudoXML, const std::string& aPath,
                     bool /*ConteudoEhUTF8*/) {
  // Replaces an existing file of the same name. Failure comes as an exception, so the result is
  // true whenever the call returns.
  GravarArquivo(NomeArquivo, ConteudoXML, aPath, true);
  return true;
}

void TKVTDFe::EnviarEmail(const std::string& sPara, const std::string& sAssunto,
                          const std::vector<std::string>* sMensagem, const std::vector<std::string>* sCC,
                          const std::vector<std::string>* Anexos, const std::string* StreamNFe,
                          const std::string& NomeArq, const std::vector<std::string>* sReplyTo) {
  if (!mail_) throw EKVTDFeException("Componente KVTMail não associado");
  core::MensagemEmail mensagem;
  mensagem.destino = sPara;
  mensagem.assunto = sAssunto;
  if (sMensagem != nullptr) {
    mensagem.corpo = Juntar(sMensagem, "\r\n");
    // The plain alternative is filled only when removing tags changed something; a body without
    // markup needs no second version.
    const std::string simples = SemMarcacao(mensagem.corpo);
    if (simples != mensagem.corpo) mensagem.textoAlternativo = simples;
  }
  // The note comes from memory and is attached under NomeArq, while Anexos is handed over as a
  // separate list.
  if (StreamNFe != nullptr) mensagem.anexos.push_back({NomeArq, *StreamNFe, "application/xml"});
  if (Anexos != nullptr) mensagem.arquivos = *Anexos;
  mensagem.copias = Juntar(sCC, ";");
  mensagem.responderPara = Juntar(sReplyTo, ";");
  mail_->Enviar(mensagem);
}

void TKVTDFe::FazerLog(const std::string& Msg, bool& Tratado) {
  // Cleared first, so without a handler or a message the caller reads false.
  Tratado = false;
  if (!Msg.empty() && OnGerarLog) OnGerarLog(Msg, Tratado);
}

// Joins the message and the cause with a line break, logs the text and throws. The log entry
// starts with "ERRO: " exactly once; the exception keeps the text as it was joined. The handler's
// answer in tratado does not stop the throw.
void TKVTDFe::GerarException(const std::string& Msg, const std::exception* E) {
  std::string texto = Msg;
  if (E != nullptr) {
    if (!texto.empty()) texto += "\r\n";
    texto += E->what();
  }
  bool tratado = false;
  FazerLog(texto.starts_with("ERRO: ") ? texto : "ERRO: " + texto, tratado);
  // The uncertain-result type is kept through the rethrow, so that a caller can still tell it by
  // type from an ordinary failure.
  if (dynamic_cast<const EKVTDFeResultadoIncerto*>(E) != nullptr) throw EKVTDFeResultadoIncerto(texto);
  throw EKVTDFeException(texto);
}

// The base takes no printer and accepts only null. TKVTNFeDANFEClass::SetKVTNFe relies on this
// throw to put its old link back.
void TKVTDFe::SetDANFE(TKVTNFeDANFEClass* ADANFE) {
  if (ADANFE != nullptr) throw EKVTNFeException("KVTDANFE.NFE deve ser do tipo TKVTNFe");
}

}  // namespace kvt::nfe
