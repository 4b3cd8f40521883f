#include "nfe/services/transport/transporte_https.h"

#include <curl/curl.h>
#include <openssl/crypto.h>
#include <openssl/ssl.h>

#include <memory>
#include <mutex>

#include "core/security/tls_curl.h"
#include "nfe/services/soap/envelope_soap.h"

namespace kvt::nfe {
namespace {

constexpr const char* kMimePadrao = "application/soap+xml; charset=utf-8";

void IniciarCurl() {
  static std::once_flag feito;
  std::call_once(feito, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// What one exchange keeps between libcurl's callbacks.
struct Estado {
  const OpcoesHttps* opcoes = nullptr;
  std::string corpo;
  bool excedeu = false;
  // The server answered our handshake with a refusal (it did not accept
  // our certificate, or the handshake at all): it never read the request,
  // even when TLS 1.3 let the request leave before the refusal came back.
  bool recusaNoAperto = false;
};

int IndiceEstado() {
  static const int indice = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
  return indice;
}

bool AlertaDeRecusa(int descricao) {
  switch (descricao) {
    case SSL_AD_HANDSHAKE_FAILURE:
    case SSL_AD_BAD_CERTIFICATE:
    case SSL_AD_UNSUPPORTED_CERTIFICATE:
    case SSL_AD_CERTIFICATE_REVOKED:
    case SSL_AD_CERTIFICATE_EXPIRED:
    case SSL_AD_CERTIFICATE_UNKNOWN:
    case SSL_AD_UNKNOWN_CA:
    case SSL_AD_ACCESS_DENIED:
    case SSL_AD_CERTIFICATE_REQUIRED:
    case SSL_AD_PROTOCOL_VERSION:
    case SSL_AD_INSUFFICIENT_SECURITY: return true;
    default: return false;
  }
}

void AoEventoTls(const SSL* ssl, int onde, int valor) {
  if ((onde & SSL_CB_READ_ALERT) == 0) return;
  auto* estado = static_cast<Estado*>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), IndiceEstado()));
  if (estado != nullptr && (valor >> 8) == SSL3_AL_FATAL && AlertaDeRecusa(valor & 0xff)) {
    estado->recusaNoAperto = true;
  }
}

// The client certificate goes into the TLS context as OpenSSL objects, so
// the key is never written out, and a token's key serves the same way.
CURLcode PrepararContexto(CURL*, void* contextoTls, void* dados) {
  auto* ctx = static_cast<SSL_CTX*>(contextoTls);
  auto* estado = static_cast<Estado*>(dados);
  SSL_CTX_set_ex_data(ctx, IndiceEstado(), estado);
  SSL_CTX_set_info_callback(ctx, &AoEventoTls);
  const OpcoesHttps& opcoes = *estado->opcoes;
  if (opcoes.certificado != nullptr) {
    if (SSL_CTX_use_certificate(ctx, opcoes.certificado) != 1 || SSL_CTX_use_PrivateKey(ctx, opcoes.chave) != 1 ||
        SSL_CTX_check_private_key(ctx) != 1) {
      return CURLE_SSL_CERTPROBLEM;
    }
    for (int i = 0; opcoes.cadeia != nullptr && i < sk_X509_num(opcoes.cadeia); ++i) {
      if (SSL_CTX_add1_chain_cert(ctx, sk_X509_value(opcoes.cadeia, i)) != 1) return CURLE_SSL_CERTPROBLEM;
    }
  }
  return CURLE_OK;
}

std::size_t Receber(char* dados, std::size_t tamanho, std::size_t quantidade, void* destino) {
  auto& estado = *static_cast<Estado*>(destino);
  const std::size_t bytes = tamanho * quantidade;
  if (estado.corpo.size() + bytes > kLimiteRespostaHttps) {
    estado.excedeu = true;
    return 0;  // stops the transfer
  }
  estado.corpo.append(dados, bytes);
  return bytes;
}

struct LiberarLista {
  void operator()(curl_slist* lista) const { curl_slist_free_all(lista); }
};

std::string TextoErro(const RespostaHttps& resposta, const std::string& url, const std::string& causa) {
  return "Erro Interno: " + std::to_string(resposta.codigoInterno) +
         "\r\nErro HTTP: " + std::to_string(resposta.codigoHttp) + "\r\nURL: " + url + "\r\n" + causa;
}

}  // namespace

void EnviarHttps(const PedidoHttps& pedido, const OpcoesHttps& opcoes, RespostaHttps& resposta) {
  resposta = {};
  IniciarCurl();
  // Declared before the handle, so that they outlive it: libcurl may still
  // reach them while it closes the connection.
  Estado estado;
  estado.opcoes = &opcoes;
  char erro[CURL_ERROR_SIZE] = {};
  std::unique_ptr<curl_slist, LiberarLista> cabecalhos;
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
  if (!curl) throw EKVTDFeException(TextoErro(resposta, pedido.url, "libcurl não iniciou."));
  CURL* c = curl.get();

  auto acrescentar = [&](const std::string& linha) {
    curl_slist* nova = curl_slist_append(cabecalhos.get(), linha.c_str());
    if (nova == nullptr) throw std::bad_alloc();
    (void)cabecalhos.release();
    cabecalhos.reset(nova);
  };
  std::string tipo = pedido.mimeType.empty() ? kMimePadrao : pedido.mimeType;
  // SOAP 1.2 carries the action as a parameter of the content type.
  if (!pedido.soapAction.empty() && tipo.find("action=") == std::string::npos) {
    tipo += ";action=\"" + pedido.soapAction + "\"";
  }
  acrescentar("Content-Type: " + tipo);
  acrescentar("Expect:");  // the body goes with the head, in one exchange

  curl_easy_setopt(c, CURLOPT_URL, pedido.url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(c, CURLOPT_POST, 1L);
  curl_easy_setopt(c, CURLOPT_POSTFIELDS, pedido.conteudo.data());
  curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(pedido.conteudo.size()));
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, cabecalhos.get());
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, opcoes.timeOutMs);
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, opcoes.timeOutMs);
  curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kLimiteRespostaHttps));
  core::ExigirTlsVerificado(c, opcoes.arquivoCA);
  curl_easy_setopt(c, CURLOPT_SSL_CTX_FUNCTION, &PrepararContexto);
  curl_easy_setopt(c, CURLOPT_SSL_CTX_DATA, &estado);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &Receber);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &estado);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, erro);
  std::string proxy;
  if (!opcoes.proxyHost.empty()) {
    proxy = opcoes.proxyPort.empty() ? opcoes.proxyHost : opcoes.proxyHost + ":" + opcoes.proxyPort;
    curl_easy_setopt(c, CURLOPT_PROXY, proxy.c_str());
    if (!opcoes.proxyUser.empty()) {
      curl_easy_setopt(c, CURLOPT_PROXYUSERNAME, opcoes.proxyUser.c_str());
      std::string senha(opcoes.proxyPass != nullptr ? opcoes.proxyPass->Valor() : std::string_view());
      curl_easy_setopt(c, CURLOPT_PROXYPASSWORD, senha.c_str());  // libcurl keeps its own copy
      OPENSSL_cleanse(senha.data(), senha.size());
    }
  }

  const CURLcode resultado = curl_easy_perform(c);
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &resposta.codigoHttp);
  resposta.codigoInterno = resultado;
  if (resultado != CURLE_OK || estado.excedeu) {
    // The moment the request was about to leave: before it, nothing was sent.
    curl_off_t antesDoEnvio = 0;
    curl_easy_getinfo(c, CURLINFO_PRETRANSFER_TIME_T, &antesDoEnvio);
    std::string causa;
    if (estado.excedeu || resultado == CURLE_FILESIZE_EXCEEDED) {
      causa = "Resposta maior que " + std::to_string(kLimiteRespostaHttps) + " bytes";
    } else {
      causa = erro[0] != '\0' ? erro : curl_easy_strerror(resultado);
    }
    const std::string texto = TextoErro(resposta, pedido.url, causa);
    if (antesDoEnvio == 0 || estado.recusaNoAperto) throw EKVTDFeException(texto);
    throw EKVTDFeResultadoIncerto(texto);
  }
  if (resposta.codigoHttp != 200) {
    // An authority that refuses a request says so in a SOAP Fault; anything
    // else leaves unknown whether the request was carried out.
    if (LerEnvelopeSoap(estado.corpo).falha) {
      resposta.corpo = std::move(estado.corpo);
      return;
    }
    throw EKVTDFeResultadoIncerto(TextoErro(resposta, pedido.url, "HTTP " + std::to_string(resposta.codigoHttp)));
  }
  resposta.corpo = std::move(estado.corpo);
}

}  // namespace kvt::nfe
