#pragma once
// Stocks, their trees of sub-stocks, the products linked to each sub-stock
// and the movement journal: there is no stored balance, a product's
// quantity in a sub-stock is the sum of its movement rows. Entries are
// positive rows; each exit row points to the entry it uses up.

#include <string>
#include <string_view>

#include "commerce/classe_comercio.h"

namespace kvt::core {
class RegistroTabelas;
}

namespace kvt::commerce {

// clang-format off
KVT_CLASSE_COMERCIO(TBD_Estoques, "TESTOQUES")
  std::string SQLPesquisa() override;
  std::string SQLListaEstoques();
};
// clang-format on

class TBD_Subestoques : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_Subestoques";
  static constexpr const char* kTabela = "TSUBESTOQUES";
  enum class Coluna { Chave, Descricao, Estoque, SubestoquePai, UnidadeMedidaPadrao, MetodoMovimentacaoPadrao };
  static constexpr core::DescricaoColuna kColunas[] = {
      core::ColunaChave(Coluna::Chave),
      {Coluna::Descricao, "TDESCRICAO", core::DataType::Text, 100},
      {Coluna::Estoque, "NCHESTOQUE", core::DataType::Integer},
      {Coluna::SubestoquePai, "NCHSUBESTOQUE_PAI", core::DataType::Integer},
      {Coluna::UnidadeMedidaPadrao, "NCHUNIDADE_MEDIDA_PADRAO", core::DataType::Integer},
      {Coluna::MetodoMovimentacaoPadrao, "NMETODO_MOVIMENTACAO_PADRAO", core::DataType::Integer},
  };
  static_assert(core::ColunasEmOrdem(kColunas, Coluna::MetodoMovimentacaoPadrao));
  explicit TBD_Subestoques(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela, kColunas) {}

  int Chave() const { return GetInt(Coluna::Chave); }
  std::string Descricao() const { return GetStr(Coluna::Descricao); }
  int Estoque() const { return GetInt(Coluna::Estoque); }
  int SubestoquePai() const { return GetInt(Coluna::SubestoquePai); }
  int UnidadeMedidaPadrao() const { return GetInt(Coluna::UnidadeMedidaPadrao); }
  // A TTiposMovimentacaoEstoque ordinal (0: first in, first out).
  int MetodoMovimentacaoPadrao() const { return GetInt(Coluna::MetodoMovimentacaoPadrao); }

  std::string SQLPesquisa() override;
  // The tree of active stocks (negative keys) and their sub-stocks.
  std::string SQLListaSubestoques();
};

class TBD_ProdutosSubestoques : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_ProdutosSubestoques";
  static constexpr const char* kTabela = "TPRODUTOS_SUBESTOQUES";
  enum class Coluna { Chave, Produto, Subestoque, UnidadeMedida, MetodoMovimentacao };
  static constexpr core::DescricaoColuna kColunas[] = {
      core::ColunaChave(Coluna::Chave),
      {Coluna::Produto, "NCHPRODUTO", core::DataType::Integer},
      {Coluna::Subestoque, "NCHSUBESTOQUE", core::DataType::Integer},
      {Coluna::UnidadeMedida, "NCHUNIDADE_MEDIDA", core::DataType::Integer},
      {Coluna::MetodoMovimentacao, "NMETODO_MOVIMENTACAO", core::DataType::Integer},
  };
  static_assert(core::ColunasEmOrdem(kColunas, Coluna::MetodoMovimentacao));
  explicit TBD_ProdutosSubestoques(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela, kColunas) {}

  int Chave() const { return GetInt(Coluna::Chave); }
  int Produto() const { return GetInt(Coluna::Produto); }
  void SetProduto(int v) { SetFK(Coluna::Produto, v); }
  int Subestoque() const { return GetInt(Coluna::Subestoque); }
  void SetSubestoque(int v) { SetFK(Coluna::Subestoque, v); }
  int UnidadeMedida() const { return GetInt(Coluna::UnidadeMedida); }
  void SetUnidadeMedida(int v) { SetFK(Coluna::UnidadeMedida, v); }
  int MetodoMovimentacao() const { return GetInt(Coluna::MetodoMovimentacao); }
  void SetMetodoMovimentacao(int v) { SetInt(Coluna::MetodoMovimentacao, v); }

  std::string SQLLocalizarSubEstoqueProduto();
  std::string SQLQtdSubestoqueProduto();
  std::string SQLQtdEstoqueProduto();
  std::string SQLSituacaoProdutoSubestoque();
  // Active products in line with stock, by their latest supplier: the
  // balance, the unit and the selling price of TABELA_PRECO.
  std::string SQLRelatorioEstoqueProdutos();
};

class TBD_MovimentacoesEstoques : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_MovimentacoesEstoques";
  static constexpr const char* kTabela = "TMOVIMENTACOES_ESTOQUES";
  enum class Coluna {
    Chave,
    DataHoraMovimentacaoSistema,
    DataHoraMovimentacaoFiscal,
    Produto,
    Subestoque,
    MetodoMovimentacao,
    TipoDocumento,
    ChaveItemDocumento,
    UnidadeMedida,
    ChaveConversaoUnidade,
    Quantidade,
    ValorCusto,
    ValorCustoMedio,
    NumeroLote,
    NumeroSerie,
    ChaveMovimentacaoEntrada,
    QuantidadeEtiquetaImpressa,
  };
  static constexpr core::DescricaoColuna kColunas[] = {
      core::ColunaChave(Coluna::Chave),
      {Coluna::DataHoraMovimentacaoSistema, "DHMOVIMENTACAO_SISTEMA", core::DataType::DateTime},
      {Coluna::DataHoraMovimentacaoFiscal, "DHMOVIMENTACAO_FISCAL", core::DataType::DateTime},
      {Coluna::Produto, "NCHPRODUTO", core::DataType::Integer},
      {Coluna::Subestoque, "NCHSUBESTOQUE", core::DataType::Integer},
      {Coluna::MetodoMovimentacao, "NTIPO_MOVIMENTACAO", core::DataType::Integer},
      {Coluna::TipoDocumento, "NTIPO_DOCUMENTO", core::DataType::Integer},
      {Coluna::ChaveItemDocumento, "NCHITEM_DOCUMENTO", core::DataType::Integer},
      {Coluna::UnidadeMedida, "NCHUNIDADE_MEDIDA", core::DataType::Integer},
      {Coluna::ChaveConversaoUnidade, "NCHCONVERSAO_UNIDADE", core::DataType::Integer},
      {Coluna::Quantidade, "NQUANTIDADE", core::DataType::Real},
      {Coluna::ValorCusto, "NVALOR_CUSTO", core::DataType::Real},
      {Coluna::ValorCustoMedio, "NVALOR_CUSTO_MEDIO", core::DataType::Real},
      {Coluna::NumeroLote, "TNUMERO_LOTE", core::DataType::Text, 50},
      {Coluna::NumeroSerie, "TNUMERO_SERIE", core::DataType::Text, 50},
      {Coluna::ChaveMovimentacaoEntrada, "NCHMOVIMENTACAO_ENTRADA", core::DataType::Integer},
      {Coluna::QuantidadeEtiquetaImpressa, "NQTD_ETIQUETA_IMPRESSA", core::DataType::Integer},
  };
  static_assert(core::ColunasEmOrdem(kColunas, Coluna::QuantidadeEtiquetaImpressa));
  explicit TBD_MovimentacoesEstoques(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela, kColunas) {}

  void SetDataHoraMovimentacaoSistema(core::DateTime v) { SetDHr(Coluna::DataHoraMovimentacaoSistema, v); }
  void SetDataHoraMovimentacaoFiscal(core::DateTime v) { SetDHr(Coluna::DataHoraMovimentacaoFiscal, v); }
  void SetProduto(int v) { SetFK(Coluna::Produto, v); }
  void SetSubestoque(int v) { SetFK(Coluna::Subestoque, v); }
  void SetMetodoMovimentacao(int v) { SetInt(Coluna::MetodoMovimentacao, v); }
  void SetTipoDocumento(int v) { SetDoc(Coluna::TipoDocumento, v); }
  void SetChaveItemDocumento(int v) { SetInt(Coluna::ChaveItemDocumento, v); }
  void SetUnidadeMedida(int v) { SetFK(Coluna::UnidadeMedida, v); }
  void SetChaveConversaoUnidade(int v) { SetFK(Coluna::ChaveConversaoUnidade, v); }
  double Quantidade() const { return GetExt(Coluna::Quantidade); }
  void SetQuantidade(double v) { SetExt(Coluna::Quantidade, v); }
  void SetValorCusto(double v) { SetExt(Coluna::ValorCusto, v); }
  void SetValorCustoMedio(double v) { SetExt(Coluna::ValorCustoMedio, v); }
  void SetNumeroLote(std::string_view v) { SetStr(Coluna::NumeroLote, v); }
  void SetNumeroSerie(std::string_view v) { SetStr(Coluna::NumeroSerie, v); }
  void SetChaveMovimentacaoEntrada(int v) { SetFK(Coluna::ChaveMovimentacaoEntrada, v); }
  int QuantidadeEtiquetaImpressa() const { return GetInt(Coluna::QuantidadeEtiquetaImpressa); }
  void SetQuantidadeEtiquetaImpressa(int v) { SetInt(Coluna::QuantidadeEtiquetaImpressa, v); }

  // The entries of the product in the sub-stock with that batch and
  // serial that still hold something, with what they hold, oldest first.
  std::string SQLObterMovimentacoesEntradaParaBaixa();
};

// A new link of the product to the sub-stock; its key, 0 when refused.
int VincularProdutoSubestoque(core::RequestContext& ctx, int produto, int subestoque, int unidade, int metodo);

void RegistrarEstoques(core::RegistroTabelas& registro);

}  // namespace kvt::commerce
