// Bank movements, two figures, each against a plain C++ reference measured
// in the same run, in alternating rounds:
//   - the statement SQLExibirMovimentacoes of 2 accounts x 10,000
//     movements through GetDados in process (JSON out), against a plain
//     SELECT of the same rows with the running balance summed in C++.
//     Goal: at least 50% of the reference's rate.
//   - DepositarParcelasReceber of 2,000 due card instalments (movement,
//     fee, instalment flag, audit of each write), against prepared INSERTs
//     and UPDATEs of the same rows with their audit. Goal: at least 40%.
//     Each side deposits fresh instalments, written before its timer runs.
//
// Options: --segundos=N (length of each figure, default 3), --rodadas=N
// (default 3), --parcelas=N (instalments per deposit run, default 2000).

#include <benchmark/benchmark.h>
#include <sodium.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "bench/apoio/auditoria_preparada.h"
#include "bench/apoio/banco_pessoas.h"
#include "bench/apoio/linhas_carga.h"
#include "bench/apoio/rodadas_alternadas.h"
#include "core/db/connection.h"
#include "core/params/parametros.h"
#include "core/text/format.h"
#include "finance/cards/server_cartoes.h"
#include "finance/registro_financeiro.h"
#include "server/modules/dados_genericos.h"

namespace {

namespace db = kvt::core::db;
using kvt::core::DateTime;
using kvt::core::Parametros;
using Relogio = std::chrono::steady_clock;

constexpr const char* kSenha = "senha de carga";
constexpr int kMovimentosPorConta = 10000;
// Every seeded instalment has the same amounts, so a deposit of one is easy to check: 100 less the
// 3% of kTaxaOperadora credits 97, and the fixed kTaxaOperacao then takes 1.50 as a movement of
// its own, leaving 95.50 on the account.
constexpr double kValorParcela = 100;
constexpr double kTaxaOperadora = 3;
constexpr double kTaxaOperacao = 1.5;

// The first matching argument wins. atoi gives 0 for text that is not a number, and main refuses
// anything not above zero, so a mistyped count ends the run instead of falling back to 2000.
int LerParcelas(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--parcelas=", 11) == 0) return std::atoi(argv[i] + 11);
  }
  return 2000;
}

// Two active accounts with 10,000 movements each over the last year, a
// card operation with a fixed fee and the company's fee payment type.
class Banco : public kvt::bench::BancoPessoas {
 public:
  Banco() : BancoPessoas("kvt-movimentacoes-bancarias", kSenha) {
    // The registry is a member and not a local like `registros`, so what is registered here
    // remains for the calls made after the constructor returns.
    kvt::rest::Registros registros{kvt::core::Tabelas(), modulos_};
    kvt::finance::RegistrarFinanceiro(registros);
    db::Connection c(config());
    c.StartTransaction();
    empresa = static_cast<int>(c.ScalarInteger("SELECT MIN(CHAVE) FROM TEMPRESAS"));
    // Taken by reference so that each new key lands in `contas`. LATIVA must be 'T': the reference
    // SELECT keeps active accounts only and would otherwise return no rows.
    for (int& conta : contas)
      conta = kvt::bench::InserirLinha(c, "TCONTABANCARIA", "TDESCRICAO, LATIVA", "'Conta', 'T'");
    operacao = kvt::bench::InserirLinha(c, "TOPERACAOBANCARIA", "TDESCRICAO, NTIPO, NTIPOTAXA, NTAXA",
                                        "'Cartão', 1, 2, " + std::to_string(kTaxaOperacao));
    // This type's key goes into TCONFIGFINANCEIRO below, and the prepared side writes the same key
    // on its fee movements; tipoCartao is the one it puts on the credits.
    tipoTaxa =
        kvt::bench::InserirLinha(c, "TTIPOSPAGAMENTO", "TDESCRICAO, NTIPO, NMODALIDADE, LATIVO", "'Tarifas', 2, 0, 1");
    tipoCartao =
        kvt::bench::InserirLinha(c, "TTIPOSPAGAMENTO", "TDESCRICAO, NTIPO, NMODALIDADE, LATIVO", "'Cartão', 1, 2, 1");
    c.Execute("INSERT INTO TCONFIGFINANCEIRO (NCHEMPRESA, NTIPOPAGAMENTOTAXAOP_BANCARIAS) VALUES (" +
              std::to_string(empresa) + ", " + std::to_string(tipoTaxa) + ")");
    const int entidade = kvt::bench::InserirLinha(c, "TENTIDADES", "TDESCRICAO", "'Cliente'");
    // One receivable and one payment serve all the instalments: every row of ParcelasDevidas
    // points to `pagamento`, however many are written.
    contaReceber = kvt::bench::InserirLinha(
        c, "TCONTASRECEBER", "TDESCRICAO, NVALOR, NVALORTOTAL, NSTATUS, NCHENTIDADE, NCHEMPRESA",
        "'Venda', 100, 100, 2, " + std::to_string(entidade) + ", " + std::to_string(empresa));
    pagamento = kvt::bench::InserirLinha(
        c, "TPAGAMENTOSRECEBIDOS", "NCONTA, NTIPOCONTA, NTIPOPAGAMENTO, NVALOR, LCARTAO, LCHEQUE",
        std::to_string(contaReceber) + ", 1, " + std::to_string(tipoCartao) + ", 100, 'T', 'F'");
    // Movements are 365 / 10,000 = 0.0365 day apart, about 53 minutes, from midnight a year back;
    // the last falls late yesterday, so none is in the future. Both accounts get the same
    // instants, which leaves CHAVE to settle the order between them.
    const DateTime inicio = kvt::core::AgoraLocal().DatePart() - 365;
    for (const int conta : contas) {
      for (int i = 0; i < kMovimentosPorConta; ++i) {
        Parametros p;
        p.ParamByName("DATA").SetDateTime(inicio + (i * 365.0) / kMovimentosPorConta);
        // One movement in three is a debit, starting with the first: 3,334 debits and 6,666
        // credits per account, so the running balance both falls and rises. IIF derives NTIPO from
        // the sign, 2 below zero and 1 otherwise, and :DATA and :VALOR are set once though the
        // statement names them more than once.
        p.ParamByName("VALOR").SetReal(i % 3 == 0 ? -37.25 : 52.5);
        c.Execute(
            "INSERT INTO TMOVIMENTACAOBANCARIA (DDATALANCAMENTO, DDATAMOVIMENTACAO, NVALORMOVIMENTACAO, NTIPO,"
            " NCONTABANCARIA, TDESCRICAO) VALUES (:DATA, :DATA, :VALOR, IIF(:VALOR < 0, 2, 1), " +
                std::to_string(conta) + ", 'Movimento')",
            &p);
      }
    }
    c.Commit();
  }

  // `n` open card receipts due yesterday.
  void ParcelasDevidas(int n) {
    db::Connection c(config());
    c.StartTransaction();
    Parametros p;
    // Yesterday, with LEFETIVADO 'F' and NTIPO 1, is what the prepared side's query looks for; a
    // later due date would leave it nothing to deposit.
    p.ParamByName("DIA").SetDate(kvt::core::AgoraLocal().DatePart() - 1);
    for (int i = 0; i < n; ++i) {
      c.Execute(
          "INSERT INTO TPAGAMENTOSCARTAO (NCONTABANCARIA, NPARCELAS, NPARCELA, NVALORPARCELA, NCHPAGAMENTO,"
          " NTIPO, NTAXA_OPERADORA, DTPREVISTADEBITO, LEFETIVADO, NOPERACAOBANCARIA, NCHEMPRESA) VALUES (" +
              std::to_string(contas[0]) + ", 1, 1, " + std::to_string(kValorParcela) + ", " +
              std::to_string(pagamento) + ", 1, " + std::to_string(kTaxaOperadora) + ", :DIA, 'F', " +
              std::to_string(operacao) + ", " + std::to_string(empresa) + ")",
          &p);
    }
    // Committed here because the deposits run on other connections, which would not see the rows
    // before that.
    c.Commit();
  }

  // Keys filled in by the constructor and read by both sides, so that measured and reference work
  // on the same rows.
  int empresa = 0, operacao = 0, tipoTaxa = 0, tipoCartao = 0, contaReceber = 0, pagamento = 0;
  int contas[2] = {0, 0};

 private:
  kvt::rest::RegistroModulos modulos_;
};

// ------------------------------------------------------------- statement

std::string ParametrosExtrato(const Banco& b) {
  // Both accounts travel as one comma-separated text, "1,2" for keys 1 and 2. The dates from 2000
  // to 2099 take in every seeded movement, which is why the reference SELECT needs no date
  // condition.
  return "[{\"CONTAS_BANCARIAS\": [\"" + std::to_string(b.contas[0]) + "," + std::to_string(b.contas[1]) +
         "\", 1, 0], \"DATA_INICIAL\": [\"01/01/2000\", 1, 0], \"DATA_FINAL\": [\"31/12/2099\", 1, 0],"
         " \"OPERACAO_BANCARIA\": [\"0\", 0, 0]}]";
}

// Statements per second for `segundos`, each call as the dispatcher makes it.
double ExtratoGetDados(Banco& b, double segundos) {
  const std::string parametros = ParametrosExtrato(b);
  long n = 0;
  const auto inicio = Relogio::now();
  // The clock is checked between calls only, and n == 0 forces at least one call even for a length
  // of zero. The rate divides by the time read after the loop, so the overrun of the last call is
  // counted too.
  while (std::chrono::duration<double>(Relogio::now() - inicio).count() < segundos || n == 0) {
    // The context is made inside the loop, so its cost is part of each statement's time.
    const auto ctx = b.Contexto();
    benchmark::DoNotOptimize(
        kvt::server::ConsultarDados(*ctx, "TBD_MovimentacoesBancarias.SQLExibirMovimentacoes", parametros, 0, false));
    ++n;
  }
  return n / std::chrono::duration<double>(Relogio::now() - inicio).count();
}

// The same rows by a plain SELECT, the running balance summed in C++.
double ExtratoManual(Banco& b, double segundos) {
  db::Connection c(b.config());
  // The LEFT JOINs matter: seeded movements have neither cheque nor operation, and inner joins
  // would drop them all. The loop below reads the value by position, column 4 counted from zero,
  // so a column added before it would shift the sum.
  const std::string sql =
      "SELECT MB.CHAVE, MB.NCONTABANCARIA, CB.TDESCRICAO, MB.DDATAMOVIMENTACAO, MB.NVALORMOVIMENTACAO,"
      " OB.TDESCRICAO, MB.NCHPAGAMENTO, MB.TDESCRICAO, CQ.TNUMEROCHEQUE, MB.NTIPO, MB.NTIPOPAGAMENTO, MB.LESTORNO"
      " FROM TMOVIMENTACAOBANCARIA MB INNER JOIN TCONTABANCARIA CB ON CB.CHAVE = MB.NCONTABANCARIA"
      " LEFT JOIN TCHEQUES CQ ON CQ.CHAVE = MB.NCHEQUE LEFT JOIN TOPERACAOBANCARIA OB ON OB.CHAVE = "
      "MB.NOPERACAOBANCARIA"
      " WHERE MB.NCONTABANCARIA IN (" +
      std::to_string(b.contas[0]) + ", " + std::to_string(b.contas[1]) +
      ") AND COALESCE(CB.LATIVA, 'F') = 'T' ORDER BY MB.DDATAMOVIMENTACAO, MB.DDATALANCAMENTO, MB.CHAVE";
  long n = 0;
  const auto inicio = Relogio::now();
  while (std::chrono::duration<double>(Relogio::now() - inicio).count() < segundos || n == 0) {
    c.StartTransaction();
    db::RowSet linhas = c.Query(sql);
    // Balance before and after each row, in one sum across both accounts. The first rows, -37.25
    // for each account and then 52.50, give (0, -37.25), (-37.25, -74.50) and (-74.50, -22.00).
    std::vector<std::pair<double, double>> saldos;
    saldos.reserve(linhas.RecordCount());
    double saldo = 0;
    for (std::size_t i = 0; i < linhas.RecordCount(); ++i) {
      const double valor = linhas.AsReal(i, 4);
      saldos.emplace_back(saldo, saldo + valor);
      saldo += valor;
    }
    // Nothing else reads the balances; without this the compiler could drop the summing from the
    // measured work.
    benchmark::DoNotOptimize(saldos.data());
    c.Commit();
    ++n;
  }
  return n / std::chrono::duration<double>(Relogio::now() - inicio).count();
}

// ----------------------------------------------------------- card deposit

// Instalments deposited per second of deposit runs, fresh instalments
// written before each run's timer.
template <typename Depositar>
double Depositos(Banco& b, int parcelas, double segundos, Depositar depositar) {
  // Only the deposit calls add to `tempo`, so a figure takes longer on the wall clock than
  // `segundos`. With runs of 2,000 taking 0.8 s each and a length of 3 s, four runs are made:
  // 8,000 / 3.2 = 2,500 per second.
  double tempo = 0;
  long feitas = 0;
  while (tempo < segundos || feitas == 0) {
    b.ParcelasDevidas(parcelas);
    const auto inicio = Relogio::now();
    // A failed deposit makes the whole figure 0, whatever earlier runs achieved.
    if (!depositar()) return 0;
    tempo += std::chrono::duration<double>(Relogio::now() - inicio).count();
    // Counts what was written, not what was deposited, so `depositar` must take every due
    // instalment before it returns true. Leftovers would also add work to the next run.
    feitas += parcelas;
  }
  return feitas / tempo;
}

// What a deposit writes, by prepared statements in one transaction per
// instalment: the credit, the fee, the instalment flagged, each audited.
struct DepositoPreparado {
  explicit DepositoPreparado(Banco& b) : banco(b), conexao(b.config()) {}
  std::int64_t Gerar(const char* nome) { return kvt::bench::GerarChave(conexao, nome); }
  // The audit gets the very statement and parameters just executed. `tipo` is 2 for the inserts
  // and 3 for the update.
  void Auditar(const char* tabela, std::int64_t chave, int tipo, const char* sql, const Parametros& campos) {
    kvt::bench::AuditarParametros(conexao, tipo, tabela, chave, sql, campos);
  }

  static constexpr const char* kMovimento =
      "INSERT INTO TMOVIMENTACAOBANCARIA (CHAVE, DDATALANCAMENTO, DDATAMOVIMENTACAO, NVALORMOVIMENTACAO, NTIPO,"
      " NTIPOPAGAMENTO, NCHPAGAMENTO, TDESCRICAO, NCONTABANCARIA, NOPERACAOBANCARIA, NTIPOCONTAPAGAMENTO,"
      " NCHMOVIMENTACAO_TAXA, LESTORNO) VALUES (:CHAVE, :DDATALANCAMENTO, :DDATAMOVIMENTACAO, :NVALORMOVIMENTACAO,"
      " :NTIPO, :NTIPOPAGAMENTO, :NCHPAGAMENTO, :TDESCRICAO, :NCONTABANCARIA, :NOPERACAOBANCARIA,"
      " :NTIPOCONTAPAGAMENTO, :NCHMOVIMENTACAO_TAXA, :LESTORNO)";
  static constexpr const char* kParcela =
      "UPDATE TPAGAMENTOSCARTAO SET LEFETIVADO = :LEFETIVADO, DTDEBITO = :DTDEBITO WHERE CHAVE = :CHAVE";

  // Must be called inside a transaction, which it neither opens nor commits. The key is drawn
  // first because the insert, the audit and the caller all need it; the credit's returned key is
  // what ties the fee to it.
  std::int64_t Movimento(const DateTime& agora, const DateTime& data, double valor, int tipo, int tipoPagamento,
                         const std::string& descricao, std::int64_t taxaDe) {
    const std::int64_t chave = Gerar("GNMOVIMENTACAOBANCARIA");
    Parametros m;
    m.ParamByName("CHAVE").SetInteger(chave);
    m.ParamByName("DDATALANCAMENTO").SetDateTime(agora);
    m.ParamByName("DDATAMOVIMENTACAO").SetDateTime(data);
    m.ParamByName("NVALORMOVIMENTACAO").SetReal(valor);
    m.ParamByName("NTIPO").SetInteger(tipo);
    m.ParamByName("NTIPOPAGAMENTO").SetInteger(tipoPagamento);
    m.ParamByName("NCHPAGAMENTO").SetInteger(banco.pagamento);
    m.ParamByName("TDESCRICAO").SetText(descricao);
    m.ParamByName("NCONTABANCARIA").SetInteger(banco.contas[0]);
    m.ParamByName("NOPERACAOBANCARIA").SetInteger(banco.operacao);
    m.ParamByName("NTIPOCONTAPAGAMENTO").SetInteger(1);
    // Zero means that the movement is no fee; the parameter is then cleared, so that no row points
    // to a movement 0.
    if (taxaDe != 0) {
      m.ParamByName("NCHMOVIMENTACAO_TAXA").SetInteger(taxaDe);
    } else {
      m.ParamByName("NCHMOVIMENTACAO_TAXA").Clear();
    }
    m.ParamByName("LESTORNO").SetText("F");
    conexao.Execute(kMovimento, &m);
    Auditar("TMOVIMENTACAOBANCARIA", chave, 2, kMovimento, m);
    return chave;
  }

  // The due list is read once, before the first transaction, and each instalment is then committed
  // on its own. An empty list returns false, which Depositos turns into a rate of 0.
  bool Depositar() {
    db::RowSet devidas = conexao.Query(
        "SELECT PC.CHAVE, PC.NVALORPARCELA, PC.NTAXA_OPERADORA, PC.DTPREVISTADEBITO FROM TPAGAMENTOSCARTAO PC"
        " WHERE COALESCE(PC.LEFETIVADO, 'F') = 'F' AND PC.NTIPO = 1 AND PC.DTPREVISTADEBITO <= CURRENT_DATE"
        " ORDER BY PC.DTPREVISTADEBITO, PC.CHAVE");
    for (std::size_t i = 0; i < devidas.RecordCount(); ++i) {
      const DateTime agora = kvt::core::AgoraLocal();
      // The day comes from the due date and the time of day from now: an instalment due yesterday
      // and deposited at 14:30 is dated yesterday, 14:30.
      const DateTime data = devidas.AsDateTime(i, 3).DatePart() + agora.TimePart().Serial();
      const double liquido = devidas.AsReal(i, 1) * (1 - devidas.AsReal(i, 2) / 100);
      conexao.StartTransaction();
      // The credit goes first because the fee row stores its key.
      const std::int64_t credito = Movimento(agora, data, liquido, 1, banco.tipoCartao,
                                             "Conta(s) a receber " + std::to_string(banco.contaReceber), 0);
      Movimento(agora, data, -kTaxaOperacao, 2, banco.tipoTaxa, "Taxa da operação(Cartão)", credito);
      // Flagged in the same transaction as its two movements, so an instalment is never marked
      // without them. The flag also keeps it out of the next run's query.
      Parametros p;
      p.ParamByName("LEFETIVADO").SetText("T");
      p.ParamByName("DTDEBITO").SetDateTime(data);
      p.ParamByName("CHAVE").SetInteger(devidas.AsInteger(i, 0));
      conexao.Execute(kParcela, &p);
      Auditar("TPAGAMENTOSCARTAO", devidas.AsInteger(i, 0), 3, kParcela, p);
      conexao.Commit();
    }
    return devidas.RecordCount() > 0;
  }

  Banco& banco;
  db::Connection conexao;
};

}  // namespace

int main(int argc, char** argv) {
  const kvt::bench::OpcoesRodadas opcoes = kvt::bench::LerOpcoesRodadas(argc, argv);
  const int parcelas = LerParcelas(argc, argv);
  // sodium_init gives a negative value only on failure; 1 means it was already initialised.
  // Checked before Banco, so that a bad count does not cost the seeding of 20,000 movements.
  if (sodium_init() < 0 || parcelas <= 0) return 1;
  Banco banco;
  bool ok = true;

  std::printf(
      "\nStatement of 2 accounts x %d movements, %.1f s per figure:\n"
      "  measured: SQLExibirMovimentacoes through GetDados in process (JSON out);\n"
      "  reference: plain SELECT, balance summed in C++\n",
      kMovimentosPorConta, opcoes.segundos);
  // Runs before the deposits, which add movements to the first account and would lengthen the
  // statement being timed.
  ok = kvt::bench::CompararEmRodadas(
           opcoes, "statements/s", [&](double s) { return ExtratoGetDados(banco, s); },
           [&](double s) { return ExtratoManual(banco, s); }, 50) &&
       ok;

  std::printf(
      "\nDeposit of %d due card instalments (movement, fee, flag, audit), %.1f s per figure:\n"
      "  measured: DepositarParcelasReceber in process; reference: prepared statements\n",
      parcelas, opcoes.segundos);
  // The comparison stands left of && so that it runs even when the statement missed its goal; the
  // other way round, short-circuiting would skip it.
  ok = kvt::bench::CompararEmRodadas(
           opcoes, "instalments/s",
           [&](double s) {
             // Context and server object are created within the timed call, once per run of
             // `parcelas` instalments.
             return Depositos(banco, parcelas, s, [&] {
               const auto ctx = banco.Contexto();
               return kvt::finance::TdmServerCartoes(*ctx).DepositarParcelasReceber();
             });
           },
           [&](double s) {
             // Built once per figure, outside the timer, so opening the connection is not charged
             // to the reference and its runs share that connection.
             DepositoPreparado preparado(banco);
             return Depositos(banco, parcelas, s, [&] { return preparado.Depositar(); });
           },
           40) &&
       ok;
  return ok ? 0 : 1;
}
