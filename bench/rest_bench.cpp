// Throughput and memory of the REST front: VersaoServidor (no database in
// the method itself) with 64 keep-alive connections, against the bare
// listener with a handler that does nothing, in the same run.
//   goal: 50,000 requests/s on 8 cores; resident memory under 64 MB idle
//   and under 256 MB under load.
// Three loads: the bare listener (reference), VersaoServidor with Basic
// credentials on every request (as most clients send them), and with the
// session id instead. The user's row is read at most once a second, so
// nearly every request is served without the database.
//
// Options: --segundos=N (length of each load, default 10), --log (write the
// log to a file, as the server does), --io=N and
// --trabalho=N (listener threads; default: the server's own choice). The
// clients run in this process, on the same cores as the server.

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <sodium.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/db/catalogue.h"
#include "core/db/connection.h"
#include "core/db/connection_pool.h"
#include "core/db/engine.h"
#include "core/log/server_log.h"
#include "core/progress/progresso.h"
#include "core/schema/atualizador.h"
#include "core/security/criptografia.h"
#include "core/system_tables/registro_sistema.h"
#include "core/tables/registro_tabelas.h"
#include "server/http/despachante_rest.h"
#include "server/http/servidor_http.h"
#include "server/modules/registro_modulos_servidor.h"
#include "server/modules/server_methods.h"
#include "server/rest/registro_modulos.h"

namespace {

namespace db = kvt::core::db;
namespace http = kvt::server::http;
namespace beast = boost::beast;
using Relogio = std::chrono::steady_clock;

constexpr int kConexoes = 64;
constexpr double kMetaPorSegundo = 50000;
constexpr double kMetaOciosoMb = 64;
constexpr double kMetaCargaMb = 256;
constexpr const char* kUsuario = "Tolvin";
constexpr const char* kSenha = "senha de carga";
constexpr const char* kAlvo = "/kvt/rest/TServerMethods/VersaoServidor";

double MemoriaResidenteMb() {
  std::ifstream status("/proc/self/status");
  std::string linha;
  while (std::getline(status, linha)) {
    if (linha.rfind("VmRSS:", 0) == 0) return std::stod(linha.substr(6)) / 1024.0;
  }
  return 0;
}

std::string CabecalhoBasic() {
  const std::string par = std::string(kUsuario) + ":" + kSenha;
  std::string b64(sodium_base64_encoded_len(par.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(b64.data(), b64.size(), reinterpret_cast<const unsigned char*>(par.data()), par.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  b64.resize(std::strlen(b64.c_str()));
  return "Basic " + b64;
}

// A throw-away database with the real schema and the master's password set.
class Banco {
 public:
  Banco() {
    std::string modelo = (std::filesystem::temp_directory_path() / "kvt-rest-bench-XXXXXX").string();
    if (!mkdtemp(modelo.data())) throw std::runtime_error("cannot create a temporary folder");
    pasta_ = modelo;
    db::PoolConfig config;
    config.connection.database = (pasta_ / "bench.fdb").string();
    db::CreateDatabase(config.connection, /*forcedWrites=*/false);
    {
      db::Connection c(config.connection);
      kvt::core::Progresso progresso;
      const auto r = kvt::core::AtualizarBancoDados(c, "bench", progresso);
      if (!r.sucesso) throw std::runtime_error(r.erro);
      kvt::core::Parametros p;
      p.Add("CHAVE").SetText(kvt::core::HashChaveAcesso(kvt::core::TCriptografia().Criptografar(kSenha)));
      c.Execute("UPDATE TUSUARIOS SET TCHAVEACESSO = :CHAVE WHERE CHAVE = 1", &p);
    }
    kvt::core::RegistrarTabelasSistema(kvt::core::Tabelas());
    kvt::server::RegistrarModulosServidor(modulos_);
    config.maxSize = http::ServidorHttp::ThreadsTrabalhoPadrao() + 4;
    pool_ = std::make_unique<db::ConnectionPool>(config);
  }
  ~Banco() {
    pool_.reset();
    db::ShutdownEngine();
    std::error_code ignorado;
    std::filesystem::remove_all(pasta_, ignorado);
  }

  db::ConnectionPool& pool() { return *pool_; }
  db::CatalogueCache& catalogo() { return catalogo_; }
  const kvt::server::RegistroModulos& modulos() const { return modulos_; }

 private:
  std::filesystem::path pasta_;
  db::CatalogueCache catalogo_;
  kvt::server::RegistroModulos modulos_;
  std::unique_ptr<db::ConnectionPool> pool_;
};

struct Resultado {
  double porSegundo = 0;
  double p50Ms = 0;
  double p99Ms = 0;
  long erros = 0;
  double memoriaPicoMb = 0;
};

// One keep-alive connection repeating the request until the deadline.
void Cliente(std::uint16_t porta, const std::string& cabecalho, const std::string& valor, Relogio::time_point inicio,
             Relogio::time_point fim, std::vector<double>& latencias, long& erros) {
  namespace bhttp = beast::http;
  boost::asio::io_context io;
  boost::asio::ip::tcp::socket socket(io);
  const boost::asio::ip::tcp::endpoint destino(boost::asio::ip::make_address("127.0.0.1"), porta);
  socket.connect(destino);
  bhttp::request<bhttp::empty_body> req{bhttp::verb::get, kAlvo, 11};
  req.set(bhttp::field::host, "127.0.0.1");
  if (!cabecalho.empty()) req.set(cabecalho, valor);
  req.keep_alive(true);
  beast::flat_buffer buffer;
  std::this_thread::sleep_until(inicio);
  while (Relogio::now() < fim) {
    const auto t0 = Relogio::now();
    bhttp::response<bhttp::string_body> res;
    try {
      bhttp::write(socket, req);
      bhttp::read(socket, buffer, res);
    } catch (const std::exception&) {
      ++erros;
      beast::error_code ignorado;
      socket.close(ignorado);
      socket.connect(destino);
      buffer.clear();
      continue;
    }
    latencias.push_back(std::chrono::duration<double, std::milli>(Relogio::now() - t0).count());
    if (res.result_int() != 200) ++erros;
  }
}

// Threads of the listener; 0: its defaults (options --io=N, --trabalho=N).
std::size_t g_threadsIo = 0;
std::size_t g_threadsTrabalho = 0;

Resultado Carga(const http::TratadorHttp& tratador, const std::string& cabecalho, const std::string& valor,
                double segundos) {
  http::ConfiguracaoHttp config;
  config.endereco = "127.0.0.1";
  config.porta = 0;
  config.threadsEntradaSaida = g_threadsIo;
  config.threadsTrabalho = g_threadsTrabalho;
  http::ServidorHttp servidor(config, tratador);
  servidor.Iniciar();

  std::vector<std::vector<double>> latencias(kConexoes);
  std::vector<long> erros(kConexoes, 0);
  const auto inicio = Relogio::now() + std::chrono::milliseconds(300);
  const auto fim = inicio + std::chrono::duration_cast<Relogio::duration>(std::chrono::duration<double>(segundos));
  Resultado r;
  {
    std::atomic<bool> medindo{true};
    std::thread amostras([&] {
      while (medindo) {
        r.memoriaPicoMb = std::max(r.memoriaPicoMb, MemoriaResidenteMb());
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    });
    {
      std::vector<std::jthread> clientes;
      for (int i = 0; i < kConexoes; ++i) {
        latencias[i].reserve(1 << 20);
        clientes.emplace_back(
            [&, i] { Cliente(servidor.Porta(), cabecalho, valor, inicio, fim, latencias[i], erros[i]); });
      }
    }
    medindo = false;
    amostras.join();
  }
  const double decorrido = std::chrono::duration<double>(Relogio::now() - inicio).count();
  servidor.Parar();

  std::vector<double> todas;
  for (int i = 0; i < kConexoes; ++i) {
    todas.insert(todas.end(), latencias[i].begin(), latencias[i].end());
    r.erros += erros[i];
  }
  std::sort(todas.begin(), todas.end());
  if (!todas.empty()) {
    r.porSegundo = static_cast<double>(todas.size()) / decorrido;
    r.p50Ms = todas[todas.size() / 2];
    r.p99Ms = todas[std::min(todas.size() - 1, todas.size() * 99 / 100)];
  }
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
    Banco banco;
    if (comLog) kvt::core::Log().Start(std::filesystem::temp_directory_path() / "kvt-rest-bench-log");
    http::DespachanteRest despachante(banco.pool(), &banco.catalogo(),
                                      std::string(kvt::core::TCriptografia::kAlfabetoPadrao), banco.modulos());
    const http::TratadorHttp rest = [&despachante](const http::RequisicaoHttp& r) { return despachante.Atender(r); };

    // Idle: server listening, database open, one login done.
    std::string sessao;
    {
      http::RequisicaoHttp login;
      login.metodo = "GET";
      login.alvo = kAlvo;
      login.autorizacao = CabecalhoBasic();
      login.ip = "127.0.0.1";
      const http::RespostaHttp resposta = despachante.Atender(login);
      for (const auto& [nome, valor] : resposta.cabecalhos) {
        if (nome == "Pragma") sessao = valor;
      }
      if (resposta.status != 200 || sessao.empty()) {
        std::fprintf(stderr, "login failed: %d %s\n", resposta.status, resposta.corpo.c_str());
        return 1;
      }
    }
    double ociosoMb = 0;
    {
      http::ConfiguracaoHttp config;
      config.endereco = "127.0.0.1";
      config.porta = 0;
      http::ServidorHttp servidor(config, rest);
      servidor.Iniciar();
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      ociosoMb = MemoriaResidenteMb();
    }

    std::printf("REST front, %d keep-alive connections, %.0f s per load, %u cores (clients in the same process)\n",
                kConexoes, segundos, std::thread::hardware_concurrency());
    const Resultado nulo = Carga([](const http::RequisicaoHttp&) { return http::RespostaHttp{200, "[1]", http::kTipoJson, {}}; },
                                 "", "", segundos);
    Imprimir("reference: bare listener, empty handler", nulo);
    const Resultado basic = Carga(rest, "Authorization", CabecalhoBasic(), segundos);
    Imprimir("VersaoServidor, Basic credentials each time", basic);
    const Resultado comSessao = Carga(rest, "Pragma", sessao, segundos);
    Imprimir("VersaoServidor, session id", comSessao);

    const double pico = std::max({nulo.memoriaPicoMb, basic.memoriaPicoMb, comSessao.memoriaPicoMb});
    std::printf("goal %.0f req/s: Basic %.0f%%, session %.0f%% of it; %.0f%% and %.0f%% of the bare listener\n",
                kMetaPorSegundo, 100 * basic.porSegundo / kMetaPorSegundo, 100 * comSessao.porSegundo / kMetaPorSegundo,
                100 * basic.porSegundo / std::max(1.0, nulo.porSegundo),
                100 * comSessao.porSegundo / std::max(1.0, nulo.porSegundo));
    std::printf("resident memory: idle %.1f MB (goal < %.0f MB), loaded peak %.1f MB (goal < %.0f MB)\n", ociosoMb,
                kMetaOciosoMb, pico, kMetaCargaMb);
    if (basic.erros + comSessao.erros + nulo.erros > 0) codigo = 1;
  }
  return codigo;
}
