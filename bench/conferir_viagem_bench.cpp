// Verifying a trip of a trip sheet: TdmServerFrota.ConferirLancarViagemPlanilha
// called in process, one trip per transaction, as the dispatcher's request
// runs it: the fleet posting, a receivable per instalment of the trip's
// 3-instalment condition through finance's posting API, the posting's
// posted flag, the vehicle's odometer and the trip itself, every write
// audited. The reference writes the same rows with prepared statements on
// the data-access layer. Goal: at least 40% of the reference's rate.
//
// The trips (with their conditions) are made before each figure, outside
// the time measured, as many as the figure can use, 400 to a sheet. The
// posting is written already flagged and the fleet's trigger raises the
// odometer, so the module's saves of the flag and of the vehicle change
// nothing and write no audit; the reference leaves them out too. Figures
// are trips per second, in alternating rounds.
//
// Then the module alone on a database already holding --anteriores=N
// verified trips (default 20,000) against one holding a tenth of them
// (bench/apoio/dados_acumulados.h). Goal: at least 90% of that rate.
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
#include "core/params/parametros.h"
#include "finance/registro_financeiro.h"
#include "fleet/registro_frota.h"
#include "fleet/server/server_frota.h"

namespace {

namespace db = kvt::core::db;
using kvt::core::DateTime;
using kvt::core::Parametros;

constexpr const char* kSenha = "senha de carga";
constexpr int kParcelas = 3;
constexpr double kValorParcela = 40;
constexpr int kViagensPorPlanilha = 400;

// A sheet with its company's fleet settings, a driver, a vehicle and a
// receipt payment type, and trips made on demand, each with its condition.
class Banco : public kvt::bench::BancoPessoas {
 public:
  Banco() : BancoPessoas("kvt-conferir-viagem", kSenha) {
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
    if (c.ScalarInteger("SELECT COUNT(*) FROM TCONFIGFROTA WHERE NCHEMPRESA = " + std::to_string(empresa)) == 0) {
      c.Execute("INSERT INTO TCONFIGFROTA (NCHEMPRESA) VALUES (" + std::to_string(empresa) + ")");
    }
    c.Execute("UPDATE TCONFIGFROTA SET LLANCAR_FINANCEIRO_MOTORISTA = 1 WHERE NCHEMPRESA = " + std::to_string(empresa));
    motorista = kvt::bench::InserirLinha(c, "TENTIDADES", "TDESCRICAO", "'Motorista da carga'");
    veiculo = kvt::bench::InserirLinha(c, "TFROTA", "TDESCRICAO, TPLACA, NCHEMPRESA, NKM",
                                       "'Carro', 'ABC1D23', " + N(empresa) + ", 0");
    const int bancoChave = kvt::bench::InserirLinha(c, "TBANCOS", "TCODIGOBANCO, TDESCRICAO", "'001', 'Banco'");
    contaBancaria =
        kvt::bench::InserirLinha(c, "TCONTABANCARIA", "TDESCRICAO, LATIVA, NBANCO", "'Caixa', 'T', " + N(bancoChave));
    tipoPagamento =
        kvt::bench::InserirLinha(c, "TTIPOSPAGAMENTO", "TDESCRICAO, NTIPO, NMODALIDADE, NCONTABANCARIA, LATIVO",
                                 "'Dinheiro', 1, 0, " + N(contaBancaria) + ", 1");
    c.Commit();
  }

  // Makes `quantidade` more trips, each with its 3-instalment condition due
  // from next month on, ready to be taken by either side.
  void PrepararViagens(int quantidade) {
    db::Connection c(config());
    c.StartTransaction();
    const DateTime hoje = kvt::core::AgoraLocal().DatePart();
    std::deque<int> novas;
    for (int i = 0; i < quantidade; ++i) {
      // A day's sheet holds a few hundred trips, as the dispatch's do.
      if (planilha == 0 || viagensNaPlanilha_ == kViagensPorPlanilha) {
        planilha = kvt::bench::InserirLinha(c, "TPLANILHAS_VIAGENS",
                                            "TDESCRICAO, DDATA_PLANILHA, NTIPO_PERIODO_VIAGEM, NCHEMPRESA",
                                            "'Carga', CURRENT_DATE, 0, " + N(empresa));
        viagensNaPlanilha_ = 0;
      }
      ++viagensNaPlanilha_;
      const int viagem = kvt::bench::InserirLinha(
          c, "TVIAGENS_PLANILHA_VIAGEM",
          "NCHPLANILHA_VIAGEM, NCHVEICULO, NCHFUNCIONARIO, TDESTINO, NVALOR, NHORA_INICIAL, NHORA_FINAL,"
          " NKM_INICIAL, NKM_FINAL, LTERMINOU_VIAGEM",
          N(planilha) + ", " + N(veiculo) + ", " + N(motorista) + ", 'Aeroporto', 120, 0.9, 0.05, " + N(i * 10) + ", " +
              N(i * 10 + 10) + ", 1");
      const int condicao = kvt::bench::InserirLinha(c, "TCONDICAO_PAGAMENTO_DOCUMENTO",
                                                    "NVALOR, NVALORTOTAL, NQTD_PARCELAS", "120, 120, " + N(kParcelas));
      for (int p = 0; p < kParcelas; ++p) {
        Parametros v;
        v.ParamByName("VENCIMENTO").SetDate(hoje + 31 + 30 * p);
        c.Execute(
            "INSERT INTO TPARCELAS_COND_PAGAMENTO_DOC (NCHCOND_PAGAMENTO_DOC, NPARCELA, NVALOR, NJUROS,"
            " NACRESCIMOS, NDESCONTO, NVALORTOTAL, DDATA_VENCIMENTO, NCHTIPO_PAGAMENTO) VALUES (" +
                N(condicao) + ", " + N(p + 1) + ", 40, 0, 0, 0, 40, :VENCIMENTO, " + N(tipoPagamento) + ")",
            &v);
      }
      c.Execute(
          "INSERT INTO TVINCULO_DOC_COND_PAG_DOC (NCHCOND_PAGAMENTO_DOC, NORIGEM_DOCUMENTO, NDOCUMENTO)"
          " VALUES (" +
          N(condicao) + ", 16, " + N(viagem) + ")");
      novas.push_back(viagem);
    }
    c.Commit();
    viagens_.Acrescentar(novas);
  }

  int ProximaViagem() { return viagens_.Proxima("no trip left to verify"); }

  std::size_t ViagensRestantes() { return viagens_.Restantes(); }

  static std::string N(int v) { return std::to_string(v); }

  int empresa = 0, motorista = 0, veiculo = 0, planilha = 0, contaBancaria = 0, tipoPagamento = 0;

  // `quantidade` trips verified earlier, with every row their verification
  // left (the posting, its condition, three receivables, the audit
  // headers), 400 to a sheet, written by the engine itself so that tens of
  // thousands take seconds.
  void SemearConferidas(int quantidade) {
    for (int feitas = 0; feitas < quantidade; feitas += 5000) SemearBloco(std::min(5000, quantidade - feitas));
  }

 private:
  void SemearBloco(int quantidade) {
    const std::string m = N(motorista), e = N(empresa), tp = N(tipoPagamento), cb = N(contaBancaria);
    db::Connection c(config());
    c.StartTransaction();
    c.Execute(
        "EXECUTE BLOCK AS\n"
        "  DECLARE I INTEGER = 0; DECLARE P INTEGER; DECLARE PLANILHA INTEGER; DECLARE LANC INTEGER;\n"
        "  DECLARE VIAGEM INTEGER; DECLARE CONDICAO INTEGER; DECLARE RECEBER INTEGER;\n"
        "BEGIN\n"
        "  WHILE (I < " + N(quantidade) + ") DO BEGIN\n"
        "    IF (MOD(I, " + N(kViagensPorPlanilha) + ") = 0) THEN\n"
        "      INSERT INTO TPLANILHAS_VIAGENS (TDESCRICAO, DDATA_PLANILHA, NTIPO_PERIODO_VIAGEM, NCHEMPRESA)\n"
        "        VALUES ('Anterior', CURRENT_DATE - 30, 0, " + e + ") RETURNING CHAVE INTO :PLANILHA;\n"
        "    INSERT INTO TLANCAMENTO_FROTA (NCHFUNCIONARIO, TDESCRICAO, NCHVEICULO, NTIPO_LANCAMENTO,\n"
        "      DDATAHORA_LANCAMENTO, DDATA_INICIAL, DDATA_FINAL, NVALOR, NKM_INICIAL, NKM_FINAL, LLANCADO_FINANCEIRO,\n"
        "      TDESTINO, LCAPTACAO_EXTERNA, LVIAGEM_TERCEIRO)\n"
        "      VALUES (" + m + ", 'Motorista da carga', " + N(veiculo) + ", 1, CURRENT_DATE - 30, CURRENT_DATE - 30,\n"
        "      CURRENT_DATE - 30, 120, 0, 10, 'T', 'Aeroporto', 1, 0) RETURNING CHAVE INTO :LANC;\n"
        "    INSERT INTO TVIAGENS_PLANILHA_VIAGEM (NCHPLANILHA_VIAGEM, NCHVEICULO, NCHFUNCIONARIO, TDESTINO, NVALOR,\n"
        "      NHORA_INICIAL, NHORA_FINAL, NKM_INICIAL, NKM_FINAL, LTERMINOU_VIAGEM, LCONFERIDA, NCHLANCAMENTO_FROTA)\n"
        "      VALUES (:PLANILHA, " + N(veiculo) + ", " + m + ", 'Aeroporto', 120, 0.9, 0.05, 0, 10, 1, 1, :LANC)\n"
        "      RETURNING CHAVE INTO :VIAGEM;\n"
        "    INSERT INTO TVIAGENS_LANCADAS (NCHVIAGEM_PLANILHA, NCHLANCAMENTO_FROTA) VALUES (:VIAGEM, :LANC);\n"
        "    INSERT INTO TCONDICAO_PAGAMENTO_DOCUMENTO (NVALOR, NVALORTOTAL, NQTD_PARCELAS) VALUES (120, 120, " +
        N(kParcelas) + ")\n"
        "      RETURNING CHAVE INTO :CONDICAO;\n"
        "    INSERT INTO TVINCULO_DOC_COND_PAG_DOC (NCHCOND_PAGAMENTO_DOC, NORIGEM_DOCUMENTO, NDOCUMENTO)\n"
        "      VALUES (:CONDICAO, 16, :VIAGEM);\n"
        "    " + kvt::bench::kInsertAuditoriaSemeada + "\n"
        "      VALUES (1, CURRENT_DATE - 30, 'carga', 2, 'Lançamento', 'TLANCAMENTO_FROTA', :LANC);\n"
        "    P = 1;\n"
        "    WHILE (P <= " + N(kParcelas) + ") DO BEGIN\n"
        "      INSERT INTO TPARCELAS_COND_PAGAMENTO_DOC (NCHCOND_PAGAMENTO_DOC, NPARCELA, NVALOR, NJUROS, NACRESCIMOS,\n"
        "        NDESCONTO, NVALORTOTAL, DDATA_VENCIMENTO, NCHTIPO_PAGAMENTO)\n"
        "        VALUES (:CONDICAO, :P, 40, 0, 0, 0, 40, CURRENT_DATE + 30 * :P, " + tp + ");\n"
        "      " + kvt::bench::InsertContaSemeada("TCONTASRECEBER") + "\n"
        "        VALUES ('Motorista da carga', 40, 0, 0, 0, 40, 1, CURRENT_DATE - 30, CURRENT_DATE + 30 * :P, :P, " +
        N(kParcelas) + ", " + tp + ", " + cb + ", :LANC, 'F', " + m + ", 3, " + e + ", CURRENT_DATE - 30)\n"
        "        RETURNING CHAVE INTO :RECEBER;\n"
        "      " + kvt::bench::kInsertAuditoriaSemeada + "\n"
        "        VALUES (1, CURRENT_DATE - 30, 'carga', 2, 'Conta', 'TCONTASRECEBER', :RECEBER);\n"
        "      P = P + 1;\n"
        "    END\n"
        "    " + kvt::bench::kInsertAuditoriaSemeada + "\n"
        "      VALUES (1, CURRENT_DATE - 30, 'carga', 3, 'Viagem', 'TVIAGENS_PLANILHA_VIAGEM', :VIAGEM);\n"
        "    I = I + 1;\n"
        "  END\n"
        "END");
    c.Commit();
    // The trips made next start a sheet of their own.
    planilha = 0;
  }

  kvt::bench::FilaChaves viagens_;
  int viagensNaPlanilha_ = 0;
};

// The module in process, one request context per trip as the dispatcher
// makes them.
struct LacoConferencia {
  explicit LacoConferencia(Banco& b) : banco(b) {}
  void Conferir() {
    const auto ctx = banco.Contexto();
    kvt::fleet::TdmServerFrota frota(*ctx);
    if (!frota.ConferirLancarViagemPlanilha(banco.ProximaViagem())) throw std::runtime_error("trip not posted");
  }
  Banco& banco;
};

// The same rows, statement by statement.
struct LacoPreparado {
  static constexpr const char* kLerViagem =
      "SELECT V.NKM_INICIAL, V.NKM_FINAL, V.NVALOR, V.NHORA_INICIAL, V.NHORA_FINAL, V.TDESTINO, P.DDATA_PLANILHA"
      " FROM TVIAGENS_PLANILHA_VIAGEM V JOIN TPLANILHAS_VIAGENS P ON P.CHAVE = V.NCHPLANILHA_VIAGEM"
      " WHERE V.CHAVE = :CHAVE";
  static constexpr const char* kInsertLancamento =
      "INSERT INTO TLANCAMENTO_FROTA (CHAVE, NCHFUNCIONARIO, TDESCRICAO, NCHVEICULO, NTIPO_LANCAMENTO,"
      " DDATAHORA_LANCAMENTO, DDATA_INICIAL, DDATA_FINAL, NVALOR, NKM_INICIAL, NKM_FINAL, LLANCADO_FINANCEIRO,"
      " TDESTINO, LCAPTACAO_EXTERNA, LVIAGEM_TERCEIRO) VALUES (:CHAVE, :NCHFUNCIONARIO, :TDESCRICAO, :NCHVEICULO,"
      " :NTIPO_LANCAMENTO, :DDATAHORA_LANCAMENTO, :DDATA_INICIAL, :DDATA_FINAL, :NVALOR, :NKM_INICIAL, :NKM_FINAL,"
      " :LLANCADO_FINANCEIRO, :TDESTINO, :LCAPTACAO_EXTERNA, :LVIAGEM_TERCEIRO)";
  static constexpr const char* kConferir =
      "UPDATE TVIAGENS_PLANILHA_VIAGEM SET LCONFERIDA = :LCONFERIDA, NCHLANCAMENTO_FROTA = :NCHLANCAMENTO_FROTA"
      " WHERE CHAVE = :CHAVE";

  explicit LacoPreparado(Banco& b) : banco(b), conexao(b.config()) {
    const DateTime hoje = kvt::core::AgoraLocal().DatePart();
    for (int p = 0; p < kParcelas; ++p) vencimentos[p] = hoje + 31 + 30 * p;
  }

  void Conferir() {
    const int viagem = banco.ProximaViagem();
    const DateTime agora = kvt::core::AgoraLocal();
    conexao.StartTransaction();
    Parametros v;
    v.ParamByName("CHAVE").SetInteger(viagem);
    db::RowSet linha = conexao.Query(kLerViagem, &v);
    const double horaInicial = linha.AsReal(3);
    const double horaFinal = linha.AsReal(4);
    const DateTime dia = linha.AsDateTime(6).DatePart();
    const DateTime inicio = dia + horaInicial;

    const std::int64_t lancamento = kvt::bench::GerarChave(conexao, "GNLANCAMENTO_FROTA");
    Parametros l;
    l.ParamByName("CHAVE").SetInteger(lancamento);
    l.ParamByName("NCHFUNCIONARIO").SetInteger(banco.motorista);
    l.ParamByName("TDESCRICAO").SetText("Motorista da carga");
    l.ParamByName("NCHVEICULO").SetInteger(banco.veiculo);
    l.ParamByName("NTIPO_LANCAMENTO").SetInteger(1);
    l.ParamByName("DDATAHORA_LANCAMENTO").SetDateTime(agora);
    l.ParamByName("DDATA_INICIAL").SetDateTime(inicio);
    l.ParamByName("DDATA_FINAL").SetDateTime(dia + horaFinal + (horaFinal < horaInicial ? 1.0 : 0.0));
    l.ParamByName("NVALOR").SetReal(linha.AsReal(2));
    l.ParamByName("NKM_INICIAL").SetInteger(linha.AsInteger(0));
    l.ParamByName("NKM_FINAL").SetInteger(linha.AsInteger(1));
    l.ParamByName("LLANCADO_FINANCEIRO").SetText("T");
    l.ParamByName("TDESTINO").SetText(linha.AsText(5));
    l.ParamByName("LCAPTACAO_EXTERNA").SetInteger(1);
    l.ParamByName("LVIAGEM_TERCEIRO").SetInteger(0);
    conexao.Execute(kInsertLancamento, &l);
    kvt::bench::AuditarParametros(conexao, 2, "TLANCAMENTO_FROTA", lancamento, kInsertLancamento, l);

    for (int p = 0; p < kParcelas; ++p) {
      const std::int64_t chave = kvt::bench::GerarChave(conexao, "GNCONTASRECEBER");
      const Parametros c = kvt::bench::ParametrosContaReceber(
          {chave, "Motorista da carga", kValorParcela, agora, vencimentos[p], p + 1, kParcelas, banco.tipoPagamento,
           banco.contaBancaria, 3, static_cast<int>(lancamento), banco.motorista, banco.empresa, inicio.DatePart()});
      conexao.Execute(kvt::bench::kInsertContaReceber, &c);
      kvt::bench::AuditarParametros(conexao, 2, "TCONTASRECEBER", chave, kvt::bench::kInsertContaReceber, c);
    }

    Parametros t;
    t.ParamByName("LCONFERIDA").SetInteger(1);
    t.ParamByName("NCHLANCAMENTO_FROTA").SetInteger(lancamento);
    t.ParamByName("CHAVE").SetInteger(viagem);
    conexao.Execute(kConferir, &t);
    kvt::bench::AuditarParametros(conexao, 3, "TVIAGENS_PLANILHA_VIAGEM", viagem, kConferir, t);
    conexao.Commit();
  }

  Banco& banco;
  db::Connection conexao;
  DateTime vencimentos[kParcelas];
};

long Linhas(db::Connection& c, const char* tabela) {
  return static_cast<long>(c.ScalarInteger(std::string("SELECT COUNT(*) FROM ") + tabela));
}

void MostrarLinhas(db::Connection& c, const char* lado) {
  std::printf("  %-10s postings %ld, receivables %ld, verified trips %ld, audit headers %ld\n", lado,
              Linhas(c, "TLANCAMENTO_FROTA"), Linhas(c, "TCONTASRECEBER"),
              static_cast<long>(c.ScalarInteger("SELECT COUNT(*) FROM TVIAGENS_PLANILHA_VIAGEM WHERE LCONFERIDA = 1")),
              Linhas(c, "TAUDITORIAGERAL"));
  kvt::bench::MostrarTabelasAuditadas(c);
}

// Trips for the next figure.
void Abastecer(Banco& banco, double taxaAnterior, double segundos) {
  const long faltam = kvt::bench::FaltamParaFigura(taxaAnterior, segundos, static_cast<long>(banco.ViagensRestantes()));
  if (faltam > 0) banco.PrepararViagens(static_cast<int>(faltam));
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
  muitos.SemearConferidas(anteriores);
  poucos.SemearConferidas(anteriores / 10);
  {
    // One trip of each side first, to show what each writes.
    banco.PrepararViagens(2);
    db::Connection c(banco.config());
    LacoConferencia(banco).Conferir();
    MostrarLinhas(c, "module");
    LacoPreparado(banco).Conferir();
    MostrarLinhas(c, "+ loop");
  }
  std::printf(
      "\nVerifying a trip (posting, 3 receivables, the trip), one transaction per trip, audit on, %.1f s per "
      "figure:\n  measured: ConferirLancarViagemPlanilha in process; reference: prepared statements\n",
      opcoes.segundos);
  const bool ok = kvt::bench::CompararLacos<LacoConferencia, LacoPreparado>(
      opcoes, "trips/s", [&](double taxa, double segundos) { Abastecer(banco, taxa, segundos); },
      [&] { return std::make_unique<LacoConferencia>(banco); }, &LacoConferencia::Conferir,
      [&] { return std::make_unique<LacoPreparado>(banco); }, &LacoPreparado::Conferir, 40);

  const auto lado = [](Banco& b, int conferidas) {
    return kvt::bench::LadoDeLaco<LacoConferencia>(
        std::to_string(conferidas) + " earlier", b.config(), [&b] { return std::make_unique<LacoConferencia>(b); },
        &LacoConferencia::Conferir, [&b](double taxa, double segundos) { Abastecer(b, taxa, segundos); });
  };
  std::printf(
      "\nVerifying a trip as above, on databases already holding verified trips, %.1f s per figure:\n"
      "  measured: %d earlier trips; reference: %d\n",
      opcoes.segundos, anteriores, anteriores / 10);
  const bool okDados = kvt::bench::CompararDadosAcumulados(opcoes, "trips/s", lado(muitos, anteriores),
                                                           lado(poucos, anteriores / 10));
  return ok && okDados ? 0 : 1;
}
