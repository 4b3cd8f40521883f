#pragma once
// The bank-movement ledger (TMOVIMENTACAOBANCARIA): one row per amount that
// enters (positive) or leaves (negative) one of the company's accounts, so
// that a balance is the plain sum of its rows. NTIPOCONTAPAGAMENTO tells
// which ledger's payment a settlement movement posted (1 received, 2 made;
// NULL for transfers and loose cheques), since the payment keys of the two
// payment tables overlap.

#include <optional>
#include <string>

#include "core/tables/base_tabelas_bd.h"
#include "core/types/date_time.h"

namespace kvt::core {
class RegistroTabelas;
class RequestContext;
}  // namespace kvt::core

namespace kvt::finance {

class TBD_MovimentacoesBancarias : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_MovimentacoesBancarias";
  static constexpr const char* kTabela = "TMOVIMENTACAOBANCARIA";

  enum class Coluna {
    Chave,
    DataLancamento,
    DataMovimentacao,
    ValorMovimentacao,
    TipoMovimentacao,
    ChaveTipoPagamento,
    ChavePagamento,
    Descricao,
    ChaveCheque,
    ChaveContaBancaria,
    Sequencia,
    Estorno,
    OperacaoBancaria,
    MovimentacaoTransferenciaOrigem,
    TipoContaPagamento,
    MovimentacaoTaxa,
  };
  static constexpr core::DescricaoColuna kColunas[] = {
      core::ColunaChave(Coluna::Chave),
      {Coluna::DataLancamento, "DDATALANCAMENTO", core::DataType::DateTime},
      {Coluna::DataMovimentacao, "DDATAMOVIMENTACAO", core::DataType::DateTime},
      {Coluna::ValorMovimentacao, "NVALORMOVIMENTACAO", core::DataType::Real},
      {Coluna::TipoMovimentacao, "NTIPO", core::DataType::Integer},
      {Coluna::ChaveTipoPagamento, "NTIPOPAGAMENTO", core::DataType::Integer},
      {Coluna::ChavePagamento, "NCHPAGAMENTO", core::DataType::Integer},
      {Coluna::Descricao, "TDESCRICAO", core::DataType::Text, 120},
      {Coluna::ChaveCheque, "NCHEQUE", core::DataType::Integer},
      {Coluna::ChaveContaBancaria, "NCONTABANCARIA", core::DataType::Integer},
      {Coluna::Sequencia, "NSEQUENCIA", core::DataType::Integer},
      {Coluna::Estorno, "LESTORNO", core::DataType::Text, 1},
      {Coluna::OperacaoBancaria, "NOPERACAOBANCARIA", core::DataType::Integer},
      {Coluna::MovimentacaoTransferenciaOrigem, "NCHMOVIMENTACAO_TRANSF_ORIGEM", core::DataType::Integer},
      {Coluna::TipoContaPagamento, "NTIPOCONTAPAGAMENTO", core::DataType::Integer},
      {Coluna::MovimentacaoTaxa, "NCHMOVIMENTACAO_TAXA", core::DataType::Integer},
  };
  static_assert(core::ColunasEmOrdem(kColunas, Coluna::MovimentacaoTaxa));

  explicit TBD_MovimentacoesBancarias(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela, kColunas) {}

  int Chave() const { return GetInt(Coluna::Chave); }
  void SetChave(int v) { SetKey(Coluna::Chave, v); }
  core::DateTime DataLancamento() const { return GetDHr(Coluna::DataLancamento); }
  void SetDataLancamento(core::DateTime v) { SetDHr(Coluna::DataLancamento, v); }
  core::DateTime DataMovimentacao() const { return GetDHr(Coluna::DataMovimentacao); }
  void SetDataMovimentacao(core::DateTime v) { SetDHr(Coluna::DataMovimentacao, v); }
  double ValorMovimentacao() const { return GetExt(Coluna::ValorMovimentacao); }
  void SetValorMovimentacao(double v) { SetExt(Coluna::ValorMovimentacao, v); }
  int TipoMovimentacao() const { return GetInt(Coluna::TipoMovimentacao); }
  void SetTipoMovimentacao(int v) { SetInt(Coluna::TipoMovimentacao, v); }
  int ChaveTipoPagamento() const { return GetInt(Coluna::ChaveTipoPagamento); }
  void SetChaveTipoPagamento(int v) { SetFK(Coluna::ChaveTipoPagamento, v); }
  int ChavePagamento() const { return GetInt(Coluna::ChavePagamento); }
  void SetChavePagamento(int v) { SetFK(Coluna::ChavePagamento, v); }
  std::string Descricao() const { return GetStr(Coluna::Descricao); }
  void SetDescricao(std::string_view v) { SetStr(Coluna::Descricao, v); }
  int ChaveCheque() const { return GetInt(Coluna::ChaveCheque); }
  void SetChaveCheque(int v) { SetFK(Coluna::ChaveCheque, v); }
  int ChaveContaBancaria() const { return GetInt(Coluna::ChaveContaBancaria); }
  void SetChaveContaBancaria(int v) { SetFK(Coluna::ChaveContaBancaria, v); }
  int Sequencia() const { return GetInt(Coluna::Sequencia); }
  void SetSequencia(int v) { SetInt(Coluna::Sequencia, v); }
  bool Estorno() const { return GetBln(Coluna::Estorno); }
  void SetEstorno(bool v) { SetBln(Coluna::Estorno, v); }
  int OperacaoBancaria() const { return GetInt(Coluna::OperacaoBancaria); }
  void SetOperacaoBancaria(int v) { SetFK(Coluna::OperacaoBancaria, v); }
  int MovimentacaoTransferenciaOrigem() const { return GetInt(Coluna::MovimentacaoTransferenciaOrigem); }
  void SetMovimentacaoTransferenciaOrigem(int v) { SetFK(Coluna::MovimentacaoTransferenciaOrigem, v); }
  int TipoContaPagamento() const { return GetInt(Coluna::TipoContaPagamento); }
  void SetTipoContaPagamento(int v) { SetFK(Coluna::TipoContaPagamento, v); }
  // Set on fee rows only: the movement whose bank operation charged the fee,
  // so that deleting or reversing a movement takes its fee along.
  int MovimentacaoTaxa() const { return GetInt(Coluna::MovimentacaoTaxa); }
  void SetMovimentacaoTaxa(int v) { SetFK(Coluna::MovimentacaoTaxa, v); }

  // The movements that posted the payments of the accounts CONTAS of the
  // ledger TIPO: those the row's NTIPOCONTAPAGAMENTO gives to that ledger,
  // unlinked fees included (a linked fee goes with its movement); rows
  // written before that column by their direction.
  std::string SQLLocalizarMovimentacaoPelasContas();

  // The two sides of a transfer: the credit row points to the debit row.
  std::string SQLMovimentacaoETransferencia();
  std::string SQLMovimentacaoTransferenciaOrigem();
  std::string SQLMovimentacaoTransferenciaDestino();
  // Statements, period totals, balances and the forecast of the accounts
  // CONTAS_BANCARIAS (whole numbers separated by commas) over the period
  // DATA_INICIAL..DATA_FINAL (whole days).
  std::string SQLExibirMovimentacoes();
  std::string SQLMovimentacoes();
  std::string SQLMovimentacoesPrevista();
  std::string SQLSaldoContaBancaria();
  std::string SQLSaldoBanco();

  static void Registrar(core::RegistroTabelas& registro);
};

// One movement row as a writer of the ledger gives it. A field left empty
// (nullopt, or 0 for the transfer origin) is not written at all.
struct NovaMovimentacao {
  core::DateTime data;
  double valor = 0;
  int tipo = 0;
  int tipoPagamento = 0;
  std::string descricao;
  int contaBancaria = 0;
  std::optional<int> cheque;
  int pagamento = 0;
  int operacao = 0;
  std::optional<bool> estorno;
  int origemTransferencia = 0;
  int tipoContaPagamento = 0;
  int movimentacaoTaxa = 0;  // fee rows: the movement the fee belongs to
};

// Inserts the row; a refused save raises "Ocorreu um erro ao gravar a
// movimentação bancária.". Answers the new row's key.
int GravarMovimentacao(core::RequestContext& ctx, const NovaMovimentacao& m);

// True when the movement is either side of a transfer (a credit naming
// its debit, or a debit some credit names).
bool MovimentacaoDeTransferencia(core::RequestContext& ctx, int chaveMovimentacao);

// Locks the card instalment's row for the rest of the open transaction and
// answers whether it is deposited (as the last committed write left it).
bool TravarParcelaCartaoDepositada(core::RequestContext& ctx, int parcela);

}  // namespace kvt::finance
