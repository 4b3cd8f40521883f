/*
 * Carries out the card operations offered to clients: posting the instalments of a receipt,
 * depositing those due, closing card payments into an invoice, undoing that invoice and copying an
 * operator's instalment options. The writing methods work inside a TransactionScope and commit as
 * their last step, so an exception or early return leaves their changes uncommitted. Posting and
 * invoicing take a row lock before reading the state they decide on. The settled flag links the
 * methods: a row that carries it is refused for rewriting and for a new invoice, until undoing the
 * invoice clears it.
 */
#include "finance/cards/server_cartoes.h"

#include <exception>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "core/context/request_context.h"
#include "core/dataset/kvt_client_dataset.h"
#include "core/db/leitura_decisiva.h"
#include "core/db/transaction_scope.h"
#include "core/db/trava_linha.h"
#include "core/errors/excecoes_web_service.h"
#include "core/json/dataset_json.h"
#include "core/json/leitura_json.h"
#include "core/log/server_log.h"
#include "core/money/currency.h"
#include "core/money/validacao_valores.h"
#include "core/params/parametros.h"
#include "core/tables/colunas_estado.h"
#include "core/tables/sql_nomeado.h"
#include "finance/accounts/financeiro.h"
#include "finance/banks/movimentacoes_bancarias.h"
#include "finance/banks/server_movimentacoes_bancarias.h"
#include "finance/cards/lancamentos_cartao.h"
#include "finance/conditions/limites_parcelas.h"
#include "rest/registro_modulos.h"
#include "rest/registros.h"

namespace kvt::finance {
namespace {

// NTIPO of card data kept on a receivable condition document's instalment.
constexpr int kCartaoPreReceber = 3;

// Marked as never returning, so callers can use it as a plain guard. The number in the message is
// the instalment's position, not the row's key.
[[noreturn]] void ErroParcela(int parcela) {
  throw core::TExcecoesWebService("Ocorreu um erro ao gravar a parcela %d.", parcela);
}

// What a card row must carry before anything is written: a positive
// amount, rates of 0-100% and a count of instalments within the bound.
void ExigirLinhasCartao(core::TKVTClientDataSet& dados) {
  // Leaves the dataset at its end, so the caller must go back to the first row before using it. An
  // empty dataset passes.
  for (dados.First(); !dados.Eof(); dados.Next()) {
    core::ExigirValorPositivo(dados.GetExt("NVALORPARCELA"), "O valor da parcela do cartão");
    core::ExigirFaixa(dados.GetExt("NTAXA_OPERADORA"), 0, 100, "A taxa da operadora do cartão");
    core::ExigirFaixa(dados.GetExt("NTAXA_JUROS"), 0, 100, "A taxa de juros do cartão");
    // This count later drives the loop that writes rows, one for each instalment, so it is bounded
    // before that loop can start.
    ExigirQuantidadeParcelas(dados.GetInt("NPARCELAS"));
  }
}

// A deposited instalment has moved money: rewriting it would open it for
// a second deposit.
void ExigirNaoDepositada(const TBD_LancamentosCartao& cartao) {
  // Judges the row as loaded from the database, so it has to run before client values are copied
  // over it.
  if (cartao.Efetivado()) {
    throw core::TExcecoesWebService("A parcela de cartão %d já foi depositada e não pode ser alterada.",
                                    cartao.ChaveLancamento());
  }
}

// Locks the received payment's row and answers the card interest its
// current card rows have added to it.
double TravarPagamentoComJuros(core::RequestContext& ctx, int pagamento) {
  // The lock comes before the read, so the interest answered below cannot be changed by another
  // posting that locks the same payment until this transaction ends.
  core::db::TravarLinha(ctx.Conexao(), TabelaPagamentos(kContaReceber), "CHAVE", pagamento);
  core::Parametros p;
  p.ParamByName("PAGAMENTO").SetInteger(pagamento);
  return ctx.Conexao().ScalarReal("SELECT " + JurosCartaoDoPagamento() + " FROM " + TabelaPagamentos(kContaReceber) +
                                      " P WHERE P.CHAVE = :PAGAMENTO",
                                  &p);
}

}  // namespace

// Works in one of three ways. With pre, it inserts rows of kind 3 for a condition instalment.
// Without it, a first row that has a key and kind 3 means that such rows are now confirmed as the
// receipt's. Otherwise it writes the receipt's instalments, where a row without a key is expanded
// into NPARCELAS rows and rows with keys are rewritten one by one. Outside pre, the payment's card
// interest is then updated.
bool TdmServerCartoes::UpdateLancarRecebimentoCartao(int empresa, int chavePagamento, int /*diaPagamento*/,
                                                     const nlohmann::ordered_json& dadosRecebimento, bool pre) {
  core::RequestContext& ctx = Contexto();
  core::TKVTClientDataSet dados;
  core::JSonToKVTClientDataSet(dadosRecebimento, dados.Linhas());
  ExigirLinhasCartao(dados);
  core::db::TransactionScope transacao(ctx.Conexao());
  // The payment row first: a second client sending the same rows waits,
  // and the interest already added for rows written before is replaced.
  double jurosAnteriores = 0;
  // With pre the key belongs to a condition instalment, so there is no payment row to lock and no
  // earlier interest to replace.
  if (!pre) jurosAnteriores = TravarPagamentoComJuros(ctx, chavePagamento);
  // The validation above left the dataset at its end.
  dados.First();
  // The first row alone chooses the mode; a later row that does not fit it is refused inside the
  // loop.
  const bool confirmacao =
      !dados.Eof() && dados.GetInt("CHAVE") != 0 && dados.GetInt("NTIPO") == kCartaoPreReceber && !pre;
  if (confirmacao) {
    // Each kept row becomes the receipt's as the client sends it; the
    // instalments already exist, so none is written anew.
    for (; !dados.Eof(); dados.Next()) {
      const auto cartao = core::AbrirTabela<TBD_LancamentosCartao>(ctx, dados.GetInt("CHAVE"));
      // Checks the kind stored in the database, not the one the client sent. Sending the same
      // confirmation twice therefore fails: after the first, the stored kind is already 1. A key
      // of 0 opens a new record and is refused too.
      if (cartao->Inserindo() || cartao->TipoLancamento() != kCartaoPreReceber) ErroParcela(dados.GetInt("NPARCELA"));
      ExigirNaoDepositada(*cartao);
      // Must come before the setters below: the client's row can still say kind 3, and the
      // receipt's kind and payment key have to win.
      cartao->AlimentarDados(dados);
      cartao->SetTipoLancamento(kCartaoRecebimento);
      cartao->SetChavePagamento(chavePagamento);
      if (!cartao->Gravar()) ErroParcela(dados.GetInt("NPARCELA"));
    }
  } else {
    // Each pass handles one group of instalments. A row with CHAVE 0 and NPARCELAS 3 stays current
    // for three writes and gives instalments 1, 2 and 3. Three rows with keys are consumed one per
    // write.
    while (!dados.Eof()) {
      // Taken from the group's first row. The due dates on its other rows are not used, because
      // they are calculated from this one.
      const core::DateTime primeiroDebito = dados.GetData("DTPREVISTADEBITO");
      const auto operadora = core::AbrirTabela<TBD_OperadorasCartao>(ctx, dados.GetInt("NCHOPERADORA_CARTAO"));
      const int parcelas = dados.GetInt("NPARCELAS");
      core::DateTime debito = primeiroDebito;
      bool avancou = false;
      for (int i = 1; i <= parcelas; ++i) {
        ctx.ExigirServidorAtivo();
        // Rows with keys are rewritten in order, one per instalment: too few
        // of them for the instalments they announce is an error.
        if (dados.Eof()) ErroParcela(i);
        const int chave = dados.GetInt("CHAVE");
        // With pre the record is opened with key 0, which inserts a new row whatever key the
        // client sent.
        const auto cartao = core::AbrirTabela<TBD_LancamentosCartao>(ctx, pre ? 0 : chave);
        // A key rewrites only an instalment of this same payment.
        if (!cartao->Inserindo() && cartao->ChavePagamento() != chavePagamento) ErroParcela(i);
        if (!cartao->Inserindo()) ExigirNaoDepositada(*cartao);
        cartao->CopiarDadosCartao(dados, empresa);
        cartao->SetParcela(i);
        // Adds to the previous instalment's date, so the gaps accumulate: with DiaPagamento 30,
        // instalment 3 falls due 60 days after the first.
        if (i > 1) debito = debito + operadora->DiaPagamento();
        cartao->SetDataPrevistaDebito(debito);
        cartao->SetChavePagamento(chavePagamento);
        cartao->SetEfetivado(false);
        cartao->SetTipoLancamento(pre ? kCartaoPreReceber : kCartaoRecebimento);
        if (!cartao->Gravar()) ErroParcela(i);
        // A row with a key stands for one instalment, so move on to the next. A row without one is
        // the template for the whole group and stays current.
        if (chave != 0) {
          dados.Next();
          avancou = true;
        }
      }
      // Leaves the template row once its group is written. Rows with keys have already moved the
      // dataset on, and a second step would skip the next group's first row.
      if (!avancou) dados.Next();
    }
  }
  if (!pre) {
    // Runs after the rows are saved, still under the payment's lock. JUROS_ANTERIOR carries the
    // interest read before the rewrite, so that posting the same rows again does not add their
    // interest twice.
    core::Parametros p;
    p.ParamByName("TIPO").SetInteger(kCartaoRecebimento);
    p.ParamByName("PAGAMENTO").SetInteger(chavePagamento);
    p.ParamByName("JUROS_ANTERIOR").SetReal(jurosAnteriores);
    core::ExecutarClasseMetodo(ctx, "TBD_ContaReceber.SQLAtualizarPagamentoJurosCartao", &p);
  }
  transacao.Commit();
  return true;
}

// Answers true when no deposit failed, which includes an empty list. False does not mean that
// nothing was done: the instalments that succeeded stay deposited.
bool TdmServerCartoes::DepositarParcelasReceber() {
  core::RequestContext& ctx = Contexto();
  std::vector<int> chaves;
  {
    // The keys are copied out and this transaction ends before the first deposit, so the list is
    // not held open while the deposits run.
    core::db::TransactionScope leitura(ctx.Conexao());
    // No HOJE is passed, so the request's own day decides what is due.
    core::TKVTClientDataSet parcelas = core::ConsultarClasseMetodo(ctx, "TBD_LancamentosCartao.SQLParcelasDepositar");
    for (parcelas.First(); !parcelas.Eof(); parcelas.Next()) chaves.push_back(parcelas.GetInt("CHAVE"));
    leitura.Commit();
  }
  TdmServerMovimentacoesBancarias movimentacoes(ctx);
  bool resultado = true;
  // One transaction for each instalment keeps failures apart. If the second of three fails, the
  // first and third are still committed and the result is false.
  for (const int chave : chaves) {
    core::db::TransactionScope transacao(ctx.Conexao());
    try {
      // Only if still not deposited: another run may have deposited it
      // since the list was read.
      if (!movimentacoes.LancarMovimentacaoDocumento(0, kCartaoRecebimento, 0, chave, core::DateTime(),
                                                     /*somenteSemMovimento=*/true)) {
        // Turns a false answer into an exception, so that it takes the same path of rollback, log
        // entry and failed result as an error thrown by the deposit.
        throw core::TExcecoesWebService("o lançamento não foi concluído.");
      }
      transacao.Commit();
    } catch (const std::exception& e) {
      transacao.Rollback();
      resultado = false;
      core::AddLog("Ocorreu um erro ao depositar a parcela de cartão %d: %s", chave, e.what());
    }
  }
  return resultado;
}

// Works in two passes. The first locks, checks and totals the selected instalments without
// writing; the second saves the closing and then points the rows to it. The closing has to be
// saved first because the rows need its key, which is also the method's answer.
int TdmServerCartoes::UpdateMontaFatura(const nlohmann::ordered_json& pagamentosCartao) {
  core::RequestContext& ctx = Contexto();
  // An empty selection is refused here, since the code after the loop reads the due date and
  // account from the first instalment.
  if (!pagamentosCartao.is_array() || pagamentosCartao.empty()) {
    throw core::TExcecoesWebService("Nenhuma parcela de cartão foi selecionada.");
  }
  core::db::TransactionScope transacao(ctx.Conexao());
  std::vector<std::unique_ptr<TBD_LancamentosCartao>> parcelas;
  // Keys accepted so far. For a list such as 5, 5 the second insert fails and the request is
  // refused; otherwise the instalment's value would count twice in the total.
  std::set<int> vistas;
  core::Currency total;
  for (const int chave : core::ChavesDoCorpo(pagamentosCartao, "A lista de parcelas de cartão")) {
    // Locked before its state is read: an instalment goes into one invoice.
    if (chave > 0) TravarParcelaCartaoDepositada(ctx, chave);
    auto cartao = core::AbrirTabela<TBD_LancamentosCartao>(ctx, chave);
    // Key 0 opens a new record instead of failing, so it has to be refused explicitly.
    if (chave <= 0 || cartao->Vazio() || cartao->Inserindo()) {
      throw core::TExcecoesWebService("Parcela de cartão %d não encontrada.", chave);
    }
    // Only the company's own card payments still open, each once.
    if (cartao->TipoLancamento() != kCartaoPagamento || cartao->Efetivado() ||
        cartao->CDS().GetInt("NCHFECHAMENTO_FAT_CARTAO") != 0 || !vistas.insert(chave).second) {
      throw core::TExcecoesWebService("A parcela de cartão %d não pode ser incluída na fatura.", chave);
    }
    if (!parcelas.empty()) {
      // Comparing with the first instalment is enough, as the ones before this have already
      // matched it. Any time of day is ignored.
      if (cartao->DataPrevistaDebito().DatePart() != parcelas.front()->DataPrevistaDebito().DatePart()) {
        throw core::TExcecoesWebService(
            "As parcelas de cartão selecionadas devem conter a mesma data prevista para débito.");
      }
      if (cartao->ContaBancaria() != parcelas.front()->ContaBancaria()) {
        throw core::TExcecoesWebService(
            "A conta bancária deve ser a mesma para todas as parcelas de cartão selecionadas.");
      }
    }
    // The sum is kept in Currency and becomes a double just once, after rounding to two places for
    // the closing.
    total = total + core::Currency(cartao->ValorParcela());
    parcelas.push_back(std::move(cartao));
  }
  const core::DateTime vencimento = parcelas.front()->DataPrevistaDebito().DatePart();
  const auto fechamento = core::AbrirTabela<TBD_FechamentoFaturaCartao>(ctx, 0);
  core::TKVTClientDataSet& f = fechamento->CDS();
  f.SetFieldValue(f.FieldIndex("NCHCONTA_BANCARIA"), core::Value(parcelas.front()->ContaBancaria()));
  f.SetFieldValue(f.FieldIndex("DDATA_VENCIMENTO"), core::Value::Timestamp(vencimento));
  f.SetFieldValue(f.FieldIndex("NVALOR_TOTAL"), core::Value(total.Round(2).ToDouble()));
  if (!fechamento->Gravar()) throw core::TExcecoesWebService("Ocorreu um erro ao gravar o registro da fatura");
  const int chaveFechamento = fechamento->UltimaChaveInserida();
  for (const auto& cartao : parcelas) {
    // The settled flag and the closing link below each keep the row out of another invoice;
    // CancelFatura must clear both.
    cartao->SetEfetivado(true);
    cartao->SetDataDebito(vencimento);
    core::TKVTClientDataSet& c = cartao->CDS();
    c.SetFieldValue(c.FieldIndex("NCHFECHAMENTO_FAT_CARTAO"), core::Value(chaveFechamento));
    if (!core::GravarComEstado(ctx, *cartao)) {
      throw core::TExcecoesWebService("Ocorreu um erro ao atualizar o pagamento de cartão %d",
                                      cartao->ChaveLancamento());
    }
  }
  transacao.Commit();
  return chaveFechamento;
}

// Undoes UpdateMontaFatura in a fixed order: check the payables, reopen the card rows, delete the
// payables and finally delete the closing.
bool TdmServerCartoes::CancelFatura(int chaveFechamentoFatura) {
  core::RequestContext& ctx = Contexto();
  core::db::TransactionScope transacao(ctx.Conexao());
  const auto fechamento = core::AbrirTabela<TBD_FechamentoFaturaCartao>(ctx, chaveFechamentoFatura);
  // An invoice already undone, or never closed, is said so, not answered false.
  if (chaveFechamentoFatura == 0 || fechamento->Vazio() || fechamento->Inserindo()) {
    throw core::TExcecoesWebService("Fatura de cartão Nº %d não encontrada.", chaveFechamentoFatura);
  }
  core::Parametros p;
  p.ParamByName("FECHAMENTO_FATURA").SetInteger(chaveFechamentoFatura);
  core::TKVTClientDataSet contas =
      core::ConsultarClasseMetodo(ctx, "TBD_FechamentoFaturaCartao.SQLContaFechamentoFatura", &p);
  // The payables are opened and checked before anything is written, then kept open for the
  // deletion further down.
  std::vector<std::pair<int, std::unique_ptr<TBD_ContaPagar>>> contasFatura;
  for (contas.First(); !contas.Eof(); contas.Next()) {
    const int chave = contas.GetInt("CHAVE");
    auto conta = core::AbrirTabela<TBD_ContaPagar>(ctx, chave);
    const int status = conta->Status();
    // Statuses 0 and 1 let the invoice be undone; one payable with another status stops the whole
    // request.
    if (status != 0 && status != 1) {
      throw core::TExcecoesWebService("A fatura não pode ser desfeita porque ela está quitada (conta a pagar nº%d).",
                                      chave);
    }
    contasFatura.emplace_back(chave, std::move(conta));
  }
  // Every row pointing to the closing opens again, so that deleting the
  // closing takes none of them along.
  core::TKVTClientDataSet parcelas(ctx.Conexao().Query(
      "SELECT CHAVE FROM TPAGAMENTOSCARTAO WHERE NCHFECHAMENTO_FAT_CARTAO = :FECHAMENTO_FATURA ORDER BY CHAVE", &p));
  for (parcelas.First(); !parcelas.Eof(); parcelas.Next()) {
    const auto cartao = core::AbrirTabela<TBD_LancamentosCartao>(ctx, parcelas.GetInt("CHAVE"));
    cartao->SetEfetivado(false);
    cartao->SetNull(TBD_LancamentosCartao::Coluna::DataDebito);
    core::TKVTClientDataSet& c = cartao->CDS();
    // An empty value clears the link. A row that still carried a closing's key would be refused by
    // UpdateMontaFatura.
    c.SetFieldValue(c.FieldIndex("NCHFECHAMENTO_FAT_CARTAO"), core::Value());
    if (!core::GravarComEstado(ctx, *cartao)) {
      throw core::TExcecoesWebService("Ocorreu um erro ao atualizar o pagamento de cartão %d",
                                      cartao->ChaveLancamento());
    }
  }
  for (const auto& [chave, conta] : contasFatura) {
    if (!conta->Excluir(true)) {
      throw core::TExcecoesWebService("Ocorreu um erro ao excluir a conta da fatura (n° %d)", chave);
    }
  }
  // Returns before the commit, so the reopened rows and deleted payables are not committed either.
  if (!fechamento->Excluir(false)) return false;
  transacao.Commit();
  return true;
}

// Answers false when the quantity is zero or negative or the option does not exist. The limit
// applies to the operator's total, not to the request: with 10 options stored and 5 copies asked
// for, 15 is the number checked.
bool TdmServerCartoes::ClonarParcelasOperadorasCartao(int parcelaOperadora, int quantidade) {
  if (quantidade <= 0) return false;
  core::RequestContext& ctx = Contexto();
  core::db::TransactionScope transacao(ctx.Conexao());
  core::Parametros p;
  p.ParamByName("PARCELA_OPERADORA").SetInteger(parcelaOperadora);
  // A copy of an option that does not exist would silently copy nothing.
  if (!core::db::ExisteDecisivo(
          ctx.Conexao(), "SELECT COUNT(*) FROM TPARCELAS_OPERADORA_CARTAO WHERE CHAVE = :PARCELA_OPERADORA", &p)) {
    return false;
  }
  // The operator's options, the copies included, stay within the bound of a
  // condition's instalments: one request never writes thousands of rows.
  ExigirQuantidadeParcelas(
      core::db::ContagemFirme(ctx.Conexao(),
                              "SELECT COUNT(*) FROM TPARCELAS_OPERADORA_CARTAO T\r\n"
                              " WHERE T.NCHOPERADORA_CARTAO = (SELECT P.NCHOPERADORA_CARTAO\r\n"
                              "   FROM TPARCELAS_OPERADORA_CARTAO P WHERE P.CHAVE = :PARCELA_OPERADORA)",
                              &p) +
      quantidade);
  // The copies share one transaction, so a failure partway commits none of them. The parameter
  // still names the original option, so copies are not made from copies.
  for (int i = 0; i < quantidade; ++i) {
    ctx.ExigirServidorAtivo();
    core::ExecutarClasseMetodo(ctx, "TBD_ParcelasOperadoraCartao.SQLClonarParcela", &p);
  }
  transacao.Commit();
  return true;
}

void TdmServerCartoes::Registrar(rest::Registros& registros) {
  using C = TdmServerCartoes;
  // The strings are the names the methods are registered under, so renaming a C++ method need not
  // change them, while changing a string affects its callers.
  registros.modulos.Registrar<C>()
      .Metodo<&C::UpdateLancarRecebimentoCartao>("UpdateLancarRecebimentoCartao")
      .Metodo<&C::DepositarParcelasReceber>("DepositarParcelasReceber")
      .Metodo<&C::UpdateMontaFatura>("UpdateMontaFatura")
      .Metodo<&C::CancelFatura>("CancelFatura")
      .Metodo<&C::ClonarParcelasOperadorasCartao>("ClonarParcelasOperadorasCartao");
}

}  // namespace kvt::finance
