// Throughput and memory of the REST front: VersaoServidor (no database in
// the method itself) with 64 keep-alive connections, against the bare
// listener with a handler that does nothing, in the same run.
//   goal: 50,000 requests/s on 8 cores; resident memory under 64 MB idle
//   and under 256 MB under load.
// Three loads: the bare listener (reference), VersaoServidor with Basic
// credentials on every request (as most clients send them), and with the
// session id instead; then one client alone, for the cost of one request. The user's row is read at most once a second, so
// nearly every request is served without the database.
//
// Options: --segundos=N (length of each load, default 10), --log (write the
// log to a file, as the server does), --io=N and
// --trabalho=N (listener threads; default: the server's own choice). The
// clients run in this process, on the same cores as the server.

#include <sodium.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/apoio/banco_servidor.h"
#include "bench/apoio/carga_http.h"
#include "core/log/server_log.h"
#include "core/security/criptografia.h"
#include "server/http/despachante_rest.h"
#include "server/http/servidor_http.h"

namespace {

namespace http = kvt::server::http;
using Relogio = std::chrono::steady_clock;

constexpr int kConexoes = 64;
constexpr double kMetaPorSegundo = 50000;
constexpr double kMetaOciosoMb = 64;
constexpr double kMetaCargaMb = 256;
constexpr const char* kUsuario = "Tolvin";
constexpr const char* kSenha = "senha de carga";
constexpr const char* kAlvo = "/kvt/rest/TServerMethods/VersaoServidor";

std::string CabecalhoBasic() { return kvt::bench::CabecalhoBasic(kUsuario, kSenha); }


using Resultado = kvt::bench::ResultadoCarga;
using kvt::bench::MemoriaResidenteMb;

// Threads of the listener; 0: its defaults (options --io=N, --trabalho=N).
std::size_t g_threadsIo = 0;
std::size_t g_threadsTrabalho = 0;

// The listener as the service sets it up, but for the cap per address: the
// clients all come from loopback.
http::ConfiguracaoHttp ConfiguracaoCarga() {
  http::ConfiguracaoHttp config;
  config.endereco = "127.0.0.1";
  config.porta = 0;
  config.conexoesPorEndereco = 0;
  config.threadsEntradaSaida = g_threadsIo;
  config.threadsTrabalho = g_threadsTrabalho;
  return config;
}

Resultado Carga(const http::TratadorHttp& tratador, const http::AdmissorHttp& admissor, const std::string& cabecalho,
                const std::string& valor, double segundos, int conexoes = kConexoes) {
  http::ServidorHttp servidor(ConfiguracaoCarga(), tratador, admissor);
  servidor.Iniciar();

  kvt::bench::PedidoCarga pedido;
  pedido.porta = servidor.Porta();
  pedido.alvo = kAlvo;
  if (!cabecalho.empty()) pedido.cabecalhos.emplace_back(cabecalho, valor);
  pedido.conexoes = conexoes;
  pedido.segundos = segundos;
  pedido.medirMemoria = true;
  const Resultado r = kvt::bench::CarregarHttp(pedido);
  servidor.Parar();
  return r;
}

void Imprimir(const char* nome, const Resultado& r) {
  std::printf("%-44s %10.0f req/s   p50 %6.2f ms   p99 %6.2f ms   errors %ld   peak RSS %6.1f MB\n", nome,
              r.porSegundo, r.p50Ms, r.p99Ms, r.erros, r.memoriaPicoMb);
}

}  // namespace

int main(int argc, char** argv) {
  double segundos = 10;
  bool comLog = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--segundos=", 11) == 0) segundos = std::stod(argv[i] + 11);
    if (std::strcmp(argv[i], "--log") == 0) comLog = true;
    if (std::strncmp(argv[i], "--io=", 5) == 0) g_threadsIo = std::stoul(argv[i] + 5);
    if (std::strncmp(argv[i], "--trabalho=", 11) == 0) g_threadsTrabalho = std::stoul(argv[i] + 11);
  }
  if (sodium_init() < 0) return 1;
  int codigo = 0;
  {
    kvt::bench::BancoServidor banco("kvt-rest-bench", kSenha);
    if (comLog) kvt::core::Log().Start(std::filesystem::temp_directory_path() / "kvt-rest-bench-log");
    http::DespachanteRest despachante(banco.pool(), &banco.catalogo(),
                                      std::string(kvt::core::TCriptografia::kAlfabetoPadrao), banco.modulos());
    const http::TratadorHttp rest = [&despachante](const http::RequisicaoHttp& r) { return despachante.Atender(r); };
    const http::AdmissorHttp admissao = [&despachante](http::RequisicaoHttp& r) { return despachante.Admitir(r); };

    // A log-in's session id, as its answer's Pragma header carries it; empty
    // when the log-in failed.
    const auto entrar = [&despachante]() {
      http::RequisicaoHttp login;
      login.metodo = "GET";
      login.alvo = kAlvo;
      login.autorizacao = CabecalhoBasic();
      login.ip = "127.0.0.1";
      const http::RespostaHttp resposta = despachante.Atender(login);
      std::string sessao;
      for (const auto& [nome, valor] : resposta.cabecalhos) {
        if (nome == "Pragma") sessao = valor;
      }
      if (resposta.status != 200 || sessao.empty()) {
        std::fprintf(stderr, "login failed: %d %s\n", resposta.status, resposta.corpo.c_str());
      }
      return resposta.status == 200 ? sessao : std::string();
    };

    // Idle: server listening, database open, one login done.
    if (entrar().empty()) return 1;
    double ociosoMb = 0;
    {
      http::ServidorHttp servidor(ConfiguracaoCarga(), rest, admissao);
      servidor.Iniciar();
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      ociosoMb = MemoriaResidenteMb();
    }

    std::printf("REST front, %d keep-alive connections, %.0f s per load, %u cores (clients in the same process)\n",
                kConexoes, segundos, std::thread::hardware_concurrency());
    const Resultado nulo = Carga(
        [](const http::RequisicaoHttp&) {
          return http::RespostaHttp{200, "[1]", http::kTipoJson, {}};
        },
        {}, "", "", segundos);
    Imprimir("reference: bare listener, empty handler", nulo);
    const Resultado basic = Carga(rest, admissao, "Authorization", CabecalhoBasic(), segundos);
    Imprimir("VersaoServidor, Basic credentials each time", basic);
    // Each Basic request above opened a session of its own, and a user keeps
    // a bounded number from one address, those never used by their id going
    // first: the session of this load is opened after them.
    const std::string sessao = entrar();
    if (sessao.empty()) return 1;
    const Resultado comSessao = Carga(rest, admissao, "Pragma", sessao, segundos);
    Imprimir("VersaoServidor, session id", comSessao);

    // One client alone: what a request costs end to end when nothing else
    // hides the hand-offs between threads.
    const Resultado sozinho = Carga(rest, admissao, "Authorization", CabecalhoBasic(), std::min(segundos, 5.0), 1);
    std::printf("VersaoServidor, Basic credentials, 1 connection: %.1f us per request (%.0f req/s)\n",
                sozinho.porSegundo > 0 ? 1e6 / sozinho.porSegundo : 0.0, sozinho.porSegundo);

    const double pico = std::max({nulo.memoriaPicoMb, basic.memoriaPicoMb, comSessao.memoriaPicoMb});
    std::printf("goal %.0f req/s: Basic %.0f%%, session %.0f%% of it; %.0f%% and %.0f%% of the bare listener\n",
                kMetaPorSegundo, 100 * basic.porSegundo / kMetaPorSegundo, 100 * comSessao.porSegundo / kMetaPorSegundo,
                100 * basic.porSegundo / std::max(1.0, nulo.porSegundo),
                100 * comSessao.porSegundo / std::max(1.0, nulo.porSegundo));
    std::printf("resident memory: idle %.1f MB (goal < %.0f MB), loaded peak %.1f MB (goal < %.0f MB)\n", ociosoMb,
                kMetaOciosoMb, pico, kMetaCargaMb);
    if (basic.erros + comSessao.erros + nulo.erros + sozinho.erros > 0) codigo = 1;
  }
  return codigo;
}
