/*
 * Maps the header of a return, its lines and the rows that spend its credit onto three record
 * classes over TBaseTabelasBD. In each class the Coluna enum, the kColunas array and the typed
 * accessors describe the same columns, so a column is added or moved in all three together. Lines
 * and abatement rows reach their header through NCHDEVOLUCAO, while an outside document is named
 * by a type and key pair. The SQL methods hand back query text as strings; the row lock and the
 * registration are free functions beside the classes.
 */
#pragma once
// Returns: goods a client brings back from an earlier document, put back
// into stock when the return is finished. The value of finished returns is
// a credit of the client, used up by abatement rows on later documents;
// the credit left (SALDO_DEVOLUCAO) is computed, never stored.

#include <string>
#include <string_view>

#include "core/tables/base_tabelas_bd.h"

namespace kvt::core {
// A forward declaration is enough here, since the header only names the type as a reference
// parameter.
class RegistroTabelas;
}

namespace kvt::commerce {

// The header row of a return. It holds the owner of the credit (customer and company), the
// document the goods came from and the finished flag; products and values live in the lines.
class TBD_Devolucoes : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_Devolucoes";
  static constexpr const char* kTabela = "TDEVOLUCOES";
  // The order of these values must match the rows of kColunas below, so a new column goes to the
  // same position in both lists.
  enum class Coluna {
    Chave,
    Empresa,
    Cliente,
    Descricao,
    TipoDocOrigem,
    ChaveDocumento,
    DataHoraDevolucao,
    DevolucaoFinalizada,
  };
  static constexpr core::DescricaoColuna kColunas[] = {
      core::ColunaChave(Coluna::Chave),
      {Coluna::Empresa, "NCHEMPRESA", core::DataType::Integer},
      {Coluna::Cliente, "NCHCLIENTE", core::DataType::Integer},
      {Coluna::Descricao, "TDESCRICAO", core::DataType::Text, 250},
      {Coluna::TipoDocOrigem, "NTIPODOCORIGEM", core::DataType::Integer},
      {Coluna::ChaveDocumento, "NDOCORIGEM", core::DataType::Integer},
      {Coluna::DataHoraDevolucao, "DDATAHORA_DEVOLUCAO", core::DataType::DateTime},
      {Coluna::DevolucaoFinalizada, "LDEVOLUCAO_FINALIZADA", core::DataType::SmallInt},
  };
  // Stops the build when the array and the enum disagree. The second argument is the last
  // enumerator, so a column appended after it has to take its place here.
  static_assert(core::ColunasEmOrdem(kColunas, Coluna::DevolucaoFinalizada));
  explicit TBD_Devolucoes(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela, kColunas) {}

  int Chave() const { return GetInt(Coluna::Chave); }
  int Empresa() const { return GetInt(Coluna::Empresa); }
  void SetEmpresa(int v) { SetFK(Coluna::Empresa, v); }
  int Cliente() const { return GetInt(Coluna::Cliente); }
  void SetCliente(int v) { SetFK(Coluna::Cliente, v); }
  std::string Descricao() const { return GetStr(Coluna::Descricao); }
  void SetDescricao(std::string_view v) { SetStr(Coluna::Descricao, v); }
  // A TOrigemDocumento ordinal (12: a sales order).
  int TipoDocOrigem() const { return GetDoc(Coluna::TipoDocOrigem); }
  void SetTipoDocOrigem(int v) { SetDoc(Coluna::TipoDocOrigem, v); }
  int ChaveDocumento() const { return GetInt(Coluna::ChaveDocumento); }
  // The key has no table of its own: TipoDocOrigem decides which table it points into, so the two
  // belong together. The limit checks read 0 or null here as a header that names no document, and
  // then look for the document through the lines.
  void SetChaveDocumento(int v) { SetInt(Coluna::ChaveDocumento, v); }
  core::DateTime DataHoraDevolucao() const { return GetDHr(Coluna::DataHoraDevolucao); }
  void SetDataHoraDevolucao(core::DateTime v) { SetDHr(Coluna::DataHoraDevolucao, v); }
  // The limit checks count a return as finished only when the column is 1, with null read as 0.
  // Only finished returns reduce what may still be returned from a sale.
  bool DevolucaoFinalizada() const { return GetBln(Coluna::DevolucaoFinalizada); }
  void SetDevolucaoFinalizada(bool v) { SetBln(Coluna::DevolucaoFinalizada, v); }

  std::string SQLPesquisa() override;
  std::string SQLSaldoDevolucao();
  std::string SQLSaldoDevolucoes();

  // Every item's total back to its unit price times its quantity.
  static void RecalcularValoresDevolucao(core::RequestContext& ctx, int chaveDevolucao);
};

// One returned product with its quantity and value. A line may also name the exact sale line it
// came from, which decides how its limit and its credit are worked out.
class TBD_ItensDevolucao : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_ItensDevolucao";
  static constexpr const char* kTabela = "TITENS_DEVOLUCAO";
  enum class Coluna {
    Chave,
    ChaveDevolucao,
    Produto,
    Descricao,
    ChaveItemDocumento,
    ValorUnitarioVenda,
    Quantidade,
    ChaveUnidadeMedida,
    ValorTotal,
    CodigoProduto,
    Subestoque,
    UnidadeMedida,
  };
  static constexpr core::DescricaoColuna kColunas[] = {
      core::ColunaChave(Coluna::Chave),
      {Coluna::ChaveDevolucao, "NCHDEVOLUCAO", core::DataType::Integer},
      {Coluna::Produto, "NCHPRODUTO", core::DataType::Integer},
      {Coluna::Descricao, "TDESCRICAO", core::DataType::Text, 200},
      {Coluna::ChaveItemDocumento, "NCHITEM_DOCORIGEM", core::DataType::Integer},
      {Coluna::ValorUnitarioVenda, "NVALOR_UNITARIO_VENDA", core::DataType::Real},
      {Coluna::Quantidade, "NQUANTIDADE", core::DataType::Real},
      {Coluna::ChaveUnidadeMedida, "NCHUNIDADE_MEDIDA", core::DataType::Integer},
      {Coluna::ValorTotal, "NVALOR_TOTAL", core::DataType::Real},
      {Coluna::CodigoProduto, "TCODIGO_PRODUTO", core::DataType::Text, 60},
      {Coluna::Subestoque, "NCHSUBESTOQUE", core::DataType::Integer},
      {Coluna::UnidadeMedida, "TUNIDADE_MEDIDA", core::DataType::Text, 6},
  };
  // Same build-time check as for the header; UnidadeMedida stands here as the last enumerator.
  static_assert(core::ColunasEmOrdem(kColunas, Coluna::UnidadeMedida));
  explicit TBD_ItensDevolucao(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela, kColunas) {}

  int Chave() const { return GetInt(Coluna::Chave); }
  int ChaveDevolucao() const { return GetInt(Coluna::ChaveDevolucao); }
  void SetChaveDevolucao(int v) { SetFK(Coluna::ChaveDevolucao, v); }
  int Produto() const { return GetInt(Coluna::Produto); }
  void SetProduto(int v) { SetFK(Coluna::Produto, v); }
  std::string Descricao() const { return GetStr(Coluna::Descricao); }
  void SetDescricao(std::string_view v) { SetStr(Coluna::Descricao, v); }
  // Key of the sale line the goods came from. Null or 0 means that none is named, and the quantity
  // is then limited only by the product's total in the document.
  int ChaveItemDocumento() const { return GetInt(Coluna::ChaveItemDocumento); }
  void SetChaveItemDocumento(int v) { SetInt(Coluna::ChaveItemDocumento, v); }
  double ValorUnitarioVenda() const { return GetExt(Coluna::ValorUnitarioVenda); }
  void SetValorUnitarioVenda(double v) { SetExt(Coluna::ValorUnitarioVenda, v); }
  // A double, so sums of it carry rounding noise; the limit checks compare quantities with a small
  // tolerance and not exactly.
  double Quantidade() const { return GetExt(Coluna::Quantidade); }
  void SetQuantidade(double v) { SetExt(Coluna::Quantidade, v); }
  int ChaveUnidadeMedida() const { return GetInt(Coluna::ChaveUnidadeMedida); }
  void SetChaveUnidadeMedida(int v) { SetFK(Coluna::ChaveUnidadeMedida, v); }
  // A null total and a total of 0 are told apart in the table: CreditosDaDevolucao flags the null
  // one through semTotal.
  double ValorTotal() const { return GetExt(Coluna::ValorTotal); }
  void SetValorTotal(double v) { SetExt(Coluna::ValorTotal, v); }
  std::string CodigoProduto() const { return GetStr(Coluna::CodigoProduto); }
  void SetCodigoProduto(std::string_view v) { SetStr(Coluna::CodigoProduto, v); }
  int Subestoque() const { return GetInt(Coluna::Subestoque); }
  void SetSubestoque(int v) { SetFK(Coluna::Subestoque, v); }
  std::string UnidadeMedida() const { return GetStr(Coluna::UnidadeMedida); }
  void SetUnidadeMedida(std::string_view v) { SetStr(Coluna::UnidadeMedida, v); }

  std::string SQLCadastro() override;
  std::string SQLPesquisa() override;
  std::string SQLListaItensDevolucao();
  std::string SQLChaveItensDevolucao();
  std::string SQLDevolucaoItem();
  std::string SQLValoresTotaisItens();

  static void RecalcularValoresItens(core::RequestContext& ctx, int chaveDevolucao);
};

// One use of a return's credit: ValorAbatido is taken from the return ChaveDevolucao and applied
// to the document named by type and key. The columns NTIPODOCORIGEM and NDOCORIGEM share their
// names with the header's, but here they name the document that receives the abatement, not the
// one the goods came from.
class TBD_AbatimentoDevolucaoDocumento : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_AbatimentoDevolucaoDocumento";
  static constexpr const char* kTabela = "TABATIMENTO_DEVOLUCAO_DOC";
  enum class Coluna { Chave, ChaveDevolucao, TipoDocOrigem, ChaveDocumento, ValorAbatido };
  static constexpr core::DescricaoColuna kColunas[] = {
      core::ColunaChave(Coluna::Chave),
      {Coluna::ChaveDevolucao, "NCHDEVOLUCAO", core::DataType::Integer},
      {Coluna::TipoDocOrigem, "NTIPODOCORIGEM", core::DataType::Integer},
      {Coluna::ChaveDocumento, "NDOCORIGEM", core::DataType::Integer},
      {Coluna::ValorAbatido, "NVALOR_ABATIDO", core::DataType::Real},
  };
  static_assert(core::ColunasEmOrdem(kColunas, Coluna::ValorAbatido));
  explicit TBD_AbatimentoDevolucaoDocumento(core::RequestContext& ctx)
      : TBaseTabelasBD(ctx, kNome, kTabela, kColunas) {}

  int Chave() const { return GetInt(Coluna::Chave); }
  int ChaveDevolucao() const { return GetInt(Coluna::ChaveDevolucao); }
  void SetChaveDevolucao(int v) { SetFK(Coluna::ChaveDevolucao, v); }
  int TipoDocOrigem() const { return GetDoc(Coluna::TipoDocOrigem); }
  void SetTipoDocOrigem(int v) { SetDoc(Coluna::TipoDocOrigem, v); }
  int ChaveDocumento() const { return GetInt(Coluna::ChaveDocumento); }
  void SetChaveDocumento(int v) { SetInt(Coluna::ChaveDocumento, v); }
  // The limit check adds this value up per document, leaving out the row being written, so that
  // changing a row does not count its old value as well.
  double ValorAbatido() const { return GetExt(Coluna::ValorAbatido); }
  void SetValorAbatido(double v) { SetExt(Coluna::ValorAbatido, v); }

  std::string SQLCadastro() override;
  std::string SQLPesquisa() override;
  std::string SQLValorAbatidoDocumento();
};

// The return's row held until the transaction ends (a finish or an
// abatement of the same return waits for it); whether it is finished.
// An unknown return raises the REST error.
bool TravarDevolucao(core::RequestContext& ctx, int chaveDevolucao);

void RegistrarDevolucoes(core::RegistroTabelas& registro);

}  // namespace kvt::commerce
