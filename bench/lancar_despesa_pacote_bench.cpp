// Posting an expense of a travel package: TdmServerViagens.
// UpdateLancarDespesaPacoteViagem called in process, one expense per
// transaction, as the dispatcher's request runs it: the expense's value in
// the company's currency by the quote valid at its date, its 6-instalment
// payment condition recomputed to that value, the expense flagged and a
// payable per instalment through finance's posting API, every write
// audited. The reference writes the same rows with prepared statements on
// the data-access layer. Goal: at least 40% of the reference's rate.
//
// The package is priced in dollars and the quotes hold a year of days for
// two currencies, so that the quote lookup finds its row among many. The
// expenses (with their conditions, 400 in the expense's terms where the
// quote makes it 500) are made before each figure, outside the time
// measured. Figures are expenses per second, in alternating rounds.
//
// Then the module alone on a database whose package already holds
// --anteriores=N posted expenses (default 20,000) against one holding a
// tenth of them (bench/apoio/dados_acumulados.h). Goal: at least 90% of
// that rate.
//
// Options: --segundos=N (length of each figure, default 3), --rodadas=N
// (default 3) (bench/apoio/rodadas_alternadas.h), --anteriores=N.

#include <sodium.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

#include "bench/apoio/auditoria_preparada.h"
#include "bench/apoio/banco_pessoas.h"
#include "bench/apoio/dados_acumulados.h"
#include "bench/apoio/fila_chaves.h"
#include "bench/apoio/laco_medido.h"
#include "bench/apoio/linhas_carga.h"
#include "bench/apoio/rodadas_alternadas.h"
#include "core/db/connection.h"
#include "core/enums/tipos.h"
#include "core/params/parametros.h"
#include "finance/registro_financeiro.h"
#include "fleet/registro_frota.h"
#include "fleet/travel_server/server_viagens.h"

namespace {

namespace db = kvt::core::db;
using kvt::core::DateTime;
using kvt::core::Parametros;

constexpr const char* kSenha = "senha de carga";
constexpr int kParcelas = 6;
constexpr const char* kFornecedor = "Hotel Orlando";

// A company whose currency is the real, a dollar and a euro quoted daily
// over a year, a dollar package, a supplier and a payment type, and
// expenses made on demand, each with its condition.
class Banco : public kvt::bench::BancoPessoas {
 public:
  Banco() : BancoPessoas("kvt-lancar-despesa", kSenha) {
    // Into the process's registry once, however many databases are compared.
    static std::once_flag registrado;
    std::call_once(registrado, [] {
      static kvt::rest::RegistroModulos modulos;
      kvt::rest::Registros registros{kvt::core::Tabelas(), modulos};
      kvt::finance::RegistrarFinanceiro(registros);
      kvt::fleet::RegistrarFrota(registros);
    });
    db::Connection c(config());
    c.StartTransaction();
    empresa = static_cast<int>(c.ScalarInteger("SELECT MIN(CHAVE) FROM TEMPRESAS"));
    c.Execute("UPDATE OR INSERT INTO TCONFIGFINANCEIRO (NCHEMPRESA, NCHMOEDA_PADRAO) VALUES (" + N(empresa) +
              ", 1) MATCHING (NCHEMPRESA)");
    const int dolar = kvt::bench::InserirLinha(c, "TMOEDAS", "TDESCRICAO, TSIMBOLO, LATIVA", "'Dólar', 'US$', 1");
    const int euro = kvt::bench::InserirLinha(c, "TMOEDAS", "TDESCRICAO, TSIMBOLO, LATIVA", "'Euro', 'EUR', 1");
    // The expenses' date falls in the middle of the quotes: 5 per dollar then.
    for (int dia = 0; dia < 365; ++dia) {
      for (const auto& [moeda, valor] : {std::pair{dolar, dia < 63 ? 4.5 : 5.0}, std::pair{euro, 4.0}}) {
        c.Execute(
            "INSERT INTO TCOTACOES_MOEDAS (DDATA_HORA_COTACAO, NCHMOEDA_BASE, NCHMOEDA_COTACAO, NVALOR) VALUES "
            "(DATEADD(" +
            N(dia) + " DAY TO TIMESTAMP '2025-01-01 09:00:00'), " + N(moeda) + ", 1, " + std::to_string(valor) + ")");
      }
    }
    pacote = kvt::bench::InserirLinha(c, "TPACOTES_VIAGENS", "TDESCRICAO, NCHMOEDA, NVALOR_PACOTE, NCHEMPRESA",
                                      "'Disney', " + N(dolar) + ", 1000, " + N(empresa));
    moeda = dolar;
    fornecedor = kvt::bench::InserirLinha(c, "TENTIDADES", "TDESCRICAO", std::string("'") + kFornecedor + "'");
    const int bancoChave = kvt::bench::InserirLinha(c, "TBANCOS", "TCODIGOBANCO, TDESCRICAO", "'001', 'Banco'");
    contaBancaria =
        kvt::bench::InserirLinha(c, "TCONTABANCARIA", "TDESCRICAO, LATIVA, NBANCO", "'Caixa', 'T', " + N(bancoChave));
    tipoPagamento =
        kvt::bench::InserirLinha(c, "TTIPOSPAGAMENTO", "TDESCRICAO, NTIPO, NMODALIDADE, NCONTABANCARIA, LATIVO",
                                 "'Pago', 2, 0, " + N(contaBancaria) + ", 1");
    c.Commit();
  }

  // Makes `quantidade` more expenses of 100 dollars, each with its
  // 6-instalment condition of 400.
  void PrepararDespesas(int quantidade) {
    db::Connection c(config());
    c.StartTransaction();
    std::deque<int> novas;
    for (int i = 0; i < quantidade; ++i) {
      const int despesa = kvt::bench::InserirLinha(
          c, "TDESPESAS_PACOTE_VIAGEM", "NCHPACOTE_VIAGEM, NCHMOEDA, NVALOR, NCHFORNECEDOR, DDATA_COTACAO, TDESCRICAO",
          N(pacote) + ", " + N(moeda) + ", 100, " + N(fornecedor) + ", TIMESTAMP '2025-03-05 14:30:00', 'Diárias'");
      const int condicao = kvt::bench::InserirLinha(c, "TCONDICAO_PAGAMENTO_DOCUMENTO",
                                                    "NVALOR, NVALORTOTAL, NQTD_PARCELAS", "400, 400, " + N(kParcelas));
      for (int p = 1; p <= kParcelas; ++p) {
        c.Execute(
            "INSERT INTO TPARCELAS_COND_PAGAMENTO_DOC (NCHCOND_PAGAMENTO_DOC, NPARCELA, NVALOR, NJUROS,"
            " NACRESCIMOS, NDESCONTO, NVALORTOTAL, DDATA_VENCIMENTO, NCHTIPO_PAGAMENTO) VALUES (" +
            N(condicao) + ", " + N(p) + ", 400 / 6.0, 0, 0, 0, 400 / 6.0, DATEADD(" + N(p) +
            " MONTH TO DATE '2025-03-10'), " + N(tipoPagamento) + ")");
      }
      c.Execute(
          "INSERT INTO TVINCULO_DOC_COND_PAG_DOC (NCHCOND_PAGAMENTO_DOC, NORIGEM_DOCUMENTO, NDOCUMENTO) VALUES (" +
          N(condicao) + ", " + N(kvt::core::tdDespesaPacoteViagem) + ", " + N(despesa) + ")");
      novas.push_back(despesa);
    }
    c.Commit();
    despesas_.Acrescentar(novas);
  }

  int ProximaDespesa() { return despesas_.Proxima("no expense left to post"); }

  std::size_t DespesasRestantes() { return despesas_.Restantes(); }

  static std::string N(int v) { return std::to_string(v); }

  int empresa = 0, moeda = 0, pacote = 0, fornecedor = 0, contaBancaria = 0, tipoPagamento = 0;

  // `quantidade` expenses of the package posted earlier, with the rows each
  // posting left (its condition at 500, six payables, the audit headers),
  // written by the engine itself so that thousands take seconds.
  void SemearLancadas(int quantidade) {
    for (int feitas = 0; feitas < quantidade; feitas += 2000) SemearBloco(std::min(2000, quantidade - feitas));
  }

 private:
  void SemearBloco(int quantidade) {
    const std::string tp = N(tipoPagamento), f = N(fornecedor), origem = N(kvt::core::tdDespesaPacoteViagem);
    db::Connection c(config());
    c.StartTransaction();
    c.Execute(
        "EXECUTE BLOCK AS\n"
        "  DECLARE I INTEGER = 0; DECLARE P INTEGER; DECLARE DESPESA INTEGER; DECLARE CONDICAO INTEGER;\n"
        "  DECLARE CONTA INTEGER;\n"
        "BEGIN\n"
        "  WHILE (I < " + N(quantidade) + ") DO BEGIN\n"
        "    INSERT INTO TDESPESAS_PACOTE_VIAGEM (NCHPACOTE_VIAGEM, NCHMOEDA, NVALOR, NCHFORNECEDOR, DDATA_COTACAO,\n"
        "      TDESCRICAO, LLANCADA) VALUES (" + N(pacote) + ", " + N(moeda) + ", 100, " + f + ",\n"
        "      TIMESTAMP '2025-02-05 14:30:00', 'Diárias', 1) RETURNING CHAVE INTO :DESPESA;\n"
        "    INSERT INTO TCONDICAO_PAGAMENTO_DOCUMENTO (NVALOR, NVALORTOTAL, NQTD_PARCELAS) VALUES (500, 500, " +
        N(kParcelas) + ")\n"
        "      RETURNING CHAVE INTO :CONDICAO;\n"
        "    INSERT INTO TVINCULO_DOC_COND_PAG_DOC (NCHCOND_PAGAMENTO_DOC, NORIGEM_DOCUMENTO, NDOCUMENTO)\n"
        "      VALUES (:CONDICAO, " + origem + ", :DESPESA);\n"
        "    " + kvt::bench::kInsertAuditoriaSemeada + "\n"
        "      VALUES (1, '2025-02-05', 'carga', 3, 'Despesa', 'TDESPESAS_PACOTE_VIAGEM', :DESPESA);\n"
        "    P = 1;\n"
        "    WHILE (P <= " + N(kParcelas) + ") DO BEGIN\n"
        "      INSERT INTO TPARCELAS_COND_PAGAMENTO_DOC (NCHCOND_PAGAMENTO_DOC, NPARCELA, NVALOR, NJUROS, NACRESCIMOS,\n"
        "        NDESCONTO, NVALORTOTAL, DDATA_VENCIMENTO, NCHTIPO_PAGAMENTO)\n"
        "        VALUES (:CONDICAO, :P, 500 / 6.0, 0, 0, 0, 500 / 6.0, DATEADD(:P MONTH TO DATE '2025-02-10'), " +
        tp + ");\n"
        "      " + kvt::bench::InsertContaSemeada("TCONTASPAGAR") + "\n"
        "        VALUES ('" + std::string(kFornecedor) + "', 500 / 6.0, 0, 0, 0, 500 / 6.0, 1, '2025-02-05',\n"
        "        DATEADD(:P MONTH TO DATE '2025-02-10'), :P, " + N(kParcelas) + ", " + tp + ", " + N(contaBancaria) +
        ", :DESPESA, 'F', " + f + ", " + origem + ", " + N(empresa) + ", '2025-02-05') RETURNING CHAVE INTO :CONTA;\n"
        "      " + kvt::bench::kInsertAuditoriaSemeada + "\n"
        "        VALUES (1, '2025-02-05', 'carga', 2, 'Conta', 'TCONTASPAGAR', :CONTA);\n"
        "      P = P + 1;\n"
        "    END\n"
        "    I = I + 1;\n"
        "  END\n"
        "END");
    c.Commit();
  }

  kvt::bench::FilaChaves despesas_;
};

// The module in process, one request context per expense as the dispatcher
// makes them.
struct LacoModulo {
  explicit LacoModulo(Banco& b) : banco(b) {}
  void Lancar() {
    const auto ctx = banco.Contexto();
    kvt::fleet::TdmServerViagens viagens(*ctx);
    if (!viagens.UpdateLancarDespesaPacoteViagem(banco.ProximaDespesa())) {
      throw std::runtime_error("expense not posted");
    }
  }
  Banco& banco;
};

// The same rows, statement by statement.
struct LacoPreparado {
  // The expense's value in reais at the latest quote of its currency at or
  // before its date, with its condition.
  static constexpr const char* kLerDespesa =
      "SELECT DP.NVALOR * COALESCE((SELECT FIRST 1 Q.NVALOR FROM TCOTACOES_MOEDAS Q"
      "   WHERE Q.NCHMOEDA_BASE = DP.NCHMOEDA AND Q.NCHMOEDA_COTACAO = CF.NCHMOEDA_PADRAO"
      "     AND Q.DDATA_HORA_COTACAO <= DP.DDATA_COTACAO ORDER BY Q.DDATA_HORA_COTACAO DESC), 1),"
      " V.NCHCOND_PAGAMENTO_DOC, DP.DDATA_COTACAO"
      " FROM TDESPESAS_PACOTE_VIAGEM DP JOIN TPACOTES_VIAGENS PV ON PV.CHAVE = DP.NCHPACOTE_VIAGEM"
      " LEFT JOIN TCONFIGFINANCEIRO CF ON CF.NCHEMPRESA = PV.NCHEMPRESA"
      " JOIN TVINCULO_DOC_COND_PAG_DOC V ON V.NORIGEM_DOCUMENTO = :ORIGEM AND V.NDOCUMENTO = DP.CHAVE"
      " WHERE DP.CHAVE = :CHAVE";
  static constexpr const char* kRecalcular = "EXECUTE PROCEDURE PRC_RECALCULAR_COND_PAG_DOC(:COND, :VALOR)";
  static constexpr const char* kLancada =
      "UPDATE TDESPESAS_PACOTE_VIAGEM SET LLANCADA = :LLANCADA WHERE CHAVE = :CHAVE";
  static constexpr const char* kLerParcelas =
      "SELECT NPARCELA, NVALORTOTAL, DDATA_VENCIMENTO FROM TPARCELAS_COND_PAGAMENTO_DOC"
      " WHERE NCHCOND_PAGAMENTO_DOC = :COND ORDER BY NPARCELA";

  explicit LacoPreparado(Banco& b) : banco(b), conexao(b.config()) {}

  void Lancar() {
    const int despesa = banco.ProximaDespesa();
    const DateTime agora = kvt::core::AgoraLocal();
    conexao.StartTransaction();
    Parametros d;
    d.ParamByName("ORIGEM").SetInteger(kvt::core::tdDespesaPacoteViagem);
    d.ParamByName("CHAVE").SetInteger(despesa);
    const db::RowSet linha = conexao.Query(kLerDespesa, &d);
    const int condicao = static_cast<int>(linha.AsInteger(1));
    const DateTime competencia = linha.AsDateTime(2).DatePart();
    Parametros r;
    r.ParamByName("COND").SetInteger(condicao);
    r.ParamByName("VALOR").SetReal(linha.AsReal(0));
    conexao.Execute(kRecalcular, &r);

    Parametros f;
    f.ParamByName("LLANCADA").SetInteger(1);
    f.ParamByName("CHAVE").SetInteger(despesa);
    conexao.Execute(kLancada, &f);
    kvt::bench::AuditarParametros(conexao, 3, "TDESPESAS_PACOTE_VIAGEM", despesa, kLancada, f);

    Parametros pc;
    pc.ParamByName("COND").SetInteger(condicao);
    const db::RowSet parcelas = conexao.Query(kLerParcelas, &pc);
    for (std::size_t p = 0; p < parcelas.RecordCount(); ++p) {
      const std::int64_t chave = kvt::bench::GerarChave(conexao, "GNCONTASPAGAR");
      const Parametros c = kvt::bench::ParametrosContaReceber(
          {chave, kFornecedor, parcelas.AsReal(p, 1), agora, parcelas.AsDateTime(p, 2),
           static_cast<int>(parcelas.AsInteger(p, 0)), kParcelas, banco.tipoPagamento, banco.contaBancaria,
           static_cast<int>(kvt::core::tdDespesaPacoteViagem), despesa, banco.fornecedor, banco.empresa, competencia});
      conexao.Execute(kvt::bench::InsertContaPagar(), &c);
      kvt::bench::AuditarParametros(conexao, 2, "TCONTASPAGAR", chave, kvt::bench::InsertContaPagar(), c);
    }
    conexao.Commit();
  }

  Banco& banco;
  db::Connection conexao;
};

long Linhas(db::Connection& c, const char* sql) { return static_cast<long>(c.ScalarInteger(sql)); }

void MostrarLinhas(db::Connection& c, const char* lado) {
  std::printf("  %-10s payables %ld (total %.2f), posted expenses %ld, audit headers %ld\n", lado,
              Linhas(c, "SELECT COUNT(*) FROM TCONTASPAGAR"), c.ScalarReal("SELECT SUM(NVALOR) FROM TCONTASPAGAR"),
              Linhas(c, "SELECT COUNT(*) FROM TDESPESAS_PACOTE_VIAGEM WHERE LLANCADA = 1"),
              Linhas(c, "SELECT COUNT(*) FROM TAUDITORIAGERAL"));
  kvt::bench::MostrarTabelasAuditadas(c);
}

// Expenses for the next figure.
void Abastecer(Banco& banco, double taxaAnterior, double segundos) {
  const long faltam =
      kvt::bench::FaltamParaFigura(taxaAnterior, segundos, static_cast<long>(banco.DespesasRestantes()));
  if (faltam > 0) banco.PrepararDespesas(static_cast<int>(faltam));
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
  muitos.SemearLancadas(anteriores);
  poucos.SemearLancadas(anteriores / 10);
  {
    // One expense of each side first, to show what each writes.
    banco.PrepararDespesas(2);
    db::Connection c(banco.config());
    LacoModulo(banco).Lancar();
    MostrarLinhas(c, "module");
    LacoPreparado(banco).Lancar();
    MostrarLinhas(c, "+ loop");
  }
  std::printf(
      "\nPosting a package expense (quote, condition recomputed, flag, 6 payables), one transaction per expense, "
      "audit on, %.1f s per figure:\n  measured: UpdateLancarDespesaPacoteViagem in process; reference: prepared "
      "statements\n",
      opcoes.segundos);
  const bool ok = kvt::bench::CompararLacos<LacoModulo, LacoPreparado>(
      opcoes, "expenses/s", [&](double taxa, double segundos) { Abastecer(banco, taxa, segundos); },
      [&] { return std::make_unique<LacoModulo>(banco); }, &LacoModulo::Lancar,
      [&] { return std::make_unique<LacoPreparado>(banco); }, &LacoPreparado::Lancar, 40);

  const auto lado = [](Banco& b, int lancadas) {
    return kvt::bench::LadoDeLaco<LacoModulo>(
        std::to_string(lancadas) + " earlier", b.config(), [&b] { return std::make_unique<LacoModulo>(b); },
        &LacoModulo::Lancar, [&b](double taxa, double segundos) { Abastecer(b, taxa, segundos); });
  };
  std::printf(
      "\nPosting a package expense as above, on databases whose package already holds posted expenses, %.1f s per "
      "figure:\n  measured: %d earlier expenses; reference: %d\n",
      opcoes.segundos, anteriores, anteriores / 10);
  const bool okDados = kvt::bench::CompararDadosAcumulados(opcoes, "expenses/s", lado(muitos, anteriores),
                                                           lado(poucos, anteriores / 10));
  return ok && okDados ? 0 : 1;
}
