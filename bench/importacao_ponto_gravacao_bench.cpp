// Importing a time clock's AFD of 100,000 lines (200 employees, four punches
// a day each): TdmServerFuncionarios.UpdateImportarArquivoPortaria1510 in
// process, against the database work it stands for: the same punch rows
// written by one prepared INSERT each, with the same audit rows, in one
// transaction. Each figure starts from a table without the punches (the
// clean-up is not measured), and the rounds alternate, so that a change of
// the machine's load touches both. Goal: the import at least 40% of the
// prepared INSERTs' rate, in punches per second.
//
// Options: --segundos=N (least length of each figure, default 3; a figure
// is at least one whole file), --rodadas=N (default 3), --linhas=N (lines
// of the file, default 100000).

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench/apoio/afd_sintetico.h"
#include "bench/apoio/banco_pessoas.h"
#include "bench/apoio/rodadas_alternadas.h"
#include "core/db/connection.h"
#include "core/enums/tipos_cadastro.h"
#include "core/params/parametros.h"
#include "core/tables/escrita_generica.h"
#include "people/timeclock/server_funcionarios.h"

namespace {

namespace db = kvt::core::db;
using kvt::core::DateTime;
using Relogio = std::chrono::steady_clock;

constexpr int kFuncionarios = 200;
constexpr const char* kCnpj = "12345678000195";
constexpr std::int64_t kPrimeiroPis = 100000000000;

struct Linha {
  int funcionario;
  DateTime momento, efetiva;
};

// The company and its employees, each with the PIS the clock writes.
class Banco : public kvt::bench::BancoPessoasUmaConexao {
 public:
  Banco() : BancoPessoasUmaConexao("kvt-importacao-ponto") {
    db::Connection& c = conexao();
    c.StartTransaction();
    c.Execute("INSERT INTO TEMPRESAS (TDESCRICAO, TCNPJ) VALUES ('Empresa', '12.345.678/0001-95')");
    empresa = static_cast<int>(c.ScalarInteger("SELECT MAX(CHAVE) FROM TEMPRESAS"));
    for (int f = 0; f < kFuncionarios; ++f) {
      c.Execute("INSERT INTO TENTIDADES (TDESCRICAO, TNUMERO_PIS) VALUES ('Funcionário " + std::to_string(f) + "', '" +
                std::to_string(kPrimeiroPis + f) + "')");
    }
    c.Commit();
  }

  int empresa = 0;
};

void Limpar(Banco& b) {
  b.conexao().StartTransaction();
  b.conexao().Execute("DELETE FROM TPONTOS_FUNCIONARIOS");
  b.conexao().Commit();
  // Reading the table once collects the deleted versions, so that neither
  // figure pays for the other's garbage.
  b.conexao().ScalarInteger("SELECT COUNT(*) FROM TPONTOS_FUNCIONARIOS");
}

struct Arquivo {
  nlohmann::ordered_json corpo;
  DateTime inicio, fim;
};

void Importar(Banco& b, const Arquivo& a) {
  kvt::people::TdmServerFuncionarios modulo(b.ctx());
  if (modulo.UpdateImportarArquivoPortaria1510(b.empresa, a.inicio, a.fim, "AFD0001.txt", a.corpo).Corpo() !=
      "[true]") {
    throw std::runtime_error("the file was not imported");
  }
}

// The rows as the generic insert writes them, by prepared statements: the
// row (its key from the generator) and its audit header and details.
void InserirPreparados(Banco& b, const std::vector<Linha>& linhas) {
  const char* sql =
      "INSERT INTO TPONTOS_FUNCIONARIOS (CHAVE, NCHUSUARIO, NCHFUNCIONARIO, DDATAHORAPONTO, NCHFECHAMENTO_PONTO, "
      "LDESCONSIDERADO, NTIPO_REGISTRO, DDATA_EFETIVA, TMOTIVO, NCHEMPRESA) VALUES (GEN_ID(GNPONTOS_FUNCIONARIOS, 1), "
      ":NCHUSUARIO, :NCHFUNCIONARIO, :DDATAHORAPONTO, :NCHFECHAMENTO_PONTO, :LDESCONSIDERADO, :NTIPO_REGISTRO, "
      ":DDATA_EFETIVA, :TMOTIVO, :NCHEMPRESA) RETURNING CHAVE";
  kvt::core::Parametros p;
  p.ParamByName("CHAVE");
  p.ParamByName("NCHUSUARIO").SetInteger(1);
  p.ParamByName("NCHFUNCIONARIO");
  p.ParamByName("DDATAHORAPONTO");
  p.ParamByName("NCHFECHAMENTO_PONTO").SetInteger(0).Clear();
  p.ParamByName("LDESCONSIDERADO").SetInteger(0);
  p.ParamByName("NTIPO_REGISTRO").SetText("O");
  p.ParamByName("DDATA_EFETIVA");
  p.ParamByName("TMOTIVO").SetText("").Clear();
  p.ParamByName("NCHEMPRESA").SetInteger(b.empresa);
  db::Connection& c = b.conexao();
  c.StartTransaction();
  for (const Linha& l : linhas) {
    p.ParamByName("NCHFUNCIONARIO").SetInteger(l.funcionario);
    p.ParamByName("DDATAHORAPONTO").SetDateTime(l.momento);
    p.ParamByName("DDATA_EFETIVA").SetDateTime(l.efetiva);
    const int chave = static_cast<int>(c.Query(sql, &p).AsInteger(0, 0));
    p.ParamByName("CHAVE").SetInteger(chave);
    kvt::core::GravarAuditoriaGeral(b.ctx(), 1, "127.0.0.1", kvt::core::laInsercao, "TPONTOS_FUNCIONARIOS", chave, sql,
                                    &p, "TBD_RegistroPonto");
  }
  c.Commit();
}

// Runs `passo` from a clean table until `segundos` of it were measured (one
// file at least); answers punches per second.
template <typename Passo>
double Medir(Banco& b, double segundos, std::size_t marcacoes, Passo passo) {
  double medido = 0;
  std::size_t feitas = 0;
  do {
    Limpar(b);
    const auto inicio = Relogio::now();
    passo();
    medido += std::chrono::duration<double>(Relogio::now() - inicio).count();
    feitas += marcacoes;
  } while (medido < segundos);
  return static_cast<double>(feitas) / medido;
}

int LerLinhas(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--linhas=", 9) == 0) return std::atoi(argv[i] + 9);
  }
  return 100000;
}

}  // namespace

int main(int argc, char** argv) {
  const kvt::bench::OpcoesRodadas opcoes = kvt::bench::LerOpcoesRodadas(argc, argv);
  const int linhas = LerLinhas(argc, argv);
  kvt::bench::OpcoesAfd afd;
  afd.funcionarios = kFuncionarios;
  afd.marcacoes = linhas - 4 - kFuncionarios;
  afd.cnpj = kCnpj;
  afd.primeiroDia = DateTime::FromDate(2024, 1, 1);
  afd.primeiroPis = kPrimeiroPis;
  if (afd.marcacoes < 4 * kFuncionarios) {
    std::fprintf(stderr, "--linhas must be at least %d\n", 4 + 5 * kFuncionarios);
    return 1;
  }
  Banco b;
  const int dias = (afd.marcacoes + 4 * kFuncionarios - 1) / (4 * kFuncionarios);
  const Arquivo arquivo{nlohmann::ordered_json{{"arquivo", kvt::bench::AfdSintetico(afd)}}, afd.primeiroDia,
                        afd.primeiroDia + (dias - 1)};

  // The rows the import writes are the reference's rows.
  Limpar(b);
  Importar(b, arquivo);
  std::vector<Linha> referencia;
  const db::RowSet gravadas = b.conexao().Query(
      "SELECT NCHFUNCIONARIO, DDATAHORAPONTO, DDATA_EFETIVA FROM TPONTOS_FUNCIONARIOS ORDER BY CHAVE");
  for (std::size_t i = 0; i < gravadas.RecordCount(); ++i) {
    referencia.push_back(
        {static_cast<int>(gravadas.AsInteger(i, 0)), gravadas.AsDateTime(i, 1), gravadas.AsDateTime(i, 2)});
  }
  if (referencia.size() != static_cast<std::size_t>(afd.marcacoes)) {
    std::fprintf(stderr, "the import wrote %zu of %d punches\n", referencia.size(), afd.marcacoes);
    return 1;
  }
  std::printf(
      "\nAFD of %d lines (%d punches of %d employees), at least %.1f s per figure:\n"
      "  measured: UpdateImportarArquivoPortaria1510 in process; reference: the same rows by prepared INSERTs with "
      "their audit, one transaction\n",
      linhas, afd.marcacoes, kFuncionarios, opcoes.segundos);
  const std::size_t marcacoes = referencia.size();
  const bool ok = kvt::bench::CompararEmRodadas(
      opcoes, "punches/s",
      [&](double segundos) { return Medir(b, segundos, marcacoes, [&] { Importar(b, arquivo); }); },
      [&](double segundos) { return Medir(b, segundos, marcacoes, [&] { InserirPreparados(b, referencia); }); }, 40);
  return ok ? 0 : 1;
}
