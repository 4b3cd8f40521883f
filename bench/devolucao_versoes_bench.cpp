// The sale and the return it credits, over REST on the real kvtserver
// process, this build's against the build given with --antes=<kvtserver>
// (the one before a change), each on its own copy of one database, in
// alternating rounds of one run (goal: this build at least 95% of the one
// before; without --antes, this build against itself):
//   1. the whole sale as a shop's client program makes it (the order
//      inserted, a line added, the totals recalculated, a payment condition
//      written and linked, the order finished), eight clients at once, each
//      selling its own product;
//   2. a return with its abatement: a return naming a finished sale of its
//      client's product, its line of one unit naming the sale's line, the
//      return finished and its credit abated on an open order of the same
//      customer, eight clients at once, each on its own sale and order;
//      every return of a client counts the ones before it on that sale.
// The database is made with the schema steps the build before knows
// (--esquema-antes=N, default every step of this build): this build's
// server brings its copy up to date at start.
// Options: --antes=<kvtserver>, --esquema-antes=N, --segundos=N (each
// figure), --rodadas=N.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/apoio/banco_temporario.h"
#include "bench/apoio/linhas_carga.h"
#include "bench/apoio/rodadas_alternadas.h"
#include "bench/apoio/servidor_processo.h"
#include "bench/apoio/venda_rest.h"
#include "core/db/connection.h"
#include "core/types/date_time.h"
#include "testing/rest/cliente_rest.h"
#include "testing/rest/dados_genericos_rest.h"

namespace {

namespace fs = std::filesystem;
using kvt::bench::InserirLinha;
using kvt::teste::ClienteRest;
using kvt::teste::RespostaRest;

constexpr const char* kUsuario = "Tolvin";
constexpr const char* kSenha = "senha de versoes";
constexpr int kClientes = 8;

std::string N(long v) { return std::to_string(v); }

// The base of a sale, a price table in force and, for each client, a
// product sold at 12,50 with a large stock entry.
struct Loja : kvt::bench::BaseVenda {
  std::vector<int> produtos;

  void Cadastrar(kvt::core::db::Connection& c) {
    c.StartTransaction();
    BaseVenda::Cadastrar(c);
    const int tabela = InserirLinha(
        c, "TTABELAS_PRECO",
        "NCHEMPRESA, TDESCRICAO, NTIPO_LUCRO, NLUCRO, NTIPO_DESCONTO, NDESCONTO, DDATA_HORA_INICIO_VIGENCIA",
        N(empresa) + ", 'Varejo', 0, 0, 0, 0, '2020-01-01'");
    for (int i = 0; i < kClientes; ++i) {
      const int produto = InserirLinha(c, "TPRODUTOS", "TDESCRICAO, NCHTABELA_PRECO_LOJA, LATIVO, TCODIGO_BARRAS",
                                       "'Caneca " + N(i) + "', " + N(tabela) + ", 1, '789000" + N(i) + "'");
      InserirLinha(c, "TTABELA_PRECO_PRODUTO",
                   "NCHPRODUTO, NCHTABELA_PRECO, NVALOR_COMPRA, NVALOR_CUSTO, NVALOR_CUSTO_MEDIO, NTIPO_LUCRO, NLUCRO,"
                   " NTIPO_DESCONTO, NDESCONTO, NVALOR_VENDA_MANUAL",
                   N(produto) + ", " + N(tabela) + ", 12.5, 0, 0, 0, 0, 0, 0, 0");
      InserirLinha(c, "TPRODUTOS_SUBESTOQUES", "NCHPRODUTO, NCHSUBESTOQUE, NCHUNIDADE_MEDIDA, NMETODO_MOVIMENTACAO",
                   N(produto) + ", " + N(subestoque) + ", " + N(unidade) + ", 0");
      kvt::bench::InserirEntradaEstoque(c, produto, subestoque, unidade, kvt::core::DateTime::FromDate(2025, 1, 1),
                                        100000000);
      produtos.push_back(produto);
    }
    c.Commit();
  }
};

int Chave(const RespostaRest& r, const char* passo) {
  if (r.status != 200) {
    std::fprintf(stderr, "%s failed: HTTP %d %s\n", passo, r.status, r.corpo.substr(0, 300).c_str());
    return 0;
  }
  return r.json[0].get<int>();
}

// Eight clients of one server, each with what its returns need: a finished
// sale of many units of its product and an open order to abate on.
class ClientesServidor {
 public:
  ClientesServidor(std::uint16_t porta, const Loja& loja) : loja_(loja) {
    for (int i = 0; i < kClientes; ++i) {
      clientes_.push_back(std::make_unique<ClienteRest>(porta, kUsuario, kSenha));
      ClienteRest& rest = *clientes_.back();
      const int produto = loja.produtos[static_cast<std::size_t>(i)];
      const int venda = kvt::bench::VenderRest(rest, loja, produto, "100000", true);
      const int aberto = kvt::bench::VenderRest(rest, loja, produto, "100000", false);
      const std::vector<nlohmann::ordered_json> itens = kvt::teste::LinhasDataset(
          kvt::teste::DadosRest(rest, "TBD_ItensPedidoVenda.SQLChaveItensPedido", {{"PEDIDO", venda}}).corpo);
      if (venda == 0 || aberto == 0 || itens.empty()) throw std::runtime_error("the returns' sales were not made");
      vendas_.push_back({venda, itens[0]["CHAVE"].get<int>(), aberto});
    }
  }

  // Sales per second of the eight at once; 0 when one failed.
  double Vendas(double segundos) {
    return Medir(segundos, [&](std::size_t i) {
      return kvt::bench::VenderRest(*clientes_[i], loja_, loja_.produtos[i], "1", true) != 0;
    });
  }

  // Returns finished and abated per second of the eight at once; 0 when
  // one failed.
  double Devolucoes(double segundos) {
    return Medir(segundos, [&](std::size_t i) { return DevolverEAbater(i); });
  }

 private:
  struct Venda {
    int pedido;
    int item;
    int aberto;
  };

  double Medir(double segundos, const std::function<bool(std::size_t)>& ciclo) {
    std::atomic<long> feitos{0};
    std::atomic<bool> falhou{false};
    const auto inicio = std::chrono::steady_clock::now();
    const auto fim = inicio + std::chrono::duration<double>(segundos);
    std::vector<std::thread> linhas;
    for (std::size_t i = 0; i < kClientes; ++i) {
      linhas.emplace_back([&, i] {
        // At least two each, so that a smoke run measures something.
        for (int n = 0; !falhou && (n < 2 || std::chrono::steady_clock::now() < fim); ++n) {
          if (!ciclo(i)) falhou = true;
          ++feitos;
        }
      });
    }
    for (std::thread& t : linhas) t.join();
    const double decorrido = std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
    return falhou ? 0 : static_cast<double>(feitos) / decorrido;
  }

  bool DevolverEAbater(std::size_t i) {
    ClienteRest& rest = *clientes_[i];
    const Venda& v = vendas_[i];
    const int devolucao = Chave(kvt::teste::InserirRest(rest, "TBD_Devolucoes",
                                                        {{"NCHEMPRESA", loja_.empresa},
                                                         {"NCHCLIENTE", loja_.cliente},
                                                         {"TDESCRICAO", "Troca"},
                                                         {"NTIPODOCORIGEM", 12},
                                                         {"NDOCORIGEM", v.pedido},
                                                         {"DDATAHORA_DEVOLUCAO", "12/03/2025"}}),
                                "insert return");
    if (devolucao == 0) return false;
    const int linha = Chave(kvt::teste::InserirRest(rest, "TBD_ItensDevolucao",
                                                    {{"NCHDEVOLUCAO", devolucao},
                                                     {"NCHPRODUTO", loja_.produtos[i]},
                                                     {"TCODIGO_PRODUTO", "CAN"},
                                                     {"NCHITEM_DOCORIGEM", v.item},
                                                     {"NVALOR_UNITARIO_VENDA", 12.5},
                                                     {"NQUANTIDADE", 1},
                                                     {"NCHUNIDADE_MEDIDA", loja_.unidade},
                                                     {"TUNIDADE_MEDIDA", "UN"},
                                                     {"NCHSUBESTOQUE", loja_.subestoque}}),
                            "add return line");
    if (linha == 0) return false;
    const RespostaRest finalizada = rest.Chamar("TdmServerDevolucoes", "FinalizarDevolucao", {N(devolucao)});
    if (finalizada.corpo != "[true]") {
      std::fprintf(stderr, "finish return failed: HTTP %d %s\n", finalizada.status, finalizada.corpo.c_str());
      return false;
    }
    return Chave(kvt::teste::InserirRest(rest, "TBD_AbatimentoDevolucaoDocumento",
                                         {{"NCHDEVOLUCAO", devolucao},
                                          {"NTIPODOCORIGEM", 12},
                                          {"NDOCORIGEM", v.aberto},
                                          {"NVALOR_ABATIDO", 12.5}}),
                 "abate") != 0;
  }

  const Loja& loja_;
  std::vector<std::unique_ptr<ClienteRest>> clientes_;
  std::vector<Venda> vendas_;
};

}  // namespace

int main(int argc, char** argv) {
  const kvt::bench::BuildAntes buildAntes = kvt::bench::LerBuildAntes(argc, argv);
  const std::string& antes = buildAntes.programa;
  const std::size_t passosAntes = buildAntes.passosEsquema;
  const kvt::bench::OpcoesRodadas opcoes = kvt::bench::LerOpcoesRodadas(argc, argv);

  kvt::bench::BancoTemporario banco("kvt-devolucao-versoes");
  banco.AplicarEsquemaReal(kSenha, passosAntes);
  Loja loja;
  {
    kvt::core::db::Connection c(banco.Config());
    loja.Cadastrar(c);
  }
  const fs::path pasta = fs::path(banco.Config().database).parent_path();
  const std::string anterior = antes.empty() ? kvt::bench::ServidorDestaCompilacao() : antes;
  kvt::bench::ServidorProcesso depois(kvt::bench::ServidorDestaCompilacao(), banco.Config().database, pasta / "depois");
  kvt::bench::ServidorProcesso antesProcesso(anterior, banco.Config().database, pasta / "antes");
  ClientesServidor clientesDepois(depois.Porta(), loja);
  ClientesServidor clientesAntes(antesProcesso.Porta(), loja);
  const char* referencia = antes.empty() ? "this build again" : "the build before";

  std::printf("\nThe whole sale over REST, %d clients at once: this build (measured) against %s (reference)\n",
              kClientes, referencia);
  bool bom = kvt::bench::CompararEmRodadas(
      opcoes, "sales/s", [&](double s) { return clientesDepois.Vendas(s); },
      [&](double s) { return clientesAntes.Vendas(s); }, 95);
  std::printf(
      "\nA return of one unit finished and abated over REST, %d clients at once: this build (measured) against %s "
      "(reference)\n",
      kClientes, referencia);
  bom &= kvt::bench::CompararEmRodadas(
      opcoes, "returns/s", [&](double s) { return clientesDepois.Devolucoes(s); },
      [&](double s) { return clientesAntes.Devolucoes(s); }, 95);
  return bom ? 0 : 1;
}
