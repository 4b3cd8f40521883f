// GetDados of a named SQL returning 100 rows over HTTP, 64 keep-alive
// connections for 20 s: requests per second and p99 latency, against the
// same query run by a raw C++ loop over the data-access layer at its best
// number of threads (1, 2, 4 or 8; goal: at least 85% of its rate). The
// audited writes have their own benchmark (escrita_auditada_bench.cpp).
//
// With --servidor-firebird the same figures follow, in the same run, for a
// database on a Firebird server of the benchmark's own (the installed
// server, on a loopback port), beside those of the embedded engine.
//
// Options: --segundos=N (length of the HTTP load, default 20),
// --sem-carga (no load), --servidor-firebird; the usual --benchmark_* flags.

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <sodium.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/apoio/banco_temporario.h"
#include "bench/apoio/carga_http.h"
#include "bench/apoio/laco_medido.h"
#include "core/context/request_context.h"
#include "core/db/catalogue.h"
#include "core/db/connection.h"
#include "core/db/connection_pool.h"
#include "core/security/criptografia.h"
#include "core/system_tables/registro_sistema.h"
#include "core/tables/base_tabelas_bd.h"
#include "core/tables/registro_tabelas.h"
#include "core/tables/sql_nomeado.h"
#include "rest/registro_modulos.h"
#include "rest/registros.h"
#include "server/http/despachante_rest.h"
#include "server/http/servidor_http.h"
#include "server/modules/dados_genericos.h"
#include "server/registro_servidor.h"
#include "testing/servidor_firebird.h"

namespace {

namespace db = kvt::core::db;
using Relogio = std::chrono::steady_clock;

constexpr const char* kUsuario = "Tolvin";
constexpr const char* kSenha = "senha de carga";
constexpr int kLinhas = 100;
constexpr int kConexoesHttp = 64;

// A throw-away database with the real schema and 100 users to read, with
// the server's registries filled.
class Banco {
 public:
  Banco() : Banco(std::make_unique<kvt::bench::BancoTemporario>("kvt-getdados")) {}
  // An empty database on a Firebird server.
  explicit Banco(const db::ConnectionConfig& config) : Banco(std::make_unique<kvt::bench::BancoTemporario>(config)) {}

 private:
  explicit Banco(std::unique_ptr<kvt::bench::BancoTemporario> banco) : banco_(std::move(banco)) {
    banco_->AplicarEsquemaReal(kSenha);
    banco_->CompletarUsuarios(kLinhas);
    db::PoolConfig pool;
    pool.connection = banco_->Config();
    pool.maxSize = 2 * std::max(1u, std::thread::hardware_concurrency());
    pool_ = std::make_unique<db::ConnectionPool>(pool);
  }

 public:
  const db::ConnectionConfig& config() const { return banco_->Config(); }
  db::ConnectionPool& pool() { return *pool_; }
  db::CatalogueCache& catalogo() { return catalogo_; }
  // The server's registries, filled once for every database of the run.
  static const kvt::rest::RegistroModulos& modulos() {
    static const kvt::rest::RegistroModulos modulos = [] {
      kvt::rest::RegistroModulos m;
      kvt::core::RegistrarTabelasSistema(kvt::core::Tabelas());
      kvt::rest::Registros registros{kvt::core::Tabelas(), m};
      kvt::server::RegistrarServidor(registros);
      return m;
    }();
    return modulos;
  }

  std::unique_ptr<kvt::core::RequestContext> Contexto() {
    return std::make_unique<kvt::core::RequestContext>(
        [this] {
          auto lease = std::make_shared<db::ConnectionLease>(pool_->Acquire());
          return std::shared_ptr<db::Connection>(lease, lease->get());
        },
        kvt::core::UsuarioServidor{1, kUsuario, "127.0.0.1", "bench"}, kvt::core::RequestContext::Relogio{},
        &catalogo_);
  }

 private:
  std::unique_ptr<kvt::bench::BancoTemporario> banco_;  // first in, last out: the pool goes before it
  db::CatalogueCache catalogo_;
  std::unique_ptr<db::ConnectionPool> pool_;
};

Banco& TheBanco() {
  static Banco banco;
  return banco;
}

// ---------------------------------------------------------------- GetDados

std::string CabecalhoBasic() { return kvt::bench::CabecalhoBasic(kUsuario, kSenha); }

using Carga = kvt::bench::ResultadoCarga;

Carga CargaGetDados(Banco& banco, double segundos) {
  kvt::server::http::DespachanteRest despachante(banco.pool(), &banco.catalogo(),
                                                 std::string(kvt::core::TCriptografia::kAlfabetoPadrao),
                                                 banco.modulos());
  kvt::server::http::ConfiguracaoHttp http;
  http.endereco = "127.0.0.1";
  http.porta = 0;
  http.conexoesPorEndereco = 0;  // the clients all come from loopback
  kvt::server::http::ServidorHttp servidor(
      http, [&despachante](const kvt::server::http::RequisicaoHttp& r) { return despachante.Atender(r); },
      [&despachante](kvt::server::http::RequisicaoHttp& r) { return despachante.Admitir(r); });
  servidor.Iniciar();

  // [{}]: no parameters; the register of every user but the service one.
  const std::string alvo = "/kvt/rest/TServerMethods/GetDados/TBD_Usuario.SQLCadastro/%5B%7B%7D%5D/False/0/False";
  kvt::bench::PedidoCarga pedido;
  pedido.porta = servidor.Porta();
  pedido.alvo = alvo;
  pedido.cabecalhos.emplace_back("Authorization", CabecalhoBasic());
  pedido.conexoes = kConexoesHttp;
  pedido.segundos = segundos;
  pedido.corpoMinimo = 100;  // a dataset, not an error body
  const Carga carga = kvt::bench::CarregarHttp(pedido);
  servidor.Parar();
  return carga;
}

// The same query by a plain loop over the data-access layer, on `threads`
// connections, each query in its own read-only transaction.
double LacoAcessoDados(Banco& banco, const std::string& sql, unsigned threads, double segundos) {
  struct Estado {
    explicit Estado(const db::ConnectionConfig& config) : conexao(config) {}
    db::Connection conexao;
    db::RowSet linhas;
  };
  std::atomic<bool> errado{false};
  const double porSegundo = kvt::bench::RodarLaco<Estado>(
      static_cast<int>(threads), segundos,
      [&banco] { return std::make_unique<Estado>(banco.config()); },
      [&](Estado& e) {
        e.conexao.StartTransaction(db::TransactionMode::ReadOnly);
        e.conexao.Query(sql, nullptr, e.linhas);
        e.conexao.Commit();
        if (e.linhas.RecordCount() != kLinhas) errado = true;
      });
  if (errado) std::fprintf(stderr, "the reference query did not read %d rows\n", kLinhas);
  return porSegundo;
}

// The reference: the loop at its best number of threads. The embedded
// engine contends beyond a few threads, so more is not always faster.
struct Referencia {
  double porSegundo = 0;
  unsigned threads = 0;
};
Referencia ReferenciaAcessoDados(Banco& banco, double segundos) {
  std::string sql;
  {
    const auto ctx = banco.Contexto();
    const kvt::core::Parametros nenhum;
    sql = kvt::core::PrepararClasseMetodo(*ctx, "TBD_Usuario.SQLCadastro", &nenhum).sql;
  }
  Referencia melhor;
  for (const unsigned threads : {1u, 2u, 4u, 8u}) {
    const double porSegundo = LacoAcessoDados(banco, sql, threads, segundos);
    std::printf("  raw loop, %u thread(s): %.0f queries/s\n", threads, porSegundo);
    if (porSegundo > melhor.porSegundo) melhor = {porSegundo, threads};
  }
  return melhor;
}

// GetDados without HTTP and login: one request context per call, as the
// dispatcher makes them, on as many threads as the best raw loop. Shows
// what the API layer itself costs over the plain loop.
double GetDadosEmProcesso(Banco& banco, double segundos, unsigned threads,
                          const char* classeMetodo = "TBD_Usuario.SQLCadastro", const char* parametros = "[{}]") {
  std::atomic<long> chamadas{0};
  const auto inicio = Relogio::now() + std::chrono::milliseconds(300);
  const auto fim = inicio + std::chrono::duration_cast<Relogio::duration>(std::chrono::duration<double>(segundos));
  {
    std::vector<std::jthread> lacos;
    for (unsigned t = 0; t < threads; ++t) {
      lacos.emplace_back([&] {
        long n = 0;
        std::this_thread::sleep_until(inicio);
        while (Relogio::now() < fim) {
          const auto ctx = banco.Contexto();
          benchmark::DoNotOptimize(kvt::server::ConsultarDados(*ctx, classeMetodo, parametros, 0, false));
          ++n;
        }
        chamadas += n;
      });
    }
  }
  return static_cast<double>(chamadas.load()) / std::chrono::duration<double>(Relogio::now() - inicio).count();
}

// The HTTP load, the raw reference and the in-process figure for one
// database; answers the HTTP rate.
double Medir(Banco& banco, double segundos, const char* onde) {
  const Carga http = CargaGetDados(banco, segundos);
  const double segundosReferencia = std::min(segundos, 5.0);
  std::printf("\n%s: the reference, the same query in a raw loop over the data-access layer:\n", onde);
  const Referencia referencia = ReferenciaAcessoDados(banco, segundosReferencia);
  const unsigned threadsEmProcesso = std::max(1u, referencia.threads);
  const double emProcesso = GetDadosEmProcesso(banco, std::min(segundos, 10.0), threadsEmProcesso);
  std::printf("\n%s: GetDados of %d rows over HTTP, %d keep-alive connections, %.0f s:\n", onde, kLinhas, kConexoesHttp,
              segundos);
  std::printf("  %.0f requests/s, p50 %.2f ms, p99 %.2f ms, %ld errors\n", http.porSegundo, http.p50Ms, http.p99Ms,
              http.erros);
  std::printf("  reference: the raw loop at its best, %u thread(s): %.0f queries/s\n", referencia.threads,
              referencia.porSegundo);
  if (referencia.porSegundo <= 0) return http.porSegundo;
  std::printf("  ratio: %.1f%% (goal: at least 85%%)\n", 100.0 * http.porSegundo / referencia.porSegundo);
  std::printf("  GetDados called in process (no HTTP, no login), %u threads: %.0f calls/s = %.1f%% of the loop\n\n",
              threadsEmProcesso, emProcesso, 100.0 * emProcesso / referencia.porSegundo);
  // The same rows through a search condition the server reads and checks.
  const double comPesquisa = GetDadosEmProcesso(
      banco, std::min(segundos, 10.0), threadsEmProcesso, "TBD_Usuario.SQLPesquisa",
      R"j([{"PESQUISA":["U.CHAVE > 0 AND (U.TDESCRICAO STARTING WITH 'U' OR U.TDESCRICAO IS NULL)",1,0]}])j");
  std::printf("  GetDados with a search condition, in process, %u threads: %.0f calls/s\n\n", threadsEmProcesso,
              comPesquisa);
  return http.porSegundo;
}

}  // namespace

int main(int argc, char** argv) {
  double segundos = 20;
  bool carga = true;
  bool servidorFirebird = false;
  std::vector<char*> restantes{argv[0]};
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--segundos=", 0) == 0) {
      segundos = std::atof(arg.c_str() + 11);
    } else if (arg == "--sem-carga") {
      carga = false;
    } else if (arg == "--servidor-firebird") {
      servidorFirebird = true;
    } else {
      restantes.push_back(argv[i]);
    }
  }
  int n = static_cast<int>(restantes.size());
  benchmark::Initialize(&n, restantes.data());
  if (sodium_init() < 0) return 1;
  TheBanco();

  if (carga) {
    const double embutido = Medir(TheBanco(), segundos, "Embedded engine");
    if (servidorFirebird) {
      if (!kvt::teste::ServidorFirebird::Instalado()) {
        std::fprintf(stderr, "the Firebird server is not installed (scripts/setup.sh installs it)\n");
        return 1;
      }
      const kvt::teste::ServidorFirebird servidor;
      double remoto = 0;
      {
        Banco banco(servidor.Config(servidor.CriarBanco("getdados.fdb")));
        remoto = Medir(banco, segundos, "Firebird server on loopback");
      }
      std::printf("GetDados of %d rows over HTTP: embedded engine %.0f requests/s, Firebird server %.0f requests/s\n\n",
                  kLinhas, embutido, remoto);
    }
  }

  benchmark::Shutdown();
  return 0;
}
