// What the checks of closed and posted documents cost a generic update, on
// the real kvtserver process: this build's against the build given with
// --antes=<kvtserver> (the one before a change), each on its own copy of
// one database, in alternating rounds of one run, with 1 and with 8
// clients (each client on its own keep-alive connection, updating its own
// document; one transaction per update):
//   1. an open order's header as a client sends it back (customer, company,
//      description, date, discounts);
//   2. an open maintenance's value, supplier, date and description;
//   3. the description of an open maintenance alone (a column its posting
//      does not read).
// Goal: this build at least 95% of the one before for each. Without
// --antes, each is measured against the same update on a second server of
// this build (the figures then only show that the load runs).
//
// The database is made with the schema steps the build before knows
// (--esquema-antes=N, default every step of this build): this build's
// server brings its own copy up to date at its start.
//
// Options: --antes=<kvtserver>, --esquema-antes=N, --segundos=N (each
// figure), --rodadas=N, --clientes=N,M (default 1,8).

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/apoio/banco_temporario.h"
#include "bench/apoio/carga_http.h"
#include "bench/apoio/linhas_carga.h"
#include "bench/apoio/rodadas_alternadas.h"
#include "bench/apoio/servidor_processo.h"
#include "core/db/connection.h"

namespace {

namespace fs = std::filesystem;
namespace db = kvt::core::db;
using kvt::bench::InserirLinha;

constexpr const char* kUsuario = "Tolvin";
constexpr const char* kSenha = "senha de checagens";

std::string N(long v) { return std::to_string(v); }

// The real schema with a company's customer, supplier and vehicle, and one
// open order and one open maintenance per client of the load.
struct Documentos {
  int empresa = 0;
  int cliente = 0;
  int fornecedor = 0;
  std::vector<int> pedidos;
  std::vector<int> manutencoes;
};

Documentos PrepararBanco(kvt::bench::BancoTemporario& banco, int clientes, std::size_t passos) {
  banco.AplicarEsquemaReal(kSenha, passos);
  db::Connection c(banco.Config());
  c.StartTransaction();
  Documentos d;
  d.empresa = static_cast<int>(c.ScalarInteger("SELECT MIN(CHAVE) FROM TEMPRESAS"));
  d.cliente = InserirLinha(c, "TENTIDADES", "TDESCRICAO", "'Cliente da carga'");
  d.fornecedor = InserirLinha(c, "TENTIDADES", "TDESCRICAO", "'Oficina da carga'");
  const int veiculo =
      InserirLinha(c, "TFROTA", "TDESCRICAO, TPLACA, NCHEMPRESA", "'Van da carga', 'ABC1D23', " + N(d.empresa));
  for (int i = 0; i < clientes; ++i) {
    d.pedidos.push_back(InserirLinha(
        c, "TPEDIDO_VENDA",
        "NCHCLIENTE, NCHEMPRESA, TDESCRICAO, DDHPEDIDO_VENDA, NVALOR_VENDA, NPERC_DESCONTO, NVALOR_DESCONTO,"
        " NVALOR_TOTAL, LVENDA_FINALIZADA",
        N(d.cliente) + ", " + N(d.empresa) + ", 'Carga', '2026-01-10', 0, 0, 0, 0, 0"));
    d.manutencoes.push_back(InserirLinha(
        c, "TMANUTENCOES_FROTA",
        "NCHEMPRESA, NCHVEICULO, NCHFORNECEDOR, DDATA_MANUTENCAO, NVALOR_MANUTENCAO, TDESCRICAO, LLANCADO_FINANCEIRO",
        N(d.empresa) + ", " + N(veiculo) + ", " + N(d.fornecedor) + ", '2026-01-10', 350, 'Revisão', 0"));
  }
  c.Commit();
  return d;
}

// One kind of update: the class, each client's document and the fields.
struct Atualizacao {
  const char* nome;
  const char* classe;
  const std::vector<int>* chaves;
  std::string campos;
};

std::vector<Atualizacao> Atualizacoes(const Documentos& d) {
  return {
      {"an open order's header", "TBD_PedidosVenda", &d.pedidos,
       R"({"NCHCLIENTE":[)" + N(d.cliente) + R"(,0,0],"NCHEMPRESA":[)" + N(d.empresa) +
           R"(,0,0],"TDESCRICAO":["Pedido revisto",1,60],"DDHPEDIDO_VENDA":["10/01/2026",4,0],)"
           R"("NPERC_DESCONTO":[0,2,0],"NVALOR_DESCONTO":[0,2,0]})"},
      {"an open maintenance's value, supplier and date", "TBD_ManutencoesFrota", &d.manutencoes,
       R"({"NVALOR_MANUTENCAO":[420,2,0],"NCHFORNECEDOR":[)" + N(d.fornecedor) +
           R"(,0,0],"DDATA_MANUTENCAO":["10/01/2026",3,0],"TDESCRICAO":["Revisão e freios",1,100]})"},
      {"an open maintenance's description alone", "TBD_ManutencoesFrota", &d.manutencoes,
       R"({"TDESCRICAO":["Revisão geral",1,100]})"},
  };
}

// `clientes` connections, each updating its own document for `segundos`;
// the sum of their rates, 0 when any reply failed.
double Carga(std::uint16_t porta, const Atualizacao& a, int clientes, double segundos) {
  const double taxa =
      kvt::bench::AtualizarCadaUm(porta, kvt::bench::CabecalhoBasic(kUsuario, kSenha), *a.chaves, clientes,
                                  std::string(R"([{"ClasseServidor":")") + a.classe + R"("},)" + a.campos + "]", segundos);
  if (taxa == 0) std::printf("    (errors updating %s)\n", a.nome);
  return taxa;
}

}  // namespace

int main(int argc, char** argv) {
  const kvt::bench::BuildAntes buildAntes = kvt::bench::LerBuildAntes(argc, argv);
  const std::string& antes = buildAntes.programa;
  const std::size_t passosAntes = buildAntes.passosEsquema;
  const kvt::bench::OpcoesRodadas opcoes = kvt::bench::LerOpcoesRodadas(argc, argv);
  const std::vector<int> clientes = kvt::bench::LerClientes(argc, argv);

  kvt::bench::BancoTemporario banco("kvt-checagens-versoes");
  const Documentos documentos = PrepararBanco(banco, *std::max_element(clientes.begin(), clientes.end()), passosAntes);
  const fs::path pasta = fs::path(banco.Config().database).parent_path();
  kvt::bench::ServidorProcesso depois(kvt::bench::ServidorDestaCompilacao(), banco.Config().database, pasta / "depois");
  kvt::bench::ServidorProcesso referencia(antes.empty() ? kvt::bench::ServidorDestaCompilacao() : antes,
                                          banco.Config().database, pasta / "antes");
  const char* nomeReferencia = antes.empty() ? "this build again" : "the build before";

  bool bom = true;
  for (const Atualizacao& a : Atualizacoes(documentos)) {
    // The first login hashes the password and the first updates prepare
    // their statements: neither belongs in the figures.
    Carga(depois.Porta(), a, 1, 0.1);
    Carga(referencia.Porta(), a, 1, 0.1);
    for (const int n : clientes) {
      std::printf("\nGeneric update of %s, %d client(s): this build (measured) against %s (reference)\n", a.nome, n,
                  nomeReferencia);
      bom &= kvt::bench::CompararEmRodadas(
          opcoes, "updates/s", [&](double s) { return Carga(depois.Porta(), a, n, s); },
          [&](double s) { return Carga(referencia.Porta(), a, n, s); }, 95);
    }
  }
  return bom ? 0 : 1;
}
