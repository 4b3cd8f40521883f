#pragma once
// The load driver the HTTP benchmarks share: keep-alive connections on
// loopback repeating one request (a GET unless told) until a deadline, with the rate, the latency
// percentiles and, on request, the peak resident memory of this process.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kvt::bench {

struct PedidoCarga {
  std::uint16_t porta = 0;
  std::string alvo;
  // A write sends its body with its verb ("PUT", "POST"); empty: a GET.
  std::string verbo;
  std::string corpo;
  std::vector<std::pair<std::string, std::string>> cabecalhos;
  int conexoes = 64;
  double segundos = 10;
  // A reply counts as good with status 200 and at least this many body bytes.
  std::size_t corpoMinimo = 0;
  bool medirMemoria = false;
  // The clients' own address (a loopback one, such as 127.0.0.2, so that the
  // server sees them as another machine); empty: the system's choice.
  std::string origem;
  // Not 0: each request on a new connection from a loopback address not used
  // before, 127.<origensNovas>.x.y (a client that logs in from everywhere,
  // or a storm of guesses from ever new addresses); `origem` is then unused.
  int origensNovas = 0;
};

struct ResultadoCarga {
  double porSegundo = 0;
  double p50Ms = 0;
  double p99Ms = 0;
  long erros = 0;
  double memoriaPicoMb = 0;
};

ResultadoCarga CarregarHttp(const PedidoCarga& pedido);

// `clientes` clients at once, each sending the generic update
// (TServerMethods/AtualizarDados) of its own row, the first `clientes` of
// `chaves`, with the delta `corpo`, on its own keep-alive connection for
// `segundos`, with the Authorization header `autorizacao`; the sum of
// their rates, 0 when any reply failed.
double AtualizarCadaUm(std::uint16_t porta, const std::string& autorizacao, const std::vector<int>& chaves,
                       int clientes, const std::string& corpo, double segundos);

// Resident memory of this process now, in MB.
double MemoriaResidenteMb();

// "Basic <base64 of usuario:senha>".
std::string CabecalhoBasic(const std::string& usuario, const std::string& senha);

}  // namespace kvt::bench
