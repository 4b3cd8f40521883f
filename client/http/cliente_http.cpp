/*
 * Carries out one blocking HTTP exchange at a time over a libcurl handle that lives as long as the
 * client object. Each request resets the handle, sets its options again from the stored settings,
 * and collects the reply body in a local string. A transport failure is thrown as ErroConexaoHttp
 * and a status from 400 up as ErroProtocoloHttp; other replies are returned. The handle is shared
 * state without a lock, so one client must not serve two threads at once. Addresses go to libcurl
 * as given, so callers encode path values with CodificarValorUrl beforehand.
 */
#include "client/http/cliente_http.h"

#include <curl/curl.h>

#include <nlohmann/json.hpp>

#include <mutex>

namespace kvt::client {
namespace {

// Global set-up has to finish before the first handle is created; call_once makes clients built on
// several threads wait for that one run.
void IniciarCurl() {
  static std::once_flag feito;
  std::call_once(feito, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// libcurl calls this for each chunk received, so the body grows by appending. Returning a count
// other than the bytes handed over would abort the transfer.
std::size_t Receber(char* dados, std::size_t tamanho, std::size_t n, void* destino) {
  static_cast<std::string*>(destino)->append(dados, tamanho * n);
  return tamanho * n;
}

// The server's own message of an error body {"erro": "..."}, or a plain one.
std::string MensagemDoErro(long status, const std::string& corpo) {
  // Text that is not JSON parses to a discarded value, which is not an object, so the fallback
  // applies: status 502 with "Bad Gateway" gives "HTTP 502: Bad Gateway".
  const nlohmann::json json = nlohmann::json::parse(corpo, nullptr, /*allow_exceptions=*/false);
  if (json.is_object() && json.contains("erro") && json["erro"].is_string()) return json["erro"].get<std::string>();
  return "HTTP " + std::to_string(status) + (corpo.empty() ? std::string() : ": " + corpo);
}

}  // namespace

struct ClienteHttp::Estado {
  CURL* curl = nullptr;
  ~Estado() {
    if (curl) curl_easy_cleanup(curl);
  }
};

ClienteHttp::ClienteHttp(ConfiguracaoHttp configuracao)
    : configuracao_(std::move(configuracao)), estado_(std::make_unique<Estado>()) {
  IniciarCurl();
  estado_->curl = curl_easy_init();
  if (!estado_->curl) throw ErroConexaoHttp("Não foi possível iniciar o cliente HTTP.");
}

// Defined here because unique_ptr needs the complete Estado to delete it.
ClienteHttp::~ClienteHttp() = default;

void ClienteHttp::Configurar(ConfiguracaoHttp configuracao) { configuracao_ = std::move(configuracao); }

std::string ClienteHttp::Base() const {
  return std::string(configuracao_.tls ? "https://" : "http://") + configuracao_.host + ":" +
         std::to_string(configuracao_.porta);
}

RespostaHttp ClienteHttp::Requisitar(Verbo verbo, const std::string& url, std::string_view corpo) {
  CURL* c = estado_->curl;
  // Options are set anew for each request; the handle keeps its connection.
  curl_easy_reset(c);
  RespostaHttp resposta;
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_TCP_KEEPALIVE, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, configuracao_.timeoutConexaoMs);
  // This limit covers the whole transfer, connecting included, not the silence between reads.
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, configuracao_.timeoutLeituraMs);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &Receber);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &resposta.corpo);
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, configuracao_.verificarTls ? 1L : 0L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, configuracao_.verificarTls ? 2L : 0L);
  curl_easy_setopt(c, CURLOPT_SSLVERSION, CURL_SSLVERSION_TLSv1_2);
  if (!configuracao_.arquivoCa.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, configuracao_.arquivoCa.c_str());
  if (configuracao_.autenticacaoBasica) {
    curl_easy_setopt(c, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
    curl_easy_setopt(c, CURLOPT_USERNAME, configuracao_.usuario.c_str());
    curl_easy_setopt(c, CURLOPT_PASSWORD, configuracao_.senha.c_str());
  }
  switch (verbo) {
    case Verbo::Get: curl_easy_setopt(c, CURLOPT_HTTPGET, 1L); break;
    case Verbo::Delete: curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, "DELETE"); break;
    case Verbo::Put:
    case Verbo::Post:
      curl_easy_setopt(c, CURLOPT_POST, 1L);
      // libcurl keeps this pointer without copying, so the body must live until the perform below
      // returns. The size is passed because a string_view need not end in a zero byte.
      curl_easy_setopt(c, CURLOPT_POSTFIELDS, corpo.data());
      curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(corpo.size()));
      if (verbo == Verbo::Put) curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, "PUT");
      break;
  }
  curl_slist* cabecalhos = nullptr;
  const std::string tipo = "Content-Type: " + configuracao_.contentType;
  cabecalhos = curl_slist_append(cabecalhos, tipo.c_str());
  cabecalhos = curl_slist_append(cabecalhos, "Accept: application/json");
  cabecalhos = curl_slist_append(cabecalhos, "Expect:");  // no 100-continue round trip
  const std::string autorizacao = "Authorization: " + configuracao_.autorizacao;
  if (!configuracao_.autenticacaoBasica && !configuracao_.autorizacao.empty()) {
    cabecalhos = curl_slist_append(cabecalhos, autorizacao.c_str());
  }
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, cabecalhos);
  char erro[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, erro);

  const CURLcode rc = curl_easy_perform(c);
  // The handle outlives the list and holds only a pointer to it, so it is detached before the list
  // is freed.
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, nullptr);
  curl_slist_free_all(cabecalhos);
  if (rc != CURLE_OK) {
    throw ErroConexaoHttp("Falha na comunicação com " + url + ": " + (erro[0] ? erro : curl_easy_strerror(rc)));
  }
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &resposta.status);
  if (resposta.status >= 400) {
    const std::string mensagem = MensagemDoErro(resposta.status, resposta.corpo);
    throw ErroProtocoloHttp(resposta.status, std::move(resposta.corpo), mensagem);
  }
  return resposta;
}

std::string CodificarValorUrl(std::string_view texto) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(texto.size() * 3);
  for (const char ch : texto) {
    // Unsigned, so that bytes above 0x7F give a table index from 0 to 15: 0xC3 becomes "%C3".
    const auto c = static_cast<unsigned char>(ch);
    const bool livre = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '.' || c == '_' || c == '~';
    if (livre) {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
  return out;
}

}  // namespace kvt::client
