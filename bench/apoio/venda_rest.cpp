/*
 * Makes a sale through a chain of REST calls. Cadastrar first writes the rows a sale refers to and
 * keeps their keys in BaseVenda; VenderRest then passes the order's key from the first call to the
 * later ones, and the payment condition's key to the call that links it. A failed step ends the
 * chain at once, and nothing here undoes the steps before it.
 */
#include "bench/apoio/venda_rest.h"

#include <chrono>
#include <cstdio>
#include <functional>

#include "bench/apoio/linhas_carga.h"
#include "testing/rest/dados_genericos_rest.h"

namespace kvt::bench {
namespace {

std::string N(int v) { return std::to_string(v); }

// One instalment of 12,50 in cash, a month on: the finish rescales it to
// the order's total.
std::string CorpoCondicao(int tipoPagamento) {
  // Two data sets, the condition and its instalments, each an object describing the columns
  // followed by an array of rows. Values go by position, so a column added to a description needs
  // its value at the same place in the row. Only the payment type varies; it is the ninth of the
  // instalment's ten values, just before the empty voucher number.
  return R"([[{"NCHCONDICAO_PAGAMENTO":[0,0],"LAVISTA":[0,0],"NTIPO_CONDICAO":[0,0],"NQTD_PARCELAS":[0,0],)"
         R"("NVALOR":[2,0],"NJUROS":[2,0],"NACRESCIMOS":[2,0],"NDESCONTO":[2,0],"NVALORTOTAL":[2,0]},)"
         R"([[null,0,1,1,12.5,0,0,0,12.5]]],[{"CHAVE":[0,0],"NPARCELA":[0,0],"NVALOR":[2,0],"NJUROS":[2,0],)"
         R"("NACRESCIMOS":[2,0],"NDESCONTO":[2,0],"NVALORTOTAL":[2,0],"DDATA_VENCIMENTO":[4,0],)"
         R"("NCHTIPO_PAGAMENTO":[0,0],"TNUMERO_VOUCHER":[1,20]},[[0,1,12.5,0,0,0,12.5,"10/04/2025",)" +
         N(tipoPagamento) + R"(,""]]]])";
}

}  // namespace

// Parents go in before the rows that hold their keys: bank, account, payment type; then unit,
// stock, sub-stock. The company is not created but taken as the lowest key in TEMPRESAS, so one
// must exist. Nothing is committed here; the caller has to commit before a server on another
// connection can see the rows.
void BaseVenda::Cadastrar(core::db::Connection& c) {
  empresa = static_cast<int>(c.ScalarInteger("SELECT MIN(CHAVE) FROM TEMPRESAS"));
  cliente = InserirLinha(c, "TENTIDADES", "TDESCRICAO", "'Cliente da carga'");
  const int banco = InserirLinha(c, "TBANCOS", "TCODIGOBANCO, TDESCRICAO", "'001', 'Banco'");
  contaBancaria = InserirLinha(c, "TCONTABANCARIA", "TDESCRICAO, LATIVA, NBANCO", "'Caixa', 'T', " + N(banco));
  tipoPagamento = InserirLinha(c, "TTIPOSPAGAMENTO", "TDESCRICAO, NTIPO, NMODALIDADE, NCONTABANCARIA, LATIVO",
                               "'Dinheiro', 1, 0, " + N(contaBancaria) + ", 1");
  unidade = InserirLinha(c, "TUNIDADES_MEDIDA", "TDESCRICAO, TUNIDADE", "'Unidade', 'UN'");
  const int estoque =
      InserirLinha(c, "TESTOQUES", "TDESCRICAO, NCHEMPRESA, LATIVO", "'Principal', " + N(empresa) + ", 1");
  subestoque = InserirLinha(c, "TSUBESTOQUES",
                            "TDESCRICAO, NCHESTOQUE, LATIVO, NCHUNIDADE_MEDIDA_PADRAO, NMETODO_MOVIMENTACAO_PADRAO",
                            "'Loja', " + N(estoque) + ", 1, " + N(unidade) + ", 0");
}

int VenderRest(teste::ClienteRest& rest, const BaseVenda& base, int produto, const std::string& quantidade,
               bool finalizar, double* tempos) {
  // Runs one step and answers the first element of its JSON result as text, so a result of [57]
  // gives "57", ready to be used as a path argument. An empty string means the step failed. The
  // time covers the call alone and is stored for a failed step too.
  const auto passo = [&](int indice, const std::function<teste::RespostaRest()>& chamada) {
    const auto inicio = std::chrono::steady_clock::now();
    const teste::RespostaRest r = chamada();
    if (tempos) tempos[indice] = std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
    if (r.status == 200) return r.json[0].dump();
    std::fprintf(stderr, "step '%s' of a sale failed: HTTP %d %s\n", kNomesPassosVenda[indice], r.status,
                 r.corpo.substr(0, 300).c_str());
    return std::string();
  };
  const std::string pedido = passo(0, [&] {
    return teste::InserirRest(rest, "TBD_PedidosVenda",
                              {{"NCHCLIENTE", base.cliente},
                               {"NCHEMPRESA", base.empresa},
                               {"TDESCRICAO", "Balcão"},
                               {"DDHPEDIDO_VENDA", "10/03/2025"}});
  });
  if (pedido.empty()) return 0;
  if (passo(1, [&] {
        return rest.Chamar("TdmServerPedidoVenda", "InserirItemPedido", {pedido, N(produto), "0", quantidade});
      }).empty()) {
    return 0;
  }
  if (passo(2, [&] { return rest.Chamar("TdmServerPedidoVenda", "RecalcularTotaisPedidoVenda", {pedido}); }).empty()) {
    return 0;
  }
  // An order left open fills only the first three entries of `tempos`; the other three keep what
  // the caller had there.
  if (!finalizar) return std::stoi(pedido);
  const std::string condicao = passo(3, [&] {
    return rest.Chamar("TdmServerFinanceiro", "UpdateLancarCondicaoPagtoDoc", {"0", "12", pedido, "false"},
                       CorpoCondicao(base.tipoPagamento));
  });
  if (condicao.empty()) return 0;
  if (passo(4, [&] {
        return rest.Chamar("TdmServerPedidoVenda", "VincularCondicaoPagamento", {pedido, condicao});
      }).empty()) {
    return 0;
  }
  // Status 200 is not enough here: the method must also answer true. A false gives 0 without a
  // message on stderr, since the call itself succeeded.
  if (passo(5, [&] { return rest.Chamar("TdmServerPedidoVenda", "FinalizarVenda", {pedido}); }) != "true") return 0;
  return std::stoi(pedido);
}

}  // namespace kvt::bench
