/*
 * Accepts CONNECT requests on a loopback socket, checks their Basic credentials and joins the
 * client to a loopback port, copying bytes until one side ends. One thread runs Aceitar, which
 * starts a thread in Atender for each connection; Atender records the request, then refuses it or
 * hands both sockets to Retransmitir. mutex_ guards the lists and the stop flag these threads
 * share. Registered sockets stay open until the destructor, which shuts them down to wake the
 * threads, joins the threads and only then closes the descriptors.
 */
#include "testing/rest/proxy_local.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <stdexcept>

#include "core/mail/mensagem_mime.h"
#include "core/text/ascii.h"
#include "testing/rede.h"

namespace kvt::teste {
namespace {

bool EnviarTudo(int descritor, const std::string& texto) {
  std::size_t enviados = 0;
  while (enviados < texto.size()) {
    // send may take only part of the text, so the loop goes on from what was sent; MSG_NOSIGNAL
    // makes a closed peer a failed send, not a signal.
    const ssize_t n = ::send(descritor, texto.data() + enviados, texto.size() - enviados, MSG_NOSIGNAL);
    if (n <= 0) return false;
    enviados += static_cast<std::size_t>(n);
  }
  return true;
}

// Copies bytes both ways until either side closes.
void Retransmitir(int a, int b) {
  char bloco[16384];
  pollfd fds[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
  for (;;) {
    if (::poll(fds, 2, -1) <= 0) return;
    for (int i = 0; i < 2; ++i) {
      // A hang-up or an error also leads to recv, whose result of 0 or less ends the tunnel. fds[1
      // - i] is the opposite side.
      if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
      const ssize_t n = ::recv(fds[i].fd, bloco, sizeof bloco, 0);
      if (n <= 0 || !EnviarTudo(fds[1 - i].fd, std::string(bloco, static_cast<std::size_t>(n)))) return;
    }
  }
}

}  // namespace

ProxyLocal::ProxyLocal(std::string usuario, std::string senha)
    : esperado_("Basic " + core::Base64(usuario + ":" + senha)) {
  std::signal(SIGPIPE, SIG_IGN);
  escuta_ = EscutarLoopback(porta_);
  aceitador_ = std::thread([this] { Aceitar(); });
}

ProxyLocal::~ProxyLocal() {
  std::vector<std::thread> tuneis;
  {
    std::lock_guard lock(mutex_);
    parando_ = true;
    for (int descritor : abertas_) ::shutdown(descritor, SHUT_RDWR);
    ::shutdown(escuta_, SHUT_RDWR);
  }
  // Joined without the lock, which Aceitar takes once accept4 returns. From here on tuneis_ cannot
  // grow.
  aceitador_.join();
  {
    std::lock_guard lock(mutex_);
    // Taken out under the lock but joined outside it, since a tunnel may still need mutex_ to
    // finish.
    tuneis.swap(tuneis_);
  }
  for (std::thread& t : tuneis) t.join();
  for (int descritor : abertas_) ::close(descritor);
  ::close(escuta_);
}

std::vector<std::string> ProxyLocal::Pedidos() const {
  std::lock_guard lock(mutex_);
  return pedidos_;
}

std::vector<std::string> ProxyLocal::Credenciais() const {
  std::lock_guard lock(mutex_);
  return credenciais_;
}

void ProxyLocal::Aceitar() {
  for (;;) {
    const int cliente = ::accept4(escuta_, nullptr, nullptr, SOCK_CLOEXEC);
    std::lock_guard lock(mutex_);
    if (parando_) {
      // This connection came as the stop began and is not in abertas_, so the destructor would not
      // close it.
      if (cliente >= 0) ::close(cliente);
      return;
    }
    if (cliente < 0) continue;
    abertas_.push_back(cliente);
    tuneis_.emplace_back([this, cliente] { Atender(cliente); });
  }
}

void ProxyLocal::Atender(int cliente) {
  std::string cabecalho;
  char c;
  while (cabecalho.find("\r\n\r\n") == std::string::npos && cabecalho.size() < 65536) {
    // Read one byte at a time so that nothing past the blank line is consumed: those bytes belong
    // to the tunnel, and Retransmitir must find them in the socket.
    if (::recv(cliente, &c, 1, 0) != 1) return;
    cabecalho.push_back(c);
  }
  const std::string linha = cabecalho.substr(0, cabecalho.find("\r\n"));
  std::string autorizacao;
  // pos stands at the line break before a field. At the last line break pos + 2 equals the size,
  // which ends the loop.
  for (std::size_t pos = cabecalho.find("\r\n"); pos != std::string::npos && pos + 2 < cabecalho.size();) {
    const std::size_t fim = cabecalho.find("\r\n", pos + 2);
    const std::string campo = cabecalho.substr(pos + 2, fim - pos - 2);
    const std::size_t doisPontos = campo.find(':');
    if (doisPontos != std::string::npos && core::UpperAscii(campo.substr(0, doisPontos)) == "PROXY-AUTHORIZATION") {
      autorizacao = core::Trim(campo.substr(doisPontos + 1));
    }
    pos = fim;
  }
  {
    std::lock_guard lock(mutex_);
    // Recorded before the check, so refused requests are listed too, and both lists share the same
    // index.
    pedidos_.push_back(linha.substr(0, linha.rfind(' ')));
    credenciais_.push_back(autorizacao);
  }
  if (autorizacao != esperado_) {
    EnviarTudo(cliente,
               "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"kvt\"\r\n"
               "Content-Length: 0\r\n\r\n");
    return;
  }
  // "CONNECT 127.0.0.1:port HTTP/1.1": only loopback tunnels, as a fixture.
  const std::size_t doisPontos = linha.rfind(':');
  const std::string prefixo = "CONNECT 127.0.0.1:";
  if (!linha.starts_with(prefixo) || doisPontos == std::string::npos) {
    EnviarTudo(cliente, "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n");
    return;
  }
  const int destino = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in endereco{};
  endereco.sin_family = AF_INET;
  endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // stoi stops at the space: "443 HTTP/1.1" gives 443.
  endereco.sin_port = htons(static_cast<std::uint16_t>(std::stoi(linha.substr(prefixo.size()))));
  if (::connect(destino, reinterpret_cast<sockaddr*>(&endereco), sizeof endereco) != 0) {
    ::close(destino);
    EnviarTudo(cliente, "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n");
    return;
  }
  {
    std::lock_guard lock(mutex_);
    abertas_.push_back(destino);
  }
  if (EnviarTudo(cliente, "HTTP/1.1 200 Connection established\r\n\r\n")) Retransmitir(cliente, destino);
  ::shutdown(destino, SHUT_RDWR);
  ::shutdown(cliente, SHUT_RDWR);
}

}  // namespace kvt::teste
