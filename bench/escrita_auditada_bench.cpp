// Audited generic writes against the database work they stand for, in one
// run, with 1 and with 8 clients (one transaction per row everywhere, the
// database without forced writes so that the disk does not hide the server):
//   (a) InserirDados of a 10-field delta over REST on loopback, as a client
//       calls it: keep-alive connections, Basic credentials, the server's log
//       written to a file as the service writes it;
//   (b) a plain C++ loop over the data-access layer doing the same database
//       work: the two generator reads (row key, audit key), the row, the
//       audit header with the statement text and one detail row per field;
//   (c) the plain insert of the row alone;
//   (d) InserirDados called in process, without HTTP and login, one request
//       context per call as the dispatcher makes them: what the write path
//       itself costs over (b).
// Goal: (a) at least 60% of (b) with 1 and with 8 clients; (a)/(c) is shown
// beside it.
//
// Options: --segundos=N (length of each load, default 5), --clientes=N,M
// (default 1,8), --somente-rest (only (a), for a profiler).

#include <nlohmann/json.hpp>
#include <sodium.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/apoio/banco_servidor.h"
#include "bench/apoio/carga_http.h"
#include "bench/apoio/laco_medido.h"
#include "bench/apoio/servidor_carga.h"
#include "core/context/request_context.h"
#include "core/db/connection.h"
#include "core/log/server_log.h"
#include "core/security/criptografia.h"
#include "core/tables/base_tabelas_bd.h"
#include "core/tables/escrita_generica.h"
#include "core/tables/registro_tabelas.h"
#include "server/http/despachante_rest.h"
#include "server/http/servidor_http.h"
#include "testing/pasta_temporaria.h"

namespace {

namespace db = kvt::core::db;
namespace http = kvt::server::http;
using kvt::core::Parametros;

constexpr const char* kUsuario = "Tolvin";
constexpr const char* kSenha = "senha de carga";

// A table of ten fields, as an ordinary register of the system has them.
class TBD_BenchInsercao : public kvt::core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_BenchInsercao";
  static constexpr const char* kTabela = "TBENCH_INSERCAO";
  explicit TBD_BenchInsercao(kvt::core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela) {}
};

constexpr const char* kDelta =
    R"([{"ClasseServidor":"TBD_BenchInsercao"},{"CHAVE":[null,0,0],"TDESCRICAO":["Produto de teste",1,60],)"
    R"("NQUANTIDADE":[12,0,0],"NVALOR":[1234.56,2,0],"DDATA":["14/12/2026",3,0],)"
    R"("DDATAHORA":["14/12/2026 10:30:00",4,0],"LATIVO":["T",1,1],)"
    R"("TOBSERVACAO":["Observação de uma linha inserida pelo benchmark",1,200],"NCHEMPRESA":[1,0,0],)"
    R"("TCODIGO":["ABC-123",1,20]}])";

// The statement the generic insert runs for that delta, which its audit
// header records.
constexpr const char* kInsert =
    "INSERT INTO TBENCH_INSERCAO (CHAVE,TDESCRICAO,NQUANTIDADE,NVALOR,DDATA,DDATAHORA,LATIVO,TOBSERVACAO,NCHEMPRESA,"
    "TCODIGO) VALUES (:CHAVE,:TDESCRICAO,:NQUANTIDADE,:NVALOR,:DDATA,:DDATAHORA,:LATIVO,:TOBSERVACAO,:NCHEMPRESA,"
    ":TCODIGO)";

// The delta's fields with the texts the audit details hold for them.
struct Campo {
  const char* nome;
  const char* textoAuditoria;
};
constexpr Campo kCampos[] = {
    {"CHAVE", ""},  // the key: its own number
    {"TDESCRICAO", "Produto de teste"},
    {"NQUANTIDADE", "12"},
    {"NVALOR", "1234,56"},
    {"DDATA", "14/12/2026"},
    {"DDATAHORA", "14/12/2026 10:30:00"},
    {"LATIVO", "T"},
    {"TOBSERVACAO", "Observação de uma linha inserida pelo benchmark"},
    {"NCHEMPRESA", "1"},
    {"TCODIGO", "ABC-123"},
};

kvt::core::Bytes BytesDe(std::string_view texto) { return kvt::core::Bytes(texto.begin(), texto.end()); }

// A throw-away database with the real schema and the bench table, the
// server's registries filled.
class Banco : public kvt::bench::BancoServidor {
 public:
  Banco() : BancoServidor("kvt-escrita-auditada", kSenha) {
    db::Connection c(config());
    c.Execute(
        "CREATE TABLE TBENCH_INSERCAO (CHAVE INTEGER NOT NULL PRIMARY KEY, TDESCRICAO VARCHAR(60), "
        "NQUANTIDADE INTEGER, NVALOR DOUBLE PRECISION, DDATA DATE, DDATAHORA TIMESTAMP, LATIVO VARCHAR(1), "
        "TOBSERVACAO VARCHAR(200), NCHEMPRESA INTEGER, TCODIGO VARCHAR(20))");
    c.Execute("CREATE GENERATOR GNBENCH_INSERCAO");
    kvt::core::Tabelas().Registrar<TBD_BenchInsercao>();
  }

  std::unique_ptr<kvt::core::RequestContext> Contexto() {
    return BancoServidor::Contexto(kvt::core::UsuarioServidor{1, kUsuario, "127.0.0.1", "bench"});
  }
};

// The row's parameters as the generic insert binds them.
Parametros ParametrosDaLinha() {
  Parametros p;
  p.ParamByName("CHAVE").SetInteger(0);
  p.ParamByName("TDESCRICAO").SetText("Produto de teste");
  p.ParamByName("NQUANTIDADE").SetInteger(12);
  p.ParamByName("NVALOR").SetReal(1234.56);
  p.ParamByName("DDATA").SetDate(kvt::core::DateTime::FromDate(2026, 12, 14));
  p.ParamByName("DDATAHORA").SetDateTime(kvt::core::DateTime::FromDate(2026, 12, 14) +
                                         10.5 * kvt::core::DateTime::kHour);
  p.ParamByName("LATIVO").SetText("T");
  p.ParamByName("TOBSERVACAO").SetText("Observação de uma linha inserida pelo benchmark");
  p.ParamByName("NCHEMPRESA").SetInteger(1);
  p.ParamByName("TCODIGO").SetText("ABC-123");
  return p;
}

// (b): the database work of one audited insert, statement by statement.
struct LacoAuditado {
  explicit LacoAuditado(const db::ConnectionConfig& config) : conexao(config), linha(ParametrosDaLinha()) {
    gerador.ParamByName("STEP").SetInteger(1);
    cabecalho.ParamByName("CHAVE");
    cabecalho.ParamByName("USUARIO").SetInteger(1);
    cabecalho.ParamByName("DATAHORA").SetDateTime(kvt::core::DateTime::FromDate(2026, 12, 14));
    cabecalho.ParamByName("ESTACAO").SetText("127.0.0.1");
    cabecalho.ParamByName("TIPO").SetInteger(2);
    cabecalho.ParamByName("DESCRICAO").SetText("Inserção na tabela - TBENCH_INSERCAO");
    cabecalho.ParamByName("TABELA").SetText("TBENCH_INSERCAO");
    cabecalho.ParamByName("CHAVE_TABELA");
    cabecalho.ParamByName("DETALHES").SetBytes(BytesDe(kInsert));
  }

  void Inserir() {
    conexao.StartTransaction();
    const std::int64_t chave = conexao.ScalarInteger(
        "SELECT GEN_ID(\"GNBENCH_INSERCAO\", CAST(:STEP AS BIGINT)) FROM RDB$DATABASE", &gerador);
    const std::int64_t auditoria = conexao.ScalarInteger(
        "SELECT GEN_ID(\"GNAUDITORIAGERAL\", CAST(:STEP AS BIGINT)) FROM RDB$DATABASE", &gerador);
    linha.ParamByName("CHAVE").SetInteger(chave);
    conexao.Execute(kInsert, &linha);
    cabecalho.ParamByName("CHAVE").SetInteger(auditoria);
    cabecalho.ParamByName("CHAVE_TABELA").SetInteger(chave);
    conexao.Execute(
        "INSERT INTO TAUDITORIAGERAL (CHAVE, NCHUSUARIO, DDATAHORA, TESTACAO, NTIPOLOG, TDESCRICAO, TTABELA, "
        "NCHAVETABELA, MDETALHES) VALUES (:CHAVE, :USUARIO, :DATAHORA, :ESTACAO, :TIPO, :DESCRICAO, :TABELA, "
        ":CHAVE_TABELA, :DETALHES)",
        &cabecalho);
    for (const Campo& campo : kCampos) {
      Parametros d;
      d.ParamByName("DESCRICAO").SetText(campo.nome);
      const std::string chaveTexto = std::to_string(chave);
      d.ParamByName("VALOR").SetBytes(BytesDe(*campo.textoAuditoria ? campo.textoAuditoria : chaveTexto));
      d.ParamByName("AUDITORIA").SetInteger(auditoria);
      conexao.Execute(
          "INSERT INTO TDETALHES_AUDITORIA (TDESCRICAO, MVALOR, NCHAUDITORIAGERAL) VALUES (:DESCRICAO, :VALOR, "
          ":AUDITORIA)",
          &d);
    }
    conexao.Commit();
  }

  db::Connection conexao;
  Parametros linha;
  Parametros gerador;
  Parametros cabecalho;
};

// (c): the row alone, its key counted here far above the generator's.
struct LacoSimples {
  explicit LacoSimples(const db::ConnectionConfig& config) : conexao(config), linha(ParametrosDaLinha()) {}

  void Inserir() {
    static std::atomic<std::int64_t> chaves{1000000000};
    linha.ParamByName("CHAVE").SetInteger(++chaves);
    conexao.StartTransaction();
    conexao.Execute(kInsert, &linha);
    conexao.Commit();
  }

  db::Connection conexao;
  Parametros linha;
};

// (d): the generic insert itself, as a request runs it.
struct LacoEmProcesso {
  explicit LacoEmProcesso(Banco& b) : banco(b) {}

  void Inserir() {
    if (kvt::core::InserirDados(*banco.Contexto(), nlohmann::ordered_json::parse(kDelta)) == 0) {
      throw std::runtime_error("nothing inserted");
    }
  }

  Banco& banco;
};

struct Figuras {
  int clientes = 0;
  double rest = 0;
  double auditado = 0;
  double simples = 0;
  double emProcesso = 0;
  long erros = 0;
};

double Porcento(double a, double b) { return b > 0 ? 100.0 * a / b : 0; }

// `clientes` keep-alive connections sending InserirDados for `segundos`.
kvt::bench::ResultadoCarga CargaRest(const http::ServidorHttp& servidor, int clientes, double segundos) {
  kvt::bench::PedidoCarga pedido;
  pedido.porta = servidor.Porta();
  pedido.alvo = "/kvt/rest/TServerMethods/InserirDados";
  pedido.verbo = "PUT";
  pedido.corpo = kDelta;
  pedido.cabecalhos.emplace_back("Authorization", kvt::bench::CabecalhoBasic(kUsuario, kSenha));
  pedido.conexoes = clientes;
  pedido.segundos = segundos;
  pedido.corpoMinimo = 3;  // [key]
  return kvt::bench::CarregarHttp(pedido);
}

Figuras Medir(Banco& banco, const http::ServidorHttp& servidor, int clientes, double segundos, bool referencias) {
  Figuras f;
  f.clientes = clientes;
  const kvt::bench::ResultadoCarga carga = CargaRest(servidor, clientes, segundos);
  f.rest = carga.porSegundo;
  f.erros = carga.erros;
  if (!referencias) return f;
  f.auditado = kvt::bench::RodarLaco<LacoAuditado>(
      clientes, segundos, [&] { return std::make_unique<LacoAuditado>(banco.config()); },
      [](LacoAuditado& l) { l.Inserir(); });
  f.simples = kvt::bench::RodarLaco<LacoSimples>(
      clientes, segundos, [&] { return std::make_unique<LacoSimples>(banco.config()); },
      [](LacoSimples& l) { l.Inserir(); });
  f.emProcesso = kvt::bench::RodarLaco<LacoEmProcesso>(
      clientes, segundos, [&] { return std::make_unique<LacoEmProcesso>(banco); },
      [](LacoEmProcesso& l) { l.Inserir(); });
  return f;
}

std::vector<int> LerClientes(const std::string& lista) {
  std::vector<int> out;
  std::stringstream in(lista);
  std::string item;
  while (std::getline(in, item, ',')) out.push_back(std::max(1, std::atoi(item.c_str())));
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  double segundos = 5;
  std::vector<int> clientes{1, 8};
  bool referencias = true;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--segundos=", 0) == 0) segundos = std::atof(arg.c_str() + 11);
    if (arg.rfind("--clientes=", 0) == 0) clientes = LerClientes(arg.substr(11));
    if (arg == "--somente-rest") referencias = false;
  }
  if (sodium_init() < 0) return 1;
  Banco banco;
  const kvt::teste::PastaTemporaria pastaLog("kvt-escrita-auditada-log");
  kvt::core::Log().Start(pastaLog.Caminho());
  kvt::bench::ServidorCarga servidor(banco.pool(), banco.catalogo(), banco.modulos());
  // The first login hashes the password and the first insert prepares its
  // statements: neither belongs in the figures.
  CargaRest(servidor.Servidor(), 1, 0.1);

  std::vector<Figuras> figuras;
  for (const int n : clientes) figuras.push_back(Medir(banco, servidor.Servidor(), n, segundos, referencias));
  servidor.Parar();
  kvt::core::Log().Stop();

  std::printf("\nAudited insert of a 10-field row, one transaction per row, %.0f s per figure:\n", segundos);
  std::printf("  (a) InserirDados over REST; (b) the same database work by a C++ loop; (c) the plain insert;\n"
              "  (d) InserirDados in process, without HTTP\n");
  std::printf("  %8s %12s %12s %12s %12s %8s %8s %8s %7s\n", "clients", "(a) rows/s", "(b) rows/s", "(c) rows/s",
              "(d) rows/s", "(a)/(b)", "(a)/(c)", "(d)/(b)", "errors");
  bool ok = true;
  for (const Figuras& f : figuras) {
    std::printf("  %8d %12.0f %12.0f %12.0f %12.0f %7.1f%% %7.1f%% %7.1f%% %7ld\n", f.clientes, f.rest, f.auditado,
                f.simples, f.emProcesso, Porcento(f.rest, f.auditado), Porcento(f.rest, f.simples),
                Porcento(f.emProcesso, f.auditado), f.erros);
    ok = ok && f.rest > 0 && f.erros == 0 && (!referencias || (f.auditado > 0 && f.simples > 0));
  }
  std::printf("  goal: (a)/(b) at least 60%% with each number of clients\n");
  return ok ? 0 : 1;
}
