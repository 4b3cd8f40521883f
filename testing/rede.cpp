#include "testing/rede.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

namespace kvt::teste {

std::uint16_t PortaLivre() {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t n = sizeof a;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
  ::close(s);
  return ntohs(a.sin_port);
}

int EscutarLoopback(std::uint16_t& porta) {
  const int descritor = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int um = 1;
  ::setsockopt(descritor, SOL_SOCKET, SO_REUSEADDR, &um, sizeof um);
  sockaddr_in endereco{};
  endereco.sin_family = AF_INET;
  endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  endereco.sin_port = htons(porta);
  socklen_t tamanho = sizeof endereco;
  if (::bind(descritor, reinterpret_cast<sockaddr*>(&endereco), sizeof endereco) != 0 ||
      ::listen(descritor, 128) != 0 ||
      ::getsockname(descritor, reinterpret_cast<sockaddr*>(&endereco), &tamanho) != 0) {
    ::close(descritor);
    throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(porta));
  }
  porta = ntohs(endereco.sin_port);
  return descritor;
}

}  // namespace kvt::teste
