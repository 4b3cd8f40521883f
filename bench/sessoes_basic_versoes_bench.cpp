// Clients that send their credentials on every request, on the real
// kvtserver process, this build's against the build given with
// --antes=<kvtserver> (the one before each log-in was given a session of
// its own), each on its own copy of one database, loaded in alternating
// rounds of one run:
//   1. VersaoServidor with Basic credentials on every request, 64
//      keep-alive connections;
//   2. GetDados of 10 users with Basic credentials on every request, 8
//      keep-alive connections;
//   3. VersaoServidor on a new connection for each request, from a loopback
//      address not used before, each with its credentials.
//   goal: each at least 95% of the build before.
// Without --antes, this build is measured against a second server of its
// own: on a machine busy with other work the server started first (this
// build's) has run up to a fifth slower than the one started after it, so
// that run shows the machine's own bias, to be read beside the comparison.
// Options: --antes=<kvtserver>, --segundos=N (each figure), --rodadas=N.

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "bench/apoio/banco_temporario.h"
#include "bench/apoio/carga_http.h"
#include "bench/apoio/rodadas_alternadas.h"
#include "bench/apoio/servidor_processo.h"

namespace {

namespace fs = std::filesystem;
using kvt::bench::ServidorProcesso;

constexpr const char* kUsuario = "Tolvin";
constexpr const char* kSenha = "senha de sessoes";
constexpr double kMetaPorcento = 95;
constexpr const char* kVersao = "/kvt/rest/TServerMethods/VersaoServidor";
constexpr int kUsuarios = 100;
// [{}]: no parameters; 10 rows of the users' register.
constexpr const char* kDezUsuarios =
    "/kvt/rest/TServerMethods/GetDados/TBD_Usuario.SQLCadastro/%5B%7B%7D%5D/False/10/False";

struct Carga {
  const char* nome;
  const char* alvo;
  int conexoes;
  bool origensNovas;
  std::size_t corpoMinimo;
};

// Requests per second of the load on the server at `porta`; 0 on errors.
double Taxa(std::uint16_t porta, const Carga& carga, double segundos) {
  static int origem = 0;
  kvt::bench::PedidoCarga pedido;
  pedido.porta = porta;
  pedido.alvo = carga.alvo;
  pedido.cabecalhos.emplace_back("Authorization", kvt::bench::CabecalhoBasic(kUsuario, kSenha));
  pedido.conexoes = carga.conexoes;
  pedido.segundos = segundos;
  pedido.corpoMinimo = carga.corpoMinimo;
  // Each load of new addresses takes them from a block of its own.
  if (carga.origensNovas) pedido.origensNovas = 100 + ++origem;
  const kvt::bench::ResultadoCarga r = kvt::bench::CarregarHttp(pedido);
  if (r.erros > 0) std::printf("    (%ld errors on %s)\n", r.erros, carga.nome);
  return r.erros > 0 ? 0 : r.porSegundo;
}

}  // namespace

int main(int argc, char** argv) {
  std::string antes;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--antes=", 0) == 0) antes = arg.substr(8);
  }
  const kvt::bench::OpcoesRodadas opcoes = kvt::bench::LerOpcoesRodadas(argc, argv);

  kvt::bench::BancoTemporario banco("kvt-sessoes-versoes");
  banco.AplicarEsquemaReal(kSenha);
  banco.CompletarUsuarios(kUsuarios);
  const fs::path pasta = fs::path(banco.Config().database).parent_path();
  ServidorProcesso depois(kvt::bench::ServidorDestaCompilacao(), banco.Config().database, pasta / "depois");
  ServidorProcesso anterior(antes.empty() ? kvt::bench::ServidorDestaCompilacao() : antes, banco.Config().database,
                            pasta / "antes");
  const char* referencia = antes.empty() ? "a second server of this build" : "the build before";

  const Carga cargas[] = {
      {"VersaoServidor, Basic on every request, 64 keep-alive connections", kVersao, 64, false, 1},
      {"GetDados of 10 rows, Basic on every request, 8 keep-alive connections", kDezUsuarios, 8, false, 100},
      {"VersaoServidor, a new connection from a new address for each request, with its credentials", kVersao, 16,
       true, 1},
  };
  bool bom = true;
  for (const Carga& carga : cargas) {
    std::printf("\n%s: this build (measured) against %s (reference)\n", carga.nome, referencia);
    // The first log-in of each server hashes the password; the figures are
    // of the log-ins after it.
    Taxa(depois.Porta(), carga, 0.5);
    Taxa(anterior.Porta(), carga, 0.5);
    bom &= kvt::bench::CompararEmRodadas(
        opcoes, "requests/s", [&](double s) { return Taxa(depois.Porta(), carga, s); },
        [&](double s) { return Taxa(anterior.Porta(), carga, s); }, kMetaPorcento);
  }
  return bom ? 0 : 1;
}
