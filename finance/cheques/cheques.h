#pragma once
// Cheques (TCHEQUES): issued by the company (kind 1), received (2), a third
// party's (3), received post-dated and kept on a condition document's
// instalment before settlement (4, or 5 for the other condition type).

#include <string>

#include "core/tables/base_tabelas_bd.h"

namespace kvt::core {
class RegistroTabelas;
}

namespace kvt::finance {

class TBD_Cheques : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_Cheques";
  static constexpr const char* kTabela = "TCHEQUES";

  enum class Coluna {
    ChaveCheque,
    Titular,
    NumeroCheque,
    DataLancamento,
    DataDeposito,
    DataDepositado,
    TipoLancamento,
    ChavePagamento,
    Observacoes,
    ValorCheque,
    ContaBancariaDepositado,
    CcCheque,
    AgenciaCheque,
    BancoCheque,
    CpfCGCTitular,
    Status,
    DataDevolvido,
    TipoPagamentoCheque,
  };
  static constexpr core::DescricaoColuna kColunas[] = {
      core::ColunaChave(Coluna::ChaveCheque),
      {Coluna::Titular, "TTITULAR", core::DataType::Text, 120},
      {Coluna::NumeroCheque, "TNUMEROCHEQUE", core::DataType::Text, 20},
      {Coluna::DataLancamento, "DTLANCAMENTO", core::DataType::DateTime},
      {Coluna::DataDeposito, "DTDEPOSITO", core::DataType::DateTime},
      {Coluna::DataDepositado, "DTDEPOSITADO", core::DataType::DateTime},
      {Coluna::TipoLancamento, "NTIPO", core::DataType::Integer},
      {Coluna::ChavePagamento, "NCHPAGAMENTO", core::DataType::Integer},
      {Coluna::Observacoes, "MOBSERVACOES", core::DataType::Memo},
      {Coluna::ValorCheque, "NVALORCHEQUE", core::DataType::Real},
      {Coluna::ContaBancariaDepositado, "NCONTABANCARIADEPOSITADO", core::DataType::Integer},
      {Coluna::CcCheque, "TCONTACORRENTECHEQUE", core::DataType::Text, 40},
      {Coluna::AgenciaCheque, "TAGENCIACHEQUE", core::DataType::Text, 20},
      {Coluna::BancoCheque, "NBANCOCHEQUE", core::DataType::Integer},
      {Coluna::CpfCGCTitular, "TCGCTITULAR", core::DataType::Text, 20},
      {Coluna::Status, "NSTATUS", core::DataType::Integer},
      {Coluna::DataDevolvido, "DDATADEVOLVIDO", core::DataType::DateTime},
      {Coluna::TipoPagamentoCheque, "NCHTIPOPAGAMENTO", core::DataType::Integer},
  };
  static_assert(core::ColunasEmOrdem(kColunas, Coluna::TipoPagamentoCheque));

  explicit TBD_Cheques(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela, kColunas) {}

  int ChaveCheque() const { return GetInt(Coluna::ChaveCheque); }
  void SetChaveCheque(int v) { SetKey(Coluna::ChaveCheque, v); }
  std::string Titular() const { return GetStr(Coluna::Titular); }
  void SetTitular(std::string_view v) { SetStr(Coluna::Titular, v); }
  std::string NumeroCheque() const { return GetStr(Coluna::NumeroCheque); }
  void SetNumeroCheque(std::string_view v) { SetStr(Coluna::NumeroCheque, v); }
  core::DateTime DataLancamento() const { return GetDHr(Coluna::DataLancamento); }
  void SetDataLancamento(core::DateTime v) { SetDHr(Coluna::DataLancamento, v); }
  core::DateTime DataDeposito() const { return GetDat(Coluna::DataDeposito); }
  void SetDataDeposito(core::DateTime v) { SetDat(Coluna::DataDeposito, v); }
  core::DateTime DataDepositado() const { return GetDHr(Coluna::DataDepositado); }
  void SetDataDepositado(core::DateTime v) { SetDHr(Coluna::DataDepositado, v); }
  int TipoLancamento() const { return GetInt(Coluna::TipoLancamento); }
  void SetTipoLancamento(int v) { SetInt(Coluna::TipoLancamento, v); }
  int ChavePagamento() const { return GetInt(Coluna::ChavePagamento); }
  void SetChavePagamento(int v) { SetInt(Coluna::ChavePagamento, v); }
  std::string Observacoes() const { return GetStr(Coluna::Observacoes); }
  void SetObservacoes(std::string_view v) { SetStr(Coluna::Observacoes, v); }
  double ValorCheque() const { return GetExt(Coluna::ValorCheque); }
  void SetValorCheque(double v) { SetExt(Coluna::ValorCheque, v); }
  int ContaBancariaDepositado() const { return GetInt(Coluna::ContaBancariaDepositado); }
  void SetContaBancariaDepositado(int v) { SetInt(Coluna::ContaBancariaDepositado, v); }
  std::string CcCheque() const { return GetStr(Coluna::CcCheque); }
  void SetCcCheque(std::string_view v) { SetStr(Coluna::CcCheque, v); }
  std::string AgenciaCheque() const { return GetStr(Coluna::AgenciaCheque); }
  void SetAgenciaCheque(std::string_view v) { SetStr(Coluna::AgenciaCheque, v); }
  int BancoCheque() const { return GetInt(Coluna::BancoCheque); }
  void SetBancoCheque(int v) { SetFK(Coluna::BancoCheque, v); }
  std::string CpfCGCTitular() const { return GetStr(Coluna::CpfCGCTitular); }
  void SetCpfCGCTitular(std::string_view v) { SetStr(Coluna::CpfCGCTitular, v); }
  int Status() const { return GetInt(Coluna::Status); }
  void SetStatus(int v) { SetInt(Coluna::Status, v); }
  core::DateTime DataDevolvido() const { return GetDHr(Coluna::DataDevolvido); }
  void SetDataDevolvido(core::DateTime v) { SetDHr(Coluna::DataDevolvido, v); }
  int TipoPagamentoCheque() const { return GetInt(Coluna::TipoPagamentoCheque); }
  void SetTipoPagamentoCheque(int v) { SetFK(Coluna::TipoPagamentoCheque, v); }

  // Every column; CHAVE, the kinds TIPO (a key list) and, with NOVO, only
  // the pending or returned cheques of those kinds tied to no payment: the
  // ones that can be handed on as payment.
  std::string SQLCadastro() override;
  // The search screen; EMITIDOS true lists the company's own cheques only,
  // false every other kind. CONTA.RETORNO (the account the cheque's payment
  // settled) is there for search conditions.
  std::string SQLPesquisa() override;
  std::string SQLContaCheque();
  std::string SQLDataDepositoCheque();
  // The cheque report by one of its dates (TIPO_DATA 0 registered,
  // 1 depositable, 2 deposited, 3 returned), SOMENTE_PENDENTES for those
  // never deposited; cheques without a bank or deposit account are listed.
  std::string SQLRelatorio();
  // The cheque's bank movements, newest first.
  std::string SQLUltimasMovimentacoesBancaria();
  std::string SQLExcluirCheques();
  // Frees the cheques of the kinds TIPOS (a key list) tied to the payment
  // row PAGAMENTO, so that they can be given as payment again.
  std::string SQLLiberarChequesPagamento();

  static void Registrar(core::RegistroTabelas& registro);
};

// Refuses a cheque key that names no cheque.
void ExigirCheque(core::RequestContext& ctx, int chaveCheque);

}  // namespace kvt::finance
