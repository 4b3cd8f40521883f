#pragma once
// Goods received from a supplier: the receipt, its product lines and, for
// grid products, the quantity received per grid entry. A discount can be
// entered on each line and on the whole receipt, as a percentage or as a
// value; after every write the other one, each line's share of the
// receipt discount and all totals are derived again. A finished receipt
// (its goods are in stock) no longer changes.

#include <string>
#include <string_view>

#include "commerce/classe_comercio.h"
#include "core/types/date_time.h"

namespace kvt::core {
class RegistroTabelas;
}

namespace kvt::commerce {

// Discount-entry codes (NTIPO_ALTERACAO_DESCONTO): what the client entered
// last, and on the header what a recalculation derived.
enum TipoAlteracaoDesconto {
  kDescontoNenhum = 0,
  kDescontoPercentual = 1,
  kDescontoValor = 2,
  kDescontoValorCalculado = 3,
  kDescontoPercentualCalculado = 4,
};

class TBD_RecebimentoProdutos : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_RecebimentoProdutos";
  static constexpr const char* kTabela = "TRECEBIMENTO_PRODUTOS";
  enum class Coluna {
    Chave,
    Fornecedor,
    DescricaoFornecedor,
    ValorRecebimento,
    PercentualDesconto,
    ValorDesconto,
    ValorTotal,
    RecebimentoFinalizado,
    ValorDescontoItens,
    TipoAlteracaoDesconto,
    DataHoraRecebimento,
    CondicaoPagamentoDoc,
    NumeroNotaFiscal,
    ModeloNotaFiscal,
    SerieNotaFiscal,
    XML,
    NFeConfirmadaSefaz,
    ConfirmacaoSefaz,
  };
  static constexpr core::DescricaoColuna kColunas[] = {
      core::ColunaChave(Coluna::Chave),
      {Coluna::Fornecedor, "NCHFORNECEDOR", core::DataType::Integer},
      {Coluna::DescricaoFornecedor, "TDESCRICAO", core::DataType::Text, 250},
      {Coluna::ValorRecebimento, "NVALOR_RECEBIMENTO", core::DataType::Real},
      {Coluna::PercentualDesconto, "NPERC_DESCONTO", core::DataType::Real},
      {Coluna::ValorDesconto, "NVALOR_DESCONTO", core::DataType::Real},
      {Coluna::ValorTotal, "NVALOR_TOTAL", core::DataType::Real},
      {Coluna::RecebimentoFinalizado, "LRECEBIMENTO_FINALIZADO", core::DataType::SmallInt},
      {Coluna::ValorDescontoItens, "NVALOR_DESCONTO_PRODUTOS", core::DataType::Real},
      {Coluna::TipoAlteracaoDesconto, "NTIPO_ALTERACAO_DESCONTO", core::DataType::Integer},
      {Coluna::DataHoraRecebimento, "DDHRECEBIMENTO", core::DataType::DateTime},
      {Coluna::CondicaoPagamentoDoc, "NCHCOND_PAGAMENTO_DOC", core::DataType::Integer},
      {Coluna::NumeroNotaFiscal, "NNUMERO_NOTA_FISCAL", core::DataType::Integer},
      {Coluna::ModeloNotaFiscal, "NMODELO_NOTA_FISCAL", core::DataType::Integer},
      {Coluna::SerieNotaFiscal, "NSERIE_NOTA_FISCAL", core::DataType::Integer},
      {Coluna::XML, "MXML", core::DataType::Memo},
      // An imported note's authorisation: 1 once the authority's
      // consultation confirmed it (and when), 0 while it could not be asked.
      {Coluna::NFeConfirmadaSefaz, "LNFE_CONFIRMADA_SEFAZ", core::DataType::SmallInt},
      {Coluna::ConfirmacaoSefaz, "DDHCONFIRMACAO_SEFAZ", core::DataType::DateTime},
  };
  static_assert(core::ColunasEmOrdem(kColunas, Coluna::ConfirmacaoSefaz));
  explicit TBD_RecebimentoProdutos(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela, kColunas) {}

  int Chave() const { return GetInt(Coluna::Chave); }
  int Fornecedor() const { return GetInt(Coluna::Fornecedor); }
  void SetFornecedor(int v) { SetFK(Coluna::Fornecedor, v); }
  std::string DescricaoFornecedor() const { return GetStr(Coluna::DescricaoFornecedor); }
  void SetDescricaoFornecedor(std::string_view v) { SetStr(Coluna::DescricaoFornecedor, v); }
  double ValorRecebimento() const { return GetExt(Coluna::ValorRecebimento); }
  void SetValorRecebimento(double v) { SetExt(Coluna::ValorRecebimento, v); }
  double PercentualDesconto() const { return GetExt(Coluna::PercentualDesconto); }
  void SetPercentualDesconto(double v) { SetExt(Coluna::PercentualDesconto, v); }
  double ValorDesconto() const { return GetExt(Coluna::ValorDesconto); }
  void SetValorDesconto(double v) { SetExt(Coluna::ValorDesconto, v); }
  double ValorTotal() const { return GetExt(Coluna::ValorTotal); }
  void SetValorTotal(double v) { SetExt(Coluna::ValorTotal, v); }
  bool RecebimentoFinalizado() const { return GetBln(Coluna::RecebimentoFinalizado); }
  void SetRecebimentoFinalizado(bool v) { SetBln(Coluna::RecebimentoFinalizado, v); }
  double ValorDescontoItens() const { return GetExt(Coluna::ValorDescontoItens); }
  void SetValorDescontoItens(double v) { SetExt(Coluna::ValorDescontoItens, v); }
  int TipoAlteracaoDesconto() const { return GetInt(Coluna::TipoAlteracaoDesconto); }
  void SetTipoAlteracaoDesconto(int v) { SetInt(Coluna::TipoAlteracaoDesconto, v); }
  core::DateTime DataHoraRecebimento() const { return GetDHr(Coluna::DataHoraRecebimento); }
  void SetDataHoraRecebimento(core::DateTime v) { SetDHr(Coluna::DataHoraRecebimento, v); }
  int CondicaoPagamentoDoc() const { return GetInt(Coluna::CondicaoPagamentoDoc); }
  int NumeroNotaFiscal() const { return GetInt(Coluna::NumeroNotaFiscal); }
  int ModeloNotaFiscal() const { return GetInt(Coluna::ModeloNotaFiscal); }
  int SerieNotaFiscal() const { return GetInt(Coluna::SerieNotaFiscal); }
  std::string XML() const { return GetMemo(Coluna::XML); }

  // Unfinished receipts, newest first, unless NAO_FINALIZADOS is given.
  std::string SQLPesquisa() override;
  std::string SQLNotaFiscalJaCadastrada();
  std::string SQLVincularCondicaoPagamento();
};

class TBD_ItensRecebimentoProdutos : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_ItensRecebimentoProdutos";
  static constexpr const char* kTabela = "TITENS_RECEBIMENTO_PRODUTOS";
  enum class Coluna {
    Chave,
    Recebimento,
    Produto,
    DescricaoProduto,
    ChaveUnidadeMedida,
    ValorUnitario,
    Quantidade,
    PercentualDesconto,
    ValorDesconto,
    ValorTotal,
    ValorDescontoRecebimento,
    TipoAlteracaoDesconto,
    CodigoProduto,
    Subestoque,
    UnidadeMedida,
  };
  static constexpr core::DescricaoColuna kColunas[] = {
      core::ColunaChave(Coluna::Chave),
      {Coluna::Recebimento, "NCHRECEBIMENTO_PRODUTOS", core::DataType::Integer},
      {Coluna::Produto, "NCHPRODUTO", core::DataType::Integer},
      {Coluna::DescricaoProduto, "TDESCRICAO", core::DataType::Text, 200},
      {Coluna::ChaveUnidadeMedida, "NCHUNIDADE_MEDIDA", core::DataType::Integer},
      {Coluna::ValorUnitario, "NVALOR_UNITARIO", core::DataType::Real},
      {Coluna::Quantidade, "NQUANTIDADE", core::DataType::Real},
      {Coluna::PercentualDesconto, "NPERC_DESCONTO", core::DataType::Real},
      {Coluna::ValorDesconto, "NVALOR_DESCONTO", core::DataType::Real},
      {Coluna::ValorTotal, "NVALOR_TOTAL", core::DataType::Real},
      {Coluna::ValorDescontoRecebimento, "NVALOR_DESCONTO_RECEBIMENTO", core::DataType::Real},
      {Coluna::TipoAlteracaoDesconto, "NTIPO_ALTERACAO_DESCONTO", core::DataType::Integer},
      {Coluna::CodigoProduto, "TCODIGO_PRODUTO", core::DataType::Text, 60},
      {Coluna::Subestoque, "NCHSUBESTOQUE", core::DataType::Integer},
      {Coluna::UnidadeMedida, "TUNIDADE_MEDIDA", core::DataType::Text, 6},
  };
  static_assert(core::ColunasEmOrdem(kColunas, Coluna::UnidadeMedida));
  explicit TBD_ItensRecebimentoProdutos(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela, kColunas) {}

  int Chave() const { return GetInt(Coluna::Chave); }
  int Recebimento() const { return GetInt(Coluna::Recebimento); }
  int Produto() const { return GetInt(Coluna::Produto); }
  std::string DescricaoProduto() const { return GetStr(Coluna::DescricaoProduto); }
  int ChaveUnidadeMedida() const { return GetInt(Coluna::ChaveUnidadeMedida); }
  double ValorUnitario() const { return GetExt(Coluna::ValorUnitario); }
  double Quantidade() const { return GetExt(Coluna::Quantidade); }
  double PercentualDesconto() const { return GetExt(Coluna::PercentualDesconto); }
  void SetPercentualDesconto(double v) { SetExt(Coluna::PercentualDesconto, v); }
  double ValorDesconto() const { return GetExt(Coluna::ValorDesconto); }
  void SetValorDesconto(double v) { SetExt(Coluna::ValorDesconto, v); }
  double ValorTotal() const { return GetExt(Coluna::ValorTotal); }
  void SetValorTotal(double v) { SetExt(Coluna::ValorTotal, v); }
  double ValorDescontoRecebimento() const { return GetExt(Coluna::ValorDescontoRecebimento); }
  void SetValorDescontoRecebimento(double v) { SetExt(Coluna::ValorDescontoRecebimento, v); }
  int TipoAlteracaoDesconto() const { return GetInt(Coluna::TipoAlteracaoDesconto); }
  std::string CodigoProduto() const { return GetStr(Coluna::CodigoProduto); }
  int Subestoque() const { return GetInt(Coluna::Subestoque); }
  std::string UnidadeMedida() const { return GetStr(Coluna::UnidadeMedida); }

  // The record text, limited to one receipt's items when RECEBIMENTO is
  // given.
  std::string SQLCadastro() override;
  std::string SQLPesquisa() override;
  std::string SQLListaItensRecebimento();
  std::string SQLValoresTotaisItens();
  std::string SQLChaveItensRecebimento();
  std::string SQLRecebimentoItem();
  // The product last received under the supplier's own code CODIGO from
  // supplier FORNECEDOR: a supplier's code means nothing for another one.
  std::string SQLProdutoCodigoFornecedor();
};

class TBD_GradeItensRecebimento : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_GradeItensRecebimento";
  static constexpr const char* kTabela = "TGRADE_ITENS_RECEBIMENTO";
  enum class Coluna { Chave, Grade, ItemRecebimento, Quantidade };
  static constexpr core::DescricaoColuna kColunas[] = {
      core::ColunaChave(Coluna::Chave),
      {Coluna::Grade, "NCHGRADE_PRODUTOS", core::DataType::Integer},
      {Coluna::ItemRecebimento, "NCHITEM_RECEBIMENTO", core::DataType::Integer},
      {Coluna::Quantidade, "NQUANTIDADE", core::DataType::Real},
  };
  static_assert(core::ColunasEmOrdem(kColunas, Coluna::Quantidade));
  explicit TBD_GradeItensRecebimento(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela, kColunas) {}

  int Chave() const { return GetInt(Coluna::Chave); }
  int Grade() const { return GetInt(Coluna::Grade); }
  int ItemRecebimento() const { return GetInt(Coluna::ItemRecebimento); }
  double Quantidade() const { return GetExt(Coluna::Quantidade); }

  std::string SQLVisualizacaoGradeItemRecebimento();
};

// Raises the REST error when the receipt was finished.
void ExigirRecebimentoAberto(core::RequestContext& ctx, int recebimento);

// Every item without (fator 0) or with its share of the receipt discount,
// `fator` being that discount as a fraction of the items' net value.
void RecalcularValoresItens(core::RequestContext& ctx, int recebimento, double fator);
// Every item and the header's totals of an open receipt (a finished one
// keeps what it was finished with; one that does not exist is left alone).
void RecalcularValoresRecebimento(core::RequestContext& ctx, int recebimento);

void RegistrarRecebimentos(core::RegistroTabelas& registro);

}  // namespace kvt::commerce
