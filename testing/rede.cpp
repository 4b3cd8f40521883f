#include "testing/rede.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <stdexcept>
#include <string>

namespace kvt::teste {
namespace {

// The kernel gives the ports of its ephemeral range to every outgoing
// connection and to every listener on port 0. A port found free there and
// handed to a child process could be taken by any of the connections the
// other test programs make before the child listened on it, so ports come
// from below that range (or above it, when that is the larger side).
struct FaixaPortas {
  int primeira;
  int ultima;
};

FaixaPortas FaixaForaDaEfemera() {
  int efemeraPrimeira = 32768;
  int efemeraUltima = 60999;
  std::ifstream("/proc/sys/net/ipv4/ip_local_port_range") >> efemeraPrimeira >> efemeraUltima;
  constexpr int kMenor = 10000;  // clear of the well-known and registered services most machines run
  const FaixaPortas abaixo{kMenor, efemeraPrimeira - 1};
  const FaixaPortas acima{std::max(kMenor, efemeraUltima + 1), 65535};
  const FaixaPortas& maior = (abaixo.ultima - abaixo.primeira >= acima.ultima - acima.primeira) ? abaixo : acima;
  if (maior.ultima - maior.primeira < 1000) {
    throw std::runtime_error("no room for test ports outside the ephemeral range " + std::to_string(efemeraPrimeira) +
                             "-" + std::to_string(efemeraUltima));
  }
  return maior;
}

// Test programs running at once reserve their ports from one another with a
// lock on a file named after the port, held until the program ends (the
// files stay: removing a lock file would race with a program opening it).
int Reservar(std::uint16_t porta) {
  static const std::filesystem::path pasta = [] {
    const auto p = std::filesystem::temp_directory_path() / "kvt-portas";
    std::error_code ec;
    std::filesystem::create_directories(p, ec);
    return p;
  }();
  const int descritor = ::open((pasta / std::to_string(porta)).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (descritor < 0) return -1;
  if (::flock(descritor, LOCK_EX | LOCK_NB) != 0) {
    ::close(descritor);
    return -1;
  }
  return descritor;
}

// Nothing listens on the port and no open connection holds it, at any
// address; a listener that sets SO_REUSEADDR, as every server the tests
// start does, may then take it even beside old connections waiting out
// their close.
bool Livre(std::uint16_t porta) {
  const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return false;
  const int um = 1;
  ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &um, sizeof um);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_ANY);
  a.sin_port = htons(porta);
  const bool livre = ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(s);
  return livre;
}

}  // namespace

std::uint16_t PortaLivre() {
  static std::mutex guarda;
  static const FaixaPortas faixa = FaixaForaDaEfemera();
  static std::mt19937 sorteio{std::random_device{}()};
  const std::lock_guard trava(guarda);
  std::uniform_int_distribution<int> qualquer(faixa.primeira, faixa.ultima);
  for (int tentativa = 0; tentativa < 5000; ++tentativa) {
    const auto porta = static_cast<std::uint16_t>(qualquer(sorteio));
    const int reserva = Reservar(porta);
    if (reserva < 0) continue;
    if (Livre(porta)) return porta;  // the reservation's descriptor stays open until the program ends
    ::close(reserva);
  }
  throw std::runtime_error("no free test port between " + std::to_string(faixa.primeira) + " and " +
                           std::to_string(faixa.ultima));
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
