// Taking stock out: MovimentarEstoque called in process as a sale calls it
// (one transaction per exit, the product's sub-stock link locked, the
// balance and the oldest entries read, each exit row audited), against a
// plain loop writing the same rows with prepared statements on the
// data-access layer. Each product holds 50 entries; the exits go round the
// products, one unit each, so that every exit reads the full first-in,
// first-out list. Goal: at least 40% of the loop's rate. The rounds
// alternate, so that a change of the machine's load touches both sides;
// figures are movement rows per second.
//
// Then the journal's writer alone on a database whose products already hold
// --anteriores=N exits (default 50,000) against one holding a tenth of them
// (bench/apoio/dados_acumulados.h). Goal: at least 90% of that rate.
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
#include <unordered_map>
#include <vector>

#include "bench/apoio/auditoria_preparada.h"
#include "bench/apoio/banco_pessoas.h"
#include "bench/apoio/dados_acumulados.h"
#include "bench/apoio/laco_medido.h"
#include "bench/apoio/linhas_carga.h"
#include "bench/apoio/rodadas_alternadas.h"
#include "commerce/registro_comercio.h"
#include "commerce/stock/movimentacao_estoque.h"
#include "core/db/connection.h"
#include "core/enums/tipos.h"
#include "core/params/parametros.h"

namespace {

namespace db = kvt::core::db;
using kvt::core::DateTime;
using kvt::core::Parametros;

constexpr const char* kSenha = "senha de carga";
constexpr int kProdutos = 100;
constexpr int kEntradas = 50;

// The commerce classes registered, a unit, a sub-stock and the products,
// each linked to the sub-stock with 50 entries of 100000 units on
// successive days.
class Banco : public kvt::bench::BancoPessoas {
 public:
  Banco() : BancoPessoas("kvt-movimentacao-estoque", kSenha) {
    // Into the process's registry once, however many databases are compared.
    static std::once_flag registrado;
    std::call_once(registrado, [] {
      static kvt::rest::RegistroModulos modulos;
      kvt::rest::Registros registros{kvt::core::Tabelas(), modulos};
      kvt::commerce::RegistrarComercio(registros);
    });
    db::Connection c(config());
    c.StartTransaction();
    const int empresa = static_cast<int>(c.ScalarInteger("SELECT MIN(CHAVE) FROM TEMPRESAS"));
    unidade = Inserir(c, "TUNIDADES_MEDIDA", "TDESCRICAO, TUNIDADE", "'Unidade', 'UN'");
    const int estoque =
        Inserir(c, "TESTOQUES", "TDESCRICAO, NCHEMPRESA, LATIVO", "'Principal', " + std::to_string(empresa) + ", 1");
    subestoque = Inserir(c, "TSUBESTOQUES",
                         "TDESCRICAO, NCHESTOQUE, LATIVO, NCHUNIDADE_MEDIDA_PADRAO, NMETODO_MOVIMENTACAO_PADRAO",
                         "'Loja', " + std::to_string(estoque) + ", 1, " + std::to_string(unidade) + ", 0");
    const int tabela = Inserir(c, "TTABELAS_PRECO", "NCHEMPRESA, TDESCRICAO", std::to_string(empresa) + ", 'Varejo'");
    for (int p = 0; p < kProdutos; ++p) {
      const int produto = Inserir(c, "TPRODUTOS", "TDESCRICAO, TCODIGO_PRODUTO, TCODIGO_BARRAS, NCHTABELA_PRECO_LOJA",
                                  "'Produto', 'P', '00000000', " + std::to_string(tabela));
      Inserir(c, "TPRODUTOS_SUBESTOQUES", "NCHPRODUTO, NCHSUBESTOQUE, NCHUNIDADE_MEDIDA, NMETODO_MOVIMENTACAO",
              std::to_string(produto) + ", " + std::to_string(subestoque) + ", " + std::to_string(unidade) + ", 0");
      for (int e = 0; e < kEntradas; ++e) {
        const int entrada = kvt::bench::InserirEntradaEstoque(c, produto, subestoque, unidade,
                                                              DateTime::FromDate(2025, 1, 1) + e, 100000);
        if (e == 0) primeirasEntradas_.push_back(entrada);
      }
      produtos.push_back(produto);
    }
    c.Commit();
  }

  // The next product of the round, shared by both sides.
  int ProximoProduto() { return produtos[static_cast<std::size_t>(proximo_++ % kProdutos)]; }

  int unidade = 0, subestoque = 0;
  std::vector<int> produtos;

  // `quantidade` exits of one unit made earlier, round the products, each
  // tied to its product's oldest entry and audited, as the journal's writer
  // leaves them; written by the engine itself so that tens of thousands
  // take seconds.
  void SemearSaidas(int quantidade) {
    std::string produto = "CASE MOD(I, " + std::to_string(kProdutos) + ")";
    std::string entrada = produto;
    for (std::size_t p = 0; p < kProdutos; ++p) {
      produto += " WHEN " + std::to_string(p) + " THEN " + std::to_string(produtos[p]);
      entrada += " WHEN " + std::to_string(p) + " THEN " + std::to_string(primeirasEntradas_[p]);
    }
    produto += " END";
    entrada += " END";
    db::Connection c(config());
    c.StartTransaction();
    c.Execute(
        "EXECUTE BLOCK AS\n"
        "  DECLARE I INTEGER = 0; DECLARE PRODUTO INTEGER; DECLARE ENTRADA INTEGER; DECLARE SAIDA INTEGER;\n"
        "BEGIN\n"
        "  WHILE (I < " + std::to_string(quantidade) + ") DO BEGIN\n"
        "    PRODUTO = " + produto + ";\n"
        "    ENTRADA = " + entrada + ";\n"
        "    INSERT INTO TMOVIMENTACOES_ESTOQUES (DHMOVIMENTACAO_SISTEMA, DHMOVIMENTACAO_FISCAL, NCHPRODUTO,\n"
        "      NCHSUBESTOQUE, NTIPO_MOVIMENTACAO, NTIPO_DOCUMENTO, NCHITEM_DOCUMENTO, NCHUNIDADE_MEDIDA, NQUANTIDADE,\n"
        "      NVALOR_CUSTO, NVALOR_CUSTO_MEDIO, TNUMERO_LOTE, TNUMERO_SERIE, NCHMOVIMENTACAO_ENTRADA)\n"
        "      VALUES ('2025-12-10', '2025-12-10', :PRODUTO, " + std::to_string(subestoque) + ", 0, " +
        std::to_string(kvt::core::tdPedidoVenda) + ", 1, " + std::to_string(unidade) + ", -1, 0, 0, '', '', :ENTRADA)\n"
        "      RETURNING CHAVE INTO :SAIDA;\n"
        "    " + kvt::bench::kInsertAuditoriaSemeada + "\n"
        "      VALUES (1, '2025-12-10', 'carga', 2, 'Saída', 'TMOVIMENTACOES_ESTOQUES', :SAIDA);\n"
        "    I = I + 1;\n"
        "  END\n"
        "END");
    c.Commit();
  }

 private:
  static int Inserir(db::Connection& c, const std::string& tabela, const std::string& colunas,
                     const std::string& valores) {
    return kvt::bench::InserirLinha(c, tabela, colunas, valores);
  }

  std::atomic<int> proximo_{0};
  std::vector<int> primeirasEntradas_;  // each product's oldest entry
};

// The journal's writer in process, one request context per exit as the
// dispatcher makes them.
struct LacoMovimentacao {
  explicit LacoMovimentacao(Banco& b) : banco(b) {}

  void Sair() {
    const auto ctx = banco.Contexto();
    kvt::commerce::MovimentoEstoque m;
    m.dataHoraFiscal = DateTime::FromDate(2026, 1, 10);
    m.produto = banco.ProximoProduto();
    m.subestoque = banco.subestoque;
    m.tipoDocumento = kvt::core::tdPedidoVenda;
    m.itemDocumento = 1;
    m.unidadeMedida = banco.unidade;
    m.quantidade = -1;
    if (!kvt::commerce::MovimentarEstoque(*ctx, m)) throw std::runtime_error("the exit was not placed");
  }

  Banco& banco;
};

// The same exit row and its audit, statement by statement.
struct LacoPreparado {
  static constexpr const char* kInsert =
      "INSERT INTO TMOVIMENTACOES_ESTOQUES (CHAVE, DHMOVIMENTACAO_SISTEMA, DHMOVIMENTACAO_FISCAL, NCHPRODUTO,"
      " NCHSUBESTOQUE, NTIPO_MOVIMENTACAO, NTIPO_DOCUMENTO, NCHITEM_DOCUMENTO, NCHUNIDADE_MEDIDA,"
      " NCHCONVERSAO_UNIDADE, NQUANTIDADE, NVALOR_CUSTO, NVALOR_CUSTO_MEDIO, TNUMERO_LOTE, TNUMERO_SERIE,"
      " NCHMOVIMENTACAO_ENTRADA, NQTD_ETIQUETA_IMPRESSA) VALUES (:CHAVE, :DHMOVIMENTACAO_SISTEMA,"
      " :DHMOVIMENTACAO_FISCAL, :NCHPRODUTO, :NCHSUBESTOQUE, :NTIPO_MOVIMENTACAO, :NTIPO_DOCUMENTO,"
      " :NCHITEM_DOCUMENTO, :NCHUNIDADE_MEDIDA, :NCHCONVERSAO_UNIDADE, :NQUANTIDADE, :NVALOR_CUSTO,"
      " :NVALOR_CUSTO_MEDIO, :TNUMERO_LOTE, :TNUMERO_SERIE, :NCHMOVIMENTACAO_ENTRADA, :NQTD_ETIQUETA_IMPRESSA)";

  explicit LacoPreparado(Banco& b) : banco(b), conexao(b.config()) {
    // Each product's oldest entry, which the exits use up.
    for (const int produto : banco.produtos) {
      entradas.emplace(
          produto,
          static_cast<int>(conexao.ScalarInteger("SELECT MIN(CHAVE) FROM TMOVIMENTACOES_ESTOQUES WHERE NCHPRODUTO = " +
                                                 std::to_string(produto))));
    }
  }

  void Sair() {
    const int produto = banco.ProximoProduto();
    const int entrada = entradas.at(produto);
    conexao.StartTransaction();
    const std::int64_t chave = kvt::bench::GerarChave(conexao, "GNMOVIMENTACOES_ESTOQUES");
    Parametros c;
    c.ParamByName("CHAVE").SetInteger(chave);
    c.ParamByName("DHMOVIMENTACAO_SISTEMA").SetDateTime(kvt::core::AgoraLocal());
    c.ParamByName("DHMOVIMENTACAO_FISCAL").SetDateTime(DateTime::FromDate(2026, 1, 10));
    c.ParamByName("NCHPRODUTO").SetInteger(produto);
    c.ParamByName("NCHSUBESTOQUE").SetInteger(banco.subestoque);
    c.ParamByName("NTIPO_MOVIMENTACAO").SetInteger(0);
    c.ParamByName("NTIPO_DOCUMENTO").SetInteger(kvt::core::tdPedidoVenda);
    c.ParamByName("NCHITEM_DOCUMENTO").SetInteger(1);
    c.ParamByName("NCHUNIDADE_MEDIDA").SetInteger(banco.unidade);
    c.ParamByName("NCHCONVERSAO_UNIDADE");
    c.ParamByName("NQUANTIDADE").SetReal(-1);
    c.ParamByName("NVALOR_CUSTO").SetReal(0);
    c.ParamByName("NVALOR_CUSTO_MEDIO").SetReal(0);
    c.ParamByName("TNUMERO_LOTE").SetText("");
    c.ParamByName("TNUMERO_SERIE").SetText("");
    c.ParamByName("NCHMOVIMENTACAO_ENTRADA").SetInteger(entrada);
    c.ParamByName("NQTD_ETIQUETA_IMPRESSA");
    conexao.Execute(kInsert, &c);
    kvt::bench::AuditarParametros(conexao, 2, "TMOVIMENTACOES_ESTOQUES", chave, kInsert, c);
    conexao.Commit();
  }

  Banco& banco;
  db::Connection conexao;
  std::unordered_map<int, int> entradas;  // product -> its oldest entry
};

long Linhas(db::Connection& c, const char* sql) { return static_cast<long>(c.ScalarInteger(sql)); }

}  // namespace

int main(int argc, char** argv) {
  const kvt::bench::OpcoesRodadas opcoes = kvt::bench::LerOpcoesRodadas(argc, argv);
  if (sodium_init() < 0) return 1;
  Banco banco;
  // The two databases of the last comparison, made before the engine is busy.
  const int anteriores = kvt::bench::LerAnteriores(argc, argv, 50000);
  Banco muitos;
  Banco poucos;
  muitos.SemearSaidas(anteriores);
  poucos.SemearSaidas(anteriores / 10);
  {
    // One exit of each side first, to show that both write the same rows.
    db::Connection c(banco.config());
    const char* kSaidas = "SELECT COUNT(*) FROM TMOVIMENTACOES_ESTOQUES WHERE NQUANTIDADE < 0";
    const char* kAuditoria = "SELECT COUNT(*) FROM TAUDITORIAGERAL";
    LacoMovimentacao(banco).Sair();
    std::printf("  journal    exits %ld, audit headers %ld\n", Linhas(c, kSaidas), Linhas(c, kAuditoria));
    LacoPreparado(banco).Sair();
    std::printf("  + loop     exits %ld, audit headers %ld\n", Linhas(c, kSaidas), Linhas(c, kAuditoria));
  }
  std::printf(
      "\nExits of one unit, %d products of %d entries each, one transaction per exit, %.1f s per figure:\n"
      "  measured: MovimentarEstoque in process; reference: prepared statements\n",
      kProdutos, kEntradas, opcoes.segundos);
  const bool ok = kvt::bench::CompararEmRodadas(
      opcoes, "rows/s",
      [&](double segundos) {
        return kvt::bench::RodarLaco<LacoMovimentacao>(
            1, segundos, [&] { return std::make_unique<LacoMovimentacao>(banco); },
            [](LacoMovimentacao& l) { l.Sair(); });
      },
      [&](double segundos) {
        return kvt::bench::RodarLaco<LacoPreparado>(
            1, segundos, [&] { return std::make_unique<LacoPreparado>(banco); }, [](LacoPreparado& l) { l.Sair(); });
      },
      40);

  const auto lado = [](Banco& b, int saidas) {
    return kvt::bench::LadoDeLaco<LacoMovimentacao>(std::to_string(saidas) + " earlier", b.config(),
                                                    [&b] { return std::make_unique<LacoMovimentacao>(b); },
                                                    &LacoMovimentacao::Sair);
  };
  std::printf(
      "\nExits as above, on databases whose products already hold exits, %.1f s per figure:\n"
      "  measured: %d earlier exits; reference: %d\n",
      opcoes.segundos, anteriores, anteriores / 10);
  const bool okDados = kvt::bench::CompararDadosAcumulados(opcoes, "rows/s", lado(muitos, anteriores),
                                                           lado(poucos, anteriores / 10));
  return ok && okDados ? 0 : 1;
}
