#pragma once
// The two account ledgers, receivables (TCONTASRECEBER) and payables
// (TCONTASPAGAR), of identical shape: one row per instalment of an account.
// TBD_Financeiro holds what both share; the account type (1 receivable,
// 2 payable) picks the ledger and the payment table the SQL texts name. The
// base instantiated by name has no type and therefore no table.

#include <memory>
#include <string>
#include <string_view>

#include "core/errors/excecoes_web_service.h"
#include "core/tables/base_tabelas_bd.h"

namespace kvt::core {
class RegistroTabelas;
}

namespace kvt::finance {

inline constexpr int kContaReceber = 1;
inline constexpr int kContaPagar = 2;

// The ledger and the payment table of an account type; an invalid type
// raises "Tipo de conta inválida".
std::string TabelaContas(int tipoConta);
std::string TabelaPagamentos(int tipoConta);
void ExigirTipoConta(int tipoConta);
// The card interest (to the cent) that the card rows of the payment row
// aliased P add to it: per interest rate, the rows' sum less that sum
// without the rate.
std::string JurosCartaoDoPagamento();

class TBD_Financeiro : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_Financeiro";

  enum class Coluna {
    NumeroConta,
    NomeConta,
    ValorConta,
    Juros,
    Desconto,
    Acrescimos,
    Total,
    Status,
    DataCadastro,
    DataVencimento,
    DataQuitacao,
    Parcela,
    Parcelas,
    GrupoConta,
    TipoCobranca,
    ContaBancaria,
    ContaPagamento,
    ValorPago,
    TipoContaPagamento,
    Observacoes,
    DocumentoOrigem,
    BoletoEmMaos,
    ChaveEntidade,
    TipoDocumentoOrigem,
    Empresa,
    DataCompetencia,
    CondicaoPagamento,
    RetencaoImpostos,
    HoraQuitacao,
  };
  static constexpr core::DescricaoColuna kColunas[] = {
      core::ColunaChave(Coluna::NumeroConta),
      {Coluna::NomeConta, "TDESCRICAO", core::DataType::Text, 120},
      {Coluna::ValorConta, "NVALOR", core::DataType::Real},
      {Coluna::Juros, "NJUROS", core::DataType::Real},
      {Coluna::Desconto, "NDESCONTO", core::DataType::Real},
      {Coluna::Acrescimos, "NACRESCIMOS", core::DataType::Real},
      {Coluna::Total, "NVALORTOTAL", core::DataType::Real},
      {Coluna::Status, "NSTATUS", core::DataType::Integer},
      {Coluna::DataCadastro, "DTCADASTRO", core::DataType::DateTime},
      {Coluna::DataVencimento, "DTVENCIMENTO", core::DataType::DateTime},
      {Coluna::DataQuitacao, "DTQUITACAO", core::DataType::DateTime},
      {Coluna::Parcela, "NPARCELA", core::DataType::Integer},
      {Coluna::Parcelas, "NQTDPARCELA", core::DataType::Integer},
      {Coluna::GrupoConta, "NGRUPOCONTA", core::DataType::Integer},
      {Coluna::TipoCobranca, "NTIPOCOBRANCA", core::DataType::Integer},
      {Coluna::ContaBancaria, "NCONTABANCARIA", core::DataType::Integer},
      {Coluna::ContaPagamento, "NCONTAPAGAMENTO", core::DataType::Integer},
      {Coluna::ValorPago, "NVALORPAGO", core::DataType::Real},
      {Coluna::TipoContaPagamento, "NTIPOCONTAPAGAMENTO", core::DataType::Integer},
      {Coluna::Observacoes, "MOBSERVACAO", core::DataType::Memo},
      {Coluna::DocumentoOrigem, "NDOCORIGEM", core::DataType::Integer},
      {Coluna::BoletoEmMaos, "LBOLETOEMMAOS", core::DataType::Text, 1},
      {Coluna::ChaveEntidade, "NCHENTIDADE", core::DataType::Integer},
      {Coluna::TipoDocumentoOrigem, "NTIPODOCORIGEM", core::DataType::Integer},
      {Coluna::Empresa, "NCHEMPRESA", core::DataType::Integer},
      {Coluna::DataCompetencia, "DTCOMPETENCIA", core::DataType::DateTime},
      {Coluna::CondicaoPagamento, "NCHCONDICAO_PAGAMENTO", core::DataType::Integer},
      {Coluna::RetencaoImpostos, "NRETENCAO_IMPOSTOS", core::DataType::Real},
      {Coluna::HoraQuitacao, "NHORA_QUITACAO", core::DataType::Real},
  };
  static_assert(core::ColunasEmOrdem(kColunas, Coluna::HoraQuitacao));

  // The base as clients instantiate it by name: no type, no table.
  explicit TBD_Financeiro(core::RequestContext& ctx);

  int TipoConta() const { return tipoConta_; }

  int NumeroConta() const { return GetInt(Coluna::NumeroConta); }
  void SetNumeroConta(int v) { SetKey(Coluna::NumeroConta, v); }
  std::string NomeConta() const { return GetStr(Coluna::NomeConta); }
  void SetNomeConta(std::string_view v) { SetStr(Coluna::NomeConta, v); }
  double ValorConta() const { return GetExt(Coluna::ValorConta); }
  void SetValorConta(double v) { SetExt(Coluna::ValorConta, v); }
  double Juros() const { return GetExt(Coluna::Juros); }
  void SetJuros(double v) { SetExt(Coluna::Juros, v); }
  double Desconto() const { return GetExt(Coluna::Desconto); }
  void SetDesconto(double v) { SetExt(Coluna::Desconto, v); }
  double Acrescimos() const { return GetExt(Coluna::Acrescimos); }
  void SetAcrescimos(double v) { SetExt(Coluna::Acrescimos, v); }
  double Total() const { return GetExt(Coluna::Total); }
  void SetTotal(double v) { SetExt(Coluna::Total, v); }
  int Status() const { return GetInt(Coluna::Status); }
  void SetStatus(int v) { SetInt(Coluna::Status, v); }
  core::DateTime DataCadastro() const { return GetDHr(Coluna::DataCadastro); }
  void SetDataCadastro(core::DateTime v) { SetDHr(Coluna::DataCadastro, v); }
  core::DateTime DataVencimento() const { return GetDat(Coluna::DataVencimento); }
  void SetDataVencimento(core::DateTime v) { SetDat(Coluna::DataVencimento, v); }
  core::DateTime DataQuitacao() const { return GetDHr(Coluna::DataQuitacao); }
  void SetDataQuitacao(core::DateTime v) { SetDHr(Coluna::DataQuitacao, v); }
  int Parcela() const { return GetInt(Coluna::Parcela); }
  void SetParcela(int v) { SetInt(Coluna::Parcela, v); }
  int Parcelas() const { return GetInt(Coluna::Parcelas); }
  void SetParcelas(int v) { SetInt(Coluna::Parcelas, v); }
  int GrupoConta() const { return GetInt(Coluna::GrupoConta); }
  void SetGrupoConta(int v) { SetFK(Coluna::GrupoConta, v); }
  int TipoCobranca() const { return GetInt(Coluna::TipoCobranca); }
  void SetTipoCobranca(int v) { SetFK(Coluna::TipoCobranca, v); }
  int ContaBancaria() const { return GetInt(Coluna::ContaBancaria); }
  void SetContaBancaria(int v) { SetFK(Coluna::ContaBancaria, v); }
  int ContaPagamento() const { return GetInt(Coluna::ContaPagamento); }
  void SetContaPagamento(int v) { SetFK(Coluna::ContaPagamento, v); }
  double ValorPago() const { return GetExt(Coluna::ValorPago); }
  void SetValorPago(double v) { SetExt(Coluna::ValorPago, v); }
  int TipoContaPagamento() const { return GetInt(Coluna::TipoContaPagamento); }
  void SetTipoContaPagamento(int v) { SetFK(Coluna::TipoContaPagamento, v); }
  std::string Observacoes() const { return GetStr(Coluna::Observacoes); }
  void SetObservacoes(std::string_view v) { SetStr(Coluna::Observacoes, v); }
  int DocumentoOrigem() const { return GetInt(Coluna::DocumentoOrigem); }
  void SetDocumentoOrigem(int v) { SetInt(Coluna::DocumentoOrigem, v); }
  bool BoletoEmMaos() const { return GetBln(Coluna::BoletoEmMaos); }
  void SetBoletoEmMaos(bool v) { SetBln(Coluna::BoletoEmMaos, v); }
  int ChaveEntidade() const { return GetInt(Coluna::ChaveEntidade); }
  void SetChaveEntidade(int v) { SetFK(Coluna::ChaveEntidade, v); }
  int TipoDocumentoOrigem() const { return GetInt(Coluna::TipoDocumentoOrigem); }
  void SetTipoDocumentoOrigem(int v) { SetInt(Coluna::TipoDocumentoOrigem, v); }
  int Empresa() const { return GetInt(Coluna::Empresa); }
  void SetEmpresa(int v) { SetInt(Coluna::Empresa, v); }
  core::DateTime DataCompetencia() const { return GetDat(Coluna::DataCompetencia); }
  void SetDataCompetencia(core::DateTime v) { SetDat(Coluna::DataCompetencia, v); }
  int CondicaoPagamento() const { return GetInt(Coluna::CondicaoPagamento); }
  void SetCondicaoPagamento(int v) { SetFK(Coluna::CondicaoPagamento, v); }
  double RetencaoImpostos() const { return GetExt(Coluna::RetencaoImpostos); }
  void SetRetencaoImpostos(double v) { SetExt(Coluna::RetencaoImpostos, v); }
  double HoraQuitacao() const { return GetExt(Coluna::HoraQuitacao); }
  void SetHoraQuitacao(double v) { SetExt(Coluna::HoraQuitacao, v); }

  // Kept only in the object. Writing takes an amount and keeps it as a
  // percentage of ValorConta (0 while ValorConta is not above 0).
  double PercentualJuros() const { return percentualJuros_; }
  void SetPercentualJuros(double valor) { percentualJuros_ = PercentualDoValor(valor); }
  double PercentualDesconto() const { return percentualDesconto_; }
  void SetPercentualDesconto(double valor) { percentualDesconto_ = PercentualDoValor(valor); }
  double PercentualAcrescimos() const { return percentualAcrescimos_; }
  void SetPercentualAcrescimos(double valor) { percentualAcrescimos_ = PercentualDoValor(valor); }
  double PercentualRetencaoImpostos() const { return percentualRetencaoImpostos_; }
  void SetPercentualRetencaoImpostos(double valor) { percentualRetencaoImpostos_ = PercentualDoValor(valor); }

  // "TBD_ContaReceber" / "TBD_ContaPagar", with "." and the method when one
  // is given; empty for any other type.
  static std::string ClasseConta(int tipoConta, std::string_view metodo);
  // The account object of the type on the row of the key (a new row for 0);
  // nullptr for any other type.
  static std::unique_ptr<TBD_Financeiro> ClasseConta(core::RequestContext& ctx, int tipoConta, int chave);

  // Refuses, unless told to ignore it, an account a document created: such
  // an account goes only when its document's posting is undone.
  bool Excluir(bool ignorarOrigem = false) override;

  // After the generic insert of an account: its first (or only) instalment
  // flags the origin document as posted. After an update, every instalment
  // does. An account that cannot be read back raises.
  template <typename Conta>
  static bool DepoisInsert(core::RequestContext& ctx, int chave);
  template <typename Conta>
  static bool DepoisUpdate(core::RequestContext& ctx, int chave);

  std::string SQLPesquisa() override;
  std::string SQLDescricao();
  std::string SQLStausConta();
  std::string SQLDocumentosOrigemConta();
  std::string SQLContasDocumento();
  std::string SQLExisteLancamento();
  std::string SQLComissaoLancadaDocumento();
  std::string SQLDesfazerLancamentoComissao();
  std::string SQLDesfazerLancamentoFrota();
  std::string SQLDesfazerLancamentoManutencaoFrota();
  std::string SQLContaPagamento();
  std::string SQLContasBancariasDistintas();
  std::string SQLContasPagasJuntas();
  std::string SQlCalcularTotaisPagamento();
  std::string SQLDadosLancamentoContaBancaria();
  std::string SQLAtualizarPagamentoJurosCartao();
  std::string SQLListaContasDocumento();
  std::string SQLListaContasPagamento();
  std::string SQLRelatorioContas();
  std::string SQLReceitasAnoPorMes();
  std::string SQLDadosCarne();
  virtual std::string SQLPagamentosConta();

  static void Registrar(core::RegistroTabelas& registro);

 protected:
  TBD_Financeiro(core::RequestContext& ctx, const char* nome, const char* tabela, int tipoConta);

 private:
  bool MarcarOrigemLancada(bool somentePrimeiraParcela);
  double PercentualDoValor(double valor) const;
  std::string Contas() const { return TabelaContas(tipoConta_); }
  std::string Pagamentos() const { return TabelaPagamentos(tipoConta_); }

  int tipoConta_ = 0;
  double percentualJuros_ = 0;
  double percentualDesconto_ = 0;
  double percentualAcrescimos_ = 0;
  double percentualRetencaoImpostos_ = 0;
};

class TBD_ContaReceber : public TBD_Financeiro {
 public:
  static constexpr const char* kNome = "TBD_ContaReceber";
  static constexpr const char* kTabela = "TCONTASRECEBER";
  explicit TBD_ContaReceber(core::RequestContext& ctx) : TBD_Financeiro(ctx, kNome, kTabela, kContaReceber) {}
  std::string SQLPagamentosConta() override;
};

class TBD_ContaPagar : public TBD_Financeiro {
 public:
  static constexpr const char* kNome = "TBD_ContaPagar";
  static constexpr const char* kTabela = "TCONTASPAGAR";
  explicit TBD_ContaPagar(core::RequestContext& ctx) : TBD_Financeiro(ctx, kNome, kTabela, kContaPagar) {}
  std::string SQLPagamentosConta() override;
};

template <typename Conta>
bool TBD_Financeiro::DepoisInsert(core::RequestContext& ctx, int chave) {
  auto conta = core::AbrirTabela<Conta>(ctx, chave);
  if (conta->Inserindo()) {
    throw core::TExcecoesWebService("Erro ao realizar tratamentos após a inserção da conta nº%d.", chave);
  }
  return conta->MarcarOrigemLancada(true);
}

template <typename Conta>
bool TBD_Financeiro::DepoisUpdate(core::RequestContext& ctx, int chave) {
  auto conta = core::AbrirTabela<Conta>(ctx, chave);
  if (conta->Inserindo()) {
    throw core::TExcecoesWebService("Erro ao realizar tratamentos após atualizar a conta nº %d.", chave);
  }
  return conta->MarcarOrigemLancada(false);
}

}  // namespace kvt::finance
