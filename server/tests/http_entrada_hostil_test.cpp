// What a broken or hostile client sends to the real REST server on loopback:
// the request that once ended the process, and a bounded mutation loop over
// valid requests. Whatever arrives, the server keeps answering.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "server/http/servidor_http.h"
#include "server/tests/requisicao_trailer_grande.h"
#include "testing/log_teste.h"
#include "testing/rest/cliente_http_teste.h"
#include "testing/rest/servidor_real.h"

namespace kvt::server::http {
namespace {

using teste::Basic;
using namespace std::string_view_literals;

constexpr const char* kFalhaInterna = "encerrada por erro interno";

// Mutations per run unless KVT_FUZZ_ITERACOES asks for more (or fewer).
constexpr int kIteracoesPadrao = 300;
// The same sequence of inputs on every run, so that a failure can be replayed.
constexpr unsigned kSementeAleatoria = 20261214;
// A server that neither answers nor closes within this time hangs on the input.
// Long enough for a loaded machine, still well below the server's own wait
// for an idle connection (a minute), so that a hang is not hidden by it.
constexpr int kEsperaSegundos = 30;

int Iteracoes() {
  const char* valor = std::getenv("KVT_FUZZ_ITERACOES");
  return valor && std::atoi(valor) > 0 ? std::atoi(valor) : kIteracoesPadrao;
}

// Pieces of HTTP framing a mutation drops in anywhere.
// (Kept packed: the formatter would give each piece ending in a line break a line of its own.)
// clang-format off
constexpr std::string_view kPedacosDeHttp[] = {
    "\r\n", "\r\n\r\n", ":", " ", "\t", "\n", "\0"sv, "\xff", ";x=y", "0\r\n\r\n", "ffffffffffffffff\r\n",
    "Transfer-Encoding: chunked\r\n", "Content-Length: 99999\r\n", "Content-Length: -1\r\n",
    "Expect: 100-continue\r\n", "Connection: close\r\n", "%", "%zz", "/..", "/%2e%2e", "[{\"a\":", "\"\\u0000\""};
// clang-format on

// Sends the bytes on a new connection, says it will send nothing more, and
// reads until the server closes. False when the server kept the connection
// open without a word for kEsperaSegundos: it would hang a real client too.
bool EnviarAteFechar(std::uint16_t porta, const std::string& bytes) {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  if (s < 0) throw std::runtime_error("socket");
  const timeval espera{kEsperaSegundos, 0};
  ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &espera, sizeof espera);
  ::setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, &espera, sizeof espera);
  sockaddr_in destino{};
  destino.sin_family = AF_INET;
  destino.sin_port = htons(porta);
  destino.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(s, reinterpret_cast<const sockaddr*>(&destino), sizeof destino) != 0) {
    ::close(s);
    throw std::runtime_error("connect");
  }
  // The server may refuse and close before reading it all: a failed send is
  // one of the answers, not an error of the test.
  for (std::size_t enviado = 0; enviado < bytes.size();) {
    const ssize_t n = ::send(s, bytes.data() + enviado, bytes.size() - enviado, MSG_NOSIGNAL);
    if (n <= 0) break;
    enviado += static_cast<std::size_t>(n);
  }
  ::shutdown(s, SHUT_WR);
  char recebido[4096];
  ssize_t n = 0;
  while ((n = ::recv(s, recebido, sizeof recebido, 0)) > 0) {
  }
  const bool esgotou = n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  ::close(s);
  return !esgotou;
}

// Valid requests turned into what a broken client may send: bytes flipped,
// inserted, dropped, repeated or stretched past the limits, requests cut short or spliced together, and
// pieces of HTTP framing dropped in where they do not belong.
class Mutador {
 public:
  Mutador(std::vector<std::string> sementes, unsigned semente) : sementes_(std::move(sementes)), aleatorio_(semente) {}

  std::string Proxima() {
    std::string bytes = sementes_[Ate(sementes_.size())];
    const std::size_t mutacoes = 1 + Ate(4);
    for (std::size_t i = 0; i < mutacoes; ++i) Mutar(bytes);
    return bytes;
  }

 private:
  // A number in [0, limite); 0 when limite is 0.
  std::size_t Ate(std::size_t limite) {
    if (limite == 0) return 0;
    return std::uniform_int_distribution<std::size_t>(0, limite - 1)(aleatorio_);
  }

  void Mutar(std::string& bytes) {
    const std::size_t posicao = Ate(bytes.size() + 1);
    switch (Ate(8)) {
      case 0:  // flip a bit
        if (!bytes.empty()) bytes[Ate(bytes.size())] ^= static_cast<char>(1u << Ate(8));
        break;
      case 1:  // insert a byte
        bytes.insert(posicao, 1, static_cast<char>(Ate(256)));
        break;
      case 2:  // drop a run of bytes
        bytes.erase(posicao, 1 + Ate(16));
        break;
      case 3:  // repeat a run of bytes
        bytes.insert(posicao, bytes.substr(Ate(bytes.size() + 1), 1 + Ate(64)));
        break;
      case 4:  // stretch one byte into a run up to twice the header limit
        if (!bytes.empty()) bytes.insert(posicao, 1 + Ate(2 * kLimiteCabecalhos), bytes[Ate(bytes.size())]);
        break;
      case 5:  // cut short
        bytes.resize(posicao);
        break;
      case 6: {  // the start of this one, the end of another
        const std::string& outra = sementes_[Ate(sementes_.size())];
        bytes = bytes.substr(0, posicao) + outra.substr(Ate(outra.size() + 1));
        break;
      }
      default:  // a piece of framing where it does not belong
        bytes.insert(posicao, std::string(kPedacosDeHttp[Ate(std::size(kPedacosDeHttp))]));
        break;
    }
  }

  std::vector<std::string> sementes_;
  std::mt19937 aleatorio_;
};

// One piece of a chunked body: its size in hexadecimal, then the bytes.
std::string Pedaco(const std::string& dados) {
  std::ostringstream pedaco;
  pedaco << std::hex << dados.size() << "\r\n" << dados << "\r\n";
  return pedaco.str();
}

class EntradaHostilTest : public teste::TesteServidorReal {
 protected:
  std::string Autorizacao() const { return "Authorization: " + Basic(kUsuario, kSenha) + "\r\n"; }

  // One of each shape the listener reads: a plain GET, a chunked body, a
  // chunked body with trailers, a body of known length, two requests in a row.
  std::vector<std::string> RequisicoesValidas() const {
    const std::string cabecalho = "Host: 127.0.0.1\r\n" + Autorizacao();
    const std::string corpo = R"([{"ClasseServidor":"TBD_Usuario"},{"TDESCRICAO":["fuzz",1,20]}])";
    const std::string get = "GET /kvt/rest/TServerMethods/VersaoServidor HTTP/1.1\r\n" + cabecalho + "\r\n";
    return {
        get,
        "PUT /kvt/rest/TServerMethods/InserirDados HTTP/1.1\r\n" + cabecalho + "Transfer-Encoding: chunked\r\n\r\n" +
            Pedaco(corpo.substr(0, 20)) + Pedaco(corpo.substr(20)) + "0\r\n\r\n",
        "PUT /kvt/rest/TServerMethods/InserirDados HTTP/1.1\r\n" + cabecalho +
            "Transfer-Encoding: chunked\r\nTrailer: X-Soma\r\n\r\n2\r\n[]\r\n0\r\nX-Soma: 2\r\n\r\n",
        "POST /kvt/rest/TServerMethods/AtualizarDados/x/y HTTP/1.1\r\n" + cabecalho + "Content-Length: 2\r\n\r\n[]",
        get + get,
    };
  }
};

TEST_F(EntradaHostilTest, AnOversizedTrailerIsRefusedAndTheServerGoesOn) {
  teste_http::EsperarTrailerGrandeRecusado(Porta(), Autorizacao());
  EXPECT_EQ(rest().Get("TServerMethods", "VersaoServidor").status, 200);
}

TEST_F(EntradaHostilTest, MutatedRequestsNeitherStopNorHangTheServer) {
  const teste::LinhasNovasDoLog log;
  Mutador mutador(RequisicoesValidas(), kSementeAleatoria);
  const int iteracoes = Iteracoes();
  for (int i = 0; i < iteracoes; ++i) {
    const std::string bytes = mutador.Proxima();
    ASSERT_TRUE(EnviarAteFechar(Porta(), bytes)) << "iteration " << i << ", no answer nor close for:\n" << bytes;
  }
  EXPECT_EQ(rest().Get("TServerMethods", "VersaoServidor").status, 200);
  EXPECT_EQ(log.Contar(kFalhaInterna), 0) << log.Todas();
}

}  // namespace
}  // namespace kvt::server::http
