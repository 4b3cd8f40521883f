#pragma once
// The smaller fleet registers: traffic-fine types and fines, vehicle makes
// and models, receipt printers, passenger pickup points, reasons for
// cancelling a package sale, driver commission schemes by discount range
// and the driver current account.

#include <string>
#include <string_view>

#include "core/tables/base_tabelas_bd.h"

namespace kvt::core {
class RegistroTabelas;
}

namespace kvt::fleet {

// A class of one table whose rows are reached by column name.
#define KVT_CLASSE_CADASTRO_FROTA(Classe, Tabela)  \
  class Classe : public core::TBaseTabelasBD {     \
   public:                                         \
    static constexpr const char* kNome = #Classe;  \
    static constexpr const char* kTabela = Tabela; \
    explicit Classe(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela) {}

// clang-format off
KVT_CLASSE_CADASTRO_FROTA(TBD_TiposMulta, "TTTIPOS_MULTA")
  std::string SQLPesquisa() override;
  std::string SQLListaTiposMulta();
};

class TBD_Multas : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_Multas";
  static constexpr const char* kTabela = "TMULTAS";

  enum class Coluna {
    Chave,
    Entidade,
    Descricao,
    TipoMulta,
    DataMulta,
    NumeroMulta,
    PontuacaoMulta,
    ValorMulta,
    LancadaFinanceiro,
    Veiculo,
  };
  static constexpr core::DescricaoColuna kColunas[] = {
      core::ColunaChave(Coluna::Chave),
      {Coluna::Entidade, "NCHENTIDADE", core::DataType::Integer},
      {Coluna::Descricao, "TDESCRICAO", core::DataType::Text, 255},
      {Coluna::TipoMulta, "NCHTIPO_MULTA", core::DataType::Integer},
      {Coluna::DataMulta, "DDATA_MULTA", core::DataType::DateTime},
      {Coluna::NumeroMulta, "TNUMERO_MULTA", core::DataType::Text, 50},
      {Coluna::PontuacaoMulta, "NPONTUACAO_MULTA", core::DataType::Integer},
      {Coluna::ValorMulta, "NVALOR_MULTA", core::DataType::Real},
      {Coluna::LancadaFinanceiro, "LLANCADA_FINANCEIRO", core::DataType::SmallInt},
      {Coluna::Veiculo, "NCHVEICULO", core::DataType::Integer},
  };
  static_assert(core::ColunasEmOrdem(kColunas, Coluna::Veiculo));

  explicit TBD_Multas(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela, kColunas) {}

  int Chave() const { return GetInt(Coluna::Chave); }
  void SetChave(int v) { SetKey(Coluna::Chave, v); }
  int Entidade() const { return GetInt(Coluna::Entidade); }
  void SetEntidade(int v) { SetFK(Coluna::Entidade, v); }
  std::string Descricao() const { return GetStr(Coluna::Descricao); }
  void SetDescricao(std::string_view v) { SetStr(Coluna::Descricao, v); }
  int TipoMulta() const { return GetInt(Coluna::TipoMulta); }
  void SetTipoMulta(int v) { SetInt(Coluna::TipoMulta, v); }
  core::DateTime DataMulta() const { return GetDat(Coluna::DataMulta); }
  void SetDataMulta(core::DateTime v) { SetDat(Coluna::DataMulta, v); }
  std::string NumeroMulta() const { return GetStr(Coluna::NumeroMulta); }
  void SetNumeroMulta(std::string_view v) { SetStr(Coluna::NumeroMulta, v); }
  int PontuacaoMulta() const { return GetInt(Coluna::PontuacaoMulta); }
  void SetPontuacaoMulta(int v) { SetInt(Coluna::PontuacaoMulta, v); }
  double ValorMulta() const { return GetExt(Coluna::ValorMulta); }
  void SetValorMulta(double v) { SetExt(Coluna::ValorMulta, v); }
  bool LancadaFinanceiro() const { return GetBln(Coluna::LancadaFinanceiro); }
  void SetLancadaFinanceiro(bool v) { SetBln(Coluna::LancadaFinanceiro, v); }
  int Veiculo() const { return GetInt(Coluna::Veiculo); }
  void SetVeiculo(int v) { SetFK(Coluna::Veiculo, v); }

  std::string SQLPesquisa() override;
  std::string SQLMultasEntidade();
};

KVT_CLASSE_CADASTRO_FROTA(TBD_MarcasVeiculos, "TMARCAS_VEICULOS")
  std::string SQLPesquisa() override;
  std::string SQLListaMarcas();
};

KVT_CLASSE_CADASTRO_FROTA(TBD_ModelosVeiculos, "TMODELOS_VEICULOS")
  std::string SQLPesquisa() override;
  std::string SQLListaModelos();
};

KVT_CLASSE_CADASTRO_FROTA(TBD_ImpressorasNF, "TIMPRESSORASNF")
  std::string SQLListaImpressorasCupomDescontoFrota();
  std::string SQLListaImpressorasCupomBrindeFrota();
};

KVT_CLASSE_CADASTRO_FROTA(TBD_PontosCaptacaoPassageiros, "TPONTOS_CAPTACAO_PASSAGEIROS")
  std::string SQLPesquisa() override;
  std::string SQLListaPontoCaptacao();
};

KVT_CLASSE_CADASTRO_FROTA(TBD_MotivosCancelamentoViagem, "TMOTIVOS_CANCELAMENTO_VIAGEM")
  std::string SQLPesquisa() override;
  std::string SQLListaMotivos();
};

KVT_CLASSE_CADASTRO_FROTA(TBD_ComissaoFaixaDesconto, "TCOMISSAO_FAIXA_DESCONTO")
  std::string SQLPesquisa() override;
  std::string SQLListaComissaoFaixaDesconto();
  // The commission of each counted fleet posting of drivers paid by discount
  // range, and its sum per driver and range.
  std::string SQLRelatorioComissaoMotoristasDetalhado();
  std::string SQLRelatorioComissaoMotoristas();
};

KVT_CLASSE_CADASTRO_FROTA(TBD_FaixaDescontoComissao, "TFAIXAS_DESCONTO_COMISSAO")
  std::string SQLLista();
};

KVT_CLASSE_CADASTRO_FROTA(TBD_LancamentoContaCorrenteMotorista, "TLANC_CC_MOTORISTA")
  std::string SQLLancamentosDoMotorista();
};

// clang-format on
#undef KVT_CLASSE_CADASTRO_FROTA

void RegistrarCadastrosFrota(core::RegistroTabelas& registro);

}  // namespace kvt::fleet
