/*
 * Sends each message in an SMTP session of its own through libcurl, and turns failures while
 * checking, building or transmitting it into a false result with lines in the caller's log.
 * EnviarEmail only packs its arguments for Enviar, which checks the account, splits the addresses,
 * has the MIME text built and hands it to Transmitir; FalhaEmail carries the failed step back up.
 * The process-wide settings are shared under a mutex and copied once per send, so a change made
 * meanwhile reaches only later sends.
 */
#include "core/mail/email.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>

#include "core/log/server_log.h"
#include "core/mail/mensagem_mime.h"
#include "core/security/tls_curl.h"
#include "core/text/ascii.h"
#include "core/text/format.h"

namespace kvt::core {
namespace {

// A function-local static is built on first use, so the lock exists even if a static initialiser
// elsewhere sets the configuration.
std::mutex& TravaConfiguracao() {
  static std::mutex trava;
  return trava;
}

// Callers must hold TravaConfiguracao for as long as they use the reference.
ConfiguracaoEmail& Configuracao() {
  static ConfiguracaoEmail configuracao;
  return configuracao;
}

void Relatar(std::vector<std::string>* log, std::string linha) {
  if (log) log->push_back(std::move(linha));
}

std::string Citado(std::string_view valor) { return "\"" + std::string(valor) + "\""; }

// Which step a libcurl failure belongs to.
const char* TipoDaFalha(CURLcode codigo) {
  // Codes not listed, such as CURLE_SEND_ERROR, count as a failure of the send. A time-out counts
  // as a connection failure here; Transmitir overrides that once a connection exists.
  switch (codigo) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
      return kFalhaConexao;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_USE_SSL_FAILED:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ENGINE_INITFAILED:
      return kFalhaTLS;
    case CURLE_LOGIN_DENIED:
      return kFalhaLogin;
    default:
      return kFalhaEnvio;
  }
}

// Borrows the message text, which must outlive the transfer.
struct Leitura {
  const std::string* texto;
  std::size_t posicao = 0;
};

std::size_t Ler(char* destino, std::size_t tamanho, std::size_t itens, void* dados) {
  auto* leitura = static_cast<Leitura*>(dados);
  // Copies no more than what remains: with 100000 bytes left and room for 65536, the calls return
  // 65536 and then 34464. A further call returns 0, which libcurl takes as the end of the message.
  const std::size_t n = std::min(tamanho * itens, leitura->texto->size() - leitura->posicao);
  std::memcpy(destino, leitura->texto->data() + leitura->posicao, n);
  leitura->posicao += n;
  return n;
}

// libcurl keeps only the pointer given to CURLOPT_MAIL_RCPT, so this owner must live past
// curl_easy_perform. The append copies the string, so a temporary may be passed.
struct ListaCurl {
  curl_slist* lista = nullptr;
  ~ListaCurl() { curl_slist_free_all(lista); }
  void Adicionar(const std::string& item) { lista = curl_slist_append(lista, item.c_str()); }
};

// The mode decides the URL and whether TLS is required; a mode that would
// log in over a plain connection requires TLS instead.
void ConfigurarTLS(CURL* curl, const ContaSmtp& conta, const ConfiguracaoEmail& config) {
  const TipoTLS modo = conta.tipoTLS;
  // CURLUSESSL_ALL fails the session when TLS cannot be had, while CURLUSESSL_TRY goes on without
  // it. TLSImplicito needs neither, because its smtps URL starts with TLS.
  if (modo == TipoTLS::STARTTLSExigido || (modo == TipoTLS::STARTTLSSeOferecido && conta.requerAutenticacao)) {
    curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
  } else if (modo == TipoTLS::STARTTLSSeOferecido) {
    curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_TRY));
  }
  ExigirTlsVerificado(curl, config.arquivoCA);
}

// A host name that cannot leave the machine: "localhost" or a loopback
// address written out (names are not resolved here, so that a name cannot
// point elsewhere by the time the connection is made).
bool HostLocal(std::string_view servidor) {
  std::string host = Trim(servidor);
  // inet_pton does not take brackets, so "[::1]" must become "::1" first.
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  if (EqualsIgnoreAsciiCase(host, "localhost")) return true;
  in_addr v4{};
  if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  return inet_pton(AF_INET6, host.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

// A password goes only over TLS (from the first byte, or STARTTLS required),
// but to this machine: a login over plain SMTP elsewhere is refused before
// connecting, whatever the account says.
void ExigirTlsParaSenha(const ContaSmtp& conta) {
  const TipoTLS modo = conta.tipoTLS;
  // STARTTLSSeOferecido counts as TLS only because ConfigurarTLS requires TLS for it when the
  // account logs in; the two rules must change together.
  const bool tls =
      modo == TipoTLS::TLSImplicito || modo == TipoTLS::STARTTLSExigido || modo == TipoTLS::STARTTLSSeOferecido;
  if (!conta.requerAutenticacao || tls || HostLocal(conta.servidor)) return;
  throw FalhaEmail(kFalhaTLS, "A conta exige login, e a senha só é enviada por TLS: escolha TLS implícito ou STARTTLS.");
}

// One SMTP session; a failure raises FalhaEmail of its step.
void Transmitir(const ContaSmtp& conta, const std::string& origem, const std::vector<std::string>& destinatarios,
                const std::string& texto, const ConfiguracaoEmail& config) {
  // Runs once, on the first send, while other threads wait for it. A failure is remembered, so
  // later sends end at the throw below.
  static const bool iniciado = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(iniciado ? curl_easy_init() : nullptr, curl_easy_cleanup);
  if (!curl) throw FalhaEmail(kFalhaEnvio, "Não foi possível iniciar o cliente SMTP.");
  CURL* c = curl.get();
  const bool implicito = conta.tipoTLS == TipoTLS::TLSImplicito;
  const std::string url =
      Format("%s://%s:%d", implicito ? "smtps" : "smtp", Trim(conta.servidor), static_cast<long long>(conta.porta));
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
  // Keeps libcurl from using signals for its time-outs, which do not mix with several threads
  // sending at once.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, config.prazoMs);
  // This option counts whole seconds: 10000 ms gives 10, and 500 ms would divide down to 0, hence
  // the floor of 1.
  curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, std::max(1L, config.prazoMs / 1000));
  // A server that stops reading or answering is given up after the same time.
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, std::max(1L, config.prazoMs / 1000));
  if (conta.prazoTotalMs > 0) curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, conta.prazoTotalMs);
  ConfigurarTLS(c, conta, config);
  // Throws before the credentials are set on the handle and before anything connects.
  ExigirTlsParaSenha(conta);
  if (conta.requerAutenticacao) {
    curl_easy_setopt(c, CURLOPT_USERNAME, conta.usuario.c_str());
    curl_easy_setopt(c, CURLOPT_PASSWORD, conta.senha.c_str());
  }
  const std::string de = "<" + origem + ">";
  curl_easy_setopt(c, CURLOPT_MAIL_FROM, de.c_str());
  ListaCurl rcpt;
  // The envelope alone decides who receives the message, so this list must hold the copies as
  // well; the To and Cc headers deliver nothing.
  for (const std::string& d : destinatarios) rcpt.Adicionar("<" + d + ">");
  curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt.lista);
  Leitura leitura{&texto};
  curl_easy_setopt(c, CURLOPT_READFUNCTION, &Ler);
  curl_easy_setopt(c, CURLOPT_READDATA, &leitura);
  curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(texto.size()));
  char erro[CURL_ERROR_SIZE] = {};
  // libcurl writes the detail of a failure here. It can stay empty, and then the general text for
  // the code is used.
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, erro);
  const CURLcode codigo = curl_easy_perform(c);
  if (codigo != CURLE_OK) {
    // A time-out once connected is a server that stopped answering the send.
    curl_off_t conectado = 0;
    // The connect time, in microseconds, stays 0 when no connection was made. A time-out with 0 is
    // therefore a connection failure, and one with 35000 a failure of the send.
    curl_easy_getinfo(c, CURLINFO_CONNECT_TIME_T, &conectado);
    const char* tipo = codigo == CURLE_OPERATION_TIMEDOUT && conectado > 0 ? kFalhaEnvio : TipoDaFalha(codigo);
    throw FalhaEmail(tipo, erro[0] ? std::string(erro) : std::string(curl_easy_strerror(codigo)));
  }
}

}  // namespace

void DefinirConfiguracaoEmail(ConfiguracaoEmail configuracao) {
  const std::lock_guard<std::mutex> trava(TravaConfiguracao());
  Configuracao() = std::move(configuracao);
}

ConfiguracaoEmail ConfiguracaoEmailAtual() {
  // The returned copy is made before the guard releases the lock.
  const std::lock_guard<std::mutex> trava(TravaConfiguracao());
  return Configuracao();
}

bool TEmail::EnviarEmail(const std::string& ASMTP, int APorta, const std::string& AUsuario, const std::string& ASenha,
                         const std::string& AEmailOrigem, const std::string& ANomeOrigem,
                         const std::string& AEmailDestino, const std::string& AAssunto, const std::string& AMensagem,
                         const std::vector<std::string>* AAnexos, bool AUsaSSL, int ATipoTLS, bool AvisarTela,
                         std::vector<std::string>* ALog, bool ARequerAutenticacao) {
  // The cast takes any integer, even one that names no mode; Enviar refuses values outside 0 to 3.
  // The total time stays at 0, so this route sets no limit on the whole session.
  ContaSmtp conta{ASMTP, APorta, AUsuario, ASenha, AUsaSSL, static_cast<TipoTLS>(ATipoTLS), ARequerAutenticacao};
  MensagemEmail mensagem;
  mensagem.emailOrigem = AEmailOrigem;
  mensagem.nomeOrigem = ANomeOrigem;
  mensagem.destino = AEmailDestino;
  mensagem.assunto = AAssunto;
  mensagem.corpo = AMensagem;
  if (AAnexos) mensagem.arquivos = *AAnexos;
  return Enviar(conta, mensagem, ALog, AvisarTela);
}

bool TEmail::Enviar(const ContaSmtp& conta, const MensagemEmail& m, std::vector<std::string>* log, bool avisarTela) {
  // Blanks and control characters around the list do not make a recipient.
  std::string_view destino = m.destino;
  while (!destino.empty() && static_cast<unsigned char>(destino.front()) <= ' ') destino.remove_prefix(1);
  while (!destino.empty() && static_cast<unsigned char>(destino.back()) <= ' ') destino.remove_suffix(1);
  // Returns before the try block, so this case is told only to `log`, even with avisarTela set.
  if (destino.empty()) {
    Relatar(log, "E-mail " + Citado(m.assunto) + " de " + Citado(m.emailOrigem) +
                     " não foi enviado porque o destinatário não foi informado.");
    return false;
  }
  Relatar(log, "Preparando envio de e-mail " + Citado(m.assunto) + " de " + Citado(m.emailOrigem) + " para " +
                   Citado(m.destino) + ".");
  const ConfiguracaoEmail config = ConfiguracaoEmailAtual();
  // On a test database the real recipients are replaced here. The line above names the address
  // asked for, and the success line the one used.
  const std::string enviadoPara = config.baseTeste ? config.destinatarioTeste : m.destino;
  try {
    const int modo = static_cast<int>(conta.tipoTLS);
    if (modo < 0 || modo > 3) throw FalhaEmail(kFalhaTLS, Format("Tipo de TLS desconhecido: %d.", static_cast<long long>(modo)));
    // With usaSSL off only SemTLS goes on; the other modes are refused instead of falling back to
    // plain SMTP.
    if (!conta.usaSSL && conta.tipoTLS != TipoTLS::SemTLS) {
      throw FalhaEmail(kFalhaTLS, "O tipo de TLS da conta exige SSL, que não está ativado na conta.");
    }
    const std::vector<std::string> origem = SepararEnderecos(m.emailOrigem);
    if (origem.size() != 1) throw FalhaEmail(kFalhaEnvio, "O remetente deve ser um endereço de e-mail.");
    const std::vector<std::string> destinos = SepararEnderecos(enviadoPara);
    // On a test database the copies go to the test address too.
    const std::vector<std::string> copias = config.baseTeste ? std::vector<std::string>{} : SepararEnderecos(m.copias);
    // A text such as ";" passes the blank test above yet holds no address; an empty test address
    // also ends here.
    if (destinos.empty()) throw FalhaEmail(kFalhaEnvio, "Nenhum destinatário.");
    std::vector<std::string> todos = destinos;
    todos.insert(todos.end(), copias.begin(), copias.end());
    // Attachments are read in this call, so an unreadable file fails the send before the server is
    // contacted.
    const std::string texto = MontarMensagemMime(m, destinos, copias, std::time(nullptr));
    Transmitir(conta, origem[0], todos, texto, config);
  } catch (const FalhaEmail& falha) {
    Relatar(log, falha.Tipo() + ": " + falha.what());
    if (falha.Tipo() == kFalhaConexao) {
      Relatar(log, std::string(kFalhaEnvio) + ": A mensagem não foi enviada porque não houve conexão.");
    }
    if (avisarTela) {
      // The operator's line groups connection, login and TLS failures together; `log` keeps the
      // exact type.
      const bool conexao = falha.Tipo() == kFalhaConexao || falha.Tipo() == kFalhaLogin || falha.Tipo() == kFalhaTLS;
      AddLog("%s", conexao ? "Erro na conexão e/ou autenticação." : "Erro ao enviar a mensagem.");
    }
    return false;
  } catch (const std::exception& e) {
    Relatar(log, std::string(kFalhaEnvio) + ": " + e.what());
    return false;
  }
  if (avisarTela) AddLog("Mensagem enviada com sucesso.");
  Relatar(log, "E-mail " + Citado(m.assunto) + " enviado de " + Citado(m.emailOrigem) + " para " +
                   Citado(enviadoPara) + ".");
  // True means that the SMTP server accepted the message, not that it reached a mailbox.
  return true;
}

}  // namespace kvt::core
