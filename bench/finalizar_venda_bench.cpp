// Finishing a sale: TdmServerPedidoVenda.FinalizarVenda of a 20-item order
// with a 6-instalment payment condition, called in process as the
// dispatcher calls it (one transaction: each item taken out of stock with
// its sub-stock link locked and its entries read first in, first out, the
// order flagged and recomputed, the receivables posted through finance,
// every row audited), against a plain loop writing the same exit,
// receivable, order and audit rows with prepared statements on the
// data-access layer. Goal: at least 35% of the loop's rate. Each order is
// written before its side's figure starts, so that only the finish is
// measured. The rounds alternate, so that a change of the machine's load
// touches both sides; figures are orders per second.
//
// Then the same finish over REST: eight clients, each on its own
// connection, finishing eight different orders (each of its own products)
// released together, against one client finishing the same eight in
// sequence. The order's row lock and the stock links' locks are each
// document's own, so the eight must not wait for one another: goal, the
// eight at once at least as fast as in sequence.
//
// Last, the embedded engine's own figure for the same shape, with no server
// code at all: eight connections each committing small transactions of
// inserts into one table at once, against one connection alone. It shows
// how much of the eight finishes' rate the engine itself leaves.
//
// Then the whole sale as a shop's client program makes it, over REST, by
// eight clients at once: the order inserted, a line added, the totals
// recalculated, a payment condition written and linked, the order
// finished. Measured on a database holding 20,000 earlier finished orders
// of the same products against one holding 1,000: no step may cost more as
// the orders and their stock exits pile up (goal: at least 90%).
//
// Options: --segundos=N (length of each figure, default 3), --rodadas=N
// (default 3), in alternating rounds (bench/apoio/rodadas_alternadas.h);
// --anteriores=N (the larger database's earlier orders, default 20000; the
// smaller holds a twentieth).

#include <sodium.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/apoio/auditoria_preparada.h"
#include "bench/apoio/banco_pessoas.h"
#include "bench/apoio/laco_medido.h"
#include "bench/apoio/linhas_carga.h"
#include "bench/apoio/rodadas_alternadas.h"
#include "bench/apoio/servidor_carga.h"
#include "bench/apoio/venda_rest.h"
#include "commerce/registro_comercio.h"
#include "commerce/sales/server_pedido_venda.h"
#include "core/db/connection.h"
#include "core/enums/tipos.h"
#include "core/log/server_log.h"
#include "core/params/parametros.h"
#include "finance/registro_financeiro.h"
#include "server/registro_servidor.h"
#include "testing/rest/cliente_rest.h"
#include "testing/rest/dados_genericos_rest.h"

namespace {

namespace db = kvt::core::db;
using kvt::bench::InserirLinha;
using kvt::core::DateTime;
using kvt::core::Parametros;

constexpr const char* kUsuario = "Tolvin";
constexpr const char* kSenha = "senha de carga";
constexpr int kClientes = 8;
constexpr int kItens = 20;
constexpr int kParcelas = 6;
constexpr int kEntradas = 10;
constexpr double kPreco = 12.5;
const DateTime kDataPedido = DateTime::FromDate(2026, 1, 10);

std::string N(long v) { return std::to_string(v); }

// Finance and commerce registered, a client, a cash receipt type, a unit,
// a sub-stock and, for each of the eight clients, 20 products with 10
// large entries each (the in-process figure uses the first 20).
class Banco : public kvt::bench::BancoPessoas, public kvt::bench::BaseVenda {
 public:
  Banco() : BancoPessoas("kvt-finalizar-venda", kSenha) {
    kvt::rest::Registros registros{kvt::core::Tabelas(), modulos_};
    // The generic writes too, for the whole sale's first step.
    kvt::server::RegistrarServidor(registros);
    kvt::finance::RegistrarFinanceiro(registros);
    kvt::commerce::RegistrarComercio(registros);
    db::Connection c(config());
    c.StartTransaction();
    Cadastrar(c);
    for (int p = 0; p < kItens * kClientes; ++p) {
      const int produto = InserirLinha(c, "TPRODUTOS", "TDESCRICAO, TCODIGO_PRODUTO, TCODIGO_BARRAS",
                                       "'Produto', 'P" + N(p) + "', '0000000" + N(p % 10) + "'");
      InserirLinha(c, "TPRODUTOS_SUBESTOQUES", "NCHPRODUTO, NCHSUBESTOQUE, NCHUNIDADE_MEDIDA, NMETODO_MOVIMENTACAO",
                   N(produto) + ", " + N(subestoque) + ", " + N(unidade) + ", 0");
      for (int e = 0; e < kEntradas; ++e) {
        const int entrada = kvt::bench::InserirEntradaEstoque(c, produto, subestoque, unidade,
                                                              DateTime::FromDate(2025, 1, 1) + e, 1000000);
        if (e == 0) primeirasEntradas.push_back(entrada);
      }
      produtos.push_back(produto);
    }
    c.Commit();
    c.Execute("CREATE TABLE TCARGA_MOTOR (CHAVE INTEGER NOT NULL PRIMARY KEY, NVALOR INTEGER, DDATA TIMESTAMP)");
    c.Execute("CREATE SEQUENCE GNCARGA_MOTOR");
  }

  // Open orders of 20 items (one unit each) with their condition of 6
  // instalments linked, written by hand for the finish to find.
  void CriarPedidos(int quantidade) {
    const std::vector<int> pedidos = EscreverPedidos(std::vector<int>(static_cast<std::size_t>(quantidade), 0));
    std::lock_guard trava(mutex_);
    abertos_.insert(abertos_.end(), pedidos.begin(), pedidos.end());
  }
  // One such order for each group of products, in the groups' order.
  std::vector<int> EscreverPedidos(const std::vector<int>& grupos) {
    db::Connection c(config());
    c.StartTransaction();
    std::vector<int> pedidos;
    for (const int grupo : grupos) {
      const double total = kItens * kPreco;
      const int pedido = InserirLinha(
          c, "TPEDIDO_VENDA",
          "NCHCLIENTE, NCHEMPRESA, TDESCRICAO, DDHPEDIDO_VENDA, NVALOR_VENDA, NPERC_DESCONTO, NVALOR_DESCONTO,"
          " NVALOR_TOTAL, LVENDA_FINALIZADA, NVALOR_DESCONTO_PRODUTOS, NVALOR_DESCONTO_SERVICOS,"
          " NTIPO_ALTERACAO_DESCONTO, NVALOR_DEVOLUCAO_ABATIDO",
          N(cliente) + ", " + N(empresa) + ", 'Carga', '2026-01-10', " + N(static_cast<long>(total)) + ", 0, 0, " +
              N(static_cast<long>(total)) + ", 0, 0, 0, 0, 0");
      for (int p = 0; p < kItens; ++p) {
        c.Execute(
            "INSERT INTO TITENS_PEDIDO_VENDA (NCHPEDIDO_VENDA, NCHPRODUTO, TDESCRICAO, NCHUNIDADE_MEDIDA,"
            " NVALOR_UNITARIO, NQUANTIDADE, NPERC_DESCONTO, NVALOR_DESCONTO, NVALOR_TOTAL, NVALOR_DESCONTO_PEDIDO,"
            " NTIPO_ALTERACAO_DESCONTO, TCODIGO_PRODUTO, NCHSUBESTOQUE, TUNIDADE_MEDIDA) VALUES (" +
            N(pedido) + ", " + N(produtos[static_cast<std::size_t>(grupo * kItens + p)]) + ", 'Produto', " +
            N(unidade) + ", 12.5, 1, 0, 0, 12.5, 0, 0, 'P" + N(p) + "', " + N(subestoque) + ", 'UN')");
      }
      const int condicao = InserirLinha(c, "TCONDICAO_PAGAMENTO_DOCUMENTO", "NVALOR, NVALORTOTAL, NQTD_PARCELAS",
                                        "250, 250, " + N(kParcelas));
      for (int p = 0; p < kParcelas; ++p) {
        Parametros v;
        v.ParamByName("VENCIMENTO").SetDate(DateTime::FromDate(2027, 1, 10) + 30 * p);
        c.Execute(
            "INSERT INTO TPARCELAS_COND_PAGAMENTO_DOC (NCHCOND_PAGAMENTO_DOC, NPARCELA, NVALOR, NJUROS, NACRESCIMOS,"
            " NDESCONTO, NVALORTOTAL, DDATA_VENCIMENTO, NCHTIPO_PAGAMENTO) VALUES (" +
                N(condicao) + ", " + N(p + 1) + ", " + std::to_string(total / kParcelas) + ", 0, 0, 0, " +
                std::to_string(total / kParcelas) + ", :VENCIMENTO, " + N(tipoPagamento) + ")",
            &v);
      }
      InserirLinha(c, "TVINCULO_DOC_COND_PAG_DOC", "NORIGEM_DOCUMENTO, NDOCUMENTO, NCHCOND_PAGAMENTO_DOC",
                   "12, " + N(pedido) + ", " + N(condicao));
      pedidos.push_back(pedido);
    }
    c.Commit();
    return pedidos;
  }

  int ProximoPedido() {
    std::lock_guard trava(mutex_);
    if (abertos_.empty()) throw std::runtime_error("no open order left: raise the estimate");
    const int pedido = abertos_.front();
    abertos_.pop_front();
    return pedido;
  }
  void DescartarPedidos() {
    std::lock_guard trava(mutex_);
    abertos_.clear();
  }

  const kvt::rest::RegistroModulos& modulosComercio() const { return modulos_; }

  std::vector<int> produtos;
  std::vector<int> primeirasEntradas;

 private:
  kvt::rest::RegistroModulos modulos_;
  std::mutex mutex_;
  std::deque<int> abertos_;
};

struct LacoFinalizar {
  explicit LacoFinalizar(Banco& b) : banco(b) {}
  void Finalizar() {
    const auto ctx = banco.Contexto();
    kvt::commerce::TdmServerPedidoVenda modulo(*ctx);
    if (!modulo.FinalizarVenda(banco.ProximoPedido())) throw std::runtime_error("the order was not finished");
  }
  Banco& banco;
};

// The same rows by hand: one exit row per item against its product's
// oldest entry, the order's flag, one receivable per instalment, each
// audited.
struct LacoPreparado {
  static constexpr const char* kInsertSaida =
      "INSERT INTO TMOVIMENTACOES_ESTOQUES (CHAVE, DHMOVIMENTACAO_SISTEMA, DHMOVIMENTACAO_FISCAL, NCHPRODUTO,"
      " NCHSUBESTOQUE, NTIPO_MOVIMENTACAO, NTIPO_DOCUMENTO, NCHITEM_DOCUMENTO, NCHUNIDADE_MEDIDA,"
      " NQUANTIDADE, NVALOR_CUSTO, NVALOR_CUSTO_MEDIO, TNUMERO_LOTE, TNUMERO_SERIE, NCHMOVIMENTACAO_ENTRADA)"
      " VALUES (:CHAVE, :DHMOVIMENTACAO_SISTEMA, :DHMOVIMENTACAO_FISCAL, :NCHPRODUTO, :NCHSUBESTOQUE,"
      " :NTIPO_MOVIMENTACAO, :NTIPO_DOCUMENTO, :NCHITEM_DOCUMENTO, :NCHUNIDADE_MEDIDA, :NQUANTIDADE,"
      " :NVALOR_CUSTO, :NVALOR_CUSTO_MEDIO, :TNUMERO_LOTE, :TNUMERO_SERIE, :NCHMOVIMENTACAO_ENTRADA)";
  static constexpr const char* kFinalizar =
      "UPDATE TPEDIDO_VENDA SET LVENDA_FINALIZADA = :LVENDA_FINALIZADA WHERE CHAVE = :CHAVE";

  explicit LacoPreparado(Banco& b) : banco(b), conexao(b.config()) {}

  void Finalizar() {
    static std::atomic<int> documento{1000000};
    const int pedido = ++documento;
    const DateTime agora = kvt::core::AgoraLocal();
    conexao.StartTransaction();
    for (int p = 0; p < kItens; ++p) {
      const std::int64_t chave = kvt::bench::GerarChave(conexao, "GNMOVIMENTACOES_ESTOQUES");
      Parametros m;
      m.ParamByName("CHAVE").SetInteger(chave);
      m.ParamByName("DHMOVIMENTACAO_SISTEMA").SetDateTime(agora);
      m.ParamByName("DHMOVIMENTACAO_FISCAL").SetDateTime(kDataPedido);
      m.ParamByName("NCHPRODUTO").SetInteger(banco.produtos[static_cast<std::size_t>(p)]);
      m.ParamByName("NCHSUBESTOQUE").SetInteger(banco.subestoque);
      m.ParamByName("NTIPO_MOVIMENTACAO").SetInteger(0);
      m.ParamByName("NTIPO_DOCUMENTO").SetInteger(kvt::core::tdPedidoVenda);
      m.ParamByName("NCHITEM_DOCUMENTO").SetInteger(pedido * 100 + p);
      m.ParamByName("NCHUNIDADE_MEDIDA").SetInteger(banco.unidade);
      m.ParamByName("NQUANTIDADE").SetReal(-1);
      m.ParamByName("NVALOR_CUSTO").SetReal(0);
      m.ParamByName("NVALOR_CUSTO_MEDIO").SetReal(0);
      m.ParamByName("TNUMERO_LOTE").SetText("");
      m.ParamByName("TNUMERO_SERIE").SetText("");
      m.ParamByName("NCHMOVIMENTACAO_ENTRADA").SetInteger(banco.primeirasEntradas[static_cast<std::size_t>(p)]);
      conexao.Execute(kInsertSaida, &m);
      kvt::bench::AuditarParametros(conexao, 2, "TMOVIMENTACOES_ESTOQUES", chave, kInsertSaida, m);
    }
    Parametros f;
    f.ParamByName("LVENDA_FINALIZADA").SetInteger(1);
    f.ParamByName("CHAVE").SetInteger(pedido);
    conexao.Execute(kFinalizar, &f);
    kvt::bench::AuditarParametros(conexao, 3, "TPEDIDO_VENDA", pedido, kFinalizar, f);
    for (int i = 0; i < kParcelas; ++i) {
      const std::int64_t chave = kvt::bench::GerarChave(conexao, "GNCONTASRECEBER");
      const Parametros c = kvt::bench::ParametrosContaReceber(
          {chave, "Cliente da carga", kItens * kPreco / kParcelas, agora, DateTime::FromDate(2027, 1, 10) + 30 * i,
           i + 1, kParcelas, banco.tipoPagamento, banco.contaBancaria, kvt::core::tdPedidoVenda, pedido, banco.cliente,
           banco.empresa, kDataPedido});
      conexao.Execute(kvt::bench::kInsertContaReceber, &c);
      kvt::bench::AuditarParametros(conexao, 2, "TCONTASRECEBER", chave, kvt::bench::kInsertContaReceber, c);
    }
    conexao.Commit();
  }

  Banco& banco;
  db::Connection conexao;
};

// The engine alone: a transaction of twenty inserts into one table, on a
// connection of the loop's own.
struct LacoMotor {
  explicit LacoMotor(Banco& b) : conexao(b.config()) {}
  void Gravar() {
    static constexpr const char* kInsert =
        "INSERT INTO TCARGA_MOTOR (CHAVE, NVALOR, DDATA) VALUES (NEXT VALUE FOR GNCARGA_MOTOR, :NVALOR, :DDATA)";
    conexao.StartTransaction();
    for (int i = 0; i < kItens; ++i) {
      Parametros p;
      p.ParamByName("NVALOR").SetInteger(i);
      p.ParamByName("DDATA").SetDateTime(kDataPedido);
      conexao.Execute(kInsert, &p);
    }
    conexao.Commit();
  }
  db::Connection conexao;
};

// Eight clients on connections of their own, logged in beforehand.
class ClientesRest {
 public:
  explicit ClientesRest(std::uint16_t porta) {
    for (int i = 0; i < kClientes; ++i) {
      clientes_.push_back(std::make_unique<kvt::teste::ClienteRest>(porta, kUsuario, kSenha));
      // The first call hashes the password; an order of key 0 is refused at once.
      clientes_.back()->Chamar("TdmServerPedidoVenda", "FinalizarVenda", {"0"});
    }
  }

  // Finishes per second of rounds of eight new orders, one per product
  // group: all eight released together (`juntos`), or the first client
  // finishing them one after the other. 0 when a finish failed.
  double Medir(Banco& banco, double segundos, bool juntos) {
    std::vector<int> grupos;
    for (int i = 0; i < kClientes; ++i) grupos.push_back(i);
    double medido = 0;
    int finalizados = 0;
    while (medido < segundos || finalizados < 2 * kClientes) {
      const std::vector<int> pedidos = banco.EscreverPedidos(grupos);
      std::atomic<bool> falhou{false};
      const auto finalizar = [&](int cliente, int pedido) {
        const kvt::teste::RespostaRest r = clientes_[static_cast<std::size_t>(cliente)]->Chamar(
            "TdmServerPedidoVenda", "FinalizarVenda", {std::to_string(pedido)});
        if (r.status != 200 || r.corpo.find("true") == std::string::npos) {
          // Said once, so a failed smoke run explains itself.
          if (!falhou.exchange(true)) {
            std::fprintf(stderr, "finishing order %d failed: HTTP %d %s\n", pedido, r.status,
                         r.corpo.substr(0, 300).c_str());
          }
        }
      };
      const auto inicio = std::chrono::steady_clock::now();
      if (juntos) {
        std::vector<std::thread> linhas;
        for (int i = 0; i < kClientes; ++i) linhas.emplace_back(finalizar, i, pedidos[static_cast<std::size_t>(i)]);
        for (std::thread& t : linhas) t.join();
      } else {
        for (const int pedido : pedidos) finalizar(0, pedido);
      }
      medido += std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
      if (falhou) return 0;
      finalizados += kClientes;
    }
    return finalizados / medido;
  }

 private:
  std::vector<std::unique_ptr<kvt::teste::ClienteRest>> clientes_;
};

// The whole sale over REST on a database of its own, whose products
// already carry `anteriores` finished orders (each with its line, stock
// exit, payment condition, receivable and audit row, as the finish leaves
// them), served on a port of its own.
class BancoCiclo : public kvt::bench::BancoServidor, public kvt::bench::BaseVenda {
 public:
  BancoCiclo(const kvt::rest::RegistroModulos& modulos, int anteriores)
      : BancoServidor("kvt-ciclo-venda", kSenha), servidor_(pool(), catalogo(), modulos) {
    Cadastrar();
    for (int feitos = 0; feitos < anteriores; feitos += 5000) SemearPedidos(std::min(5000, anteriores - feitos));
  }
  std::uint16_t Porta() const { return servidor_.Porta(); }
  void Parar() { servidor_.Parar(); }

  std::vector<int> produtos;  // one for each client

 private:
  // A price table, the clients' products at 12,50 with a large entry each.
  void Cadastrar() {
    db::Connection c(config());
    c.StartTransaction();
    kvt::bench::BaseVenda::Cadastrar(c);
    c.Commit();
    // Products through the generic insert, which gives each its price row.
    kvt::teste::ClienteRest rest(Porta(), kUsuario, kSenha);
    const int tabela = Chave(kvt::teste::InserirRest(rest, "TBD_TabelasPrecos",
                                                     {{"NCHEMPRESA", empresa},
                                                      {"TDESCRICAO", "Varejo"},
                                                      {"NTIPO_LUCRO", 0},
                                                      {"NLUCRO", 0.0},
                                                      {"NTIPO_DESCONTO", 0},
                                                      {"NDESCONTO", 0.0},
                                                      {"DDATA_HORA_INICIO_VIGENCIA", "01/01/2020"}}));
    c.StartTransaction();
    for (int i = 0; i < kClientes; ++i) {
      const int produto = Chave(kvt::teste::InserirRest(rest, "TBD_Produtos",
                                                        {{"TDESCRICAO", "Caneca " + N(i)},
                                                         {"NCHTABELA_PRECO_LOJA", tabela},
                                                         {"LATIVO", 1},
                                                         {"TCODIGO_BARRAS", "789000" + N(i)}}));
      c.Execute("UPDATE TTABELA_PRECO_PRODUTO SET NVALOR_COMPRA = 12.5 WHERE NCHPRODUTO = " + N(produto));
      InserirLinha(c, "TPRODUTOS_SUBESTOQUES", "NCHPRODUTO, NCHSUBESTOQUE, NCHUNIDADE_MEDIDA, NMETODO_MOVIMENTACAO",
                   N(produto) + ", " + N(subestoque) + ", " + N(unidade) + ", 0");
      entradas_.push_back(
          kvt::bench::InserirEntradaEstoque(c, produto, subestoque, unidade, DateTime::FromDate(2025, 1, 1), 10000000));
      produtos.push_back(produto);
    }
    c.Commit();
  }

  static int Chave(const kvt::teste::RespostaRest& r) {
    if (r.status != 200) throw std::runtime_error("setting the sale up failed: " + r.corpo);
    return r.json[0].get<int>();
  }

  // Finished orders of one line each, spread over the products, in one
  // transaction, written by the engine itself so that 20,000 take seconds.
  void SemearPedidos(int quantidade) {
    std::string produto = "CASE MOD(I, " + N(kClientes) + ")";
    std::string entrada = produto;
    for (int i = 0; i < kClientes; ++i) {
      produto += " WHEN " + N(i) + " THEN " + N(produtos[static_cast<std::size_t>(i)]);
      entrada += " WHEN " + N(i) + " THEN " + N(entradas_[static_cast<std::size_t>(i)]);
    }
    produto += " END";
    entrada += " END";
    const std::string u = N(unidade), s = N(subestoque), tp = N(tipoPagamento);
    db::Connection c(config());
    c.StartTransaction();
    c.Execute(
        "EXECUTE BLOCK AS\n"
        "  DECLARE I INTEGER = 0; DECLARE PEDIDO INTEGER; DECLARE ITEM INTEGER; DECLARE CONDICAO INTEGER;\n"
        "  DECLARE PRODUTO INTEGER; DECLARE ENTRADA INTEGER;\n"
        "BEGIN\n"
        "  WHILE (I < " +
        N(quantidade) +
        ") DO BEGIN\n"
        "    PRODUTO = " +
        produto + "; ENTRADA = " + entrada +
        ";\n"
        "    INSERT INTO TPEDIDO_VENDA (NCHCLIENTE, NCHEMPRESA, TDESCRICAO, DDHPEDIDO_VENDA, NVALOR_VENDA,\n"
        "      NPERC_DESCONTO, NVALOR_DESCONTO, NVALOR_TOTAL, LVENDA_FINALIZADA, NVALOR_DESCONTO_PRODUTOS,\n"
        "      NVALOR_DESCONTO_SERVICOS, NTIPO_ALTERACAO_DESCONTO, NVALOR_DEVOLUCAO_ABATIDO)\n"
        "      VALUES (" +
        N(cliente) + ", " + N(empresa) +
        ", 'Anterior', '2025-01-10', 12.5, 0, 0, 12.5, 1, 0, 0, 0, 0)\n"
        "      RETURNING CHAVE INTO :PEDIDO;\n"
        "    INSERT INTO TITENS_PEDIDO_VENDA (NCHPEDIDO_VENDA, NCHPRODUTO, TDESCRICAO, NCHUNIDADE_MEDIDA,\n"
        "      NVALOR_UNITARIO, NQUANTIDADE, NPERC_DESCONTO, NVALOR_DESCONTO, NVALOR_TOTAL, NVALOR_DESCONTO_PEDIDO,\n"
        "      NTIPO_ALTERACAO_DESCONTO, TCODIGO_PRODUTO, NCHSUBESTOQUE, TUNIDADE_MEDIDA)\n"
        "      VALUES (:PEDIDO, :PRODUTO, 'Caneca', " +
        u + ", 12.5, 1, 0, 0, 12.5, 0, 0, 'C', " + s +
        ", 'UN')\n"
        "      RETURNING CHAVE INTO :ITEM;\n"
        "    INSERT INTO TMOVIMENTACOES_ESTOQUES (DHMOVIMENTACAO_SISTEMA, DHMOVIMENTACAO_FISCAL, NCHPRODUTO,\n"
        "      NCHSUBESTOQUE, NTIPO_MOVIMENTACAO, NTIPO_DOCUMENTO, NCHITEM_DOCUMENTO, NCHUNIDADE_MEDIDA, NQUANTIDADE,\n"
        "      NVALOR_CUSTO, NVALOR_CUSTO_MEDIO, TNUMERO_LOTE, TNUMERO_SERIE, NCHMOVIMENTACAO_ENTRADA)\n"
        "      VALUES ('2025-01-10', '2025-01-10', :PRODUTO, " +
        s + ", 0, 12, :ITEM, " + u +
        ", -1, 0, 0, '', '', :ENTRADA);\n"
        "    INSERT INTO TSAIDAS_ITENS_PEDIDO (NCHITEM_PEDIDO, DHSAIDA) VALUES (:ITEM, '2025-01-10');\n"
        "    INSERT INTO TCONDICAO_PAGAMENTO_DOCUMENTO (NVALOR, NVALORTOTAL, NQTD_PARCELAS) VALUES (12.5, 12.5, 1)\n"
        "      RETURNING CHAVE INTO :CONDICAO;\n"
        "    INSERT INTO TPARCELAS_COND_PAGAMENTO_DOC (NCHCOND_PAGAMENTO_DOC, NPARCELA, NVALOR, NJUROS, NACRESCIMOS,\n"
        "      NDESCONTO, NVALORTOTAL, DDATA_VENCIMENTO, NCHTIPO_PAGAMENTO)\n"
        "      VALUES (:CONDICAO, 1, 12.5, 0, 0, 0, 12.5, '2025-02-10', " +
        tp +
        ");\n"
        "    INSERT INTO TVINCULO_DOC_COND_PAG_DOC (NORIGEM_DOCUMENTO, NDOCUMENTO, NCHCOND_PAGAMENTO_DOC)\n"
        "      VALUES (12, :PEDIDO, :CONDICAO);\n"
        "    INSERT INTO TCONTASRECEBER (TDESCRICAO, NVALOR, NJUROS, NDESCONTO, NACRESCIMOS, NVALORTOTAL, NSTATUS,\n"
        "      DTCADASTRO, DTVENCIMENTO, NPARCELA, NQTDPARCELA, NTIPOCOBRANCA, NCONTABANCARIA, NDOCORIGEM,\n"
        "      LBOLETOEMMAOS, NCHENTIDADE, NTIPODOCORIGEM, NCHEMPRESA, DTCOMPETENCIA)\n"
        "      VALUES ('Anterior', 12.5, 0, 0, 0, 12.5, 1, '2025-01-10', '2025-02-10', 1, 1, " +
        tp + ", " + N(contaBancaria) + ", :PEDIDO, 'F', " + N(cliente) + ", 12, " + N(empresa) +
        ", '2025-01-10');\n"
        "    INSERT INTO TAUDITORIAGERAL (NCHUSUARIO, DDATAHORA, TESTACAO, NTIPOLOG, TDESCRICAO, TTABELA, "
        "NCHAVETABELA)\n"
        "      VALUES (1, '2025-01-10', 'carga', 3, 'Pedido', 'TPEDIDO_VENDA', :PEDIDO);\n"
        "    I = I + 1;\n"
        "  END\n"
        "END");
    c.Commit();
  }

  kvt::bench::ServidorCarga servidor_;
  std::vector<int> entradas_;
};

// The steps of a sale as a client program calls them, with the time each
// took summed over the sales measured.
class ClientesCiclo {
 public:
  static constexpr int kPassos = kvt::bench::kPassosVenda;

  explicit ClientesCiclo(BancoCiclo& banco) : banco_(banco) {
    for (int i = 0; i < kClientes; ++i) {
      clientes_.push_back(std::make_unique<kvt::teste::ClienteRest>(banco.Porta(), kUsuario, kSenha));
      clientes_.back()->Chamar("TdmServerPedidoVenda", "FinalizarVenda", {"0"});
    }
  }

  // Sales per second of the eight clients at once, each selling its own
  // product; 0 when a step failed.
  double Medir(double segundos) {
    std::atomic<long> vendas{0};
    std::atomic<bool> falhou{false};
    const auto inicio = std::chrono::steady_clock::now();
    const auto fim = inicio + std::chrono::duration<double>(segundos);
    std::vector<std::thread> linhas;
    for (int i = 0; i < kClientes; ++i) {
      linhas.emplace_back([&, i] {
        // At least two sales each, so that a smoke run measures something.
        for (int feitas = 0; !falhou && (feitas < 2 || std::chrono::steady_clock::now() < fim); ++feitas) {
          if (!Vender(static_cast<std::size_t>(i))) falhou = true;
          ++vendas;
        }
      });
    }
    for (std::thread& t : linhas) t.join();
    const double decorrido = std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
    vendasMedidas_ += vendas;
    return falhou ? 0 : static_cast<double>(vendas) / decorrido;
  }

  // The mean time of each step over every sale measured, in milliseconds.
  void MostrarPassos(const char* lado) const {
    std::printf("  %-22s", lado);
    for (int p = 0; p < kPassos; ++p) {
      std::printf(" %s %.1f ms%s", kvt::bench::kNomesPassosVenda[p],
                  vendasMedidas_ ? tempoPassos_[p] * 1000.0 / vendasMedidas_ : 0.0, p + 1 < kPassos ? "," : "\n");
    }
  }

 private:
  bool Vender(std::size_t cliente) {
    double tempos[kPassos] = {};
    if (kvt::bench::VenderRest(*clientes_[cliente], banco_, banco_.produtos[cliente], "1", true, tempos) == 0) {
      return false;
    }
    std::lock_guard trava(mutex_);
    for (int p = 0; p < kPassos; ++p) tempoPassos_[p] += tempos[p];
    return true;
  }

  BancoCiclo& banco_;
  std::vector<std::unique_ptr<kvt::teste::ClienteRest>> clientes_;
  std::mutex mutex_;
  double tempoPassos_[kPassos] = {};
  long vendasMedidas_ = 0;
};

int LerAnteriores(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--anteriores=", 0) == 0) return std::max(20, std::atoi(arg.c_str() + 13));
  }
  return 20000;
}

long Linhas(db::Connection& c, const char* sql) { return static_cast<long>(c.ScalarInteger(sql)); }

void MostrarLinhas(db::Connection& c, const char* lado) {
  std::printf("  %-10s exits %ld, receivables %ld, audit headers %ld\n", lado,
              Linhas(c, "SELECT COUNT(*) FROM TMOVIMENTACOES_ESTOQUES WHERE NQUANTIDADE < 0"),
              Linhas(c, "SELECT COUNT(*) FROM TCONTASRECEBER"), Linhas(c, "SELECT COUNT(*) FROM TAUDITORIAGERAL"));
}

}  // namespace

int main(int argc, char** argv) {
  const kvt::bench::OpcoesRodadas opcoes = kvt::bench::LerOpcoesRodadas(argc, argv);
  if (sodium_init() < 0) return 1;
  Banco banco;
  double segundosPorPedido = 0;
  {
    // Two orders of each side first, to show that both write the same rows.
    db::Connection c(banco.config());
    banco.CriarPedidos(2);
    LacoFinalizar(banco).Finalizar();
    // The second finish, its statements prepared, sets the pace.
    const auto inicio = std::chrono::steady_clock::now();
    LacoFinalizar(banco).Finalizar();
    segundosPorPedido = std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
    MostrarLinhas(c, "finish");
    LacoPreparado preparado(banco);
    preparado.Finalizar();
    preparado.Finalizar();
    MostrarLinhas(c, "+ loop");
  }
  std::printf(
      "\nFinishing an order of %d items and %d instalments, one transaction per order, %.1f s per figure:\n"
      "  measured: FinalizarVenda in process; reference: prepared statements\n",
      kItens, kParcelas, opcoes.segundos);
  const bool ok = kvt::bench::CompararEmRodadas(
      opcoes, "orders/s",
      [&](double segundos) {
        // Enough open orders for four times that pace.
        banco.CriarPedidos(std::max(20, static_cast<int>(4 * segundos / segundosPorPedido) + 10));
        const double taxa = kvt::bench::RodarLaco<LacoFinalizar>(
            1, segundos, [&] { return std::make_unique<LacoFinalizar>(banco); },
            [](LacoFinalizar& l) { l.Finalizar(); });
        banco.DescartarPedidos();
        return taxa;
      },
      [&](double segundos) {
        return kvt::bench::RodarLaco<LacoPreparado>(
            1, segundos, [&] { return std::make_unique<LacoPreparado>(banco); },
            [](LacoPreparado& l) { l.Finalizar(); });
      },
      35);

  kvt::bench::ServidorCarga servidor(banco.pool(), banco.catalogo(), banco.modulosComercio());
  ClientesRest clientes(servidor.Porta());
  std::printf(
      "\nFinishing %d different orders over REST, %.1f s per figure:\n"
      "  measured: %d clients at once, each on its own connection; reference: one client, the same %d in sequence\n",
      kClientes, opcoes.segundos, kClientes, kClientes);
  const std::uint64_t antes = kvt::core::Log().LastSequence();
  const bool okRest = kvt::bench::CompararEmRodadas(
      opcoes, "orders/s", [&](double segundos) { return clientes.Medir(banco, segundos, true); },
      [&](double segundos) { return clientes.Medir(banco, segundos, false); }, 100);
  servidor.Parar();
  // Different orders share no row: any wait for another's lock is a fault.
  int conflitos = 0;
  for (const kvt::core::LogLine& l : kvt::core::Log().LinesAfter(antes)) {
    conflitos += l.text.find("outra transação") != std::string::npos;
  }
  std::printf("  lock conflicts logged: %d\n", conflitos);

  std::printf(
      "\nThe engine alone, transactions of %d inserts into one table, %.1f s per figure:\n"
      "  measured: %d connections at once; reference: one connection (no goal: the engine's own figure)\n",
      kItens, opcoes.segundos, kClientes);
  const auto motor = [&](int conexoes) {
    return [&banco, conexoes](double segundos) {
      return kvt::bench::RodarLaco<LacoMotor>(
          conexoes, segundos, [&] { return std::make_unique<LacoMotor>(banco); }, [](LacoMotor& l) { l.Gravar(); });
    };
  };
  const bool okMotor = kvt::bench::CompararEmRodadas(opcoes, "transactions/s", motor(kClientes), motor(1), 0);

  const int anteriores = LerAnteriores(argc, argv);
  BancoCiclo poucos(banco.modulosComercio(), anteriores / 20);
  BancoCiclo muitos(banco.modulosComercio(), anteriores);
  ClientesCiclo clientesPoucos(poucos);
  ClientesCiclo clientesMuitos(muitos);
  std::printf(
      "\nThe whole sale over REST (insert the order, add a line, recalculate, write and link the payment condition,\n"
      "finish), %d clients at once, %.1f s per figure:\n"
      "  measured: %d earlier finished orders of the same products; reference: %d\n",
      kClientes, opcoes.segundos, anteriores, anteriores / 20);
  const bool okCiclo = kvt::bench::CompararEmRodadas(
      opcoes, "sales/s", [&](double segundos) { return clientesMuitos.Medir(segundos); },
      [&](double segundos) { return clientesPoucos.Medir(segundos); }, 90);
  clientesMuitos.MostrarPassos((std::to_string(anteriores) + " earlier:").c_str());
  clientesPoucos.MostrarPassos((std::to_string(anteriores / 20) + " earlier:").c_str());
  muitos.Parar();
  poucos.Parar();
  return ok && okRest && okMotor && okCiclo ? 0 : 1;
}
