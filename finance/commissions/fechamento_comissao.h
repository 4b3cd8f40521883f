#pragma once
// Commission closings (TFECHAMENTO_COMISSAO) and their details per origin
// document (TDETALHES_COMISSAO, deleted with their closing). Finance reads
// the details to tell whether a document's commission was already closed.

#include <string>

#include "core/tables/base_tabelas_bd.h"

namespace kvt::core {
class RegistroTabelas;
}

namespace kvt::finance {

class TBD_FechamentoComissao : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_FechamentoComissao";
  static constexpr const char* kTabela = "TFECHAMENTO_COMISSAO";

  enum class Coluna {
    Chave,
    Entidade,
    DataFechamento,
    Usuario,
    ValorTotalBase,
    ValorTotalComissao,
    Percentual,
    TipoComissao,
  };
  static constexpr core::DescricaoColuna kColunas[] = {
      core::ColunaChave(Coluna::Chave),
      {Coluna::Entidade, "NCHENTIDADE", core::DataType::Integer},
      {Coluna::DataFechamento, "DDATA_FECHAMENTO", core::DataType::DateTime},
      {Coluna::Usuario, "NCHUSUARIO", core::DataType::Integer},
      {Coluna::ValorTotalBase, "NVALORTOTAL_BASE", core::DataType::Real},
      {Coluna::ValorTotalComissao, "NVALORTOTAL_COMISSAO", core::DataType::Real},
      {Coluna::Percentual, "NPERCENTUAL", core::DataType::Real},
      {Coluna::TipoComissao, "NTIPOCOMISSAO", core::DataType::Integer},
  };
  static_assert(core::ColunasEmOrdem(kColunas, Coluna::TipoComissao));

  explicit TBD_FechamentoComissao(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela, kColunas) {}

  int Chave() const { return GetInt(Coluna::Chave); }
  void SetChave(int v) { SetKey(Coluna::Chave, v); }
  int Entidade() const { return GetInt(Coluna::Entidade); }
  void SetEntidade(int v) { SetFK(Coluna::Entidade, v); }
  core::DateTime DataFechamento() const { return GetDHr(Coluna::DataFechamento); }
  void SetDataFechamento(core::DateTime v) { SetDHr(Coluna::DataFechamento, v); }
  int Usuario() const { return GetInt(Coluna::Usuario); }
  void SetUsuario(int v) { SetFK(Coluna::Usuario, v); }
  double ValorTotalBase() const { return GetExt(Coluna::ValorTotalBase); }
  void SetValorTotalBase(double v) { SetExt(Coluna::ValorTotalBase, v); }
  double ValorTotalComissao() const { return GetExt(Coluna::ValorTotalComissao); }
  void SetValorTotalComissao(double v) { SetExt(Coluna::ValorTotalComissao, v); }
  double Percentual() const { return GetExt(Coluna::Percentual); }
  void SetPercentual(double v) { SetExt(Coluna::Percentual, v); }
  int TipoComissao() const { return GetInt(Coluna::TipoComissao); }
  void SetTipoComissao(int v) { SetInt(Coluna::TipoComissao, v); }

  // Closings with their details (CHAVE_FECHAMENTO: one closing).
  std::string SQLPesquisa() override;
  std::string SQLRelatorioComissaoFrota();
  // One closing's details summed per origin kind.
  std::string SQLRelatorioComissaoSimplificadoFrota();
  // The commission lists over the fleet's postings, from the database's
  // procedures (shipped with the fleet tables they read).
  std::string SQLComissaoCaptacaoFrota();
  std::string SQLComissaoFixa();
  // Items sold and services executed by the employee in finished sales
  // orders that no closing pays yet.
  std::string SQLComissaoProdutos();
  std::string SQLComissaoServicos();
  std::string SQLRelatorioComissaoCaptacoaFrota();
  // The fixed-percentage lists, read from the fleet's postings themselves:
  // a driver's own trips (kind 5), and per employee the sums of all trips
  // (kind 2, those not yet closed) and of a driver's own (kind 5).
  std::string SQLComissaoFixaMotorista();
  std::string SQLRelatorioComissaoFixa();
  std::string SQLRelatorioComissaoFixaMotorista();

  static void Registrar(core::RegistroTabelas& registro);
};

class TBD_DetalhesFechamentoComissao : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_DetalhesFechamentoComissao";
  static constexpr const char* kTabela = "TDETALHES_COMISSAO";

  enum class Coluna {
    Chave,
    FechamentoComissao,
    OrigemDocumento,
    ChaveDocumento,
    DataComissao,
    ValorBase,
    ValorComissao,
    Percentual,
  };
  static constexpr core::DescricaoColuna kColunas[] = {
      core::ColunaChave(Coluna::Chave),
      {Coluna::FechamentoComissao, "NCHFECHAMENTO_COMISSAO", core::DataType::Integer},
      {Coluna::OrigemDocumento, "NORIGEM_DOCUMENTO", core::DataType::Integer},
      {Coluna::ChaveDocumento, "NCHAVE_DOCUMENTO", core::DataType::Integer},
      {Coluna::DataComissao, "DDATA_COMISSAO", core::DataType::DateTime},
      {Coluna::ValorBase, "NVALOR_BASE", core::DataType::Real},
      {Coluna::ValorComissao, "NVALOR_COMISSAO", core::DataType::Real},
      {Coluna::Percentual, "NPERCENTUAL", core::DataType::Real},
  };
  static_assert(core::ColunasEmOrdem(kColunas, Coluna::Percentual));

  explicit TBD_DetalhesFechamentoComissao(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela, kColunas) {}

  int Chave() const { return GetInt(Coluna::Chave); }
  void SetChave(int v) { SetKey(Coluna::Chave, v); }
  int FechamentoComissao() const { return GetInt(Coluna::FechamentoComissao); }
  void SetFechamentoComissao(int v) { SetFK(Coluna::FechamentoComissao, v); }
  int OrigemDocumento() const { return GetInt(Coluna::OrigemDocumento); }
  void SetOrigemDocumento(int v) { SetInt(Coluna::OrigemDocumento, v); }
  int ChaveDocumento() const { return GetInt(Coluna::ChaveDocumento); }
  void SetChaveDocumento(int v) { SetInt(Coluna::ChaveDocumento, v); }
  core::DateTime DataComissao() const { return GetDHr(Coluna::DataComissao); }
  void SetDataComissao(core::DateTime v) { SetDHr(Coluna::DataComissao, v); }
  double ValorBase() const { return GetExt(Coluna::ValorBase); }
  void SetValorBase(double v) { SetExt(Coluna::ValorBase, v); }
  double ValorComissao() const { return GetExt(Coluna::ValorComissao); }
  void SetValorComissao(double v) { SetExt(Coluna::ValorComissao, v); }
  double Percentual() const { return GetExt(Coluna::Percentual); }
  void SetPercentual(double v) { SetExt(Coluna::Percentual, v); }

  std::string SQLPesquisa() override;

  static void Registrar(core::RegistroTabelas& registro);
};

}  // namespace kvt::finance
