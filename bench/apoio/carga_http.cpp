/*
 * Loads a local HTTP server from several client threads and reports throughput, latency
 * percentiles, errors and, on request, peak memory. CarregarHttp gives each client its own latency
 * list and error count, lets them start together, and merges the results once the threads have
 * ended, so the clients need no lock. AtualizarCadaUm builds on it, running one single-connection
 * load per key and adding up the rates.
 */
#include "bench/apoio/carga_http.h"

#include <sodium.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>

namespace kvt::bench {
namespace {

namespace beast = boost::beast;
namespace bhttp = beast::http;
using Relogio = std::chrono::steady_clock;

// The next address of 127.<rede>.0.0/16 never used by this process.
std::string OrigemNova(int rede) {
  // One counter serves every `rede`. The last octet stays within 1 to 254: n = 300 gives 300 / 254
  // = 1 and 300 % 254 + 1 = 47, so 127.<rede>.1.47.
  static std::atomic<std::uint32_t> proxima{0};
  const std::uint32_t n = proxima.fetch_add(1);
  return "127." + std::to_string(rede) + "." + std::to_string(n / 254 % 256) + "." + std::to_string(n % 254 + 1);
}

void Conectar(boost::asio::ip::tcp::socket& socket, const PedidoCarga& p) {
  if (socket.is_open()) socket.close();
  const std::string origem = p.origensNovas != 0 ? OrigemNova(p.origensNovas) : p.origem;
  if (!origem.empty()) {
    // Binding before the connect sets the source address the server sees, and needs a socket
    // already open; port 0 lets the system choose one. Without a source, connect opens the socket
    // itself.
    socket.open(boost::asio::ip::tcp::v4());
    socket.bind({boost::asio::ip::make_address(origem), 0});
  }
  socket.connect({boost::asio::ip::make_address("127.0.0.1"), p.porta});
}

// One keep-alive connection repeating the request until the deadline.
void Cliente(const PedidoCarga& p, Relogio::time_point inicio, Relogio::time_point fim, std::vector<double>& latencias,
             long& erros) {
  boost::asio::io_context io;
  boost::asio::ip::tcp::socket socket(io);
  Conectar(socket, p);
  bhttp::request<bhttp::string_body> req{p.verbo.empty() ? bhttp::verb::get : bhttp::string_to_verb(p.verbo), p.alvo,
                                        11};
  req.set(bhttp::field::host, "127.0.0.1");
  for (const auto& [nome, valor] : p.cabecalhos) req.set(nome, valor);
  // With new origins every request needs a connection of its own, so the server is asked to close
  // after replying.
  req.keep_alive(p.origensNovas == 0);
  if (!p.corpo.empty()) {
    req.set(bhttp::field::content_type, "application/json");
    req.body() = p.corpo;
    // Sets Content-Length from the body, so it must follow the assignment.
    req.prepare_payload();
  }
  beast::flat_buffer buffer;
  // The connection is already made here, so setting it up does not eat into the measured period.
  std::this_thread::sleep_until(inicio);
  // The deadline is checked only between requests; one begun just before it still runs to its end.
  while (Relogio::now() < fim) {
    const auto t0 = Relogio::now();
    // Replies as large as the method sends (Beast stops at 8 MB unless told).
    bhttp::response_parser<bhttp::string_body> leitor;
    // A parser reads a single message, hence a new one each round. The buffer outlives it, since
    // it may hold bytes read past the reply, and is cleared only when the connection is replaced.
    leitor.body_limit(boost::none);
    const bhttp::response<bhttp::string_body>& res = leitor.get();
    try {
      bhttp::write(socket, req);
      bhttp::read(socket, buffer, leitor);
    } catch (const std::exception&) {
      // A request that fails in transport counts as an error and leaves no latency.
      ++erros;
      beast::error_code ignorado;
      socket.close(ignorado);
      Conectar(socket, p);
      buffer.clear();
      continue;
    }
    // Covers the write and the whole reply; reconnecting falls outside it, though it still lowers
    // the requests per second.
    latencias.push_back(std::chrono::duration<double, std::milli>(Relogio::now() - t0).count());
    // A reply with the wrong status or too short a body is an error, yet its latency has already
    // been kept.
    if (res.result_int() != 200 || res.body().size() < p.corpoMinimo) ++erros;
    if (!res.keep_alive() || p.origensNovas != 0) {
      beast::error_code ignorado;
      socket.close(ignorado);
      buffer.clear();
      Conectar(socket, p);
    }
  }
}

}  // namespace

double MemoriaResidenteMb() {
  std::ifstream status("/proc/self/status");
  std::string linha;
  while (std::getline(status, linha)) {
    // The kernel gives this value in kB, so 102400 becomes 100. Where the file or the line is
    // absent, the result is 0.
    if (linha.rfind("VmRSS:", 0) == 0) return std::stod(linha.substr(6)) / 1024.0;
  }
  return 0;
}

std::string CabecalhoBasic(const std::string& usuario, const std::string& senha) {
  const std::string par = usuario + ":" + senha;
  std::string b64(sodium_base64_encoded_len(par.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(b64.data(), b64.size(), reinterpret_cast<const unsigned char*>(par.data()), par.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  // The encoded length includes the terminating NUL, which must not reach the header: "a:b" needs
  // 5 bytes and leaves 4 characters.
  b64.resize(std::strlen(b64.c_str()));
  return "Basic " + b64;
}

ResultadoCarga CarregarHttp(const PedidoCarga& pedido) {
  const auto n = static_cast<std::size_t>(pedido.conexoes);
  std::vector<std::vector<double>> latencias(n);
  std::vector<long> erros(n, 0);
  // The 300 ms give the threads time to start and connect before the common start.
  const auto inicio = Relogio::now() + std::chrono::milliseconds(300);
  const auto fim =
      inicio + std::chrono::duration_cast<Relogio::duration>(std::chrono::duration<double>(pedido.segundos));
  ResultadoCarga r;
  {
    std::atomic<bool> medindo{pedido.medirMemoria};
    std::thread amostras([&] {
      while (medindo) {
        // Samples this very process, so the figure covers the server only if it runs in the same
        // process. Only this thread writes the field until it is joined.
        r.memoriaPicoMb = std::max(r.memoriaPicoMb, MemoriaResidenteMb());
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    });
    {
      // The jthreads join as this block closes, so the clients have finished before sampling stops
      // and their lists are read.
      std::vector<std::jthread> clientes;
      for (std::size_t i = 0; i < n; ++i) {
        // Room for 262144 samples up front keeps the list from being reallocated during the
        // measurement below that number.
        latencias[i].reserve(1 << 18);
        clientes.emplace_back([&, i] { Cliente(pedido, inicio, fim, latencias[i], erros[i]); });
      }
    }
    medindo = false;
    amostras.join();
  }
  // Measured rather than taken from `segundos`, because the last replies can arrive after `fim`.
  const double decorrido = std::chrono::duration<double>(Relogio::now() - inicio).count();
  std::vector<double> todas;
  for (std::size_t i = 0; i < n; ++i) {
    todas.insert(todas.end(), latencias[i].begin(), latencias[i].end());
    r.erros += erros[i];
  }
  std::sort(todas.begin(), todas.end());
  if (!todas.empty()) {
    r.porSegundo = static_cast<double>(todas.size()) / decorrido;
    // Percentiles are picked by position in the sorted list: with 200 samples, p50 is element 100
    // and p99 element 198.
    r.p50Ms = todas[todas.size() / 2];
    r.p99Ms = todas[std::min(todas.size() - 1, todas.size() * 99 / 100)];
  }
  return r;
}

}  // namespace kvt::bench

namespace kvt::bench {

// Runs one client thread per key, so that each updates a different record; `chaves` must hold at
// least `clientes` entries. The result is the sum of the clients' rates in requests per second, or
// 0 as soon as one of them had an error.
double AtualizarCadaUm(std::uint16_t porta, const std::string& autorizacao, const std::vector<int>& chaves,
                       int clientes, const std::string& corpo, double segundos) {
  std::vector<ResultadoCarga> resultados(static_cast<std::size_t>(clientes));
  std::vector<std::thread> threads;
  for (int i = 0; i < clientes; ++i) {
    threads.emplace_back([&, i] {
      PedidoCarga pedido;
      pedido.porta = porta;
      pedido.alvo = "/kvt/rest/TServerMethods/AtualizarDados/" + std::to_string(chaves[static_cast<std::size_t>(i)]);
      pedido.verbo = "POST";
      pedido.corpo = corpo;
      pedido.cabecalhos.emplace_back("Authorization", autorizacao);
      pedido.conexoes = 1;
      pedido.segundos = segundos;
      pedido.corpoMinimo = 6;  // [true]
      // The vector has its full size before the threads start, so each writes its own slot without
      // a lock.
      resultados[static_cast<std::size_t>(i)] = CarregarHttp(pedido);
    });
  }
  for (std::thread& t : threads) t.join();
  double total = 0;
  for (const ResultadoCarga& r : resultados) {
    if (r.erros > 0) return 0;
    total += r.porSegundo;
  }
  return total;
}

}  // namespace kvt::bench
