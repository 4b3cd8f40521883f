// The daily time sheet (TdmServerFuncionarios.GetRegistrosPonto) in process
// for 31 days of 4 punches, against the same reads run as prepared
// statements with their rows dropped, on the same connection (goal: at
// least 60% of the raw reads' rate).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/apoio/banco_pessoas.h"
#include "bench/apoio/fumaca.h"
#include "bench/apoio/taxas_benchmark.h"
#include "core/context/request_context.h"
#include "core/db/catalogue.h"
#include "core/db/connection.h"
#include "core/params/parametros.h"
#include "core/system_tables/registro_sistema.h"
#include "core/tables/registro_tabelas.h"
#include "core/tables/sql_nomeado.h"
#include "core/types/date_time.h"
#include "people/registro_pessoas.h"
#include "people/timeclock/server_funcionarios.h"
#include "rest/registro_modulos.h"
#include "rest/registros.h"

namespace {

namespace db = kvt::core::db;
using kvt::core::DateTime;

// Serves both as the number of days filled and as the last day of January 2026 in termino, so it
// must stay between 1 and 31.
constexpr int kDias = 31;

class Banco : public kvt::bench::BancoPessoasUmaConexao {
 public:
  // The default member initialisers have already run when Preencher is called in the body, so the
  // keys it stores are not reset to 0 afterwards.
  Banco() : BancoPessoasUmaConexao("kvt-folha-ponto"), conexao_(&conexao()) { Preencher(); }

  int funcionario = 0, horario = 0, empresa = 0;
  const DateTime inicio = DateTime::FromDate(2026, 1, 1);
  const DateTime termino = DateTime::FromDate(2026, 1, kDias);

 private:
  // Reads back the key of the row just inserted by taking the highest one. This holds only while
  // keys grow and nothing else inserts into the table in between. The table name is joined into
  // the SQL, so pass literals only.
  int Ultima(const std::string& tabela) {
    return static_cast<int>(conexao_->ScalarInteger("SELECT MAX(CHAVE) FROM " + tabela));
  }
  // A company, a Monday-to-Friday schedule of two pairs and one employee
  // with 4 punches on every day of the month.
  void Preencher() {
    // One transaction spans the whole fill; Ultima runs inside it and so sees rows that are not
    // committed yet.
    conexao_->StartTransaction();
    conexao_->Execute("INSERT INTO TEMPRESAS (TDESCRICAO) VALUES ('Empresa')");
    empresa = Ultima("TEMPRESAS");
    conexao_->Execute("INSERT INTO THORARIOS (TDESCRICAO, NMINUTOS_TOLERANCIA) VALUES ('Comercial', 5)");
    horario = Ultima("THORARIOS");
    conexao_->Execute("INSERT INTO TCICLOS_HORARIOS (NCHHORARIOS, LATUAL) VALUES (" + std::to_string(horario) + ", 1)");
    const std::string ciclo = std::to_string(Ultima("TCICLOS_HORARIOS"));
    // Weekdays 2 to 6 each get two events, numbered without gaps: day 2 gives sequences 1 and 2,
    // day 6 gives 9 and 10.
    for (int dia = 2; dia <= 6; ++dia) {
      const std::string d = std::to_string(dia);
      // Times are fractions of a day. The e0 makes the literal floating point; a plain 8/24 would
      // be an integer division and give 0.
      conexao_->Execute(
          "INSERT INTO TEVENTOS_CICLOS_HORARIOS (NCHCICLOS_HORARIOS, NSEQUENCIA, NDIASEMANA_INICIO, "
          "NHORARIO_INICIO, NDIASEMANA_TERMINO, NHORARIO_TERMINO) VALUES (" +
          ciclo + ", " + std::to_string(2 * dia - 3) + ", " + d + ", 8e0/24, " + d + ", 12e0/24)");
      conexao_->Execute(
          "INSERT INTO TEVENTOS_CICLOS_HORARIOS (NCHCICLOS_HORARIOS, NSEQUENCIA, NDIASEMANA_INICIO, "
          "NHORARIO_INICIO, NDIASEMANA_TERMINO, NHORARIO_TERMINO) VALUES (" +
          ciclo + ", " + std::to_string(2 * dia - 2) + ", " + d + ", 13e0/24, " + d + ", 17e0/24)");
    }
    conexao_->Execute("INSERT INTO TENTIDADES (TDESCRICAO, NCHHORARIO_TRABALHO) VALUES ('Ana', " +
                      std::to_string(horario) + ")");
    funcionario = Ultima("TENTIDADES");
    kvt::core::Parametros p;
    p.ParamByName("FUNCIONARIO").SetInteger(funcionario);
    p.ParamByName("EMPRESA").SetInteger(empresa);
    p.ParamByName("DIAS").SetInteger(kDias);
    // The loop runs inside the engine, so a single call inserts all 31 x 4 = 124 punches.
    // Single-colon names are bound from p, while doubled colons mark the block's own variables.
    // HORA counts minutes from midnight: 478, 721, 782 and 1023 are 07:58, 12:01, 13:02 and 17:03,
    // each within 5 minutes of the scheduled 8, 12, 13 and 17 hours. Weekends get punches too,
    // though the schedule has no events for them.
    conexao_->Execute(
        "EXECUTE BLOCK (FUNCIONARIO INTEGER = :FUNCIONARIO, EMPRESA INTEGER = :EMPRESA, DIAS INTEGER = :DIAS) AS\r\n"
        "DECLARE VARIABLE I INTEGER = 0;\r\n"
        "DECLARE VARIABLE D TIMESTAMP;\r\n"
        "BEGIN\r\n"
        "  WHILE (I < DIAS) DO BEGIN\r\n"
        "    D = DATEADD(::I DAY TO TIMESTAMP '2026-01-01 00:00:00');\r\n"
        "    INSERT INTO TPONTOS_FUNCIONARIOS (NCHFUNCIONARIO, NCHEMPRESA, DDATAHORAPONTO, DDATA_EFETIVA, "
        "NTIPO_REGISTRO)\r\n"
        "      SELECT ::FUNCIONARIO, ::EMPRESA, DATEADD(H.HORA MINUTE TO ::D), ::D, 'O'\r\n"
        "        FROM (SELECT 478 HORA FROM RDB$DATABASE UNION ALL SELECT 721 FROM RDB$DATABASE\r\n"
        "              UNION ALL SELECT 782 FROM RDB$DATABASE UNION ALL SELECT 1023 FROM RDB$DATABASE) H;\r\n"
        "    I = I + 1;\r\n"
        "  END\r\n"
        "END",
        &p);
    conexao_->Commit();
  }

  db::Connection* conexao_;
};

// Built on the first call and shared by both benchmarks, so they read the same rows on the same
// connection.
Banco& TheBanco() {
  static Banco banco;
  return banco;
}

void GetRegistrosPonto(benchmark::State& state) {
  Banco& b = TheBanco();
  std::size_t bytes = 0;
  for (auto _ : state) {
    // The module is created anew in each iteration, so its construction counts towards the cost of
    // a sheet.
    kvt::people::TdmServerFuncionarios modulo(b.ctx());
    bytes += modulo.GetRegistrosPonto(b.funcionario, b.horario, b.empresa, b.inicio, b.termino).Corpo().size();
  }
  benchmark::DoNotOptimize(bytes);
  state.SetItemsProcessed(state.iterations());
}

// The sheet's reads, each prepared once and run per sheet, its rows dropped.
void LeiturasPreparadas(benchmark::State& state) {
  Banco& b = TheBanco();
  // One set holds the names for the whole list of statements, which is why the employee and the
  // period appear under several names.
  kvt::core::Parametros p;
  p.ParamByName("CHAVE").SetInteger(b.funcionario);
  p.ParamByName("FUNCIONARIO").SetInteger(b.funcionario);
  p.ParamByName("EMPRESA").SetInteger(b.empresa);
  p.ParamByName("HORARIO").SetInteger(b.horario);
  p.ParamByName("FECHAMENTO").SetInteger(0);
  p.ParamByName("DATA_REFERENCIA").SetDateTime(b.inicio);
  p.ParamByName("DATA_INICIO").SetDateTime(b.inicio);
  p.ParamByName("DATA_FIM").SetDateTime(b.termino);
  p.ParamByName("DATA_INICIAL").SetDateTime(b.inicio);
  p.ParamByName("DATA_FINAL").SetDateTime(b.termino + 1);
  std::vector<kvt::core::SqlPreparado> leituras;
  for (const char* nome :
       {"TBD_CadastroEntidade.SQLEMulher", "TBD_ConfiguracoesFuncionarios.SQLCadastro",
        "TBD_RegistroPonto.SQLSaldoHoras", "TBD_HorariosTrabalho.SQLObterCargaHorariaCicloAtual",
        "TBD_EventosCiclosHorarios.SQLIntervalosEventos", "TBD_PeriodoAmamentacao.SQLFuncionarioAmamentando",
        "TBD_RegistroPonto.SQLRegistroPontoFuncionario"}) {
    // Preparing happens before the timed loop, so the raw rate covers running the statements and
    // not resolving their names.
    leituras.push_back(kvt::core::PrepararClasseMetodo(b.ctx(), nome, &p));
  }
  std::size_t linhas = 0;
  for (auto _ : state) {
    // One iteration runs the full list, so an item here is one sheet's worth of reads and compares
    // directly with an item of GetRegistrosPonto.
    for (const kvt::core::SqlPreparado& leitura : leituras) {
      linhas += b.conexao().Query(leitura.sql, &leitura.parametros).RecordCount();
    }
  }
  benchmark::DoNotOptimize(linhas);
  state.SetItemsProcessed(state.iterations());
}

// Interleaved, so that a change of the machine's load touches both.
BENCHMARK(LeiturasPreparadas)->Unit(benchmark::kMicrosecond)->MinTime(kvt::bench::TempoMinimo(2.0));
BENCHMARK(GetRegistrosPonto)->Unit(benchmark::kMicrosecond)->MinTime(kvt::bench::TempoMinimo(2.0));
BENCHMARK(LeiturasPreparadas)->Unit(benchmark::kMicrosecond)->MinTime(kvt::bench::TempoMinimo(2.0));
BENCHMARK(GetRegistrosPonto)->Unit(benchmark::kMicrosecond)->MinTime(kvt::bench::TempoMinimo(2.0));

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Creates and fills the database before any benchmark starts; otherwise the first one to run
  // would do it.
  TheBanco();
  std::map<std::string, double> taxas = kvt::bench::RodarComTaxas();
  // Indexing a map with a missing name, as when a filter leaves a benchmark out, yields 0; the
  // check below then skips the report and avoids dividing by zero.
  const double cruas = taxas["LeiturasPreparadas"];
  const double folhas = taxas["GetRegistrosPonto"];
  if (cruas > 0 && folhas > 0) {
    // With 600 sheets/s against 1000 raw, the ratio printed is 60.0%. The goal is only reported:
    // the exit code is 0 whatever the ratio.
    std::printf(
        "\nGetRegistrosPonto, %d days of 4 punches: %.0f sheets/s; its reads as prepared statements: %.0f/s; "
        "ratio %.1f%% (goal: at least 60%%)\n",
        kDias, folhas, cruas, 100.0 * folhas / cruas);
  }
  return 0;
}
