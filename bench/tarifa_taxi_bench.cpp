// Executive-taxi fares as the dispatch clients ask for them:
// UpdateCalculaRota over REST on loopback ("PoolMapa" 8, 8 keep-alive
// client connections) against the local route provider serving its
// recorded answers without delay. The reference, in the same run: a raw
// loop on 8 threads making the same provider calls (two geocodes and one
// route, each parsed with nlohmann-json) on kept-alive libcurl handles.
// Goal: fares per second at least 60% of the raw loop's rate; p99 shown.
//
// The figures are taken in alternating rounds, so that a change of the
// machine's load touches both.
//
// Options: --segundos=N (length of each figure, default 5), --rodadas=N
// (default 3).

#include <curl/curl.h>
#include <sodium.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "bench/apoio/banco_servidor.h"
#include "bench/apoio/carga_http.h"
#include "bench/apoio/laco_medido.h"
#include "bench/apoio/servidor_carga.h"
#include "core/db/connection.h"
#include "core/log/server_log.h"
#include "core/tables/registro_tabelas.h"
#include "fleet/registro_frota.h"
#include "fleet/routes/provedor_rotas.h"
#include "people/registro_pessoas.h"
#include "rest/registros.h"
#include "server/registro_servidor.h"
#include "testing/pasta_temporaria.h"
#include "testing/rest/provedor_mapa_local.h"

namespace {

constexpr const char* kSenha = "senha de carga";
constexpr int kClientes = 8;
constexpr const char* kOrigem = "Avenida Paulista, 1000, São Paulo";
constexpr const char* kDestino = "Campinas, SP";

// Both loads send the addresses through this one encoding, in a path segment for REST and in the q
// parameter for the raw calls, so the two sides ask for the same places.
std::string Codificar(const std::string& texto) { return kvt::fleet::CodificarParametroUrl(texto); }

// The raw calls: the same three GETs, parsed, on one kept-alive handle.
struct LacoBruto {
  // libcurl keeps the address of corpo_, so an object of this type must stay where it was built:
  // after a move the handle would still write into the old string. That is why main makes each one
  // behind a unique_ptr. If the constructor throws, curl_ releases whatever it holds.
  explicit LacoBruto(const std::string& url) : url_(url), curl_(curl_easy_init(), &curl_easy_cleanup) {
    if (!curl_) throw std::runtime_error("libcurl não iniciou");
    curl_easy_setopt(curl_.get(), CURLOPT_WRITEFUNCTION, &Receber);
    curl_easy_setopt(curl_.get(), CURLOPT_WRITEDATA, &corpo_);
    // Several threads use libcurl at once here, and signals, which libcurl may otherwise use for
    // timeouts, belong to the whole process.
    curl_easy_setopt(curl_.get(), CURLOPT_NOSIGNAL, 1L);
  }
  // Static because libcurl takes a plain C function. One body may come in several pieces, so each
  // is appended; returning anything but t * n would make libcurl abort the transfer.
  static std::size_t Receber(char* d, std::size_t t, std::size_t n, void* destino) {
    static_cast<std::string*>(destino)->append(d, t * n);
    return t * n;
  }
  // The body is cleared first because Receber only appends. Using the same handle for each GET is
  // what lets libcurl keep the connection open between them. The temporary URL string may die
  // after the call, since libcurl copies it. A failed transfer or a body that is not JSON throws.
  nlohmann::json Obter(const std::string& caminho) {
    corpo_.clear();
    curl_easy_setopt(curl_.get(), CURLOPT_URL, (url_ + caminho).c_str());
    if (curl_easy_perform(curl_.get()) != CURLE_OK) throw std::runtime_error("GET falhou");
    return nlohmann::json::parse(corpo_);
  }
  // One step is one whole trip, its three calls in sequence because the route's path needs the
  // coordinates of both answers. Each point is written longitude first, as "lon,lat;lon,lat". The
  // coordinates are read as JSON strings; a number there would throw.
  void Passo() {
    const std::string busca = "/search?format=jsonv2&addressdetails=1&accept-language=pt-BR&limit=1&q=";
    const nlohmann::json origem = Obter(busca + Codificar(kOrigem));
    const nlohmann::json destino = Obter(busca + Codificar(kDestino));
    const nlohmann::json rota =
        Obter("/route/v1/driving/" + origem[0]["lon"].get<std::string>() + "," + origem[0]["lat"].get<std::string>() +
              ";" + destino[0]["lon"].get<std::string>() + "," + destino[0]["lat"].get<std::string>() +
              "?alternatives=true&steps=true&overview=false");
    // An answer without routes would otherwise be counted as a completed trip.
    if (rota["routes"].empty()) throw std::runtime_error("sem rota");
  }
  std::string url_;
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl_;
  std::string corpo_;
};

}  // namespace

int main(int argc, char** argv) {
  double segundos = 5;
  int rodadas = 3;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // The offsets skip the option's name: 11 characters for "--segundos=", 10 for "--rodadas=". At
    // least one round is kept because the means below divide by their number.
    if (arg.rfind("--segundos=", 0) == 0) segundos = std::atof(arg.c_str() + 11);
    if (arg.rfind("--rodadas=", 0) == 0) rodadas = std::max(1, std::atoi(arg.c_str() + 10));
  }
  // sodium_init returns 1 when the library is already set up, so only a negative result is a
  // failure.
  if (sodium_init() < 0) return 1;
  // Done while no thread of the loads exists yet, as the global set-up is not safe beside other
  // libcurl calls in every build of the library.
  curl_global_init(CURL_GLOBAL_DEFAULT);
  kvt::bench::BancoServidor banco("kvt-tarifa-taxi", kSenha);
  kvt::rest::RegistroModulos modulos;
  {
    // The registers are needed only while the tables and modules are registered; modulos is
    // declared outside the block because the server is built with it further down.
    kvt::rest::Registros registros{kvt::core::Tabelas(), modulos};
    kvt::server::RegistrarServidor(registros);
    kvt::people::RegistrarPessoas(registros);
    kvt::fleet::RegistrarFrota(registros);
  }
  {
    // The server reads through the pool's own connections, so these rows must be committed before
    // the load starts. The connection closes with the block.
    kvt::core::db::Connection c(banco.config());
    c.StartTransaction();
    c.Execute(
        "INSERT INTO TCONFIGFROTA (NCHEMPRESA, NTAXI_VALOR_BANDEIRADA, NTAXI_BI_SEGASEX_DAS, "
        "NTAXI_BI_SEGASEX_ATE, NTAXI_BI_SABADO_DAS, NTAXI_BI_SABADO_ATE, NTAXI_BI_VALOR, NTAXI_BII_VALOR, "
        "NTAXI_BII_SEGASEX_DAS, NTAXI_BII_SEGASEX_ATE, NTAXI_BII_SABADO_DAS, NTAXI_BII_SABADO_ATE, "
        "LCONSIDERAR_PEDAGIO_VIAGEM) VALUES (1, 5, 0, 24, 0, 24, 3, 4, 0, 0, 0, 0, 1)");
    c.Execute("INSERT INTO TESTADOS (TDESCRICAO, TSIGLA) VALUES ('São Paulo', 'SP')");
    // The state's key is not given in the insert above, so it is looked up as the highest CHAVE.
    // An aggregate without GROUP BY yields exactly one row, hence one city per statement.
    c.Execute(
        "INSERT INTO TCIDADES (TDESCRICAO, NCHESTADO, NVALOR_PEDAGIO, LTAXI_ACEITA_BANDEIRAI) "
        "SELECT 'Campinas', MAX(CHAVE), 8.5, 1 FROM TESTADOS");
    c.Execute(
        "INSERT INTO TCIDADES (TDESCRICAO, NCHESTADO, LTAXI_ACEITA_BANDEIRAI) "
        "SELECT 'São Paulo', MAX(CHAVE), 1 FROM TESTADOS");
    c.Commit();
  }
  kvt::teste::ProvedorMapaLocal mapa;
  kvt::fleet::ConfiguracaoMapa configuracao;
  // One local provider answers both the geocoding and the route requests. The server is never
  // handed this configuration, so it is set before the server is built.
  configuracao.urlRotas = configuracao.urlGeocodificador = mapa.Url();
  configuracao.poolMapa = kClientes;
  kvt::fleet::DefinirConfiguracaoMapa(configuracao);

  const kvt::teste::PastaTemporaria pastaLog("kvt-tarifa-taxi-log");
  kvt::core::Log().Start(pastaLog.Caminho());
  kvt::bench::ServidorCarga servidor(banco.pool(), banco.catalogo(), modulos);
  kvt::bench::PedidoCarga pedido;
  pedido.porta = servidor.Porta();
  // The date has to be encoded too: the slashes of 06/03/2030 would otherwise split it into three
  // path segments and shift the arguments after it.
  pedido.alvo = "/kvt/rest/TdmServerRotasTaxisExecutivos/CalculaRota/0/" + Codificar(kOrigem) + "/" +
                Codificar(kDestino) + "/0/" + Codificar("06/03/2030 10:00:00") + "/0/false/false/false";
  pedido.verbo = "POST";
  pedido.corpo = "null";
  pedido.cabecalhos = {{"Authorization", kvt::bench::CabecalhoBasic("Tolvin", kSenha)},
                       {"Content-Type", "application/json"}};
  pedido.conexoes = kClientes;
  pedido.corpoMinimo = 100;  // a fare, not {}
  // The first call logs in and fills the caches: not measured.
  pedido.segundos = 0.2;
  kvt::bench::CarregarHttp(pedido);
  pedido.segundos = segundos;
  kvt::bench::ResultadoCarga rest;
  double bruto = 0;
  for (int r = 0; r < rodadas; ++r) {
    const kvt::bench::ResultadoCarga rodada = kvt::bench::CarregarHttp(pedido);
    // Each round adds its share of the mean: 900, 1000 and 1100 fares/s over 3 rounds give 300 +
    // 333.3 + 366.7 = 1000. Percentiles cannot be averaged that way, so the worst round's are
    // kept.
    rest.porSegundo += rodada.porSegundo / rodadas;
    rest.p50Ms = std::max(rest.p50Ms, rodada.p50Ms);
    rest.p99Ms = std::max(rest.p99Ms, rodada.p99Ms);
    rest.erros += rodada.erros;
    // The factory builds a separate LacoBruto for each caller, since an easy handle must not be
    // used by two threads at the same time.
    bruto += kvt::bench::RodarLaco<LacoBruto>(
                 kClientes, segundos, [&] { return std::make_unique<LacoBruto>(mapa.Url()); },
                 [](LacoBruto& l) { l.Passo(); }) /
             rodadas;
  }
  // The server stops before the log, so requests still being finished can write to it, and the log
  // stops before pastaLog goes away at the end of main.
  servidor.Parar();
  kvt::core::Log().Stop();

  const double razao = bruto > 0 ? 100 * rest.porSegundo / bruto : 0;
  std::printf(
      "\nExecutive-taxi fares, %d clients, PoolMapa %d, %d alternating rounds of %.0f s (mean rates, worst "
      "p50/p99):\n",
      kClientes, kClientes, rodadas, segundos);
  std::printf("  CalculaRota over REST: %.0f fares/s, p50 %.2f ms, p99 %.2f ms, errors %ld\n", rest.porSegundo,
              rest.p50Ms, rest.p99Ms, rest.erros);
  std::printf("  raw provider calls (2 geocodes + 1 route, parsed): %.0f trips/s\n", bruto);
  std::printf("  ratio %.1f%%; goal: at least 60%%\n", razao);
  // The exit code tells whether both sides ran and REST had no errors. The 60% goal is only
  // printed: a ratio of 50% still exits with 0.
  return rest.porSegundo > 0 && rest.erros == 0 && bruto > 0 ? 0 : 1;
}
