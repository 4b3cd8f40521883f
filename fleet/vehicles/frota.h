/*
 * Maps the fleet tables to classes over TBaseTabelasBD, which holds the field values and does the
 * reading and writing. TBD_Frota and TBD_LancamentosFrota describe their columns in an enum and a
 * matching table, and their typed accessors pass the enum value to the base. The smaller classes
 * give the base only a name and a table. The SQL methods return statement text built from the
 * request's parameters, and RegistrarVeiculos makes the classes and their named statements known
 * to the registry.
 */
#pragma once
// The vehicle fleet: vehicles, their postings (every use of a vehicle or
// fleet expense, every verified trip of a trip sheet), posting reasons,
// parts and services, maintenance jobs with their items, and vehicle
// documents.

#include <string>
#include <string_view>

#include "core/tables/base_tabelas_bd.h"

namespace kvt::core {
// A forward declaration is enough, as RegistrarVeiculos takes the registry by reference.
class RegistroTabelas;
}

namespace kvt::fleet {

// A vehicle with the defaults used for its expenses, revenues, fines and maintenance. The
// situation, owner and service interval that the statements use have no accessor here; they are
// read only inside SQL.
class TBD_Frota : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_Frota";
  static constexpr const char* kTabela = "TFROTA";

  // The values name columns independently of their database names. Their order matters, because
  // the assertion below ties it to the order of kColunas.
  enum class Coluna {
    Chave,
    Descricao,
    Placa,
    GrupoContaPadraoDespesa,
    GrupoContaPadraoReceitas,
    MotivoUtilizacaoPadrao,
    TipoPagamentoDespesa,
    KM,
    GrupoContaPadraoManutencoes,
    Empresa,
    FornecedorPadraoDespesas,
    GrupoContaPadraoMultas,
  };
  // Pairs each enum value with its database column and type; the number after a text type is its
  // length, so a plate has 8 characters. The base constructor receives this array, whose static
  // storage outlives every object of the class.
  static constexpr core::DescricaoColuna kColunas[] = {
      core::ColunaChave(Coluna::Chave),
      {Coluna::Descricao, "TDESCRICAO", core::DataType::Text, 80},
      {Coluna::Placa, "TPLACA", core::DataType::Text, 8},
      {Coluna::GrupoContaPadraoDespesa, "NCHGRUPOCONTA_DESPESAS", core::DataType::Integer},
      {Coluna::GrupoContaPadraoReceitas, "NCHGRUPOCONTA_RECEITAS", core::DataType::Integer},
      {Coluna::MotivoUtilizacaoPadrao, "NCHMOTIVO_UTILIZACAO_PADRAO", core::DataType::Integer},
      {Coluna::TipoPagamentoDespesa, "NCHTIPOPAGAMENTO_DESPESAS", core::DataType::Integer},
      {Coluna::KM, "NKM", core::DataType::Integer},
      {Coluna::GrupoContaPadraoManutencoes, "NCHGRUPOCONTA_MANUTENCOES", core::DataType::Integer},
      {Coluna::Empresa, "NCHEMPRESA", core::DataType::Integer},
      {Coluna::FornecedorPadraoDespesas, "NCHENTIDADE_DESPESAS_PADRAO", core::DataType::Integer},
      {Coluna::GrupoContaPadraoMultas, "NCHGRUPOCONTA_MULTAS", core::DataType::Integer},
  };
  // Stops the build when the array and the enum drift apart. A new column goes at the same
  // position in both, and if it is added at the end this argument has to name it.
  static_assert(core::ColunasEmOrdem(kColunas, Coluna::GrupoContaPadraoMultas));

  explicit TBD_Frota(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela, kColunas) {}

  int Chave() const { return GetInt(Coluna::Chave); }
  // The key has a setter of its own, SetKey, while links to other tables go through SetFK and
  // plain numbers through SetInt. A new accessor should pick the setter by the column's role,
  // since all three take an int.
  void SetChave(int v) { SetKey(Coluna::Chave, v); }
  std::string Descricao() const { return GetStr(Coluna::Descricao); }
  void SetDescricao(std::string_view v) { SetStr(Coluna::Descricao, v); }
  std::string Placa() const { return GetStr(Coluna::Placa); }
  void SetPlaca(std::string_view v) { SetStr(Coluna::Placa, v); }
  int GrupoContaPadraoDespesa() const { return GetInt(Coluna::GrupoContaPadraoDespesa); }
  void SetGrupoContaPadraoDespesa(int v) { SetFK(Coluna::GrupoContaPadraoDespesa, v); }
  int GrupoContaPadraoReceitas() const { return GetInt(Coluna::GrupoContaPadraoReceitas); }
  void SetGrupoContaPadraoReceitas(int v) { SetFK(Coluna::GrupoContaPadraoReceitas, v); }
  int MotivoUtilizacaoPadrao() const { return GetInt(Coluna::MotivoUtilizacaoPadrao); }
  void SetMotivoUtilizacaoPadrao(int v) { SetFK(Coluna::MotivoUtilizacaoPadrao, v); }
  int TipoPagamentoDespesa() const { return GetInt(Coluna::TipoPagamentoDespesa); }
  void SetTipoPagamentoDespesa(int v) { SetFK(Coluna::TipoPagamentoDespesa, v); }
  // The reading stored on the vehicle itself. TBD_LancamentosFrota::SQLKMfinalVeiculo gets its
  // figure from the postings instead, so the two can differ.
  int KM() const { return GetInt(Coluna::KM); }
  void SetKM(int v) { SetInt(Coluna::KM, v); }
  int GrupoContaPadraoManutencoes() const { return GetInt(Coluna::GrupoContaPadraoManutencoes); }
  void SetGrupoContaPadraoManutencoes(int v) { SetFK(Coluna::GrupoContaPadraoManutencoes, v); }
  int Empresa() const { return GetInt(Coluna::Empresa); }
  void SetEmpresa(int v) { SetFK(Coluna::Empresa, v); }
  int FornecedorPadraoDespesas() const { return GetInt(Coluna::FornecedorPadraoDespesas); }
  void SetFornecedorPadraoDespesas(int v) { SetFK(Coluna::FornecedorPadraoDespesas, v); }
  int GrupoContaPadraoMultas() const { return GetInt(Coluna::GrupoContaPadraoMultas); }
  void SetGrupoContaPadraoMultas(int v) { SetFK(Coluna::GrupoContaPadraoMultas, v); }

  std::string SQLPesquisa() override;
  std::string SQLListaVeiculos();
  std::string SQLDescricaoVeiculo();
  // This lookup and the two after it take the vehicle key as CARRO, not as VEICULO like
  // SQLDescricaoVeiculo.
  std::string SQLGrupoContaPadraoDespesas();
  std::string SQLGrupoContaPadraoReceitas();
  std::string SQLGrupoContaPadraoMultas();
  // Lists payables whose origin type is 2, narrowed by DOC, by the pair DATA_INI and DATA_FIM, and
  // by the status flags QUITADAS, ABERTAS and VENCIDAS, which only work when all three are sent.
  std::string SQLDespesasFrota();
  // SITUACAO is read without a check for its presence, so the caller has to supply it.
  std::string SQLRelacaoCarros();
  std::string SQLImpressaoLancamentoFrota();
  std::string SQLListaCaptadores();
};

// One posting of a vehicle. NTIPO_LANCAMENTO gives its direction: the listings treat 1 as credit
// and 2 as debit and show everything but 1 with the sign reversed, so the stored value carries no
// direction of its own. Partner, third-party trip and commission columns are used by the
// statements but have no accessor here.
class TBD_LancamentosFrota : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_LancamentosFrota";
  // Also the key under which RegistrarVeiculos registers LLANCADO_FINANCEIRO as a state column.
  static constexpr const char* kTabela = "TLANCAMENTO_FROTA";

  enum class Coluna {
    Chave,
    Funcionario,
    NomeFuncionario,
    Veiculo,
    Motivo,
    TipoLancamento,
    DataHoraLancamento,
    DataInicial,
    DataFinal,
    Valor,
    KMinicial,
    KMfinal,
    Observacoes,
    LancadoFinanceiro,
    PossuiComprovante,
    Destino,
    FuncionarioCaptador,
    ChaveCliente,
    DescricaoCliente,
    Origem,
    ValorPedagio,
    EstadoDestino,
    CidadeDestino,
    TipoApuracaoViagem,
    ValorViagem,
    PercentualDesconto,
    CaptacaoExterna,
  };
  // Yes/no columns are stored in two ways: LLANCADO_FINANCEIRO and LPOSSUI_COMPROVANTE as one
  // character, LCAPTACAO_EXTERNA as a small integer. SQL text has to compare the first kind with
  // 'T' and the second with a number. Note also that TDESTINO holds 100 characters but TORIGEM
  // 250.
  static constexpr core::DescricaoColuna kColunas[] = {
      core::ColunaChave(Coluna::Chave),
      {Coluna::Funcionario, "NCHFUNCIONARIO", core::DataType::Integer},
      {Coluna::NomeFuncionario, "TDESCRICAO", core::DataType::Text, 250},
      {Coluna::Veiculo, "NCHVEICULO", core::DataType::Integer},
      {Coluna::Motivo, "NCHMOTIVO_FROTA", core::DataType::Integer},
      {Coluna::TipoLancamento, "NTIPO_LANCAMENTO", core::DataType::Integer},
      {Coluna::DataHoraLancamento, "DDATAHORA_LANCAMENTO", core::DataType::DateTime},
      {Coluna::DataInicial, "DDATA_INICIAL", core::DataType::DateTime},
      {Coluna::DataFinal, "DDATA_FINAL", core::DataType::DateTime},
      {Coluna::Valor, "NVALOR", core::DataType::Real},
      {Coluna::KMinicial, "NKM_INICIAL", core::DataType::Integer},
      {Coluna::KMfinal, "NKM_FINAL", core::DataType::Integer},
      {Coluna::Observacoes, "MOBSERVACOES", core::DataType::Memo},
      {Coluna::LancadoFinanceiro, "LLANCADO_FINANCEIRO", core::DataType::Text, 1},
      {Coluna::PossuiComprovante, "LPOSSUI_COMPROVANTE", core::DataType::Text, 1},
      {Coluna::Destino, "TDESTINO", core::DataType::Text, 100},
      {Coluna::FuncionarioCaptador, "NCHFUNCIONARIO_CAPTACAO", core::DataType::Integer},
      {Coluna::ChaveCliente, "NCHCLIENTE", core::DataType::Integer},
      {Coluna::DescricaoCliente, "TDESCRICAO_CLIENTE", core::DataType::Text, 250},
      {Coluna::Origem, "TORIGEM", core::DataType::Text, 250},
      {Coluna::ValorPedagio, "NVALOR_PEDAGIO", core::DataType::Real},
      {Coluna::EstadoDestino, "NCHESTADO_DESTINO", core::DataType::Integer},
      {Coluna::CidadeDestino, "NCHCIDADE_DESTINO", core::DataType::Integer},
      {Coluna::TipoApuracaoViagem, "NCHTIPO_APURACAO_VIAGEM", core::DataType::Integer},
      {Coluna::ValorViagem, "NVALOR_VIAGEM", core::DataType::Real},
      {Coluna::PercentualDesconto, "NPERCENTUAL_DESCONTO", core::DataType::Real},
      {Coluna::CaptacaoExterna, "LCAPTACAO_EXTERNA", core::DataType::SmallInt},
  };
  // As in TBD_Frota, the last enum value has to be named here, so appending a column means
  // changing the enum, the array and this line.
  static_assert(core::ColunasEmOrdem(kColunas, Coluna::CaptacaoExterna));

  explicit TBD_LancamentosFrota(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela, kColunas) {}

  int Chave() const { return GetInt(Coluna::Chave); }
  void SetChave(int v) { SetKey(Coluna::Chave, v); }
  int Funcionario() const { return GetInt(Coluna::Funcionario); }
  void SetFuncionario(int v) { SetFK(Coluna::Funcionario, v); }
  // Stored in TDESCRICAO, which in this table is the driver's name and not a description of the
  // posting; the statements return it as MOTORISTA. It is a separate field from the Funcionario
  // key, so setting one does not set the other.
  std::string NomeFuncionario() const { return GetStr(Coluna::NomeFuncionario); }
  void SetNomeFuncionario(std::string_view v) { SetStr(Coluna::NomeFuncionario, v); }
  int Veiculo() const { return GetInt(Coluna::Veiculo); }
  void SetVeiculo(int v) { SetFK(Coluna::Veiculo, v); }
  int Motivo() const { return GetInt(Coluna::Motivo); }
  void SetMotivo(int v) { SetFK(Coluna::Motivo, v); }
  int TipoLancamento() const { return GetInt(Coluna::TipoLancamento); }
  void SetTipoLancamento(int v) { SetInt(Coluna::TipoLancamento, v); }
  core::DateTime DataHoraLancamento() const { return GetDHr(Coluna::DataHoraLancamento); }
  void SetDataHoraLancamento(core::DateTime v) { SetDHr(Coluna::DataHoraLancamento, v); }
  // The start of use decides which period a posting belongs to in the listings and averages. It
  // carries a time of day, which is why those filters compare with the day after the end date.
  core::DateTime DataInicial() const { return GetDHr(Coluna::DataInicial); }
  void SetDataInicial(core::DateTime v) { SetDHr(Coluna::DataInicial, v); }
  core::DateTime DataFinal() const { return GetDHr(Coluna::DataFinal); }
  void SetDataFinal(core::DateTime v) { SetDHr(Coluna::DataFinal, v); }
  // The amount that listings, averages and partner commissions are computed from. ValorViagem is a
  // separate column that the statements of this class do not read.
  double Valor() const { return GetExt(Coluna::Valor); }
  void SetValor(double v) { SetExt(Coluna::Valor, v); }
  int KMinicial() const { return GetInt(Coluna::KMinicial); }
  void SetKMinicial(int v) { SetInt(Coluna::KMinicial, v); }
  int KMfinal() const { return GetInt(Coluna::KMfinal); }
  void SetKMfinal(int v) { SetInt(Coluna::KMfinal, v); }
  std::string Observacoes() const { return GetStr(Coluna::Observacoes); }
  // The text is read with GetStr like any other but has to be written with SetMemo, because the
  // column is a memo.
  void SetObservacoes(std::string_view v) { SetMemo(Coluna::Observacoes, v); }
  // Tells whether the posting has gone to finance. RegistrarVeiculos ties the column to
  // LancarDocumentoFinanceiro, so it reflects the state of the finance documents and is not an
  // ordinary field to edit.
  bool LancadoFinanceiro() const { return GetBln(Coluna::LancadoFinanceiro); }
  void SetLancadoFinanceiro(bool v) { SetBln(Coluna::LancadoFinanceiro, v); }
  bool PossuiComprovante() const { return GetBln(Coluna::PossuiComprovante); }
  void SetPossuiComprovante(bool v) { SetBln(Coluna::PossuiComprovante, v); }
  std::string Destino() const { return GetStr(Coluna::Destino); }
  void SetDestino(std::string_view v) { SetStr(Coluna::Destino, v); }
  int FuncionarioCaptador() const { return GetInt(Coluna::FuncionarioCaptador); }
  void SetFuncionarioCaptador(int v) { SetFK(Coluna::FuncionarioCaptador, v); }
  int ChaveCliente() const { return GetInt(Coluna::ChaveCliente); }
  void SetChaveCliente(int v) { SetFK(Coluna::ChaveCliente, v); }
  std::string DescricaoCliente() const { return GetStr(Coluna::DescricaoCliente); }
  void SetDescricaoCliente(std::string_view v) { SetStr(Coluna::DescricaoCliente, v); }
  std::string Origem() const { return GetStr(Coluna::Origem); }
  void SetOrigem(std::string_view v) { SetStr(Coluna::Origem, v); }
  double ValorPedagio() const { return GetExt(Coluna::ValorPedagio); }
  void SetValorPedagio(double v) { SetExt(Coluna::ValorPedagio, v); }
  int EstadoDestino() const { return GetInt(Coluna::EstadoDestino); }
  void SetEstadoDestino(int v) { SetFK(Coluna::EstadoDestino, v); }
  int CidadeDestino() const { return GetInt(Coluna::CidadeDestino); }
  void SetCidadeDestino(int v) { SetFK(Coluna::CidadeDestino, v); }
  int TipoApuracaoViagem() const { return GetInt(Coluna::TipoApuracaoViagem); }
  void SetTipoApuracaoViagem(int v) { SetFK(Coluna::TipoApuracaoViagem, v); }
  double ValorViagem() const { return GetExt(Coluna::ValorViagem); }
  void SetValorViagem(double v) { SetExt(Coluna::ValorViagem, v); }
  double PercentualDesconto() const { return GetExt(Coluna::PercentualDesconto); }
  void SetPercentualDesconto(double v) { SetExt(Coluna::PercentualDesconto, v); }
  // Uses the same GetBln and SetBln as the one-character flags although the column is a small
  // integer, so callers need not know how it is stored.
  bool CaptacaoExterna() const { return GetBln(Coluna::CaptacaoExterna); }
  void SetCaptacaoExterna(bool v) { SetBln(Coluna::CaptacaoExterna, v); }

  std::string SQLPesquisa() override;
  // VEICULO is optional; without it the answer is the highest reading of the whole fleet.
  std::string SQLKMfinalVeiculo();
  // Takes TIPO and DOCUMENTO, where DOCUMENTO is the key of the posting.
  std::string SQLContaLancamento();
  // DATA_INI and DATA_FIM are optional here and in SQLFrotaMediaPorPeriodo, and both methods
  // return one row per day.
  std::string SQLFrotaMediaPorDia();
  std::string SQLFrotaMediaPorPeriodo();
  std::string SQLFrotaRegistroViagens();
  std::string SQLFrotaRegistroViagensSituacao();
  std::string SQLGetViagemPlanilha();
  std::string SQLLocalizarLancamentoViagem();
  // Unlike the averages, this one cannot do without DATA_INI and DATA_FIM.
  std::string SQLComissaoParceiros();
};

// Passes no column table to the base, so it has no typed accessors; the statement below is all it
// adds.
class TBD_MotivosFrota : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_MotivosFrota";
  static constexpr const char* kTabela = "TMOTIVOS_FROTA";
  explicit TBD_MotivosFrota(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela) {}
  std::string SQLListaMotivosFrota();
};

class TBD_PecasServicosFrota : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_PecasServicosFrota";
  static constexpr const char* kTabela = "TPECAS_SERVICOS_FROTA";
  explicit TBD_PecasServicosFrota(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela) {}
  std::string SQLPesquisa() override;
};

class TBD_ManutencoesFrota : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_ManutencoesFrota";
  static constexpr const char* kTabela = "TMANUTENCOES_FROTA";
  explicit TBD_ManutencoesFrota(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela) {}
  // Its columns are reached by name: the row of the key is read whole.
  void Carregar(int chave) override {
    // The base load runs first, then ObterCampos fetches the fields for the same key. As the class
    // has no column table, leaving out the second call would take away the whole-row read that
    // access by name depends on.
    TBaseTabelasBD::Carregar(chave);
    ObterCampos(chave);
  }
  std::string SQLPesquisa() override;
};

// The parts and services used in one maintenance job, tied to it by NCHMANUTENCAO_FROTA.
// MANUTENCAO is optional for SQLCadastro but required by the other two statements.
class TBD_ItensManutencao : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_ItensManutencao";
  static constexpr const char* kTabela = "TITENS_MANUTENCAO";
  explicit TBD_ItensManutencao(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela) {}
  std::string SQLCadastro() override;
  std::string SQLListaItensManutencao();
  // Needs PECA_SERVICO as well as MANUTENCAO, which serves only to find the supplier. The latest
  // price is in the first row.
  std::string SQLUltimoPrecoPraticado();
};

// Documents belong to a vehicle through NCHVEICULO; an optional VEICULO limits SQLCadastro to one
// vehicle's documents.
class TBD_DocsVeiculo : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_DocsVeiculo";
  static constexpr const char* kTabela = "TDOCS_VEICULO";
  explicit TBD_DocsVeiculo(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela) {}
  std::string SQLCadastro() override;
};

// Adds the classes above and their named statements to the registry, and marks the posted flag of
// postings and maintenance jobs as a state column.
void RegistrarVeiculos(core::RegistroTabelas& registro);

}  // namespace kvt::fleet
