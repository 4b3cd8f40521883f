/*
 * Gives typed access to the rows of a document's condition and of its instalments, and names the
 * SQL statements on them and on the link table. Each accessor passes an enum member to the base
 * class, which finds the database column through kColunas. The SQL methods return text, which
 * Registrar publishes under the class name for the rest of the program to run. Instalments point
 * to their condition by key and the link joins that same key to an origin and document, so the
 * condition's key is what the three tables share.
 */
#pragma once
// A document's own copy of a payment condition (TCONDICAO_PAGAMENTO_DOCUMENTO)
// with its instalments (TPARCELAS_COND_PAGAMENTO_DOC), and the link that
// ties it to its origin document (TVINCULO_DOC_COND_PAG_DOC, at most one per
// document). Posting a document creates one account per instalment.

#include <string>

#include "core/tables/base_tabelas_bd.h"

namespace kvt::core {
class RegistroTabelas;
}

namespace kvt::finance {

class TBD_CondicaoPagamentoDocumento : public core::TBaseTabelasBD {
 public:
  // Forms the first half of the names under which the statements are called, so changing it breaks
  // callers that spell out "TBD_CondicaoPagamentoDocumento.".
  static constexpr const char* kNome = "TBD_CondicaoPagamentoDocumento";
  // Used for the open-document checks and the registration; the SQL texts spell the table name out
  // themselves, so a rename must be made in both places.
  static constexpr const char* kTabela = "TCONDICAO_PAGAMENTO_DOCUMENTO";

  // The members and the entries of kColunas must stay in the same order; a new column goes into
  // both at the same position.
  enum class Coluna {
    Chave,
    CondicaoPagamento,
    AVista,
    TipoCondicao,
    QtdParcelas,
    Valor,
    Juros,
    Acrescimos,
    Desconto,
    ValorTotal,
  };
  static constexpr core::DescricaoColuna kColunas[] = {
      core::ColunaChave(Coluna::Chave),
      {Coluna::CondicaoPagamento, "NCHCONDICAO_PAGAMENTO", core::DataType::Integer},
      {Coluna::AVista, "LAVISTA", core::DataType::SmallInt},
      {Coluna::TipoCondicao, "NTIPO_CONDICAO", core::DataType::Integer},
      {Coluna::QtdParcelas, "NQTD_PARCELAS", core::DataType::Integer},
      {Coluna::Valor, "NVALOR", core::DataType::Real},
      {Coluna::Juros, "NJUROS", core::DataType::Real},
      {Coluna::Acrescimos, "NACRESCIMOS", core::DataType::Real},
      {Coluna::Desconto, "NDESCONTO", core::DataType::Real},
      {Coluna::ValorTotal, "NVALORTOTAL", core::DataType::Real},
  };
  // Stops the build when the enum and kColunas fall out of step. The last member is named here, so
  // a column added after ValorTotal must take its place.
  static_assert(core::ColunasEmOrdem(kColunas, Coluna::ValorTotal));

  explicit TBD_CondicaoPagamentoDocumento(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela, kColunas) {}

  int Chave() const { return GetInt(Coluna::Chave); }
  void SetChave(int v) { SetKey(Coluna::Chave, v); }
  int CondicaoPagamento() const { return GetInt(Coluna::CondicaoPagamento); }
  // The description queries read a null in this column as key 0.
  void SetCondicaoPagamento(int v) { SetFK(Coluna::CondicaoPagamento, v); }
  bool AVista() const { return GetBln(Coluna::AVista); }
  void SetAVista(bool v) { SetBln(Coluna::AVista, v); }
  int TipoCondicao() const { return GetInt(Coluna::TipoCondicao); }
  // Decides which kind of card and cheque rows the instalment queries look for. If it goes from 1
  // to 2 after a card was stored with kind 3, SQLCartoParcela looks for kind 4 and no longer finds
  // that card.
  void SetTipoCondicao(int v) { SetInt(Coluna::TipoCondicao, v); }
  int QtdParcelas() const { return GetInt(Coluna::QtdParcelas); }
  // Stored as the caller gives it; GravarCondicaoDocumento takes it from the condition's data and
  // does not derive it from the instalments it writes.
  void SetQtdParcelas(int v) { SetInt(Coluna::QtdParcelas, v); }
  double Valor() const { return GetExt(Coluna::Valor); }
  void SetValor(double v) { SetExt(Coluna::Valor, v); }
  double Juros() const { return GetExt(Coluna::Juros); }
  void SetJuros(double v) { SetExt(Coluna::Juros, v); }
  double Acrescimos() const { return GetExt(Coluna::Acrescimos); }
  void SetAcrescimos(double v) { SetExt(Coluna::Acrescimos, v); }
  double Desconto() const { return GetExt(Coluna::Desconto); }
  void SetDesconto(double v) { SetExt(Coluna::Desconto, v); }
  double ValorTotal() const { return GetExt(Coluna::ValorTotal); }
  // AjustarCondicaoAoValor holds this total, and separately the sum of the instalments' NVALOR,
  // against the document's value.
  void SetValorTotal(double v) { SetExt(Coluna::ValorTotal, v); }

  std::string SQLDadosCondicaoDocParcelas();
  std::string SQLRecalcularCondicaoParcelas();
  std::string SQLDescricaoCondicaoPagamentoDoc();
  std::string SQLDescricaoCondicaoPagamentoDoc2();
  std::string SQLValorTotalTaxas();
  // Unlike the other statements here, this one reads its parameter while the text is built, so the
  // key list must already be set.
  std::string SQLRemoverCondicoesDocumentos();

  // Besides the statements, this installs the rule that a posted document counts as closed.
  static void Registrar(core::RegistroTabelas& registro);
};

// A document's condition a client links a document to: 0 (no condition)
// or a row of TCONDICAO_PAGAMENTO_DOCUMENTO; raises "Condição de pagamento
// do documento %d não encontrada." otherwise.
void ExigirCondicaoDocumento(core::RequestContext& ctx, int chave);

// A posting of a document of `valor` through the condition `chave`, under
// the document's lock: its instalments are recomputed to add up to the
// value when they do not, or when the condition's own total does not, so
// that the accounts are for the figure the document has, whatever a client
// wrote into the instalments before the posting.
void AjustarCondicaoAoValor(core::RequestContext& ctx, int chave, double valor);

// One instalment of a document's condition. Card and cheque rows refer to it through their
// NCHPAGAMENTO, so deleting an instalment or giving it a new key cuts them off; a rebuild
// therefore removes them first.
class TBD_ParcelasCondicaoPagamentoDoc : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_ParcelasCondicaoPagamentoDoc";
  static constexpr const char* kTabela = "TPARCELAS_COND_PAGAMENTO_DOC";

  enum class Coluna {
    Chave,
    CondicaoPagamentoDoc,
    Parcela,
    Valor,
    Juros,
    Acrescimos,
    Desconto,
    ValorTotal,
    DataVencimento,
    TipoPagamento,
    NumeroVoucher,
    ValorTaxaTipoPagamento,
    ValorTaxaOperadoraCartao,
  };
  static constexpr core::DescricaoColuna kColunas[] = {
      core::ColunaChave(Coluna::Chave),
      {Coluna::CondicaoPagamentoDoc, "NCHCOND_PAGAMENTO_DOC", core::DataType::Integer},
      {Coluna::Parcela, "NPARCELA", core::DataType::Integer},
      {Coluna::Valor, "NVALOR", core::DataType::Real},
      {Coluna::Juros, "NJUROS", core::DataType::Real},
      {Coluna::Acrescimos, "NACRESCIMOS", core::DataType::Real},
      {Coluna::Desconto, "NDESCONTO", core::DataType::Real},
      {Coluna::ValorTotal, "NVALORTOTAL", core::DataType::Real},
      {Coluna::DataVencimento, "DDATA_VENCIMENTO", core::DataType::DateTime},
      {Coluna::TipoPagamento, "NCHTIPO_PAGAMENTO", core::DataType::Integer},
      {Coluna::NumeroVoucher, "TNUMERO_VOUCHER", core::DataType::Text, 100},
      {Coluna::ValorTaxaTipoPagamento, "NVALOR_TAXA_TIPO_PAG", core::DataType::Real},
      {Coluna::ValorTaxaOperadoraCartao, "NVALOR_TAXA_OP_CARTAO", core::DataType::Real},
  };
  // Names the last member, as in the condition's class, and must follow a column added at the end.
  static_assert(core::ColunasEmOrdem(kColunas, Coluna::ValorTaxaOperadoraCartao));

  explicit TBD_ParcelasCondicaoPagamentoDoc(core::RequestContext& ctx)
      : TBaseTabelasBD(ctx, kNome, kTabela, kColunas) {}

  int Chave() const { return GetInt(Coluna::Chave); }
  void SetChave(int v) { SetKey(Coluna::Chave, v); }
  int CondicaoPagamentoDoc() const { return GetInt(Coluna::CondicaoPagamentoDoc); }
  void SetCondicaoPagamentoDoc(int v) { SetFK(Coluna::CondicaoPagamentoDoc, v); }
  // Counts from 1 and also picks the instalment's entry in the card and cheque lists a client
  // sends: instalment 2 uses the entry at index 1.
  int Parcela() const { return GetInt(Coluna::Parcela); }
  void SetParcela(int v) { SetInt(Coluna::Parcela, v); }
  double Valor() const { return GetExt(Coluna::Valor); }
  void SetValor(double v) { SetExt(Coluna::Valor, v); }
  double Juros() const { return GetExt(Coluna::Juros); }
  void SetJuros(double v) { SetExt(Coluna::Juros, v); }
  double Acrescimos() const { return GetExt(Coluna::Acrescimos); }
  void SetAcrescimos(double v) { SetExt(Coluna::Acrescimos, v); }
  double Desconto() const { return GetExt(Coluna::Desconto); }
  void SetDesconto(double v) { SetExt(Coluna::Desconto, v); }
  // The base of the percentage fee, and the figure the card parts must add up to when that check
  // applies.
  double ValorTotal() const { return GetExt(Coluna::ValorTotal); }
  void SetValorTotal(double v) { SetExt(Coluna::ValorTotal, v); }
  core::DateTime DataVencimento() const { return GetDat(Coluna::DataVencimento); }
  void SetDataVencimento(core::DateTime v) { SetDat(Coluna::DataVencimento, v); }
  int TipoPagamento() const { return GetInt(Coluna::TipoPagamento); }
  void SetTipoPagamento(int v) { SetFK(Coluna::TipoPagamento, v); }
  // Written by just one of the two client formats; a save in the other leaves the stored voucher
  // as it is.
  std::string NumeroVoucher() const { return GetStr(Coluna::NumeroVoucher); }
  void SetNumeroVoucher(std::string_view v) { SetStr(Coluna::NumeroVoucher, v); }
  // The fee of the payment type for this one instalment. It is kept apart from the card operator's
  // fee below, and SQLValorTotalTaxas adds the two over the document.
  double ValorTaxaTipoPagamento() const { return GetExt(Coluna::ValorTaxaTipoPagamento); }
  void SetValorTaxaTipoPagamento(double v) { SetExt(Coluna::ValorTaxaTipoPagamento, v); }
  double ValorTaxaOperadoraCartao() const { return GetExt(Coluna::ValorTaxaOperadoraCartao); }
  void SetValorTaxaOperadoraCartao(double v) { SetExt(Coluna::ValorTaxaOperadoraCartao, v); }

  std::string SQLParcelasCondicaoPagamentoDoc();
  std::string SQLCartoParcela();
  std::string SQLChequeParcela();
  // This cleanup and the one for cheques find their rows through the instalments, so both must run
  // before SQLLimparParcelasCondicaoDoc.
  std::string SQLLimparCartoesParcelasCondicaoDoc();
  std::string SQLLimparChequesParcelasCondicaoDoc();
  std::string SQLLimparParcelasCondicaoDoc();
  std::string SQLLocalizarDocumentoPorNumeroVoucher();

  static void Registrar(core::RegistroTabelas& registro);
};

// Ties a document to its condition. It declares no columns, so links are read and written through
// the statements below instead of typed accessors.
class TBD_VinculoDocumentosCondicaoPagamentoDoc : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_VinculoDocumentosCondicaoPagamentoDoc";
  static constexpr const char* kTabela = "TVINCULO_DOC_COND_PAG_DOC";

  explicit TBD_VinculoDocumentosCondicaoPagamentoDoc(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela) {}

  std::string SQLCondicaoPagamentoDocumento();
  std::string SQLEfetuarVinculo();
  std::string SQLExisteVinculo();
  std::string SQLRemoverCondicoesDocumentos();

  static void Registrar(core::RegistroTabelas& registro);
};

}  // namespace kvt::finance
