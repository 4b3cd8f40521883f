// The package cash report by period (TBD_PacotesViagens.SQLCaixasPacotesPorData)
// over 200 packages, 5,000 sales and 20,000 settled receivables: read
// through GetDados over loopback HTTP (the server prepares the text and
// returns the rows the database computed), against the same statement run
// by a plain loop on the data-access layer. Goal: at least 80% of the
// loop's rate. Figures are report rows per second (reports per second
// times the rows of one report), in alternating rounds.
//
// Options: --segundos=N (length of each figure, default 3), --rodadas=N
// (default 3), --conexoes=N (HTTP connections and loop threads, default 2).

#include <sodium.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

#include "bench/apoio/banco_pessoas.h"
#include "bench/apoio/carga_http.h"
#include "bench/apoio/laco_medido.h"
#include "bench/apoio/rodadas_alternadas.h"
#include "core/db/connection.h"
#include "core/params/parametros.h"
#include "core/security/criptografia.h"
#include "core/tables/registro_tabelas.h"
#include "finance/registro_financeiro.h"
#include "fleet/packages/pacotes_viagens.h"
#include "fleet/registro_frota.h"
#include "server/http/despachante_rest.h"
#include "server/http/servidor_http.h"

namespace {

namespace db = kvt::core::db;
using kvt::core::Parametros;

// The same constant goes to the database's constructor and into the Basic header of the load
// requests, so a change here keeps both sides in step.
constexpr const char* kSenha = "senha de carga";

// The counts multiply: 200 packages x 25 sales = 5,000 sales, x 4 accounts = 20,000 receivables.
// The smoke run fills this struct by position, so the order of the fields matters.
struct Tamanho {
  int pacotes = 200;
  int vendasPorPacote = 25;
  int contasPorVenda = 4;
};

// The real schema with the fleet's classes registered, and the packages,
// sales and settled receivables of the report, written once.
class Banco : public kvt::bench::BancoPessoas {
 public:
  // Writes everything in one transaction on its own connection. Each new key is read back with
  // SELECT MAX(CHAVE) right after its insert, which relies on keys growing and on nothing else
  // inserting in between.
  explicit Banco(const Tamanho& t) : BancoPessoas("kvt-caixa-pacotes", kSenha) {
    kvt::rest::Registros registros{kvt::core::Tabelas(), modulosAreas_};
    kvt::finance::RegistrarFinanceiro(registros);
    kvt::fleet::RegistrarFrota(registros);
    db::Connection c(config());
    c.StartTransaction();
    const int empresa = static_cast<int>(c.ScalarInteger("SELECT MIN(CHAVE) FROM TEMPRESAS"));
    const std::string e = std::to_string(empresa);
    // MATCHING on the company updates its settings row if there is one and inserts it otherwise,
    // so it does not matter whether the schema already made one.
    c.Execute("UPDATE OR INSERT INTO TCONFIGFINANCEIRO (NCHEMPRESA, NCHMOEDA_PADRAO) VALUES (" + e +
              ", 1) MATCHING (NCHEMPRESA)");
    c.Execute(
        "UPDATE OR INSERT INTO TCONFIGVIAGENS (NCHEMPRESA, LREL_CAIXAS_AGRUPAR_NAO_EXC, "
        "TNOME_AGRUPAMENTO_NAO_EXC) VALUES (" +
        e + ", 1, 'Diversos') MATCHING (NCHEMPRESA)");
    c.Execute("INSERT INTO TMOEDAS (TDESCRICAO, TSIMBOLO, LATIVA) VALUES ('Dólar', 'US$', 1)");
    const int dolar = static_cast<int>(c.ScalarInteger("SELECT MAX(CHAVE) FROM TMOEDAS"));
    // One quote, 5 units of currency 1 per dollar, dated before the sales and settlements, which
    // all fall in March 2025.
    c.Execute(
        "INSERT INTO TCOTACOES_MOEDAS (DDATA_HORA_COTACAO, NCHMOEDA_BASE, NCHMOEDA_COTACAO, NVALOR) VALUES "
        "('2025-01-01', " +
        std::to_string(dolar) + ", 1, 5)");
    c.Execute("INSERT INTO TENTIDADES (TDESCRICAO) VALUES ('Cliente da carga')");
    const std::string cliente = std::to_string(c.ScalarInteger("SELECT MAX(CHAVE) FROM TENTIDADES"));
    for (int p = 0; p < t.pacotes; ++p) {
      // Half the packages in dollars, a third of them excursions.
      const std::string moeda = std::to_string(p % 2 == 0 ? dolar : 1);
      // The two remainders mix the cases: package 0 is a dollar excursion, 1 is neither, 2 is in
      // dollars only, 3 is an excursion only, and the pattern repeats every six packages.
      c.Execute(
          "INSERT INTO TPACOTES_VIAGENS (TDESCRICAO, NCHMOEDA, NVALOR_PACOTE, LEXCURSAO, NCHEMPRESA) VALUES "
          "('Pacote " +
          std::to_string(p) + "', " + moeda + ", 1000, " + (p % 3 == 0 ? "1" : "0") + ", " + e + ")");
      const std::string pacote = std::to_string(c.ScalarInteger("SELECT MAX(CHAVE) FROM TPACOTES_VIAGENS"));
      for (int v = 0; v < t.vendasPorPacote; ++v) {
        // The sale repeats its package's currency and value of 1000, which four accounts of 250
        // add up to.
        c.Execute(
            "INSERT INTO TVENDAS_PACOTES_VIAGENS (NCHCLIENTE, TNOME_CLIENTE, NCHPACOTE_VIAGEM, TDESCRICAO, "
            "NCHMOEDA, NVALOR_PACOTE, DDATA_VENDA, NCHEMPRESA) VALUES (" +
            cliente + ", 'Cliente', " + pacote + ", 'Venda', " + moeda + ", 1000, '2025-03-01', " + e + ")");
        const std::string venda = std::to_string(c.ScalarInteger("SELECT MAX(CHAVE) FROM TVENDAS_PACOTES_VIAGENS"));
        // v * contasPorVenda + k numbers the accounts within a package, and % 28 + 1 turns that
        // into a day from 1 to 28, so the date is valid and inside the report's period. With 4
        // accounts, sale 6 with k = 3 gives 27, day 28, and sale 7 with k = 0 gives 28, back to
        // day 1.
        for (int k = 0; k < t.contasPorVenda; ++k) {
          // Settled over the month; one account of each sale without a quote
          // of its own.
          const std::string quitacao = "'2025-03-" + std::to_string(1 + (v * t.contasPorVenda + k) % 28) + "'";
          // NDOCORIGEM holds the sale's key, which ties the account to its sale; total and paid
          // amounts are equal, so nothing is left owing.
          c.Execute(
              "INSERT INTO TCONTASRECEBER (TDESCRICAO, NVALOR, NVALORTOTAL, NVALORPAGO, NSTATUS, "
              "DTCOMPETENCIA, DTQUITACAO, DTVENCIMENTO, NPARCELA, NQTDPARCELA, NCHENTIDADE, "
              "NTIPODOCORIGEM, NDOCORIGEM, NCHEMPRESA, NVALOR_COTACAO) VALUES ('Venda', 250, 250, 250, 2, "
              "'2025-03-01', " +
              quitacao + ", '2025-03-01', 1, 1, " + cliente + ", 22, " + venda + ", " + e + ", " +
              (k == 0 ? "0" : "4.9") + ")");
        }
      }
    }
    // The connections opened later, by the loop and by the server, can see these rows only once
    // they are committed.
    c.Commit();
  }

 private:
  kvt::rest::RegistroModulos modulosAreas_;
};

// Dates are day/month/year text. The request target in main carries the same two dates already
// encoded, so change both together or the two sides will run different reports.
Parametros ParametrosRelatorio() {
  Parametros p;
  p.ParamByName("DATA_DE").SetText("01/03/2025");
  p.ParamByName("DATA_ATE").SetText("31/03/2025");
  return p;
}

// The loop's statement: the very text and parameters the report builds.
struct Consulta {
  // The report class is needed only here: ExecutarMetodo builds the text first, then ParametrosSql
  // hands over the parameters that go with it. Both are kept as members, so Ler measures execution
  // and fetching without building the statement again.
  explicit Consulta(Banco& b) : conexao(b.config()) {
    const auto ctx = b.Contexto();
    kvt::fleet::TBD_PacotesViagens pacotes(*ctx);
    const Parametros p = ParametrosRelatorio();
    sql = pacotes.ExecutarMetodo("SQLCaixasPacotesPorData", &p);
    parametros = pacotes.ParametrosSql();
  }
  // One report in its own read-only transaction, returning the number of rows fetched. The row set
  // is a member, reused from call to call.
  long Ler() {
    conexao.StartTransaction(db::TransactionMode::ReadOnly);
    conexao.Query(sql, &parametros, linhas);
    conexao.Commit();
    return static_cast<long>(linhas.RecordCount());
  }
  db::Connection conexao;
  std::string sql;
  Parametros parametros;
  db::RowSet linhas;
};

// The first matching argument wins: "--conexoes=8" gives 8. A value that does not start with a
// number gives 0, as atoi does, and not the default.
int Opcao(int argc, char** argv, const char* nome, int padrao) {
  const std::string prefixo = std::string("--") + nome + "=";
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], prefixo.c_str(), prefixo.size()) == 0) return std::atoi(argv[i] + prefixo.size());
  }
  return padrao;
}

}  // namespace

int main(int argc, char** argv) {
  const kvt::bench::OpcoesRodadas opcoes = kvt::bench::LerOpcoesRodadas(argc, argv);
  const int conexoes = Opcao(argc, argv, "conexoes", 2);
  // libsodium must be initialised before its other functions are used; it returns 1 when already
  // initialised, so only a negative result is a failure.
  if (sodium_init() < 0) return 1;
  Tamanho tamanho;
  // Only the variable's presence counts, whatever its value. The small size makes 50 sales and 100
  // receivables.
  if (std::getenv("KVT_BENCH_FUMACA")) tamanho = Tamanho{10, 5, 2};
  Banco banco(tamanho);
  // One run before the timing gives the rows per report. Both sides multiply by this same number,
  // so their ratio is that of reports per second.
  const long linhas = Consulta(banco).Ler();
  std::printf("\nCash report by period: %d packages, %d sales, %d settled receivables, %ld rows per report\n",
              tamanho.pacotes, tamanho.pacotes * tamanho.vendasPorPacote,
              tamanho.pacotes * tamanho.vendasPorPacote * tamanho.contasPorVenda, linhas);
  std::printf("  measured: GetDados over loopback HTTP, %d connections; reference: the same statement, %d threads\n",
              conexoes, conexoes);

  // The server's callbacks hold this object by reference, so it is declared before the server and
  // destroyed after it.
  kvt::server::http::DespachanteRest despachante(
      banco.pool(), &banco.catalogo(), std::string(kvt::core::TCriptografia::kAlfabetoPadrao), banco.modulos());
  kvt::server::http::ConfiguracaoHttp http;
  http.endereco = "127.0.0.1";
  // Port 0 lets the system choose a free one; the load asks the server for the actual port after
  // Iniciar.
  http.porta = 0;
  http.conexoesPorEndereco = 0;
  kvt::server::http::ServidorHttp servidor(
      http, [&despachante](const kvt::server::http::RequisicaoHttp& r) { return despachante.Atender(r); },
      [&despachante](kvt::server::http::RequisicaoHttp& r) { return despachante.Admitir(r); });
  servidor.Iniciar();
  // [{"DATA_DE": ["01/03/2025", 1, 0], "DATA_ATE": ["31/03/2025", 1, 0]}], percent-encoded.
  const std::string alvo =
      "/kvt/rest/TServerMethods/GetDados/TBD_PacotesViagens.SQLCaixasPacotesPorData/"
      "%5B%7B%22DATA_DE%22%3A%5B%2201%2F03%2F2025%22%2C1%2C0%5D%2C%22DATA_ATE%22%3A%5B%2231%2F03%2F2025%22%2C1%"
      "2C0%5D%7D%5D/False/0/False";
  // The first function is the measured side, the second the reference, and the final 80 is the
  // goal in percent.
  const bool ok = kvt::bench::CompararEmRodadas(
      opcoes, "rows/s",
      [&](double segundos) {
        kvt::bench::PedidoCarga pedido;
        pedido.porta = servidor.Porta();
        pedido.alvo = alvo;
        pedido.cabecalhos.emplace_back("Authorization", kvt::bench::CabecalhoBasic("Tolvin", kSenha));
        pedido.conexoes = conexoes;
        pedido.segundos = segundos;
        pedido.corpoMinimo = 1000;  // a dataset, not an error body
        const kvt::bench::ResultadoCarga carga = kvt::bench::CarregarHttp(pedido);
        if (carga.erros != 0) std::printf("  %ld failed replies\n", carga.erros);
        // A single failed reply makes the whole figure 0, so errors cannot pass for speed.
        // Otherwise 50 reports per second of 30 rows would count as 1,500 rows per second.
        return carga.erros == 0 ? carga.porSegundo * static_cast<double>(linhas) : 0.0;
      },
      [&](double segundos) {
        // The factory builds a new Consulta on each call, and each Consulta opens its own
        // connection.
        return static_cast<double>(linhas) *
               kvt::bench::RodarLaco<Consulta>(
                   conexoes, segundos, [&] { return std::make_unique<Consulta>(banco); }, [](Consulta& c) { c.Ler(); });
      },
      80);
  servidor.Parar();
  // The exit code tells a calling script whether the goal was met.
  return ok ? 0 : 1;
}
