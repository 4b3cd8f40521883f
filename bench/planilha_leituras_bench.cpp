// The dispatch screen's two heaviest reads of a trip sheet, the vehicle
// queue (TBD_ViagensPlanilhaViagem.SQLGetFila) and the cash statement
// (TBD_MovimentacoesCaixaPlanilhaViagem.SQLGetMovimentacoesCaixa), on a
// sheet of 60 queue rows, 400 trips and 50 cash movements: GetDados over
// loopback HTTP (one keep-alive connection, as one dispatcher's screen)
// against the same statement with the same parameters run by a plain loop
// over the data-access layer on one connection, each read in its own
// read-only transaction. Goal: at least 70% of the loop's rate. The rounds
// alternate, so that a change of the machine's load touches both sides.
//
// Options: --segundos=N (length of each figure, default 3), --rodadas=N
// (default 3) (bench/apoio/rodadas_alternadas.h).

#include <sodium.h>

#include <cstdio>
#include <memory>
#include <string>

#include "bench/apoio/banco_pessoas.h"
#include "bench/apoio/carga_http.h"
#include "bench/apoio/laco_medido.h"
#include "bench/apoio/linhas_carga.h"
#include "bench/apoio/rodadas_alternadas.h"
#include "bench/apoio/servidor_carga.h"
#include "core/db/connection.h"
#include "core/params/parametros.h"
#include "core/tables/sql_nomeado.h"
#include "finance/registro_financeiro.h"
#include "fleet/registro_frota.h"

namespace {

namespace db = kvt::core::db;

constexpr const char* kUsuario = "Tolvin";
constexpr const char* kSenha = "senha de carga";
// The sizes are chosen against each other: 400 trips over 60 queue rows wrap round six full times,
// so the first 40 rows get seven trips and the other 20 get six, while the 50 movements stay below
// the queue size and so each name a different driver.
constexpr int kFila = 60;
constexpr int kViagens = 400;
constexpr int kMovimentos = 50;

std::string N(int v) { return std::to_string(v); }

// One company's sheet with its queue, trips, an auxiliary box and its
// movements.
class Banco : public kvt::bench::BancoPessoas {
 public:
  // Loads the whole sheet in one transaction. Rows go in parent first, because each later insert
  // carries the key that InserirLinha returned for an earlier one: company, sheet, box, then
  // queue, then the trips and movements that point back to them.
  Banco() : BancoPessoas("kvt-planilha-leituras", kSenha) {
    kvt::rest::Registros registros{kvt::core::Tabelas(), modulos_};
    kvt::finance::RegistrarFinanceiro(registros);
    kvt::fleet::RegistrarFrota(registros);
    db::Connection c(config());
    c.StartTransaction();
    const int empresa = static_cast<int>(c.ScalarInteger("SELECT MIN(CHAVE) FROM TEMPRESAS"));
    // The UPDATE below changes nothing when the company has no settings row, so one is inserted
    // first if the count is 0.
    if (c.ScalarInteger("SELECT COUNT(*) FROM TCONFIGFROTA WHERE NCHEMPRESA = " + N(empresa)) == 0) {
      c.Execute("INSERT INTO TCONFIGFROTA (NCHEMPRESA) VALUES (" + N(empresa) + ")");
    }
    // Trip values run from 20 to 69, so this minimum of 30 falls inside their range and the load
    // holds trips on both sides of it.
    c.Execute("UPDATE TCONFIGFROTA SET NVALOR_MINIMO_VIAGEM_FILA = 30 WHERE NCHEMPRESA = " + N(empresa));
    planilha = kvt::bench::InserirLinha(
        c, "TPLANILHAS_VIAGENS", "TDESCRICAO, DDATA_PLANILHA, NTIPO_PERIODO_VIAGEM, NCHEMPRESA, NVALOR_CAIXA_INICIAL",
        "'Carga', CURRENT_DATE, 0, " + N(empresa) + ", 100");
    const int caixa = kvt::bench::InserirLinha(c, "TENTIDADES", "TDESCRICAO", "'Caixa'");
    const int auxiliar = kvt::bench::InserirLinha(c, "TAUXILIARES_PLANILHA_VIAGEM",
                                                  "NCHPLANILHA_VIAGEM, NCHFUNCIONARIO, TDESCRICAO, NHORA_ENTRADA",
                                                  N(planilha) + ", " + N(caixa) + ", 'Caixa', 0.25");
    const int justificativa = kvt::bench::InserirLinha(c, "TJUSTIFICATIVAS_CAIXA", "TDESCRICAO, LSANGRIA", "'Vale', 1");
    // Must run before the two loops below: it fills motoristas and veiculos, which they read by
    // index. Queue positions start at 1, so row 0 gets position 1 and the last row position 60.
    for (int i = 0; i < kFila; ++i) {
      const int motorista = kvt::bench::InserirLinha(c, "TENTIDADES", "TDESCRICAO", "'Motorista " + N(i) + "'");
      const int veiculo = kvt::bench::InserirLinha(c, "TFROTA", "TDESCRICAO, TPLACA, NCHEMPRESA",
                                                   "'Carro " + N(i) + "', 'ABC1D23', " + N(empresa));
      kvt::bench::InserirLinha(
          c, "TVEIC_MOT_PLANILHA_VIAGEM",
          "NCHPLANILHA_VIAGEM, NCHVEICULO, NCHFUNCIONARIO, TDESCRICAO, NHORA_ENTRADA_REAL, LENTRADA, NPOSICAO_FILA",
          N(planilha) + ", " + N(veiculo) + ", " + N(motorista) + ", 'Motorista', 0.25, 1, " + N(i + 1));
      motoristas[i] = motorista;
      veiculos[i] = veiculo;
    }
    for (int i = 0; i < kViagens; ++i) {
      // Deals the trips round the queue: trip 61 goes to row 1, with that row's own vehicle and
      // driver, so a pair never mixes two rows.
      const int j = i % kFila;
      // Varies the rows by index. Trip 21 gets value 41, hours 0.321 to 0.341, LTERMINOU_VIAGEM 0
      // since 21 divides by 7, and 10 received since it divides by 3. Over the load, 58 trips
      // carry the 0 flag and 134 have an amount received.
      kvt::bench::InserirLinha(
          c, "TVIAGENS_PLANILHA_VIAGEM",
          "NCHPLANILHA_VIAGEM, NCHVEICULO, NCHFUNCIONARIO, TDESTINO, NVALOR, NHORA_INICIAL, NHORA_FINAL,"
          " LTERMINOU_VIAGEM, NVALOR_RECEBIDO_CAIXA, NCHAUXILIAR_PLANILHA_VIAGEM",
          N(planilha) + ", " + N(veiculos[j]) + ", " + N(motoristas[j]) + ", 'Destino " + N(i) + "', " +
              N(20 + i % 50) + ", " + std::to_string(0.3 + i * 0.001) + ", " + std::to_string(0.32 + i * 0.001) + ", " +
              (i % 7 == 0 ? "0" : "1") + ", " + (i % 3 == 0 ? "10" : "0") + ", " + N(auxiliar));
    }
    for (int i = 0; i < kMovimentos; ++i) {
      kvt::bench::InserirLinha(
          c, "TMOV_CAIXA_PLANILHA_VIAGEM",
          "NCHPLANILHA_VIAGEM, DDATA_HORA_LANCAMENTO, DDATA_HORA_MOVIMENTACAO, NTIPODOCORIGEM, NTIPO, NVALOR,"
          " NCHJUSTIFICATIVA_CAIXA, NCHENTIDADE, NCHAUXILIAR_PLANILHA_VIAGEM",
          N(planilha) + ", CURRENT_TIMESTAMP, CURRENT_TIMESTAMP, 28, 2, " + N(5 + i) + ", " + N(justificativa) + ", " +
              N(motoristas[i % kFila]) + ", " + N(auxiliar));
    }
    // The HTTP server and the measuring loop read over other connections, which see these rows
    // only once they are committed.
    c.Commit();
  }

  int planilha = 0;

 private:
  kvt::rest::RegistroModulos modulos_;
  int motoristas[kFila] = {};
  int veiculos[kFila] = {};
};

// The parameters as a client sends them in the path: [{"NAME": ["value", 0, 0]}].
std::string ParametrosUrl(const std::string& json) {
  // Percent-encodes each byte outside letters, digits, '_' and '-', so quotes, brackets and commas
  // survive as one path segment: [{" becomes %5B%7B%22.
  std::string url;
  for (const char ch : json) {
    // Unsigned, because a negative char would widen to a negative int and print as more than two
    // hex digits.
    const auto u = static_cast<unsigned char>(ch);
    if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || ch == '_' || ch == '-') {
      url += ch;
    } else {
      // Room for '%', two digits and the closing NUL.
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", u);
      url += hex;
    }
  }
  return url;
}

// One read to compare, with its parameters held twice: as JSON for the HTTP side and as typed
// values for the direct side. Both must say the same, or the two rates would measure different
// work.
struct Leitura {
  const char* nome;
  const char* classeMetodo;
  std::string parametrosJson;
  kvt::core::Parametros parametros;
};

// Returns requests per second, or 0 if even one request failed, so a run with errors can't pass
// for a fast one.
double PorHttp(const kvt::bench::ServidorCarga& servidor, const Leitura& leitura, double segundos) {
  kvt::bench::PedidoCarga pedido;
  pedido.porta = servidor.Porta();
  pedido.alvo = std::string("/kvt/rest/TServerMethods/GetDados/") + leitura.classeMetodo + "/" +
                ParametrosUrl(leitura.parametrosJson) + "/False/0/False";
  pedido.cabecalhos.emplace_back("Authorization", kvt::bench::CabecalhoBasic(kUsuario, kSenha));
  pedido.conexoes = 1;
  pedido.segundos = segundos;
  pedido.corpoMinimo = 200;  // a dataset, not an error body
  const kvt::bench::ResultadoCarga carga = kvt::bench::CarregarHttp(pedido);
  return carga.erros == 0 ? carga.porSegundo : 0;
}

// Takes the statement already prepared, so finding it by name costs this side nothing. The
// connection and the row set live in Estado and are reused from one pass to the next.
double PorAcessoDados(Banco& banco, const kvt::core::SqlPreparado& sql, double segundos) {
  struct Estado {
    explicit Estado(const db::ConnectionConfig& config) : conexao(config) {}
    db::Connection conexao;
    db::RowSet linhas;
  };
  return kvt::bench::RodarLaco<Estado>(
      1, segundos, [&banco] { return std::make_unique<Estado>(banco.config()); },
      [&sql](Estado& e) {
        e.conexao.StartTransaction(db::TransactionMode::ReadOnly);
        e.conexao.Query(sql.sql, &sql.parametros, e.linhas);
        e.conexao.Commit();
      });
}

}  // namespace

// Exits with 0 only when both reads reach the goal, and with 1 otherwise or when libsodium can't
// start.
int main(int argc, char** argv) {
  const kvt::bench::OpcoesRodadas opcoes = kvt::bench::LerOpcoesRodadas(argc, argv);
  if (sodium_init() < 0) return 1;
  Banco banco;
  // Declared after banco, whose pool, catalogue and modules it is given, so it is destroyed first.
  kvt::bench::ServidorCarga servidor(banco.pool(), banco.catalogo(), banco.modulos());
  const std::string planilha = std::to_string(banco.planilha);
  // For sheet 7 the first JSON reads [{"PLANILHA":["7",0,0]}]. The typed parameters start empty
  // and are filled just below.
  Leitura leituras[] = {
      {"vehicle queue", "TBD_ViagensPlanilhaViagem.SQLGetFila", R"([{"PLANILHA":[")" + planilha + R"(",0,0]}])", {}},
      {"cash statement",
       "TBD_MovimentacoesCaixaPlanilhaViagem.SQLGetMovimentacoesCaixa",
       R"([{"PLANILHA":[")" + planilha + R"(",0,0],"AUXILIAR_PLANILHA":["-1",0,0]}])",
       {}},
  };
  leituras[0].parametros.ParamByName("PLANILHA").SetInteger(banco.planilha);
  leituras[1].parametros.ParamByName("PLANILHA").SetInteger(banco.planilha);
  // The same -1 as in the JSON text above; change both together.
  leituras[1].parametros.ParamByName("AUXILIAR_PLANILHA").SetInteger(-1);
  // The first login hashes the password: it belongs to no figure.
  PorHttp(servidor, leituras[1], 0.05);
  bool ok = true;
  for (const Leitura& leitura : leituras) {
    kvt::core::SqlPreparado sql;
    {
      // This block ends the context and its connection before timing starts; sql is declared
      // outside because the loop still needs it. The query here runs once, untimed, to print the
      // row count.
      const auto ctx = banco.Contexto();
      sql = kvt::core::PrepararClasseMetodo(*ctx, leitura.classeMetodo, &leitura.parametros);
      db::Connection c(banco.config());
      const db::RowSet linhas = c.Query(sql.sql, &sql.parametros);
      std::printf(
          "\n%s (%s): %zu rows; GetDados over HTTP, one connection, vs the statement on the data-access "
          "layer, %.1f s per figure:\n",
          leitura.nome, leitura.classeMetodo, linhas.RecordCount(), opcoes.segundos);
    }
    // The comparison stands left of &&, so the second read is still measured when the first misses
    // its goal.
    ok = kvt::bench::CompararEmRodadas(
             opcoes, "reads/s", [&](double segundos) { return PorHttp(servidor, leitura, segundos); },
             [&](double segundos) { return PorAcessoDados(banco, sql, segundos); }, 70) &&
         ok;
  }
  servidor.Parar();
  return ok ? 0 : 1;
}
