// Posting a document into finance: LancarDocumentoFinanceiroEX2 of a
// 12-instalment condition, called in process as another area's module calls
// it (one transaction per document, every row audited), against a plain C++
// loop writing the same rows with prepared statements on the data-access
// layer. Two cases:
//   - nothing due: 12 receivables and their audit rows. Goal: at least 50%
//     of the loop's rate.
//   - all 12 due and settled at once: besides each receivable, its payment
//     row, its settlement (the update of the account) and its bank movement,
//     each audited. Goal: at least 35%.
// The rounds alternate, so that a change of the machine's load touches both
// sides; figures are account rows per second.
//
// Then each case of the posting API alone on a database already holding
// --anteriores=N documents of the same person (default 20,000) against one
// holding a tenth of them (bench/apoio/dados_acumulados.h). Goal: at least
// 90% of that rate.
//
// Options: --segundos=N (length of each figure, default 3), --rodadas=N
// (default 3), in alternating rounds (bench/apoio/rodadas_alternadas.h),
// --anteriores=N.

#include <sodium.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "bench/apoio/auditoria_preparada.h"
#include "bench/apoio/banco_pessoas.h"
#include "bench/apoio/dados_acumulados.h"
#include "bench/apoio/laco_medido.h"
#include "bench/apoio/linhas_carga.h"
#include "bench/apoio/rodadas_alternadas.h"
#include "core/db/connection.h"
#include "core/params/parametros.h"
#include "core/text/format.h"
#include "finance/posting/server_financeiro.h"
#include "finance/registro_financeiro.h"

namespace {

namespace db = kvt::core::db;
using kvt::core::DateTime;
using kvt::core::Parametros;

constexpr const char* kSenha = "senha de carga";
constexpr int kParcelas = 12;
constexpr double kValorParcela = 125.5;

// Each document posted gets a key of its own; both sides draw from one counter.
int NovoDocumento() {
  static std::atomic<int> proximo{1000};
  return ++proximo;
}

// The people and finance classes registered, a company's person, bank
// account and cash receipt type, and two 12-instalment conditions: one due
// from next month on, one due over the past twelve months.
class Banco : public kvt::bench::BancoPessoas {
 public:
  Banco() : BancoPessoas("kvt-lancamento-financeiro", kSenha) {
    // Into the process's registry once, however many databases are compared.
    static std::once_flag registrado;
    std::call_once(registrado, [] {
      static kvt::rest::RegistroModulos modulos;
      kvt::rest::Registros registros{kvt::core::Tabelas(), modulos};
      kvt::finance::RegistrarFinanceiro(registros);
    });
    db::Connection c(config());
    c.StartTransaction();
    empresa = static_cast<int>(c.ScalarInteger("SELECT MIN(CHAVE) FROM TEMPRESAS"));
    entidade = kvt::bench::InserirLinha(c, "TENTIDADES", "TDESCRICAO", "'Cliente da carga'");
    const int bancoChave = kvt::bench::InserirLinha(c, "TBANCOS", "TCODIGOBANCO, TDESCRICAO", "'001', 'Banco'");
    contaBancaria = kvt::bench::InserirLinha(c, "TCONTABANCARIA", "TDESCRICAO, LATIVA, NBANCO",
                                             "'Caixa', 'T', " + std::to_string(bancoChave));
    tipoPagamento =
        kvt::bench::InserirLinha(c, "TTIPOSPAGAMENTO", "TDESCRICAO, NTIPO, NMODALIDADE, NCONTABANCARIA, LATIVO",
                                 "'Dinheiro', 1, 0, " + std::to_string(contaBancaria) + ", 1");
    const DateTime hoje = kvt::core::AgoraLocal().DatePart();
    condicaoFutura = Condicao(c, hoje + 31, 30);
    condicaoVencida = Condicao(c, hoje - 30 * kParcelas, 30);
    c.Commit();
  }

  int empresa = 0, entidade = 0, contaBancaria = 0, tipoPagamento = 0;
  int condicaoFutura = 0, condicaoVencida = 0;

  // `quantidade` documents posted earlier of the person, with the rows each
  // posting left: 12 receivables and their audit headers, every other
  // document's settled at once (payment, settlement, bank movement, each
  // audited); written by the engine itself so that thousands take seconds.
  void SemearDocumentos(int quantidade) {
    for (int feitos = 0; feitos < quantidade; feitos += 1000) SemearBloco(std::min(1000, quantidade - feitos));
  }

 private:
  void SemearBloco(int quantidade) {
    const std::string e = std::to_string(entidade), tp = std::to_string(tipoPagamento),
                      cb = std::to_string(contaBancaria);
    db::Connection c(config());
    c.StartTransaction();
    c.Execute(
        "EXECUTE BLOCK AS\n"
        "  DECLARE I INTEGER = 0; DECLARE P INTEGER; DECLARE CONTA INTEGER; DECLARE PAGAMENTO INTEGER;\n"
        "  DECLARE MOVIMENTO INTEGER; DECLARE VENCIMENTO DATE;\n"
        "BEGIN\n"
        "  WHILE (I < " + std::to_string(quantidade) + ") DO BEGIN\n"
        "    P = 1;\n"
        "    WHILE (P <= " + std::to_string(kParcelas) + ") DO BEGIN\n"
        "      VENCIMENTO = CURRENT_DATE - 400 + 30 * P;\n"
        "      " + kvt::bench::InsertContaSemeada("TCONTASRECEBER") + "\n"
        "        VALUES ('Cliente da carga', 125.5, 0, 0, 0, 125.5, 1, CURRENT_DATE - 400, :VENCIMENTO, :P, " +
        std::to_string(kParcelas) + ", " + tp + ", " + cb + ", 500000 + :I, 'F', " + e + ", 12, " +
        std::to_string(empresa) + ", CURRENT_DATE - 400) RETURNING CHAVE INTO :CONTA;\n"
        "      " + kvt::bench::kInsertAuditoriaSemeada + "\n"
        "        VALUES (1, CURRENT_DATE - 400, 'carga', 2, 'Conta', 'TCONTASRECEBER', :CONTA);\n"
        "      IF (MOD(I, 2) = 1) THEN BEGIN\n"
        "        INSERT INTO TPAGAMENTOSRECEBIDOS (NCONTA, NTIPOCONTA, NTIPOPAGAMENTO, NVALOR, NCONTABANCARIA, LCHEQUE,\n"
        "          LCARTAO) VALUES (:CONTA, 1, " + tp + ", 125.5, " + cb + ", 'F', 'F') RETURNING CHAVE INTO :PAGAMENTO;\n"
        "        UPDATE TCONTASRECEBER SET NSTATUS = 2, DTQUITACAO = :VENCIMENTO, NVALORPAGO = 125.5,\n"
        "          NCONTAPAGAMENTO = :CONTA, NTIPOCONTAPAGAMENTO = 1, NRETENCAO_IMPOSTOS = 0 WHERE CHAVE = :CONTA;\n"
        "        INSERT INTO TMOVIMENTACAOBANCARIA (DDATALANCAMENTO, DDATAMOVIMENTACAO, NVALORMOVIMENTACAO, NTIPO,\n"
        "          NTIPOPAGAMENTO, NCHPAGAMENTO, TDESCRICAO, NCONTABANCARIA, NTIPOCONTAPAGAMENTO)\n"
        "          VALUES (CURRENT_DATE - 400, :VENCIMENTO, 125.5, 1, " + tp + ", :PAGAMENTO, 'Conta(s) a receber', " +
        cb + ", 1)\n"
        "          RETURNING CHAVE INTO :MOVIMENTO;\n"
        "        " + kvt::bench::kInsertAuditoriaSemeada + "\n"
        "          VALUES (1, CURRENT_DATE - 400, 'carga', 2, 'Pagamento', 'TPAGAMENTOSRECEBIDOS',\n"
        "          :PAGAMENTO);\n"
        "        " + kvt::bench::kInsertAuditoriaSemeada + "\n"
        "          VALUES (1, CURRENT_DATE - 400, 'carga', 3, 'Conta', 'TCONTASRECEBER', :CONTA);\n"
        "        " + kvt::bench::kInsertAuditoriaSemeada + "\n"
        "          VALUES (1, CURRENT_DATE - 400, 'carga', 2, 'Movimento', 'TMOVIMENTACAOBANCARIA',\n"
        "          :MOVIMENTO);\n"
        "      END\n"
        "      P = P + 1;\n"
        "    END\n"
        "    I = I + 1;\n"
        "  END\n"
        "END");
    c.Commit();
  }

  int Condicao(db::Connection& c, DateTime primeiro, int intervalo) {
    Parametros valores;
    valores.ParamByName("TOTAL").SetReal(kValorParcela * kParcelas);
    c.Execute(
        "INSERT INTO TCONDICAO_PAGAMENTO_DOCUMENTO (NVALOR, NVALORTOTAL, NQTD_PARCELAS) VALUES (:TOTAL, :TOTAL, " +
            std::to_string(kParcelas) + ")",
        &valores);
    const int condicao = static_cast<int>(c.ScalarInteger("SELECT MAX(CHAVE) FROM TCONDICAO_PAGAMENTO_DOCUMENTO"));
    for (int i = 0; i < kParcelas; ++i) {
      Parametros p;
      p.ParamByName("VENCIMENTO").SetDate(primeiro + i * intervalo);
      p.ParamByName("VALOR").SetReal(kValorParcela);
      c.Execute(
          "INSERT INTO TPARCELAS_COND_PAGAMENTO_DOC (NCHCOND_PAGAMENTO_DOC, NPARCELA, NVALOR, NJUROS,"
          " NACRESCIMOS, NDESCONTO, NVALORTOTAL, DDATA_VENCIMENTO, NCHTIPO_PAGAMENTO) VALUES (" +
              std::to_string(condicao) + ", " + std::to_string(i + 1) + ", :VALOR, 0, 0, 0, :VALOR, :VENCIMENTO, " +
              std::to_string(tipoPagamento) + ")",
          &p);
    }
    return condicao;
  }
};

// The posting API in process, one request context per document as the
// dispatcher makes them.
struct LacoLancamento {
  LacoLancamento(Banco& b, bool q) : banco(b), quitar(q) {}

  int Lancar() {
    const int documento = NovoDocumento();
    const auto ctx = banco.Contexto();
    kvt::finance::TdmServerFinanceiro financeiro(*ctx);
    if (!financeiro.LancarDocumentoFinanceiroEX2(banco.empresa, quitar ? banco.condicaoVencida : banco.condicaoFutura,
                                                 1, 12, documento, banco.entidade, 0, 0,
                                                 DateTime::FromDate(2026, 12, 1), quitar)) {
      throw std::runtime_error("nothing posted");
    }
    return documento;
  }

  Banco& banco;
  bool quitar;
};

// The same rows, statement by statement.
struct LacoPreparado {
  static constexpr const char* kInsertPagamento =
      "INSERT INTO TPAGAMENTOSRECEBIDOS (CHAVE, NCONTA, NTIPOCONTA, NTIPOPAGAMENTO, NVALOR, NCONTABANCARIA, LCHEQUE,"
      " LCARTAO) VALUES (:CHAVE, :NCONTA, :NTIPOCONTA, :NTIPOPAGAMENTO, :NVALOR, :NCONTABANCARIA, :LCHEQUE, :LCARTAO)";
  static constexpr const char* kQuitar =
      "UPDATE TCONTASRECEBER SET NSTATUS = :NSTATUS, DTQUITACAO = :DTQUITACAO, NVALORPAGO = :NVALORPAGO,"
      " NCONTAPAGAMENTO = :NCONTAPAGAMENTO, NTIPOCONTAPAGAMENTO = :NTIPOCONTAPAGAMENTO,"
      " NRETENCAO_IMPOSTOS = :NRETENCAO_IMPOSTOS WHERE CHAVE = :CHAVE";
  static constexpr const char* kInsertMovimento =
      "INSERT INTO TMOVIMENTACAOBANCARIA (CHAVE, DDATALANCAMENTO, DDATAMOVIMENTACAO, NVALORMOVIMENTACAO, NTIPO,"
      " NTIPOPAGAMENTO, NCHPAGAMENTO, TDESCRICAO, NCONTABANCARIA, NTIPOCONTAPAGAMENTO) VALUES (:CHAVE,"
      " :DDATALANCAMENTO, :DDATAMOVIMENTACAO, :NVALORMOVIMENTACAO, :NTIPO, :NTIPOPAGAMENTO, :NCHPAGAMENTO,"
      " :TDESCRICAO, :NCONTABANCARIA, :NTIPOCONTAPAGAMENTO)";

  LacoPreparado(Banco& b, bool q) : banco(b), quitar(q), conexao(b.config()) {
    const DateTime hoje = kvt::core::AgoraLocal().DatePart();
    for (int i = 0; i < kParcelas; ++i)
      vencimentos.push_back(quitar ? hoje - 30 * (kParcelas - i) : hoje + 31 + 30 * i);
  }

  std::int64_t Gerar(const char* nome) { return kvt::bench::GerarChave(conexao, nome); }

  // The audit header of a write and one detail row per field it wrote.
  void Auditar(const char* tabela, std::int64_t chaveTabela, int tipo, const char* sql, const Parametros& campos) {
    kvt::bench::AuditarParametros(conexao, tipo, tabela, chaveTabela, sql, campos);
  }

  void Lancar() {
    const int documento = NovoDocumento();
    const DateTime agora = kvt::core::AgoraLocal();
    conexao.StartTransaction();
    for (int i = 0; i < kParcelas; ++i) {
      const std::int64_t chave = Gerar("GNCONTASRECEBER");
      const Parametros c = kvt::bench::ParametrosContaReceber(
          {chave, "Cliente da carga", kValorParcela, agora, vencimentos[static_cast<std::size_t>(i)], i + 1, kParcelas,
           banco.tipoPagamento, banco.contaBancaria, 12, documento, banco.entidade, banco.empresa,
           DateTime::FromDate(2026, 12, 1)});
      conexao.Execute(kvt::bench::kInsertContaReceber, &c);
      Auditar("TCONTASRECEBER", chave, 2, kvt::bench::kInsertContaReceber, c);
      if (!quitar) continue;

      const std::int64_t pagamento = Gerar("GNPAGAMENTOSRECEBIDOS");
      Parametros p;
      p.ParamByName("CHAVE").SetInteger(pagamento);
      p.ParamByName("NCONTA").SetInteger(chave);
      p.ParamByName("NTIPOCONTA").SetInteger(1);
      p.ParamByName("NTIPOPAGAMENTO").SetInteger(banco.tipoPagamento);
      p.ParamByName("NVALOR").SetReal(kValorParcela);
      p.ParamByName("NCONTABANCARIA").SetInteger(banco.contaBancaria);
      p.ParamByName("LCHEQUE").SetText("F");
      p.ParamByName("LCARTAO").SetText("F");
      conexao.Execute(kInsertPagamento, &p);
      Auditar("TPAGAMENTOSRECEBIDOS", pagamento, 2, kInsertPagamento, p);

      Parametros q;
      q.ParamByName("NSTATUS").SetInteger(2);
      q.ParamByName("DTQUITACAO").SetDateTime(vencimentos[static_cast<std::size_t>(i)]);
      q.ParamByName("NVALORPAGO").SetReal(kValorParcela);
      q.ParamByName("NCONTAPAGAMENTO").SetInteger(chave);
      q.ParamByName("NTIPOCONTAPAGAMENTO").SetInteger(1);
      q.ParamByName("NRETENCAO_IMPOSTOS").SetReal(0);
      q.ParamByName("CHAVE").SetInteger(chave);
      conexao.Execute(kQuitar, &q);
      Auditar("TCONTASRECEBER", chave, 3, kQuitar, q);

      const std::int64_t movimento = Gerar("GNMOVIMENTACAOBANCARIA");
      Parametros m;
      m.ParamByName("CHAVE").SetInteger(movimento);
      m.ParamByName("DDATALANCAMENTO").SetDateTime(agora);
      m.ParamByName("DDATAMOVIMENTACAO").SetDateTime(vencimentos[static_cast<std::size_t>(i)]);
      m.ParamByName("NVALORMOVIMENTACAO").SetReal(kValorParcela);
      m.ParamByName("NTIPO").SetInteger(1);
      m.ParamByName("NTIPOPAGAMENTO").SetInteger(banco.tipoPagamento);
      m.ParamByName("NCHPAGAMENTO").SetInteger(pagamento);
      m.ParamByName("TDESCRICAO").SetText("Conta(s) a receber " + std::to_string(chave));
      m.ParamByName("NCONTABANCARIA").SetInteger(banco.contaBancaria);
      m.ParamByName("NTIPOCONTAPAGAMENTO").SetInteger(1);
      conexao.Execute(kInsertMovimento, &m);
      Auditar("TMOVIMENTACAOBANCARIA", movimento, 2, kInsertMovimento, m);
    }
    conexao.Commit();
  }

  Banco& banco;
  bool quitar;
  db::Connection conexao;
  std::vector<DateTime> vencimentos;
};

// Rows of every kind a run has written, so the run shows that both sides
// write the same (audit details may differ by the fields each side lists).
long Linhas(db::Connection& c, const char* tabela) {
  return static_cast<long>(c.ScalarInteger(std::string("SELECT COUNT(*) FROM ") + tabela));
}

void MostrarLinhas(db::Connection& c, const char* lado) {
  std::printf("  %-10s accounts %ld, payments %ld, movements %ld, audit headers %ld\n", lado,
              Linhas(c, "TCONTASRECEBER"), Linhas(c, "TPAGAMENTOSRECEBIDOS"), Linhas(c, "TMOVIMENTACAOBANCARIA"),
              Linhas(c, "TAUDITORIAGERAL"));
}

}  // namespace

int main(int argc, char** argv) {
  const kvt::bench::OpcoesRodadas opcoes = kvt::bench::LerOpcoesRodadas(argc, argv);
  if (sodium_init() < 0) return 1;
  Banco banco;
  // The two databases of the last comparison, made before the engine is busy.
  const int anteriores = kvt::bench::LerAnteriores(argc, argv, 20000);
  Banco muitos;
  Banco poucos;
  muitos.SemearDocumentos(anteriores);
  poucos.SemearDocumentos(anteriores / 10);
  bool ok = true;
  for (const bool quitar : {false, true}) {
    // One document of each side first, to show what each writes.
    {
      db::Connection c(banco.config());
      LacoLancamento(banco, quitar).Lancar();
      MostrarLinhas(c, "posting");
      LacoPreparado preparado(banco, quitar);
      preparado.Lancar();
      MostrarLinhas(c, "+ loop");
    }
    std::printf(
        "\n%s, 12 instalments, one transaction per document, %.1f s per figure:\n"
        "  measured: LancarDocumentoFinanceiroEX2 in process; reference: prepared statements\n",
        quitar ? "All due and settled (payment, settlement, movement)" : "Nothing due", opcoes.segundos);
    ok = kvt::bench::CompararEmRodadas(
             opcoes, "accounts/s",
             [&](double segundos) {
               return kParcelas * kvt::bench::RodarLaco<LacoLancamento>(
                                      1, segundos, [&] { return std::make_unique<LacoLancamento>(banco, quitar); },
                                      [](LacoLancamento& l) { l.Lancar(); });
             },
             [&](double segundos) {
               return kParcelas * kvt::bench::RodarLaco<LacoPreparado>(
                                      1, segundos, [&] { return std::make_unique<LacoPreparado>(banco, quitar); },
                                      [](LacoPreparado& l) { l.Lancar(); });
             },
             quitar ? 35 : 50) &&
         ok;
  }

  for (const bool quitar : {false, true}) {
    const auto lado = [quitar](Banco& b, int documentos) {
      return kvt::bench::LadoDeLaco<LacoLancamento>(
          std::to_string(documentos) + " earlier", b.config(),
          [&b, quitar] { return std::make_unique<LacoLancamento>(b, quitar); }, &LacoLancamento::Lancar, {}, kParcelas);
    };
    std::printf(
        "\n%s, the posting API as above, on databases already holding the person's documents, %.1f s per figure:\n"
        "  measured: %d earlier documents (12 instalments each, every other one settled); reference: %d\n",
        quitar ? "All due and settled" : "Nothing due", opcoes.segundos, anteriores, anteriores / 10);
    ok = kvt::bench::CompararDadosAcumulados(opcoes, "accounts/s", lado(muitos, anteriores),
                                             lado(poucos, anteriores / 10)) &&
         ok;
  }
  return ok ? 0 : 1;
}
