// Finding an employee by PIS, as the time-clock import does once per
// punch: "TBD_CadastroEntidade.SQLChaveByPIS" run by name (the PIS typed
// with punctuation and its leading zero) over 50,000 persons, against the
// plain indexed SELECT on the digits column on the same connection (goal:
// at least 80% of the plain SELECT's rate).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>

#include "bench/apoio/banco_temporario.h"
#include "bench/apoio/fumaca.h"
#include "bench/apoio/taxas_benchmark.h"
#include "core/context/request_context.h"
#include "core/db/catalogue.h"
#include "core/db/connection.h"
#include "core/params/parametros.h"
#include "core/system_tables/registro_sistema.h"
#include "core/tables/registro_tabelas.h"
#include "core/tables/sql_nomeado.h"
#include "people/registro_pessoas.h"
#include "rest/registro_modulos.h"
#include "rest/registros.h"

namespace {

namespace db = kvt::core::db;

constexpr int kPessoas = 50000;

// The PIS of person i as people type it: with dots and a leading zero (012.34567.89).
std::string PisDigitado(int i) {
  const std::string digitos = std::to_string(100000000 + i);  // 9 digits
  return "0" + digitos.substr(0, 2) + "." + digitos.substr(2, 5) + "." + digitos.substr(7);
}

class Banco {
 public:
  Banco() : banco_("kvt-pessoas") {
    banco_.AplicarEsquemaReal("senha de carga");
    conexao_ = std::make_unique<db::Connection>(banco_.Config());
    conexao_->StartTransaction();
    kvt::core::Parametros p;
    p.ParamByName("QUANTOS").SetInteger(kPessoas);
    // One block fills the register: the trigger keeps the digits as a
    // client's insert would.
    conexao_->Execute(
        "EXECUTE BLOCK (QUANTOS INTEGER = :QUANTOS) AS\r\n"
        "DECLARE VARIABLE I INTEGER = 0;\r\n"
        "DECLARE VARIABLE D VARCHAR(9);\r\n"
        "BEGIN\r\n"
        "  WHILE (I < QUANTOS) DO BEGIN\r\n"
        "    D = CAST(100000000 + I AS VARCHAR(9));\r\n"
        "    INSERT INTO TENTIDADES (TDESCRICAO, TNUMERO_PIS) VALUES ('Pessoa ' || ::I,\r\n"
        "      '0' || SUBSTRING(::D FROM 1 FOR 2) || '.' || SUBSTRING(::D FROM 3 FOR 5) || '.' ||\r\n"
        "      SUBSTRING(::D FROM 8 FOR 2));\r\n"
        "    I = I + 1;\r\n"
        "  END\r\n"
        "END",
        &p);
    conexao_->Commit();
    kvt::core::RegistrarTabelasSistema(kvt::core::Tabelas());
    kvt::rest::Registros registros{kvt::core::Tabelas(), modulos_};
    kvt::people::RegistrarPessoas(registros);
    ctx_ = std::make_unique<kvt::core::RequestContext>(
        [this] { return std::shared_ptr<db::Connection>(conexao_.get(), [](db::Connection*) {}); },
        kvt::core::UsuarioServidor{1, "Tolvin", "127.0.0.1", "bench"}, kvt::core::RequestContext::Relogio{},
        &catalogo_);
  }

  db::Connection& conexao() { return *conexao_; }
  kvt::core::RequestContext& ctx() { return *ctx_; }

 private:
  kvt::bench::BancoTemporario banco_;  // first in, last out
  db::CatalogueCache catalogo_;
  kvt::rest::RegistroModulos modulos_;
  std::unique_ptr<db::Connection> conexao_;
  std::unique_ptr<kvt::core::RequestContext> ctx_;
};

Banco& TheBanco() {
  static Banco banco;
  return banco;
}

// Looks up random persons by `buscar(i)` (the key of person i, 0 when not
// found) and counts the look-ups.
template <typename Buscar>
void MedirBuscas(benchmark::State& state, Buscar buscar) {
  std::mt19937 sorteio(7);
  std::uniform_int_distribution<int> pessoa(0, kPessoas - 1);
  std::int64_t achadas = 0;
  for (auto _ : state) achadas += buscar(pessoa(sorteio)) > 0;
  if (achadas != state.iterations()) state.SkipWithError("a PIS was not found");
  state.SetItemsProcessed(state.iterations());
}

void SQLChaveByPISPorNome(benchmark::State& state) {
  Banco& banco = TheBanco();
  MedirBuscas(state, [&banco](int i) {
    kvt::core::Parametros p;
    p.ParamByName("PIS").SetText(PisDigitado(i));
    return kvt::core::ObterInteiroClasseMetodo(banco.ctx(), "TBD_CadastroEntidade.SQLChaveByPIS", &p);
  });
}

void SelectIndexadoDigitos(benchmark::State& state) {
  Banco& banco = TheBanco();
  MedirBuscas(state, [&banco](int i) {
    kvt::core::Parametros p;
    p.ParamByName("PIS").SetText(std::to_string(100000000 + i));
    return banco.conexao().ScalarInteger("SELECT CHAVE FROM TENTIDADES WHERE TPIS_NUMEROS = :PIS ORDER BY CHAVE", &p);
  });
}

// Interleaved, so that a change of the machine's load touches both.
BENCHMARK(SelectIndexadoDigitos)->Unit(benchmark::kMicrosecond)->MinTime(kvt::bench::TempoMinimo(2.0));
BENCHMARK(SQLChaveByPISPorNome)->Unit(benchmark::kMicrosecond)->MinTime(kvt::bench::TempoMinimo(2.0));
BENCHMARK(SelectIndexadoDigitos)->Unit(benchmark::kMicrosecond)->MinTime(kvt::bench::TempoMinimo(2.0));
BENCHMARK(SQLChaveByPISPorNome)->Unit(benchmark::kMicrosecond)->MinTime(kvt::bench::TempoMinimo(2.0));

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  TheBanco();
  std::map<std::string, double> taxas = kvt::bench::RodarComTaxas();
  const double simples = taxas["SelectIndexadoDigitos"];
  const double porNome = taxas["SQLChaveByPISPorNome"];
  if (simples > 0 && porNome > 0) {
    std::printf(
        "\nSQLChaveByPIS over %d persons: %.0f look-ups/s; plain indexed SELECT: %.0f/s; ratio %.1f%% "
        "(goal: at least 80%%)\n",
        kPessoas, porNome, simples, 100.0 * porNome / simples);
  }
  return 0;
}
