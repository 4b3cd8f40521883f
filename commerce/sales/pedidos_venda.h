#pragma once
// Sales orders, their items and their service lines. Three discounts meet
// in an order: each line's own, one order-level discount spread over the
// lines in proportion to what each line is worth after its own, and the
// value of returns abated from the order. The hooks of the three classes
// keep every stored value and total consistent after any write, whoever
// makes it; a finished order refuses writes that would change what was
// taken out of stock and posted to finance.

#include <string>

#include "commerce/classe_comercio.h"
#include "core/tables/base_tabelas_bd.h"

namespace kvt::core {
class RegistroTabelas;
}

namespace kvt::commerce {

class TBD_PedidosVenda : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_PedidosVenda";
  static constexpr const char* kTabela = "TPEDIDO_VENDA";
  enum class Coluna {
    Chave,
    Cliente,
    DescricaoProduto,
    ValorVenda,
    PercentualDesconto,
    ValorDesconto,
    ValorTotal,
    VendaFinalizada,
    ValorDescontoItens,
    TipoAlteracaoDesconto,
    DataHoraPedido,
    CondicaoPagamentoDoc,
    ValorDevolucaoAbatido,
    Empresa,
    ValorDescontoServicos,
  };
  static constexpr core::DescricaoColuna kColunas[] = {
      core::ColunaChave(Coluna::Chave),
      {Coluna::Cliente, "NCHCLIENTE", core::DataType::Integer},
      {Coluna::DescricaoProduto, "TDESCRICAO", core::DataType::Text, 250},
      {Coluna::ValorVenda, "NVALOR_VENDA", core::DataType::Real},
      {Coluna::PercentualDesconto, "NPERC_DESCONTO", core::DataType::Real},
      {Coluna::ValorDesconto, "NVALOR_DESCONTO", core::DataType::Real},
      {Coluna::ValorTotal, "NVALOR_TOTAL", core::DataType::Real},
      {Coluna::VendaFinalizada, "LVENDA_FINALIZADA", core::DataType::SmallInt},
      {Coluna::ValorDescontoItens, "NVALOR_DESCONTO_PRODUTOS", core::DataType::Real},
      {Coluna::TipoAlteracaoDesconto, "NTIPO_ALTERACAO_DESCONTO", core::DataType::Integer},
      {Coluna::DataHoraPedido, "DDHPEDIDO_VENDA", core::DataType::DateTime},
      {Coluna::CondicaoPagamentoDoc, "NCHCOND_PAGAMENTO_DOC", core::DataType::Integer},
      {Coluna::ValorDevolucaoAbatido, "NVALOR_DEVOLUCAO_ABATIDO", core::DataType::Real},
      {Coluna::Empresa, "NCHEMPRESA", core::DataType::Integer},
      {Coluna::ValorDescontoServicos, "NVALOR_DESCONTO_SERVICOS", core::DataType::Real},
  };
  static_assert(core::ColunasEmOrdem(kColunas, Coluna::ValorDescontoServicos));
  explicit TBD_PedidosVenda(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela, kColunas) {}

  int Chave() const { return GetInt(Coluna::Chave); }
  int Cliente() const { return GetInt(Coluna::Cliente); }
  double ValorVenda() const { return GetExt(Coluna::ValorVenda); }
  void SetValorVenda(double v) { SetExt(Coluna::ValorVenda, v); }
  double PercentualDesconto() const { return GetExt(Coluna::PercentualDesconto); }
  void SetPercentualDesconto(double v) { SetExt(Coluna::PercentualDesconto, v); }
  double ValorDesconto() const { return GetExt(Coluna::ValorDesconto); }
  void SetValorDesconto(double v) { SetExt(Coluna::ValorDesconto, v); }
  double ValorTotal() const { return GetExt(Coluna::ValorTotal); }
  void SetValorTotal(double v) { SetExt(Coluna::ValorTotal, v); }
  bool VendaFinalizada() const { return GetBln(Coluna::VendaFinalizada); }
  void SetVendaFinalizada(bool v) { SetBln(Coluna::VendaFinalizada, v); }
  double ValorDescontoItens() const { return GetExt(Coluna::ValorDescontoItens); }
  void SetValorDescontoItens(double v) { SetExt(Coluna::ValorDescontoItens, v); }
  int TipoAlteracaoDesconto() const { return GetInt(Coluna::TipoAlteracaoDesconto); }
  core::DateTime DataHoraPedido() const { return GetDHr(Coluna::DataHoraPedido); }
  double ValorDevolucaoAbatido() const { return GetExt(Coluna::ValorDevolucaoAbatido); }
  void SetValorDevolucaoAbatido(double v) { SetExt(Coluna::ValorDevolucaoAbatido, v); }
  int Empresa() const { return GetInt(Coluna::Empresa); }
  double ValorDescontoServicos() const { return GetExt(Coluna::ValorDescontoServicos); }
  void SetValorDescontoServicos(double v) { SetExt(Coluna::ValorDescontoServicos, v); }

  std::string SQLPesquisa() override;
  std::string SQLDadosImpressao();
  std::string SQLNotasFiscaisPedido();
  std::string SQLQtdItensPendentesNotaFiscal();
  std::string SQLVincularCondicaoPagamento();

  // Brings the order's lines, discounts, abated value (the sum of its
  // abatements) and totals up to date (and the instalments of an open
  // order's payment condition); an order key without a row changes nothing.
  static void RecalcularValoresPedido(core::RequestContext& ctx, int chavePedido);
};

class TBD_ItensPedidoVenda : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_ItensPedidoVenda";
  static constexpr const char* kTabela = "TITENS_PEDIDO_VENDA";
  enum class Coluna {
    Chave,
    Pedido,
    Produto,
    DescricaoProduto,
    ChaveUnidadeMedida,
    ValorUnitario,
    Quantidade,
    PercentualDesconto,
    ValorDesconto,
    ValorTotal,
    ValorDescontoPedido,
    TipoAlteracaoDesconto,
    CodigoProduto,
    TabelaPreco,
    Subestoque,
    UnidadeMedida,
  };
  static constexpr core::DescricaoColuna kColunas[] = {
      core::ColunaChave(Coluna::Chave),
      {Coluna::Pedido, "NCHPEDIDO_VENDA", core::DataType::Integer},
      {Coluna::Produto, "NCHPRODUTO", core::DataType::Integer},
      {Coluna::DescricaoProduto, "TDESCRICAO", core::DataType::Text, 200},
      {Coluna::ChaveUnidadeMedida, "NCHUNIDADE_MEDIDA", core::DataType::Integer},
      {Coluna::ValorUnitario, "NVALOR_UNITARIO", core::DataType::Real},
      {Coluna::Quantidade, "NQUANTIDADE", core::DataType::Real},
      {Coluna::PercentualDesconto, "NPERC_DESCONTO", core::DataType::Real},
      {Coluna::ValorDesconto, "NVALOR_DESCONTO", core::DataType::Real},
      {Coluna::ValorTotal, "NVALOR_TOTAL", core::DataType::Real},
      {Coluna::ValorDescontoPedido, "NVALOR_DESCONTO_PEDIDO", core::DataType::Real},
      {Coluna::TipoAlteracaoDesconto, "NTIPO_ALTERACAO_DESCONTO", core::DataType::Integer},
      {Coluna::CodigoProduto, "TCODIGO_PRODUTO", core::DataType::Text, 60},
      {Coluna::TabelaPreco, "NCHTABELA_PRECO", core::DataType::Integer},
      {Coluna::Subestoque, "NCHSUBESTOQUE", core::DataType::Integer},
      {Coluna::UnidadeMedida, "TUNIDADE_MEDIDA", core::DataType::Text, 6},
  };
  static_assert(core::ColunasEmOrdem(kColunas, Coluna::UnidadeMedida));
  explicit TBD_ItensPedidoVenda(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela, kColunas) {}

  int Chave() const { return GetInt(Coluna::Chave); }
  int Pedido() const { return GetInt(Coluna::Pedido); }
  void SetPedido(int v) { SetFK(Coluna::Pedido, v); }
  void SetProduto(int v) { SetFK(Coluna::Produto, v); }
  void SetDescricaoProduto(std::string_view v) { SetStr(Coluna::DescricaoProduto, v); }
  void SetChaveUnidadeMedida(int v) { SetFK(Coluna::ChaveUnidadeMedida, v); }
  void SetValorUnitario(double v) { SetExt(Coluna::ValorUnitario, v); }
  void SetQuantidade(double v) { SetExt(Coluna::Quantidade, v); }
  void SetPercentualDesconto(double v) { SetExt(Coluna::PercentualDesconto, v); }
  void SetValorDesconto(double v) { SetExt(Coluna::ValorDesconto, v); }
  void SetTipoAlteracaoDesconto(int v) { SetInt(Coluna::TipoAlteracaoDesconto, v); }
  void SetCodigoProduto(std::string_view v) { SetStr(Coluna::CodigoProduto, v); }
  void SetTabelaPreco(int v) { SetFK(Coluna::TabelaPreco, v); }
  void SetSubestoque(int v) { SetFK(Coluna::Subestoque, v); }
  void SetUnidadeMedida(std::string_view v) { SetStr(Coluna::UnidadeMedida, v); }

  std::string SQLChaveItensPedido();
  std::string SQLPedidoItem();
  std::string SQLValoresTotaisItens();
  std::string SQLListaItensPedido();

  // F is the order-level discount as a fraction of 1.
  static void RecalcularValoresItens(core::RequestContext& ctx, int chavePedido, double fatorDescontoPedido);
};

// clang-format off
KVT_CLASSE_COMERCIO(TBD_ServicosPedidoVenda, "TSERVICOS_PEDIDO_VENDA")
  std::string SQLChaveServicosPedido();
  std::string SQLPedidoServico();
  std::string SQLValoresTotaisServicos();
  std::string SQLListaServicosPedido();

  static void RecalcularValoresServicos(core::RequestContext& ctx, int chavePedido, double fatorDescontoPedido);
};
// clang-format on

// Refuses, with the message naming the order, when the order is finished.
void ExigirPedidoAberto(core::RequestContext& ctx, int chavePedido);
bool PedidoFinalizado(core::RequestContext& ctx, int chavePedido);
// The order's payment condition and its instalments rescaled to the
// order's total rounded to the cent (the last instalment takes the
// remainder), so that the receivables add up to the invoice's total.
void RecalcularParcelasPedido(core::RequestContext& ctx, int condicao, double totalPedido);

// What the order's abatements take from it, to the cent: the abated value
// its recalculation stores.
double ValorAbatidoPedido(core::RequestContext& ctx, int chavePedido);

void RegistrarPedidosVenda(core::RegistroTabelas& registro);

}  // namespace kvt::commerce
