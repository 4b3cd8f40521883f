#pragma once
// The product catalogue: products with their groups, brands and size or
// colour grids, and the price tables, which hold one row per product and
// become selling prices in the view VTABELA_PRECO_PRODUTO (the tables in
// force by the server's clock: precos_vigentes.h). Every product is
// linked to every price table and, when it is created, to each company's
// default sub-stock; it always ends up with a product code and a barcode.

#include <string>
#include <string_view>

#include "commerce/classe_comercio.h"

namespace kvt::core {
class RegistroTabelas;
}

namespace kvt::commerce {

class TBD_Produtos : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_Produtos";
  static constexpr const char* kTabela = "TPRODUTOS";

  enum class Coluna {
    Chave,
    Descricao,
    CodigoProduto,
    CodigoBarras,
    TabelaPreco,
    QtdEtiquetasImpressas,
    DescricaoEtiqueta,
    Ativo,
    ForaDeLinha,
    TipoProduto,
    Observacoes,
    GrupoProduto,
    Marca,
    ControlaLote,
    ControlaNumeroSerie,
    Comprimento,
    Altura,
    Largura,
    Peso,
    ControlaGrade,
    Diametro,
  };
  static constexpr core::DescricaoColuna kColunas[] = {
      core::ColunaChave(Coluna::Chave),
      {Coluna::Descricao, "TDESCRICAO", core::DataType::Text, 200},
      {Coluna::CodigoProduto, "TCODIGO_PRODUTO", core::DataType::Text, 60},
      {Coluna::CodigoBarras, "TCODIGO_BARRAS", core::DataType::Text, 60},
      {Coluna::TabelaPreco, "NCHTABELA_PRECO_LOJA", core::DataType::Integer},
      {Coluna::QtdEtiquetasImpressas, "NQTD_ETIQUETA_IMPRESSA", core::DataType::Integer},
      {Coluna::DescricaoEtiqueta, "TDESCRICAO_ETIQUETA", core::DataType::Text, 40},
      {Coluna::Ativo, "LATIVO", core::DataType::SmallInt},
      {Coluna::ForaDeLinha, "LFORA_LINHA", core::DataType::SmallInt},
      {Coluna::TipoProduto, "NTIPO_PRODUTO", core::DataType::Integer},
      {Coluna::Observacoes, "MOBSERVACOES", core::DataType::Memo},
      {Coluna::GrupoProduto, "NCHGRUPO_PRODUTO", core::DataType::Integer},
      {Coluna::Marca, "NCHMARCA", core::DataType::Integer},
      {Coluna::ControlaLote, "LCONTROLA_LOTE", core::DataType::SmallInt},
      {Coluna::ControlaNumeroSerie, "LCONTROLA_NUMERO_SERIE", core::DataType::SmallInt},
      {Coluna::Comprimento, "NCOMPRIMENTO", core::DataType::Real},
      {Coluna::Altura, "NALTURA", core::DataType::Real},
      {Coluna::Largura, "NLARGURA", core::DataType::Real},
      {Coluna::Peso, "NPESO", core::DataType::Real},
      {Coluna::ControlaGrade, "LCONTROLA_GRADE", core::DataType::SmallInt},
      {Coluna::Diametro, "NDIAMETRO", core::DataType::Real},
  };
  static_assert(core::ColunasEmOrdem(kColunas, Coluna::Diametro));

  explicit TBD_Produtos(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela, kColunas) {}

  int Chave() const { return GetInt(Coluna::Chave); }
  void SetChave(int v) { SetKey(Coluna::Chave, v); }
  std::string Descricao() const { return GetStr(Coluna::Descricao); }
  void SetDescricao(std::string_view v) { SetStr(Coluna::Descricao, v); }
  std::string CodigoProduto() const { return GetStr(Coluna::CodigoProduto); }
  void SetCodigoProduto(std::string_view v) { SetStr(Coluna::CodigoProduto, v); }
  std::string CodigoBarras() const { return GetStr(Coluna::CodigoBarras); }
  void SetCodigoBarras(std::string_view v) { SetStr(Coluna::CodigoBarras, v); }
  int TabelaPreco() const { return GetInt(Coluna::TabelaPreco); }
  void SetTabelaPreco(int v) { SetFK(Coluna::TabelaPreco, v); }
  int QtdEtiquetasImpressas() const { return GetInt(Coluna::QtdEtiquetasImpressas); }
  void SetQtdEtiquetasImpressas(int v) { SetInt(Coluna::QtdEtiquetasImpressas, v); }
  std::string DescricaoEtiqueta() const { return GetStr(Coluna::DescricaoEtiqueta); }
  void SetDescricaoEtiqueta(std::string_view v) { SetStr(Coluna::DescricaoEtiqueta, v); }
  bool Ativo() const { return GetBln(Coluna::Ativo); }
  void SetAtivo(bool v) { SetBln(Coluna::Ativo, v); }
  bool ForaDeLinha() const { return GetBln(Coluna::ForaDeLinha); }
  void SetForaDeLinha(bool v) { SetBln(Coluna::ForaDeLinha, v); }
  int TipoProduto() const { return GetInt(Coluna::TipoProduto); }
  void SetTipoProduto(int v) { SetTTC(Coluna::TipoProduto, v); }
  std::string Observacoes() const { return GetMemo(Coluna::Observacoes); }
  void SetObservacoes(std::string_view v) { SetMemo(Coluna::Observacoes, v); }
  int GrupoProduto() const { return GetInt(Coluna::GrupoProduto); }
  void SetGrupoProduto(int v) { SetFK(Coluna::GrupoProduto, v); }
  int Marca() const { return GetInt(Coluna::Marca); }
  void SetMarca(int v) { SetFK(Coluna::Marca, v); }
  bool ControlaLote() const { return GetBln(Coluna::ControlaLote); }
  void SetControlaLote(bool v) { SetBln(Coluna::ControlaLote, v); }
  bool ControlaNumeroSerie() const { return GetBln(Coluna::ControlaNumeroSerie); }
  void SetControlaNumeroSerie(bool v) { SetBln(Coluna::ControlaNumeroSerie, v); }
  double Comprimento() const { return GetExt(Coluna::Comprimento); }
  void SetComprimento(double v) { SetExt(Coluna::Comprimento, v); }
  double Altura() const { return GetExt(Coluna::Altura); }
  void SetAltura(double v) { SetExt(Coluna::Altura, v); }
  double Largura() const { return GetExt(Coluna::Largura); }
  void SetLargura(double v) { SetExt(Coluna::Largura, v); }
  double Peso() const { return GetExt(Coluna::Peso); }
  void SetPeso(double v) { SetExt(Coluna::Peso, v); }
  bool ControlaGrade() const { return GetBln(Coluna::ControlaGrade); }
  void SetControlaGrade(bool v) { SetBln(Coluna::ControlaGrade, v); }
  double Diametro() const { return GetExt(Coluna::Diametro); }
  void SetDiametro(double v) { SetExt(Coluna::Diametro, v); }

  // Active products only, unless INATIVOS is given.
  std::string SQLPesquisa() override;
  std::string SQLListaProdutos();
  std::string SQLCodigoDescricaoProduto();
  std::string SQLLocalizaProdutoPorCodigo();
  std::string SQLLocalizaProdutoPorCodigoBarras();
  std::string SQLLocalizaProdutoPorDescricao();
  // The labels to print for a sub-stock, priced from a price table.
  std::string SQLEtiquetaProdutos();
  // The product's entries (in one sub-stock, or every one for 0) with
  // labels still to print, oldest first.
  std::string SQLEtiquetasNaoImpressas();
};

// clang-format off
KVT_CLASSE_COMERCIO(TBD_GruposProdutos, "TGRUPOS_PRODUTOS")
  std::string SQLListaGruposProdutos();
  std::string SQLPesquisaGruposProdutos();
};

KVT_CLASSE_COMERCIO(TBD_Marcas, "TMARCAS")
  std::string SQLListaMarcas();
};
// clang-format on

class TBD_GradeProdutos : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_GradeProdutos";
  static constexpr const char* kTabela = "TGRADE_PRODUTOS";
  enum class Coluna { Chave, Descricao };
  static constexpr core::DescricaoColuna kColunas[] = {
      core::ColunaChave(Coluna::Chave),
      {Coluna::Descricao, "TDESCRICAO", core::DataType::Text, 80},
  };
  static_assert(core::ColunasEmOrdem(kColunas, Coluna::Descricao));
  explicit TBD_GradeProdutos(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela, kColunas) {}

  int Chave() const { return GetInt(Coluna::Chave); }
  void SetChave(int v) { SetKey(Coluna::Chave, v); }
  std::string Descricao() const { return GetStr(Coluna::Descricao); }
  void SetDescricao(std::string_view v) { SetStr(Coluna::Descricao, v); }

  std::string SQLListarGradesProdutos();
};

class TBD_VinculoGradeProduto : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_VinculoGradeProduto";
  static constexpr const char* kTabela = "TVINCULO_GRADE_PRODUTO";
  enum class Coluna { Chave, Grade, Produto, Quantidade };
  static constexpr core::DescricaoColuna kColunas[] = {
      core::ColunaChave(Coluna::Chave),
      {Coluna::Grade, "NCHGRADE_PRODUTOS", core::DataType::Integer},
      {Coluna::Produto, "NCHPRODUTO", core::DataType::Integer},
      {Coluna::Quantidade, "NQUANTIDADE", core::DataType::Real},
  };
  static_assert(core::ColunasEmOrdem(kColunas, Coluna::Quantidade));
  explicit TBD_VinculoGradeProduto(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela, kColunas) {}

  int Chave() const { return GetInt(Coluna::Chave); }
  void SetChave(int v) { SetKey(Coluna::Chave, v); }
  int Grade() const { return GetInt(Coluna::Grade); }
  void SetGrade(int v) { SetFK(Coluna::Grade, v); }
  int Produto() const { return GetInt(Coluna::Produto); }
  void SetProduto(int v) { SetFK(Coluna::Produto, v); }
  double Quantidade() const { return GetExt(Coluna::Quantidade); }
  void SetQuantidade(double v) { SetExt(Coluna::Quantidade, v); }

  std::string SQLExisteVinculo();
  std::string SQLVisualizacaoGradeProduto();
};

class TBD_TabelasPrecos : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_TabelasPrecos";
  static constexpr const char* kTabela = "TTABELAS_PRECO";
  enum class Coluna {
    Chave,
    Empresa,
    Descricao,
    TipoLucro,
    Lucro,
    TipoDesconto,
    Desconto,
    InicioVigencia,
    FimVigencia,
    ControlarFimVigencia,
  };
  static constexpr core::DescricaoColuna kColunas[] = {
      core::ColunaChave(Coluna::Chave),
      {Coluna::Empresa, "NCHEMPRESA", core::DataType::Integer},
      {Coluna::Descricao, "TDESCRICAO", core::DataType::Text, 50},
      {Coluna::TipoLucro, "NTIPO_LUCRO", core::DataType::Integer},
      {Coluna::Lucro, "NLUCRO", core::DataType::Real},
      {Coluna::TipoDesconto, "NTIPO_DESCONTO", core::DataType::Integer},
      {Coluna::Desconto, "NDESCONTO", core::DataType::Real},
      {Coluna::InicioVigencia, "DDATA_HORA_INICIO_VIGENCIA", core::DataType::DateTime},
      {Coluna::FimVigencia, "DDATA_HORA_FIM_VIGENCIA", core::DataType::DateTime},
      {Coluna::ControlarFimVigencia, "LCONTROLAR_FIM_VIGENCIA", core::DataType::SmallInt},
  };
  static_assert(core::ColunasEmOrdem(kColunas, Coluna::ControlarFimVigencia));
  explicit TBD_TabelasPrecos(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela, kColunas) {}

  int Chave() const { return GetInt(Coluna::Chave); }
  int Empresa() const { return GetInt(Coluna::Empresa); }
  std::string Descricao() const { return GetStr(Coluna::Descricao); }
  int TipoLucro() const { return GetInt(Coluna::TipoLucro); }
  double Lucro() const { return GetExt(Coluna::Lucro); }
  int TipoDesconto() const { return GetInt(Coluna::TipoDesconto); }
  double Desconto() const { return GetExt(Coluna::Desconto); }

  std::string SQLListaTabelasPreco();
};

class TBD_TabelaPrecoProduto : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_TabelaPrecoProduto";
  static constexpr const char* kTabela = "TTABELA_PRECO_PRODUTO";
  enum class Coluna {
    Chave,
    Produto,
    TabelaPreco,
    ValorCompra,
    ValorCusto,
    ValorCustoMedio,
    TipoLucro,
    Lucro,
    TipoDesconto,
    Desconto,
    ValorVendaManual,
  };
  static constexpr core::DescricaoColuna kColunas[] = {
      core::ColunaChave(Coluna::Chave),
      {Coluna::Produto, "NCHPRODUTO", core::DataType::Integer},
      {Coluna::TabelaPreco, "NCHTABELA_PRECO", core::DataType::Integer},
      {Coluna::ValorCompra, "NVALOR_COMPRA", core::DataType::Real},
      {Coluna::ValorCusto, "NVALOR_CUSTO", core::DataType::Real},
      {Coluna::ValorCustoMedio, "NVALOR_CUSTO_MEDIO", core::DataType::Real},
      {Coluna::TipoLucro, "NTIPO_LUCRO", core::DataType::Integer},
      {Coluna::Lucro, "NLUCRO", core::DataType::Real},
      {Coluna::TipoDesconto, "NTIPO_DESCONTO", core::DataType::Integer},
      {Coluna::Desconto, "NDESCONTO", core::DataType::Real},
      {Coluna::ValorVendaManual, "NVALOR_VENDA_MANUAL", core::DataType::Real},
  };
  static_assert(core::ColunasEmOrdem(kColunas, Coluna::ValorVendaManual));
  explicit TBD_TabelaPrecoProduto(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela, kColunas) {}

  void SetProduto(int v) { SetFK(Coluna::Produto, v); }
  void SetTabelaPreco(int v) { SetFK(Coluna::TabelaPreco, v); }
  double ValorCompra() const { return GetExt(Coluna::ValorCompra); }
  void SetValorCompra(double v) { SetExt(Coluna::ValorCompra, v); }
  double ValorCusto() const { return GetExt(Coluna::ValorCusto); }
  void SetValorCusto(double v) { SetExt(Coluna::ValorCusto, v); }
  void SetValorCustoMedio(double v) { SetExt(Coluna::ValorCustoMedio, v); }
  void SetTipoLucro(int v) { SetInt(Coluna::TipoLucro, v); }
  void SetLucro(double v) { SetExt(Coluna::Lucro, v); }
  void SetTipoDesconto(int v) { SetInt(Coluna::TipoDesconto, v); }
  void SetDesconto(double v) { SetExt(Coluna::Desconto, v); }
  void SetValorVendaManual(double v) { SetExt(Coluna::ValorVendaManual, v); }

  // The view's rows of one link (TABELA_PRECO_PRODUTO) or of a product.
  std::string SQLPrecosVendaProduto();
  std::string SQLRelatorioTabelaPrecoProduto();
};

void RegistrarProdutos(core::RegistroTabelas& registro);

}  // namespace kvt::commerce
