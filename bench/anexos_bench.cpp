// Attaching a 10 MB file and fetching it back, against the raw work it
// stands for, in one run, one client:
//   (a) AnexarArquivoBase64 then AnexoBase64 called in process through the
//       module registry, as a request runs them (the body read, the row
//       saved through the audited generic insert, the file written and
//       renamed, the reply shaped as JSON piece by piece as a connection
//       takes it), without HTTP and login;
//   (b) a plain C++ loop: the same Base64 lines written to a file, a
//       prepared insert of the row committed, the file read back;
//   (c) the same two calls over REST on loopback (the HTTP figure), one
//       keep-alive connection, after a warm-up.
// Each step then removes its file and row, so the disk does not fill; both
// loops pay for that alike. The figures are MB of attached file per second;
// (a) and (b) run in interleaved rounds and their medians are compared.
// Goal: (a) at least 50% of (b). The same ratio by the process's CPU time
// is printed too: on a busy machine it moves far less than the clock's.
//
// Options: --segundos=N (length of each figure, default 3), --rodadas=N
// (rounds of (a) and (b), default 3).

#include <sodium.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Boost.Asio as packaged uses std::exchange without including <utility>.
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "bench/apoio/banco_servidor.h"
#include "bench/apoio/carga_http.h"
#include "bench/apoio/servidor_carga.h"
#include "core/db/connection.h"
#include "core/log/server_log.h"
#include "core/tables/registro_tabelas.h"
#include "rest/argumentos_rest.h"
#include "rest/corpo_json.h"
#include "rest/memoria_corpos.h"
#include "rest/registro_modulos.h"
#include "rest/registros.h"
#include "rest/resultado_rest.h"
#include "server/attachments/servidor_anexos.h"
#include "server/settings/configuracoes_globais.h"
#include "testing/pasta_temporaria.h"

namespace {

namespace db = kvt::core::db;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
namespace fs = std::filesystem;
using kvt::core::Parametros;

constexpr const char* kUsuario = "Tolvin";
constexpr const char* kSenha = "senha de carga";
constexpr std::size_t kBytesArquivo = 10u * 1024u * 1024u;
constexpr double kMbArquivo = 10.0;
// Clients send Base64 in lines of 76 characters.
constexpr std::size_t kBytesPorLinha = 57;
// What the REST client asks of its socket at each read.
constexpr std::size_t kLeituraSocket = 64u * 1024u;

// The Base64 lines of 10 MB of random bytes, each ended by CR LF.
std::string LinhasBase64() {
  std::vector<unsigned char> bytes(kBytesArquivo);
  randombytes_buf(bytes.data(), bytes.size());
  std::string linhas;
  std::string linha(sodium_base64_encoded_len(kBytesPorLinha, sodium_base64_VARIANT_ORIGINAL), '\0');
  for (std::size_t i = 0; i < bytes.size(); i += kBytesPorLinha) {
    const std::size_t n = std::min(kBytesPorLinha, bytes.size() - i);
    sodium_bin2base64(linha.data(), linha.size(), bytes.data() + i, n, sodium_base64_VARIANT_ORIGINAL);
    linhas.append(linha.c_str()).append("\r\n");
  }
  return linhas;
}

// A throw-away database with the real schema, the attachments module
// registered, the person 15 the files belong to, and a folder for the
// attachment files.
class Banco : public kvt::bench::BancoServidor {
 public:
  Banco() : BancoServidor("kvt-anexos", kSenha), pasta_("kvt-anexos-bench") {
    kvt::rest::Registros registros{kvt::core::Tabelas(), modulos_};
    kvt::server::TdmServerAnexos::Registrar(registros);
    fs::create_directories(pasta_ / "Attachments");
    kvt::server::TINIWS ini;
    ini.PastaAnexos = pasta_ / "Attachments";
    kvt::server::DefinirINIWS(ini);
    // The person the files are attached to.
    pool().Acquire()->Execute("INSERT INTO TENTIDADES (CHAVE, TDESCRICAO) VALUES (15, 'Dono dos anexos')");
  }
  const kvt::rest::RegistroModulos& modulosAnexos() const { return modulos_; }
  fs::path Arquivo(std::int64_t chave) const { return pasta_ / "Attachments" / (std::to_string(chave) + ".att"); }
  std::unique_ptr<kvt::core::RequestContext> Contexto() {
    return BancoServidor::Contexto(kvt::core::UsuarioServidor{1, kUsuario, "127.0.0.1", "bench"});
  }

 private:
  kvt::rest::RegistroModulos modulos_;
  kvt::teste::PastaTemporaria pasta_;  // a folder of this run's own: two runs at once must not meet
};

// (a): the two calls as the dispatcher makes them, one request context each.
struct LacoEmProcesso {
  LacoEmProcesso(Banco& b, const std::string& linhas)
      : banco(b),
        classe(*b.modulosAnexos().Encontrar("TdmServerAnexos")),
        anexar(*classe.Encontrar(kvt::rest::VerboHttp::Post, "AnexarArquivoBase64")),
        buscar(*classe.Encontrar(kvt::rest::VerboHttp::Get, "AnexoBase64")),
        corpo(nlohmann::ordered_json::array({{{"Arquivo", linhas}}, {{"Icone", "aWNvbmU="}}}).dump()) {
    // As the listener keeps a body: with the room its JSON reader reads past the end.
    corpo.reserve(corpo.size() + kvt::rest::kFolgaCorpoJson);
  }

  kvt::rest::ResultadoRest Chamar(const kvt::rest::MetodoRest& metodo, std::vector<std::string> segmentos,
                                  const std::string& corpoChamada) {
    const auto ctx = banco.Contexto();
    const auto modulo = classe.Criar(*ctx);
    return metodo.invocar(*modulo, kvt::rest::ArgumentosRest(std::move(segmentos), &corpoChamada));
  }

  // The bytes of a reply, a body in pieces taken piece by piece as the listener sends it.
  static std::size_t Bytes(kvt::rest::ResultadoRest resultado) {
    const std::unique_ptr<kvt::rest::CorpoEmPedacos> pedacos = resultado.TomarPedacos();
    if (!pedacos) return resultado.Corpo().size();
    std::size_t bytes = 0;
    for (std::string_view pedaco = pedacos->Proximo(); !pedaco.empty(); pedaco = pedacos->Proximo()) {
      bytes += pedaco.size();
    }
    return bytes;
  }

  void Passo() {
    if (Chamar(anexar, {"arquivo.bin", "1", "15"}, corpo).TomarCorpo() != "[true]") {
      throw std::runtime_error("not attached");
    }
    const std::int64_t chave = Limpeza().ScalarInteger("SELECT MAX(CHAVE) FROM TANEXOS");
    if (Bytes(Chamar(buscar, {std::to_string(chave)}, {})) < kBytesArquivo) throw std::runtime_error("not fetched");
    Remover(chave);
  }

  db::Connection& Limpeza() {
    if (!limpeza) limpeza = std::make_unique<db::Connection>(banco.config());
    return *limpeza;
  }
  void Remover(std::int64_t chave) {
    fs::remove(banco.Arquivo(chave));
    Limpeza().Execute("DELETE FROM TANEXOS");
  }

  Banco& banco;
  const kvt::rest::ClasseServidor& classe;
  const kvt::rest::MetodoRest& anexar;
  const kvt::rest::MetodoRest& buscar;
  std::string corpo;
  std::unique_ptr<db::Connection> limpeza;
};

// (b): the same file and row by hand.
struct LacoBruto {
  LacoBruto(Banco& b, const std::string& texto) : banco(b), conexao(b.config()), linhas(texto) {
    linha.ParamByName("CHAVE");
    linha.ParamByName("NOME").SetText("arquivo.bin");
    linha.ParamByName("LOCAL").SetInteger(1);
    linha.ParamByName("REGISTRO").SetInteger(15);
    linha.ParamByName("ICONE").SetMemo("aWNvbmU=");
  }

  void Passo() {
    static std::int64_t chaves = 1000000000;
    const std::int64_t chave = ++chaves;
    conexao.StartTransaction();
    linha.ParamByName("CHAVE").SetInteger(chave);
    conexao.Execute(
        "INSERT INTO TANEXOS (CHAVE, TDESCRICAO, NLOCALANEXO, NREGISTRO, MICONE) "
        "VALUES (:CHAVE, :NOME, :LOCAL, :REGISTRO, :ICONE)",
        &linha);
    {
      std::ofstream arquivo(banco.Arquivo(chave), std::ios::binary | std::ios::trunc);
      arquivo.write(linhas.data(), static_cast<std::streamsize>(linhas.size()));
      if (!arquivo) throw std::runtime_error("not written");
    }
    conexao.Commit();
    std::ifstream arquivo(banco.Arquivo(chave), std::ios::binary);
    std::string lido(linhas.size(), '\0');
    arquivo.read(lido.data(), static_cast<std::streamsize>(lido.size()));
    if (!arquivo) throw std::runtime_error("not read back");
    fs::remove(banco.Arquivo(chave));
    conexao.Execute("DELETE FROM TANEXOS");
  }

  Banco& banco;
  db::Connection conexao;
  const std::string& linhas;
  Parametros linha;
};

// (c): the two calls over REST, on one keep-alive loopback connection with
// Basic credentials, each step then removing its file and row as (a) does
// (a load that left its files behind would time the disk's write-back).
struct LacoHttp {
  LacoHttp(Banco& b, const std::string& linhas, std::uint16_t porta)
      : banco(b), limpeza(b.config()), socket(io), autorizacao(kvt::bench::CabecalhoBasic(kUsuario, kSenha)) {
    socket.connect({boost::asio::ip::make_address("127.0.0.1"), porta});
    socket.set_option(boost::asio::ip::tcp::no_delay(true));
    // The parser takes a body out of the buffer as it comes, so the buffer
    // never grows past its first read: left at its start it reads a 14 MB
    // reply 512 bytes at a time.
    buffer.reserve(kLeituraSocket);
    corpo = nlohmann::ordered_json::array({{{"Arquivo", linhas}}, {{"Icone", "aWNvbmU="}}}).dump();
  }

  std::string Enviar(bhttp::verb verbo, const std::string& alvo, const std::string& corpoPedido) {
    bhttp::request<bhttp::string_body> pedido{verbo, alvo, 11};
    pedido.set(bhttp::field::host, "127.0.0.1");
    pedido.set(bhttp::field::authorization, autorizacao);
    pedido.keep_alive(true);
    if (!corpoPedido.empty()) {
      pedido.set(bhttp::field::content_type, "application/json");
      pedido.body() = corpoPedido;
    }
    pedido.prepare_payload();
    bhttp::write(socket, pedido);
    bhttp::response_parser<bhttp::string_body> leitor;
    leitor.body_limit(boost::none);
    bhttp::read(socket, buffer, leitor);
    if (leitor.get().result_int() != 200) throw std::runtime_error("over REST: HTTP " + leitor.get().body());
    return leitor.release().body();
  }

  void Passo() {
    if (Enviar(bhttp::verb::post, "/kvt/rest/TdmServerAnexos/AnexarArquivoBase64/arquivo.bin/1/15", corpo) !=
        "[true]") {
      throw std::runtime_error("not attached over REST");
    }
    const std::int64_t chave = limpeza.ScalarInteger("SELECT MAX(CHAVE) FROM TANEXOS");
    if (Enviar(bhttp::verb::get, "/kvt/rest/TdmServerAnexos/AnexoBase64/" + std::to_string(chave), {}).size() <
        kBytesArquivo) {
      throw std::runtime_error("not fetched over REST");
    }
    fs::remove(banco.Arquivo(chave));
    limpeza.Execute("DELETE FROM TANEXOS");
  }

  Banco& banco;
  db::Connection limpeza;
  boost::asio::io_context io;
  boost::asio::ip::tcp::socket socket;
  beast::flat_buffer buffer;
  std::string autorizacao;
  std::string corpo;
};

// MB of attached file per second of `passo`, run for `segundos` and at least
// once, timed from its first step (a 10 MB step may outlast a short run):
// per second of the clock, and per second of the process's processor time,
// which other programs on a busy machine disturb far less.
struct Figura {
  double relogio = 0;
  double processador = 0;
};

double SegundosProcessador() {
  timespec agora{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &agora);
  return static_cast<double>(agora.tv_sec) + static_cast<double>(agora.tv_nsec) / 1e9;
}

template <typename Laco>
Figura MbPorSegundo(Laco& laco, double segundos) {
  using Relogio = std::chrono::steady_clock;
  const auto inicio = Relogio::now();
  const double inicioProcessador = SegundosProcessador();
  long passos = 0;
  double decorrido = 0;
  do {
    laco.Passo();
    ++passos;
    decorrido = std::chrono::duration<double>(Relogio::now() - inicio).count();
  } while (decorrido < segundos);
  const double mb = kMbArquivo * static_cast<double>(passos);
  return {mb / decorrido, mb / (SegundosProcessador() - inicioProcessador)};
}

double Mediana(std::vector<double> valores) {
  std::sort(valores.begin(), valores.end());
  return valores.empty() ? 0 : valores[valores.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  double segundos = 3;
  int rodadas = 3;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--segundos=", 0) == 0) segundos = std::atof(arg.c_str() + 11);
    if (arg.rfind("--rodadas=", 0) == 0) rodadas = std::max(1, std::atoi(arg.c_str() + 10));
  }
  if (sodium_init() < 0) return 1;
  // As a server process has it (ServidorHttp), for both loops alike.
  kvt::rest::ReutilizarMemoriaDeCorpos();
  const std::string linhas = LinhasBase64();
  Banco banco;
  const kvt::teste::PastaTemporaria pastaLog("kvt-anexos-bench-log");
  kvt::core::Log().Start(pastaLog.Caminho());

  std::vector<double> emProcesso;
  std::vector<double> bruto;
  std::vector<double> razaoProcessador;
  std::printf("\nAttach then fetch a 10 MB file (%.1f MB of Base64 lines), one client, %.1f s per figure:\n",
              static_cast<double>(linhas.size()) / (1024.0 * 1024.0), segundos);
  std::printf("  %6s %22s %22s %8s %22s\n", "round", "(a) in process MB/s", "(b) raw loop MB/s", "(a)/(b)",
              "(a)/(b) by CPU time");
  for (int r = 1; r <= rodadas; ++r) {
    LacoEmProcesso emProcessoLaco(banco, linhas);
    const Figura a = MbPorSegundo(emProcessoLaco, segundos);
    LacoBruto brutoLaco(banco, linhas);
    const Figura b = MbPorSegundo(brutoLaco, segundos);
    emProcesso.push_back(a.relogio);
    bruto.push_back(b.relogio);
    razaoProcessador.push_back(b.processador > 0 ? 100.0 * a.processador / b.processador : 0);
    std::printf("  %6d %22.1f %22.1f %7.1f%% %21.1f%%\n", r, a.relogio, b.relogio,
                b.relogio > 0 ? 100.0 * a.relogio / b.relogio : 0, razaoProcessador.back());
  }
  double http = 0;
  {
    kvt::bench::ServidorCarga servidor(banco.pool(), banco.catalogo(), banco.modulosAnexos());
    LacoHttp laco(banco, linhas, servidor.Porta());
    // The server's first uploads of megabytes run while its threads' memory
    // grows to hold them (a few dozen, on this machine): they are not the
    // figure.
    MbPorSegundo(laco, std::min(segundos, 3.0));
    http = MbPorSegundo(laco, segundos).relogio;
  }
  kvt::core::Log().Stop();

  const double a = Mediana(emProcesso);
  const double b = Mediana(bruto);
  std::printf("  medians: (a) %.1f MB/s, (b) %.1f MB/s, (a)/(b) %.1f%% (goal: at least 50%%), by CPU time %.1f%%\n", a,
              b, b > 0 ? 100.0 * a / b : 0, Mediana(razaoProcessador));
  std::printf("  (c) over REST on loopback: %.1f MB/s, %.1f%% of (b)\n", http, b > 0 ? 100.0 * http / b : 0);
  return a > 0 && b > 0 && http > 0 ? 0 : 1;
}
