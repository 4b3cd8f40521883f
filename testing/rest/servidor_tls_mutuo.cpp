/*
 * Serves scripted HTTP answers over TLS, by default only to clients that present a certificate
 * from the configured authority. Aceitar runs on one thread and gives each connection a detached
 * thread in Atender, which does the handshake, reads requests with LerRequisicao, asks the script
 * and writes or withholds the answer. mutex_ guards the stop flag, the records, the open
 * descriptors and the count of running connections. Parar uses that count in place of joins: it
 * wakes everyone and waits for zero, so no thread outlives the object.
 */
#include "testing/rest/servidor_tls_mutuo.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <stdexcept>

#include "core/text/ascii.h"
#include "testing/pki_teste.h"
#include "testing/rede.h"

namespace kvt::teste {
namespace {

constexpr const char* kInicioEnvelope =
    "<soap12:Envelope xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"><soap12:Body>";
constexpr const char* kFimEnvelope = "</soap12:Body></soap12:Envelope>";

struct LiberarSsl {
  void operator()(SSL* ssl) const { SSL_free(ssl); }
};

// Reads one request (head and a body of Content-Length bytes); false when
// the peer closed or sent something that is no request.
bool LerRequisicao(SSL* ssl, std::string& pendente, ServidorTlsMutuo::Requisicao& r) {
  char bloco[16384];
  std::size_t fimCabecalho;
  // pendente lives across calls: one SSL_read may bring the end of one request and the start of
  // the next, and what is left over opens the next call.
  while ((fimCabecalho = pendente.find("\r\n\r\n")) == std::string::npos) {
    const int lidos = SSL_read(ssl, bloco, sizeof bloco);
    if (lidos <= 0) return false;
    pendente.append(bloco, static_cast<std::size_t>(lidos));
  }
  const std::string cabecalho = pendente.substr(0, fimCabecalho);
  pendente.erase(0, fimCabecalho + 4);
  const std::size_t fimLinha = cabecalho.find("\r\n");
  const std::string linha = cabecalho.substr(0, fimLinha);
  const std::size_t espaco1 = linha.find(' ');
  const std::size_t espaco2 = linha.find(' ', espaco1 + 1);
  // In "POST /ws/x HTTP/1.1" the spaces are at 4 and 10, giving the method "POST" and the five
  // characters "/ws/x" as target.
  if (espaco1 == std::string::npos || espaco2 == std::string::npos) return false;
  r.metodo = linha.substr(0, espaco1);
  r.alvo = linha.substr(espaco1 + 1, espaco2 - espaco1 - 1);
  // Stays 0 when no Content-Length comes, and the body is then empty.
  std::size_t tamanho = 0;
  std::size_t pos = fimLinha;
  while (pos != std::string::npos && pos < cabecalho.size()) {
    const std::size_t inicio = pos + 2;
    // The head was cut before its blank line, so the last field has no line break after it: pos
    // becomes npos, the field takes the rest and the loop ends.
    pos = cabecalho.find("\r\n", inicio);
    const std::string campo = cabecalho.substr(inicio, pos == std::string::npos ? std::string::npos : pos - inicio);
    const std::size_t doisPontos = campo.find(':');
    if (doisPontos == std::string::npos) continue;
    const std::string nome = core::UpperAscii(campo.substr(0, doisPontos));
    const std::string valor = core::Trim(campo.substr(doisPontos + 1));
    if (nome == "CONTENT-LENGTH") {
      try {
        tamanho = std::stoul(valor);
      } catch (const std::exception&) {
        // stoul throws on text that is no number or is out of range; returning false makes Atender
        // end the connection.
        return false;
      }
    }
    if (nome == "CONTENT-TYPE") r.tipoConteudo = valor;
  }
  // Part or all of the body may have come with the head, so only the missing bytes are read.
  while (pendente.size() < tamanho) {
    const int lidos = SSL_read(ssl, bloco, sizeof bloco);
    if (lidos <= 0) return false;
    pendente.append(bloco, static_cast<std::size_t>(lidos));
  }
  r.corpo = pendente.substr(0, tamanho);
  pendente.erase(0, tamanho);
  return true;
}

std::string TextoStatus(int status) {
  switch (status) {
    case 200: return "OK";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
  }
}

}  // namespace

// Owns the OpenSSL context. As a member already built, it frees the context even when the
// constructor throws.
struct ServidorTlsMutuo::Tls {
  SSL_CTX* ctx = nullptr;
  ~Tls() { SSL_CTX_free(ctx); }
};

ServidorTlsMutuo::Resposta ServidorTlsMutuo::Resposta::Soap(const std::string& conteudo) {
  Resposta r;
  r.corpo = std::string(kInicioEnvelope) + conteudo + kFimEnvelope;
  return r;
}

ServidorTlsMutuo::Resposta ServidorTlsMutuo::Resposta::FalhaSoap(const std::string& motivo) {
  Resposta r;
  r.status = 500;
  r.corpo = std::string(kInicioEnvelope) +
            "<soap12:Fault><soap12:Code><soap12:Value>soap12:Receiver</soap12:Value></soap12:Code>"
            "<soap12:Reason><soap12:Text xml:lang=\"pt-BR\">" +
            motivo + "</soap12:Text></soap12:Reason></soap12:Fault>" + kFimEnvelope;
  return r;
}

ServidorTlsMutuo::Resposta ServidorTlsMutuo::Resposta::Status(int status, const std::string& corpo) {
  Resposta r;
  r.status = status;
  r.corpo = corpo;
  r.tipoConteudo = "text/html";
  return r;
}

ServidorTlsMutuo::Resposta ServidorTlsMutuo::Resposta::Segurar() {
  Resposta r;
  r.segurar = true;
  return r;
}

ServidorTlsMutuo::Resposta ServidorTlsMutuo::Resposta::Cair() {
  Resposta r;
  r.cairAposLer = true;
  return r;
}

ServidorTlsMutuo::ServidorTlsMutuo(Roteiro roteiro) : ServidorTlsMutuo(std::move(roteiro), Configuracao{}) {}

ServidorTlsMutuo::ServidorTlsMutuo(Roteiro roteiro, Configuracao configuracao)
    : roteiro_(std::move(roteiro)), tls_(std::make_unique<Tls>()) {
  // A client that gives up closes the connection under our answer; the
  // write must fail, not end the test program.
  std::signal(SIGPIPE, SIG_IGN);
  const PkiTeste& pki = PkiTeste::Obter();
  // Each path falls back on its own, so a test that brings its certificate must bring the matching
  // key too.
  if (configuracao.certificado.empty()) configuracao.certificado = pki.servidor.certificado;
  if (configuracao.chave.empty()) configuracao.chave = pki.servidor.chave;
  if (configuracao.autoridadeClientes.empty()) configuracao.autoridadeClientes = pki.autoridade;

  tls_->ctx = SSL_CTX_new(TLS_server_method());
  if (tls_->ctx == nullptr || SSL_CTX_use_certificate_chain_file(tls_->ctx, configuracao.certificado.c_str()) != 1 ||
      SSL_CTX_use_PrivateKey_file(tls_->ctx, configuracao.chave.c_str(), SSL_FILETYPE_PEM) != 1 ||
      SSL_CTX_load_verify_locations(tls_->ctx, configuracao.autoridadeClientes.c_str(), nullptr) != 1) {
    // Thrown before the socket and the thread exist, so there is nothing to stop.
    throw std::runtime_error("TLS fixture: certificate or key not loaded");
  }
  if (configuracao.exigirCertificadoCliente) {
    // SSL_VERIFY_PEER alone would still let in a client with no certificate; the second flag makes
    // that handshake fail. When neither is set no certificate is requested, and clienteSubject
    // stays empty.
    SSL_CTX_set_verify(tls_->ctx, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, nullptr);
  }

  porta_ = configuracao.porta;
  escuta_ = EscutarLoopback(porta_);
  aceitador_ = std::thread([this] { Aceitar(); });
}

ServidorTlsMutuo::~ServidorTlsMutuo() { Parar(); }

std::string ServidorTlsMutuo::Url(const std::string& caminho) const {
  return "https://127.0.0.1:" + std::to_string(porta_) + caminho;
}

std::vector<ServidorTlsMutuo::Requisicao> ServidorTlsMutuo::Recebidas() const {
  std::lock_guard lock(mutex_);
  return recebidas_;
}

std::size_t ServidorTlsMutuo::ApertosRecusados() const {
  std::lock_guard lock(mutex_);
  return apertosRecusados_;
}

void ServidorTlsMutuo::Parar() {
  {
    std::lock_guard lock(mutex_);
    // A later call, such as the destructor's after a test's own Parar, finds the work done.
    if (parando_) return;
    parando_ = true;
    // Wakes every connection blocked on its socket, and the acceptor.
    for (int descritor : abertas_) ::shutdown(descritor, SHUT_RDWR);
    ::shutdown(escuta_, SHUT_RDWR);
  }
  parou_.notify_all();
  // Joined without the lock, which Aceitar needs in order to see parando_. After this no
  // connection can be added, so atendendo_ only falls.
  aceitador_.join();
  std::unique_lock lock(mutex_);
  parou_.wait(lock, [this] { return atendendo_ == 0; });
  ::close(escuta_);
}

void ServidorTlsMutuo::Aceitar() {
  for (;;) {
    const int descritor = ::accept4(escuta_, nullptr, nullptr, SOCK_CLOEXEC);
    // Taken after accept4 returns, so waiting for a client blocks nobody. Parar sets the flag
    // under the same lock, so a connection is either in abertas_ for it to shut down or closed
    // here.
    std::lock_guard lock(mutex_);
    if (parando_) {
      if (descritor >= 0) ::close(descritor);
      return;
    }
    if (descritor < 0) continue;
    // Each answer goes out at once, as a server's would, not held for an
    // acknowledgement of the handshake's last bytes.
    const int um = 1;
    ::setsockopt(descritor, IPPROTO_TCP, TCP_NODELAY, &um, sizeof um);
    abertas_.insert(descritor);
    // Counted before the thread starts; otherwise Parar could see zero with a connection about to
    // run.
    ++atendendo_;
    std::thread([this, descritor] { Atender(descritor); }).detach();
  }
}

void ServidorTlsMutuo::Atender(int descritor) {
  {
    // The inner block frees the SSL object before its descriptor is closed below.
    std::unique_ptr<SSL, LiberarSsl> ssl(SSL_new(tls_->ctx));
    SSL_set_fd(ssl.get(), descritor);
    if (SSL_accept(ssl.get()) != 1) {
      std::lock_guard lock(mutex_);
      ++apertosRecusados_;
    } else {
      std::string subject;
      // The call hands over a reference of its own, hence X509_free. The subject is cut to fit the
      // 512 characters, terminator included.
      if (X509* cliente = SSL_get1_peer_certificate(ssl.get())) {
        char linha[512];
        X509_NAME_oneline(X509_get_subject_name(cliente), linha, sizeof linha);
        subject = linha;
        X509_free(cliente);
      }
      std::string pendente;
      // One connection may carry several requests; the loop ends when reading or writing fails, or
      // when the script drops or holds the answer.
      for (;;) {
        Requisicao r;
        r.clienteSubject = subject;
        if (!LerRequisicao(ssl.get(), pendente, r)) break;
        {
          std::lock_guard lock(mutex_);
          recebidas_.push_back(r);
        }
        // Called without the lock, so connections can run the script at the same time and it must
        // guard its own state.
        const Resposta resposta = roteiro_(r);
        if (resposta.cairAposLer) break;
        if (resposta.segurar) {
          std::unique_lock lock(mutex_);
          // Every connection that ends also notifies parou_, so the condition sends those wake-ups
          // back to waiting.
          parou_.wait(lock, [this] { return parando_; });
          break;
        }
        const std::string texto = "HTTP/1.1 " + std::to_string(resposta.status) + " " + TextoStatus(resposta.status) +
                                  "\r\nContent-Type: " + resposta.tipoConteudo +
                                  "\r\nContent-Length: " + std::to_string(resposta.corpo.size()) + "\r\n\r\n" +
                                  resposta.corpo;
        if (SSL_write(ssl.get(), texto.data(), static_cast<int>(texto.size())) <= 0) break;
      }
      SSL_shutdown(ssl.get());
    }
  }
  ERR_clear_error();
  std::lock_guard lock(mutex_);
  // Erased and closed under one lock: Parar can never shut down a number the system has already
  // given to another socket.
  abertas_.erase(descritor);
  ::close(descritor);
  --atendendo_;
  // Notified with the lock held, so Parar cannot return, and the object be destroyed, before this
  // call is over.
  parou_.notify_all();
}

}  // namespace kvt::teste
