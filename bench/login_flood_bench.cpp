// A verified client under a login flood: GetDados of a named SQL returning
// 100 rows, called with the master user's Basic credentials on every
// request over 4 keep-alive connections, alone (the reference) and while 32
// threads send wrong passwords for the same user from another address.
//   goal: under the flood the client keeps at least 80% of its rate alone.
// Two floods: with the server's default failed-login limits (the flood is
// soon held back without hashing), and with the limits off, where every
// wrong password asks the password-hash pool for room (the pool's own
// bound is then all that protects the client).
//
// A third pair of loads: the master logging in from a fresh address on every
// request (a new connection each, his password verified before) alone, and
// beside a storm of 32 threads guessing at his name, each guess from a
// fresh address too (none of them ever held back by its own failures).
//   goal: the same 80%, and no log-in of his refused.
//
// Options: --segundos=N (length of each load, default 10). The clients run
// in this process, on the same cores as the server.

#include <sodium.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "bench/apoio/banco_servidor.h"
#include "bench/apoio/carga_http.h"
#include "core/security/criptografia.h"
#include "server/http/despachante_rest.h"
#include "server/http/servidor_http.h"

namespace {

namespace http = kvt::server::http;
using kvt::bench::ResultadoCarga;

constexpr const char* kUsuario = "Tolvin";
constexpr const char* kSenha = "senha de carga";
constexpr int kLinhas = 100;
constexpr int kConexoesCliente = 4;
constexpr int kThreadsAtaque = 32;
constexpr double kMeta = 0.8;
// [{}]: no parameters; the register of every user but the service one.
constexpr const char* kAlvoCliente =
    "/kvt/rest/TServerMethods/GetDados/TBD_Usuario.SQLCadastro/%5B%7B%7D%5D/False/0/False";
constexpr const char* kAlvoAtaque = "/kvt/rest/TServerMethods/VersaoServidor";
constexpr const char* kOrigemAtaque = "127.0.0.2";
// Fresh addresses: the master's log-ins in 127.9.0.0/16, the storm's in 127.200.0.0/16.
constexpr int kRedeCliente = 9;
constexpr int kRedeTempestade = 200;
constexpr int kConexoesEnderecosNovos = 2;


http::LimitesLogin SemLimites() {
  http::LimitesLogin l;
  l.falhasLivresUsuario = l.falhasBloqueioUsuario = 1 << 30;
  l.falhasLivresIP = l.falhasBloqueioIP = 1 << 30;
  return l;
}

struct Rodada {
  ResultadoCarga cliente;
  ResultadoCarga ataque;
};

// One server with those limits; the client alone, or beside the flood.
// `enderecosNovos`: the client logs in from a fresh address on every
// request, and the flood guesses from fresh addresses.
Rodada Rodar(kvt::bench::BancoServidor& banco, const http::LimitesLogin& limites, bool comAtaque, double segundos,
             bool enderecosNovos = false) {
  http::DespachanteRest despachante(banco.pool(), &banco.catalogo(),
                                    std::string(kvt::core::TCriptografia::kAlfabetoPadrao), banco.modulos(), limites);
  http::ConfiguracaoHttp config;
  config.endereco = "127.0.0.1";
  config.porta = 0;
  http::ServidorHttp servidor(config, [&despachante](const http::RequisicaoHttp& r) { return despachante.Atender(r); });
  servidor.Iniciar();

  kvt::bench::PedidoCarga cliente;
  cliente.porta = servidor.Porta();
  cliente.alvo = kAlvoCliente;
  cliente.cabecalhos.emplace_back("Authorization", kvt::bench::CabecalhoBasic(kUsuario, kSenha));
  cliente.conexoes = kConexoesCliente;
  cliente.corpoMinimo = 100;  // a dataset, not an error body
  if (enderecosNovos) {
    cliente.conexoes = kConexoesEnderecosNovos;
    cliente.origensNovas = kRedeCliente;
  }
  // The client has logged in before the flood begins, as a working one has.
  cliente.segundos = 0.05;
  kvt::bench::CarregarHttp(cliente);
  cliente.segundos = segundos;

  kvt::bench::PedidoCarga ataque;
  ataque.porta = servidor.Porta();
  ataque.alvo = kAlvoAtaque;
  ataque.cabecalhos.emplace_back("Authorization", kvt::bench::CabecalhoBasic(kUsuario, "palpite errado"));
  ataque.conexoes = kThreadsAtaque;
  ataque.segundos = segundos;
  ataque.origem = kOrigemAtaque;
  if (enderecosNovos) ataque.origensNovas = kRedeTempestade;

  Rodada r;
  std::jthread inundacao;
  if (comAtaque) inundacao = std::jthread([&] { r.ataque = kvt::bench::CarregarHttp(ataque); });
  r.cliente = kvt::bench::CarregarHttp(cliente);
  if (inundacao.joinable()) inundacao.join();
  servidor.Parar();
  return r;
}

void Imprimir(const char* nome, const Rodada& r, double referencia) {
  std::printf("%-40s client %8.0f req/s (%5.1f%% of alone)  p99 %7.2f ms  errors %ld", nome, r.cliente.porSegundo,
              100 * r.cliente.porSegundo / std::max(1.0, referencia), r.cliente.p99Ms, r.cliente.erros);
  if (r.ataque.porSegundo > 0) std::printf("   flood %8.0f refusals/s", r.ataque.porSegundo);
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  double segundos = 10;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--segundos=", 11) == 0) segundos = std::stod(argv[i] + 11);
  }
  if (sodium_init() < 0) return 1;
  kvt::bench::BancoServidor banco("kvt-login-flood", kSenha, kLinhas);
  std::printf("GetDados (%d rows), %d keep-alive connections with Basic credentials; flood: %d threads of wrong "
              "passwords for the same user from %s; %.0f s per load, %u cores\n",
              kLinhas, kConexoesCliente, kThreadsAtaque, kOrigemAtaque, segundos, std::thread::hardware_concurrency());
  const Rodada sozinho = Rodar(banco, http::LimitesLogin{}, false, segundos);
  Imprimir("reference: the client alone", sozinho, sozinho.cliente.porSegundo);
  const Rodada padrao = Rodar(banco, http::LimitesLogin{}, true, segundos);
  Imprimir("flood, default limits", padrao, sozinho.cliente.porSegundo);
  const Rodada semLimites = Rodar(banco, SemLimites(), true, segundos);
  Imprimir("flood, limits off (hash pool only)", semLimites, sozinho.cliente.porSegundo);
  const Rodada novos = Rodar(banco, http::LimitesLogin{}, false, segundos, true);
  Imprimir("reference: log-ins from fresh addresses", novos, novos.cliente.porSegundo);
  const Rodada tempestade = Rodar(banco, http::LimitesLogin{}, true, segundos, true);
  Imprimir("storm of guesses from fresh addresses", tempestade, novos.cliente.porSegundo);
  std::printf("goal: at least %.0f%% of the client's rate alone under each flood, no log-in refused\n", 100 * kMeta);
  return sozinho.cliente.erros + padrao.cliente.erros + semLimites.cliente.erros + novos.cliente.erros +
                     tempestade.cliente.erros >
                 0
             ? 1
             : 0;
}
