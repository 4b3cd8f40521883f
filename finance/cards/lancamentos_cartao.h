/*
 * Gives four card tables a record class each over TBaseTabelasBD, so that server code opens a row
 * by key, changes it and saves it. Two of the classes declare their columns at compile time and
 * wrap them in typed accessors; the other two hand the base just a name and a table, and their
 * fields are reached by name. The SQL methods return statement text, which callers run by a
 * "Class.Method" string with named parameters. The state that ties the operations together is the
 * settled flag of a card row and its link to an invoice closing.
 */
#pragma once
// Card instalments (TPAGAMENTOSCARTAO), card operators (TOPERADORAS_CARTAO),
// an operator's instalment options (TPARCELAS_OPERADORA_CARTAO) and the
// card invoice closings (TFECHAMENTO_FATURA_CARTAO). A card row belongs to
// a received payment (kind 1), a payment made (kind 2) or, before its
// document is settled, to an instalment of a condition document (3, 4).

#include <string>

#include "core/tables/base_tabelas_bd.h"

namespace kvt::core {
// A forward declaration is enough here, because Registrar takes the registry by reference.
class RegistroTabelas;
}

namespace kvt::finance {

// NTIPO of a card row
inline constexpr int kCartaoRecebimento = 1;
inline constexpr int kCartaoPagamento = 2;

// One row stands for one instalment: a receipt split in three has three rows, all with Parcelas 3
// and with Parcela 1, 2 and 3. TipoLancamento decides which document ChavePagamento points to, so
// the two must be set together. Efetivado closes a row to rewriting and to inclusion in another
// invoice.
class TBD_LancamentosCartao : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_LancamentosCartao";
  static constexpr const char* kTabela = "TPAGAMENTOSCARTAO";

  // The enumerators follow the order of kColunas, which is checked at compile time, so a new
  // column goes at the same position in both lists.
  enum class Coluna {
    ChaveLancamento,
    ContaBancaria,
    Parcelas,
    Parcela,
    Debito,
    ValorParcela,
    DataLancamento,
    DataPrevistaDebito,
    DataDebito,
    ChavePagamento,
    Efetivado,
    TipoLancamento,
    OperadoraCartao,
    TaxaOperadora,
    TaxaJuros,
    OperacaoBancaria,
    OperacaoBancariaEstorno,
    Empresa,
  };
  // The link to an invoice closing, NCHFECHAMENTO_FAT_CARTAO, has no entry here; the invoice code
  // reads and writes it by field name through CDS(). Efetivado is a one-character text column
  // while Debito is a small integer, although both go through GetBln and SetBln.
  static constexpr core::DescricaoColuna kColunas[] = {
      core::ColunaChave(Coluna::ChaveLancamento),
      {Coluna::ContaBancaria, "NCONTABANCARIA", core::DataType::Integer},
      {Coluna::Parcelas, "NPARCELAS", core::DataType::Integer},
      {Coluna::Parcela, "NPARCELA", core::DataType::Integer},
      {Coluna::Debito, "LDEBITO", core::DataType::SmallInt},
      {Coluna::ValorParcela, "NVALORPARCELA", core::DataType::Real},
      {Coluna::DataLancamento, "DTLANCAMENTO", core::DataType::DateTime},
      {Coluna::DataPrevistaDebito, "DTPREVISTADEBITO", core::DataType::DateTime},
      {Coluna::DataDebito, "DTDEBITO", core::DataType::DateTime},
      {Coluna::ChavePagamento, "NCHPAGAMENTO", core::DataType::Integer},
      {Coluna::Efetivado, "LEFETIVADO", core::DataType::Text, 1},
      {Coluna::TipoLancamento, "NTIPO", core::DataType::Integer},
      {Coluna::OperadoraCartao, "NCHOPERADORA_CARTAO", core::DataType::Integer},
      {Coluna::TaxaOperadora, "NTAXA_OPERADORA", core::DataType::Real},
      {Coluna::TaxaJuros, "NTAXA_JUROS", core::DataType::Real},
      {Coluna::OperacaoBancaria, "NOPERACAOBANCARIA", core::DataType::Integer},
      {Coluna::OperacaoBancariaEstorno, "NOPERACAOBANCARIA_ESTORNO", core::DataType::Integer},
      {Coluna::Empresa, "NCHEMPRESA", core::DataType::Integer},
  };
  // Names the last enumerator, so a column added after Empresa has to take its place here.
  static_assert(core::ColunasEmOrdem(kColunas, Coluna::Empresa));

  explicit TBD_LancamentosCartao(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela, kColunas) {}

  int ChaveLancamento() const { return GetInt(Coluna::ChaveLancamento); }
  void SetChaveLancamento(int v) { SetKey(Coluna::ChaveLancamento, v); }
  int ContaBancaria() const { return GetInt(Coluna::ContaBancaria); }
  void SetContaBancaria(int v) { SetFK(Coluna::ContaBancaria, v); }
  int Parcelas() const { return GetInt(Coluna::Parcelas); }
  void SetParcelas(int v) { SetInt(Coluna::Parcelas, v); }
  // Counts from 1 up to Parcelas when the row is written by UpdateLancarRecebimentoCartao.
  int Parcela() const { return GetInt(Coluna::Parcela); }
  void SetParcela(int v) { SetInt(Coluna::Parcela, v); }
  bool Debito() const { return GetBln(Coluna::Debito); }
  void SetDebito(bool v) { SetBln(Coluna::Debito, v); }
  double ValorParcela() const { return GetExt(Coluna::ValorParcela); }
  void SetValorParcela(double v) { SetExt(Coluna::ValorParcela, v); }
  core::DateTime DataLancamento() const { return GetDHr(Coluna::DataLancamento); }
  void SetDataLancamento(core::DateTime v) { SetDHr(Coluna::DataLancamento, v); }
  // Goes through the date accessors, whereas DataLancamento and DataDebito use the date-and-time
  // ones. Closing an invoice requires this day to be the same on the selected rows.
  core::DateTime DataPrevistaDebito() const { return GetDat(Coluna::DataPrevistaDebito); }
  void SetDataPrevistaDebito(core::DateTime v) { SetDat(Coluna::DataPrevistaDebito, v); }
  // Closing an invoice fills this with the invoice's due date, and undoing the invoice sets it
  // back to null.
  core::DateTime DataDebito() const { return GetDHr(Coluna::DataDebito); }
  void SetDataDebito(core::DateTime v) { SetDHr(Coluna::DataDebito, v); }
  // The key alone does not identify a document: the same number can be a payment or a condition
  // instalment, so read it along with TipoLancamento.
  int ChavePagamento() const { return GetInt(Coluna::ChavePagamento); }
  void SetChavePagamento(int v) { SetInt(Coluna::ChavePagamento, v); }
  // False while the instalment is open. Posting a receipt writes false, closing an invoice writes
  // true, and CancelFatura returns it to false.
  bool Efetivado() const { return GetBln(Coluna::Efetivado); }
  void SetEfetivado(bool v) { SetBln(Coluna::Efetivado, v); }
  int TipoLancamento() const { return GetInt(Coluna::TipoLancamento); }
  void SetTipoLancamento(int v) { SetInt(Coluna::TipoLancamento, v); }
  int OperadoraCartao() const { return GetInt(Coluna::OperadoraCartao); }
  void SetOperadoraCartao(int v) { SetFK(Coluna::OperadoraCartao, v); }
  // A percentage, not a fraction: 2.5 means 2.5%. Posting a receipt checks it against the range 0
  // to 100.
  double TaxaOperadora() const { return GetExt(Coluna::TaxaOperadora); }
  void SetTaxaOperadora(double v) { SetExt(Coluna::TaxaOperadora, v); }
  double TaxaJuros() const { return GetExt(Coluna::TaxaJuros); }
  void SetTaxaJuros(double v) { SetExt(Coluna::TaxaJuros, v); }
  int OperacaoBancaria() const { return GetInt(Coluna::OperacaoBancaria); }
  void SetOperacaoBancaria(int v) { SetFK(Coluna::OperacaoBancaria, v); }
  int OperacaoBancariaEstorno() const { return GetInt(Coluna::OperacaoBancariaEstorno); }
  void SetOperacaoBancariaEstorno(int v) { SetFK(Coluna::OperacaoBancariaEstorno, v); }
  int Empresa() const { return GetInt(Coluna::Empresa); }
  void SetEmpresa(int v) { SetFK(Coluna::Empresa, v); }

  // Takes the card data the client fills in for one instalment (account,
  // operator, instalment count and value, debit flag, fees, operations) from
  // the dataset's current row; the key, number, due date, payment and kind
  // stay the caller's.
  void CopiarDadosCartao(const core::TKVTClientDataSet& dados, int empresa);

  std::string SQLExcluirLancamentos();
  std::string SQLValorJurosPagamentoCartao();
  std::string SQLPagamentosCartao();
  // The card receipts due for deposit on HOJE (the request's day when the
  // caller gives none), oldest first.
  std::string SQLParcelasDepositar();

  static void Registrar(core::RegistroTabelas& registro);
};

// Receipt posting opens the operator named on the client's row to learn how far apart the
// instalments fall due.
class TBD_OperadorasCartao : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_OperadorasCartao";
  static constexpr const char* kTabela = "TOPERADORAS_CARTAO";

  enum class Coluna { Chave, Descricao, Ativo, Debito, Fornecedor, DiaPagamento, TaxaDebitoOperadora };
  static constexpr core::DescricaoColuna kColunas[] = {
      core::ColunaChave(Coluna::Chave),
      {Coluna::Descricao, "TDESCRICAO", core::DataType::Text, 50},
      {Coluna::Ativo, "LATIVO", core::DataType::SmallInt},
      {Coluna::Debito, "LDEBITO", core::DataType::SmallInt},
      {Coluna::Fornecedor, "NCHFORNECEDOR", core::DataType::Integer},
      {Coluna::DiaPagamento, "NDIAPAGAMENTO", core::DataType::Integer},
      {Coluna::TaxaDebitoOperadora, "NTAXA_DEBITO_OPERADORA", core::DataType::Real},
  };
  // The same compile-time order check as for the card rows, ending at this table's last column.
  static_assert(core::ColunasEmOrdem(kColunas, Coluna::TaxaDebitoOperadora));

  explicit TBD_OperadorasCartao(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela, kColunas) {}

  int Chave() const { return GetInt(Coluna::Chave); }
  void SetChave(int v) { SetKey(Coluna::Chave, v); }
  std::string Descricao() const { return GetStr(Coluna::Descricao); }
  void SetDescricao(std::string_view v) { SetStr(Coluna::Descricao, v); }
  bool Ativo() const { return GetBln(Coluna::Ativo); }
  void SetAtivo(bool v) { SetBln(Coluna::Ativo, v); }
  bool Debito() const { return GetBln(Coluna::Debito); }
  void SetDebito(bool v) { SetBln(Coluna::Debito, v); }
  int Fornecedor() const { return GetInt(Coluna::Fornecedor); }
  void SetFornecedor(int v) { SetFK(Coluna::Fornecedor, v); }
  // Used as a number of days between instalments, not as a day of the month. With 30 and a first
  // due date of 10 March, the next ones fall on 9 April and 9 May.
  int DiaPagamento() const { return GetInt(Coluna::DiaPagamento); }
  void SetDiaPagamento(int v) { SetInt(Coluna::DiaPagamento, v); }
  double TaxaDebitoOperadora() const { return GetExt(Coluna::TaxaDebitoOperadora); }
  void SetTaxaDebitoOperadora(double v) { SetExt(Coluna::TaxaDebitoOperadora, v); }

  std::string SQLListaOperadorasCartao();
  std::string SQLListaBandeiras();

  static void Registrar(core::RegistroTabelas& registro);
};

// These rows have no typed accessors. Copies are made inside the database by SQLClonarParcela
// instead of by loading and saving a record.
class TBD_ParcelasOperadoraCartao : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_ParcelasOperadoraCartao";
  static constexpr const char* kTabela = "TPARCELAS_OPERADORA_CARTAO";

  // Passes no column list to the base, unlike the two classes above.
  explicit TBD_ParcelasOperadoraCartao(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela) {}

  std::string SQLCadastro() override;
  // Takes the key of the option to copy as PARCELA_OPERADORA. ClonarParcelasOperadorasCartao runs
  // it once for each copy asked for.
  std::string SQLClonarParcela();
  std::string SQLParcelasOperadoraCartao();
  // The operator's options for a sale of VALOR, written the Brazilian way
  // ("1.000,00"): the instalment value of each, those below their minimum
  // left out.
  std::string SQLParcelasCalculadas();

  static void Registrar(core::RegistroTabelas& registro);
};

// An invoice closing of a credit-card account: the company's card
// payments of one due date closed together (TFECHAMENTO_FATURA_CARTAO);
// card rows point to it through NCHFECHAMENTO_FAT_CARTAO. Its payable is
// the one of origin kind 7 whose document is the closing.
class TBD_FechamentoFaturaCartao : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_FechamentoFaturaCartao";
  static constexpr const char* kTabela = "TFECHAMENTO_FATURA_CARTAO";
  // Keep this in step with the origin stored on payables, since it is what tells an invoice's
  // payable from others with the same document number.
  static constexpr int kOrigemFaturaCartao = 7;

  explicit TBD_FechamentoFaturaCartao(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela) {}

  // Runs ObterCampos after the base load and with the same key. The class declares no column list,
  // yet UpdateMontaFatura looks its fields up by name in CDS() on a record opened with key 0.
  void Carregar(int chave) override {
    TBaseTabelasBD::Carregar(chave);
    ObterCampos(chave);
  }

  std::string SQLPagamentosCartaoFatura();
  // Takes the closing's key as FECHAMENTO_FATURA and answers payables by CHAVE. CancelFatura opens
  // each one to check its status before deleting it.
  std::string SQLContaFechamentoFatura();

  static void Registrar(core::RegistroTabelas& registro);
};

}  // namespace kvt::finance
