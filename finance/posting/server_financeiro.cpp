/*
 * Posts payable and receivable accounts for an origin document, either as one account or as one
 * per instalment. A posting checks permission, opens a transaction, locks the document and refuses
 * a second posting, then fills and saves the accounts, all or none. LancarDocumentoFinanceiroEX2,
 * the Rest variant and the fleet batch prepare their input and hand it to
 * AcceptLancarDocumentoFinanceiroEX, which also settles instalments already due. The pair in
 * travado_ tells a posting that its caller already holds the document's lock. Registrar publishes
 * the methods under the names clients call.
 */
#include "finance/posting/server_financeiro.h"

#include <algorithm>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/context/request_context.h"
#include "core/dataset/kvt_client_dataset.h"
#include "core/dates/datas_horas.h"
#include "core/db/transaction_scope.h"
#include "core/enums/tipos.h"
#include "core/enums/tipos_financeiro.h"
#include "core/errors/excecoes_web_service.h"
#include "core/json/dataset_json.h"
#include "core/money/divisao.h"
#include "core/money/moeda.h"
#include "core/money/validacao_valores.h"
#include "core/params/parametros.h"
#include "core/system_tables/configuracoes_frota.h"
#include "core/system_tables/permissoes.h"
#include "core/tables/colunas_estado.h"
#include "core/tables/sql_nomeado.h"
#include "core/tables/sql_nomeado_decisivo.h"
#include "finance/accounts/financeiro.h"
#include "finance/accounts/textos_financeiro.h"
#include "finance/conditions/limites_parcelas.h"
#include "finance/origins/origens_documento.h"
#include "finance/posting/documentos_lancados.h"
#include "finance/posting/quitacao.h"
#include "finance/receipts/recibos.h"
#include "rest/registro_modulos.h"
#include "rest/registros.h"

namespace kvt::finance {
namespace {

using core::Parametros;

// Checks the caller may post accounts of the type; any other type is
// refused before anything is written.
void ExigirPermissaoLancar(core::RequestContext& ctx, int tipoConta) {
  // Both pointers are set together in the two accepted branches and the third throws, so neither
  // is null when used below.
  const char* permissao = nullptr;
  const char* mensagem = nullptr;
  if (tipoConta == kContaReceber) {
    permissao = "LCONTASREC_CADASTRAR";
    mensagem = "Você não possui permissão para lançar uma nova conta a receber.";
  } else if (tipoConta == kContaPagar) {
    permissao = "LCONTASPAG_CADASTRAR";
    mensagem = "Você não possui permissão para lançar uma nova conta a pagar.";
  } else {
    throw core::TExcecoesWebService("Tipo de conta inválida");
  }
  if (!core::Permissoes(ctx, "TPERMISSOES_FINANCEIRO", permissao, ctx.Usuario().Id)) {
    throw core::TExcecoesWebService("%s", mensagem);
  }
}

// Supplies the account's name from the entity's own record. Callers ask only when the entity key
// is not 0.
std::string DescricaoEntidade(core::RequestContext& ctx, int entidade) {
  Parametros p;
  p.ParamByName("CHAVE").SetInteger(entidade);
  return core::ObterStringClasseMetodo(ctx, "TBD_CadastroEntidade.SQLDescricao", &p);
}

// Consulted only when the posting brings no bank account of its own, so a given account takes
// precedence over the payment type's.
int ContaBancariaPadrao(core::RequestContext& ctx, int tipoPagamento) {
  Parametros p;
  p.ParamByName("TIPO_PAGAMENTO").SetInteger(tipoPagamento);
  return core::ObterInteiroClasseMetodo(ctx, "TBD_TiposPagamento.SQLContaBancariaPadrao", &p);
}

// The query takes its keys as text, so a single account 12 is passed as "12". When nothing is
// found the result is empty, and a card invoice is then named with empty parentheses.
std::string DescricaoContaBancaria(core::RequestContext& ctx, int contaBancaria) {
  Parametros p;
  p.ParamByName("CONTAS").SetText(std::to_string(contaBancaria));
  core::TKVTClientDataSet dados = core::ConsultarClasseMetodo(ctx, "TBD_ContasBancarias.SQLDadosContasBancarias", &p);
  return dados.IsEmpty() ? std::string() : dados.GetStr("DESC_COMPLETA");
}

// What every posted account starts from.
struct DadosLancamento {
  // The postings initialise this struct by position, so a field inserted in the middle would
  // silently shift the values; add new ones at the end or change all the initialisers.
  int empresa = 0;
  int tipoDocumentoOrigem = 0;
  int chaveDocumentoOrigem = 0;
  // 0 means no entity: PreencherConta then leaves the account's entity untouched.
  int entidade = 0;
  // Empty means no name is set on the account.
  std::string descricao;
  int grupoConta = 0;
  // One time for the whole posting, so all instalments of a document share the same registration
  // moment.
  core::DateTime cadastro;
};

// The document is locked first, as an undo of it locks it, unless the
// caller's transaction holds it already; under that lock a document that
// has accounts of the type is refused (the kind's own flags first) and its
// posting recorded. Its existence is read again under the lock: a client
// who deleted it while the posting waited leaves no row to post for.
void ExigirOrigemNaoLancada(core::RequestContext& ctx, int tipoConta, int tipoDocumentoOrigem,
                            int chaveDocumentoOrigem, bool travado) {
  // A lock held by the caller replaces only the locking and the second existence check. The
  // refusal of a repeated posting and its record below still run.
  if (!travado) {
    TravarDocumentoOrigem(ctx, tipoDocumentoOrigem, chaveDocumentoOrigem);
    // The second existence check is confined to document kinds for which this answers true; other
    // kinds go straight on to the refusal.
    if (DocumentoLancadoUmaVez(tipoDocumentoOrigem, chaveDocumentoOrigem)) {
      ExigirDocumentoOrigem(ctx, tipoDocumentoOrigem, chaveDocumentoOrigem);
    }
  }
  // A kind may have no handler, or a handler without this check, so both are tested before the
  // call.
  const ManipuladorOrigem* m = Origens().Encontrar(tipoDocumentoOrigem);
  if (m && m->ExigirNaoLancado) m->ExigirNaoLancado(ctx, chaveDocumentoOrigem);
  RegistrarDocumentoLancado(ctx, tipoConta, tipoDocumentoOrigem, chaveDocumentoOrigem);
}

// The permission check of a posting and what its accounts start from (the
// registration time is taken once its transaction is open). A document the
// caller holds locked was read under that lock: it exists.
DadosLancamento PrepararLancamento(core::RequestContext& ctx, int tipoConta, int empresa, int tipoDocumentoOrigem,
                                   int chaveDocumentoOrigem, int chaveEntidade, int grupoConta, bool travado) {
  // Comes before any read of the document, so a caller without permission is not told whether it
  // exists.
  ExigirPermissaoLancar(ctx, tipoConta);
  // An early refusal outside the transaction, which spares the lock for a document that is not
  // there. It does not replace the check made under the lock.
  if (!travado) ExigirDocumentoOrigem(ctx, tipoDocumentoOrigem, chaveDocumentoOrigem);
  // The registration time stays empty here; the caller must fill it before PreencherConta copies
  // it to an account.
  DadosLancamento d{empresa, tipoDocumentoOrigem, chaveDocumentoOrigem, chaveEntidade, {}, grupoConta, {}};
  if (chaveEntidade != 0) d.descricao = DescricaoEntidade(ctx, chaveEntidade);
  return d;
}

// Sets what all accounts of a posting share. Zero keys and an empty name are skipped and not
// written, while due date, values and competence date are left to the caller.
void PreencherConta(TBD_Financeiro& conta, const DadosLancamento& d) {
  if (d.entidade != 0) conta.SetChaveEntidade(d.entidade);
  if (!d.descricao.empty()) conta.SetNomeConta(d.descricao);
  conta.SetEmpresa(d.empresa);
  // Each account starts open, even one about to be paid: settlement works on a saved account and
  // changes the status itself.
  conta.SetStatus(core::scAberta);
  conta.SetDataCadastro(d.cadastro);
  conta.SetTipoDocumentoOrigem(d.tipoDocumentoOrigem);
  conta.SetDocumentoOrigem(d.chaveDocumentoOrigem);
  // A default only; a posting that knows better must set the flag after this call.
  conta.SetBoletoEmMaos(false);
  if (d.grupoConta != 0) conta.SetGrupoConta(d.grupoConta);
}

// The values of the condition's current instalment row. A payment type's
// own bank account is read once per posting.
void PreencherParcela(core::RequestContext& ctx, TBD_Financeiro& conta, const core::TKVTClientDataSet& parcelas,
                      int contaBancaria, std::map<int, int>& contasPadrao) {
  // Copies the instalment row as stored. The total is taken from its own column and not recomputed
  // from value, interest, additions and discount, so the row must already be consistent.
  conta.SetDataVencimento(parcelas.GetData("PARCELA_DT_VENCIMENTO"));
  conta.SetParcela(parcelas.GetInt("NPARCELA"));
  conta.SetParcelas(parcelas.GetInt("NQTD_PARCELAS"));
  conta.SetValorConta(parcelas.GetExt("PARCELA_VALOR"));
  conta.SetJuros(parcelas.GetExt("PARCELA_JUROS"));
  conta.SetAcrescimos(parcelas.GetExt("PARCELA_ACRESCIMOS"));
  conta.SetDesconto(parcelas.GetExt("PARCELA_DESCONTO"));
  conta.SetTotal(parcelas.GetExt("PARCELA_VALOR_TOTAL"));
  const int tipoPagamento = parcelas.GetInt("PARCELA_TIPO_PAGAMENTO");
  conta.SetTipoCobranca(tipoPagamento);
  // `contaBancaria` is a by-value parameter, so filling it in here does not carry one instalment's
  // default over to the next.
  if (contaBancaria == 0) {
    // The insertion succeeds only the first time a payment type appears, and only then is the
    // query made. Six instalments, five of type 2 and one of type 5, cost two queries. An answer
    // of 0 is remembered as well.
    auto [padrao, nova] = contasPadrao.try_emplace(tipoPagamento, 0);
    if (nova) padrao->second = ContaBancariaPadrao(ctx, tipoPagamento);
    contaBancaria = padrao->second;
  }
  conta.SetContaBancaria(contaBancaria);
  conta.SetCondicaoPagamento(parcelas.GetInt("NCHCONDICAO_PAGAMENTO"));
}

// A posting's account names its document: only the posting methods write
// the origin columns, so the save goes under their EscritaDeEstado.
bool GravarLancamento(core::RequestContext& ctx, TBD_Financeiro& conta) { return core::GravarComEstado(ctx, conta); }

// Returns at least one row or throws. The postings call it after the document is locked.
core::TKVTClientDataSet ParcelasCondicao(core::RequestContext& ctx, int condicaoPagamentoDoc) {
  Parametros p;
  p.ParamByName("COND_PAGAMENTO_DOC").SetInteger(condicaoPagamentoDoc);
  core::TKVTClientDataSet parcelas =
      core::ConsultarClasseMetodo(ctx, "TBD_CondicaoPagamentoDocumento.SQLDadosCondicaoDocParcelas", &p);
  // Without this refusal the posting loops would run zero times, keep their initial success and
  // commit a document recorded as posted with no accounts.
  if (parcelas.IsEmpty()) {
    throw core::TExcecoesWebService(
        "Não é possível efetuar o lançamento no financeiro, pois nenhuma parcela foi encontrada.");
  }
  return parcelas;
}

}  // namespace

// To be called only while the caller's transaction really holds the lock, since the posting then
// skips taking it. One pair is remembered, so a second call replaces the first. Returns the object
// so that the posting can be chained.
TdmServerFinanceiro& TdmServerFinanceiro::ComDocumentoOrigemTravado(int tipoDocumento, int documento) {
  travado_ = {tipoDocumento, documento};
  return *this;
}

bool TdmServerFinanceiro::DocumentoOrigemTravado(int tipoDocumento, int documento) const {
  // Key 0 does not count as locked, whatever pair is held. Type and key must both match, so a lock
  // on one document does not excuse another.
  return documento != 0 && travado_.tipo == tipoDocumento && travado_.chave == documento;
}

// Posts a single account as instalment 1 of 1 and answers its number, or 0 when the save is
// refused. Invalid input, lack of permission and a document already posted throw instead.
int TdmServerFinanceiro::LancarNovaConta(int empresa, int tipoConta, int tipoDocumentoOrigem, int chaveDocumentoOrigem,
                                         double valor, int chaveEntidade, int grupoConta, int tipoCobranca,
                                         int contaBancaria, double dataVencimento) {
  core::RequestContext& ctx = Contexto();
  ExigirPermissaoLancar(ctx, tipoConta);
  core::ExigirValorPositivo(valor, "O valor da conta");
  core::ExigirDataValida(core::DateTime(dataVencimento), "A data de vencimento");
  // The account is money the server stores: whole cents.
  valor = core::ArredondarCentavos(valor);
  // The type was already limited to payable or receivable by the permission check, so the class is
  // picked for one of those two; key 0 asks for a new account.
  const auto conta = TBD_Financeiro::ClasseConta(ctx, tipoConta, 0);
  // Opened before the document is locked, so that the lock, the record of the posting and the
  // account share one transaction.
  core::db::TransactionScope transacao(ctx.Conexao());
  ExigirOrigemNaoLancada(ctx, tipoConta, tipoDocumentoOrigem, chaveDocumentoOrigem,
                         DocumentoOrigemTravado(tipoDocumentoOrigem, chaveDocumentoOrigem));
  const core::DateTime vencimento = core::DateTime(dataVencimento).DatePart();
  DadosLancamento d{empresa, tipoDocumentoOrigem, chaveDocumentoOrigem, chaveEntidade, {}, grupoConta, ctx.Agora()};
  // The entity's name comes first. A card invoice without entity is named after its bank account,
  // and any other posting without entity leaves the name unset.
  if (chaveEntidade != 0) {
    d.descricao = DescricaoEntidade(ctx, chaveEntidade);
  } else if (tipoDocumentoOrigem == core::tdFaturaCartao) {
    d.descricao = "Fatura do cartão (" + DescricaoContaBancaria(ctx, contaBancaria) + ")";
  }
  PreencherConta(*conta, d);
  // Employee expenses and commissions belong to the month before they are paid.
  const bool mesAnterior = tipoDocumentoOrigem == core::tdDespesaFuncionario || tipoDocumentoOrigem == core::tdComissao;
  // An employee expense due on 10 May gets a competence date of 10 April; for other kinds the
  // competence is the due date itself.
  conta->SetDataCompetencia(mesAnterior ? core::MesmoDiaMesAnterior(vencimento) : vencimento);
  conta->SetDataVencimento(vencimento);
  conta->SetParcela(1);
  conta->SetParcelas(1);
  conta->SetValorConta(valor);
  conta->SetDesconto(0);
  // Nothing is added or taken off in a single account, so the total equals the value.
  conta->SetTotal(valor);
  if (tipoCobranca != 0) {
    conta->SetTipoCobranca(tipoCobranca);
    // The default is looked up only when no account was given; a given one is set just below in
    // any case.
    if (contaBancaria == 0) conta->SetContaBancaria(ContaBancariaPadrao(ctx, tipoCobranca));
  }
  if (contaBancaria != 0) conta->SetContaBancaria(contaBancaria);
  const bool gravou = GravarLancamento(ctx, *conta);
  // The save's outcome decides the transaction, so a refused account does not leave the document
  // recorded as posted.
  transacao.Finish(gravou);
  return gravou ? conta->NumeroConta() : 0;
}

// Posts one open account per instalment of a stored condition and settles none, even those already
// due. It is the variant that compares the instalments with the document's value.
bool TdmServerFinanceiro::LancarDocumentoFinanceiro(int empresa, int condicaoPagamentoDoc, int tipoConta,
                                                    int tipoDocumentoOrigem, int chaveDocumentoOrigem,
                                                    int chaveEntidade, int grupoConta, int contaBancaria,
                                                    core::DateTime dataCompetencia, double valorTotal) {
  // Instalments of nothing would add up to 0,004 within the cent.
  core::ExigirValorPositivo(valorTotal, "O valor total do documento");
  core::RequestContext& ctx = Contexto();
  // Read once and handed to both steps below, so they agree on whether the document still has to
  // be checked and locked.
  const bool travado = DocumentoOrigemTravado(tipoDocumentoOrigem, chaveDocumentoOrigem);
  DadosLancamento d = PrepararLancamento(ctx, tipoConta, empresa, tipoDocumentoOrigem, chaveDocumentoOrigem,
                                         chaveEntidade, grupoConta, travado);
  core::db::TransactionScope transacao(ctx.Conexao());
  ExigirOrigemNaoLancada(ctx, tipoConta, tipoDocumentoOrigem, chaveDocumentoOrigem, travado);
  // Taken after the lock, which may have been waited for, so it tells when the posting really went
  // ahead.
  d.cadastro = ctx.Agora();
  core::TKVTClientDataSet parcelas = ParcelasCondicao(ctx, condicaoPagamentoDoc);
  // The instalments themselves must add up to the document, whatever the
  // condition's own total says.
  core::Currency soma;
  // Adds the instalments' plain values, before interest, additions and discount, as Currency:
  // 33.33 + 33.33 + 33.34 gives exactly 100.00, with no binary remainder.
  for (parcelas.First(); !parcelas.Eof(); parcelas.Next())
    soma = soma + core::Currency(parcelas.GetExt("PARCELA_VALOR"));
  // The sum leaves the cursor at the end. Without going back, the posting loop would find no rows
  // and the method would commit and report success with no account saved.
  parcelas.First();
  // Allows for the cent lost when a value is divided. Three instalments of 33.30 make 99.90 and
  // are refused for a document of 100.00.
  if (!core::IguaisAteUmCentavo(soma, core::Currency(valorTotal))) {
    throw core::TExcecoesWebService(
        "A soma dos valores das parcelas não é igual ao valor total do documento:\r\nSoma das parcelas: %s %s\r\n"
        "Valor do documento: %s %s",
        core::SimboloMoeda(), soma.ToText(2), core::SimboloMoeda(), core::Currency(valorTotal).ToText(2));
  }
  // Holds each payment type's default bank account for the length of this posting only.
  std::map<int, int> contasPadrao;
  bool resultado = true;
  // Stops at the first refused account; Finish then receives false, and the instalments saved
  // before it do not stay.
  for (; resultado && !parcelas.Eof(); parcelas.Next()) {
    const auto conta = TBD_Financeiro::ClasseConta(ctx, tipoConta, 0);
    PreencherConta(*conta, d);
    PreencherParcela(ctx, *conta, parcelas, contaBancaria, contasPadrao);
    conta->SetDataCompetencia(dataCompetencia);
    resultado = GravarLancamento(ctx, *conta);
  }
  transacao.Finish(resultado);
  return resultado;
}

// Finds what the client did not send, the condition and its kept card and cheque data, and leaves
// permission, locking and posting to AcceptLancarDocumentoFinanceiroEX.
bool TdmServerFinanceiro::LancarDocumentoFinanceiroEX2(int empresa, int chaveCondPagamentoDoc, int tipoConta,
                                                       int tipoDocumentoOrigem, int chaveDocumentoOrigem,
                                                       int chaveEntidade, int grupoConta, int contaBancaria,
                                                       core::DateTime dataCompetencia, bool quitar) {
  core::RequestContext& ctx = Contexto();
  // Key 0 means the caller does not know the condition, so it is looked up through its link to the
  // document. If none is linked the posting is refused by name and number.
  if (chaveCondPagamentoDoc == 0) {
    Parametros p;
    p.ParamByName("TIPODOC").SetInteger(tipoDocumentoOrigem);
    p.ParamByName("DOCUMENTO").SetInteger(chaveDocumentoOrigem);
    chaveCondPagamentoDoc = core::ObterInteiroClasseMetodoDecisivo(
        ctx, "TBD_VinculoDocumentosCondicaoPagamentoDoc.SQLCondicaoPagamentoDocumento", &p);
  }
  if (chaveCondPagamentoDoc == 0) {
    throw core::TExcecoesWebService("A condição de pagamento d%s %s nº%d não foi informada.",
                                    ArtigoOrigem(tipoDocumentoOrigem), DescricaoOrigem(tipoDocumentoOrigem),
                                    chaveDocumentoOrigem);
  }
  // The kept card and cheque data only serve a settlement.
  nlohmann::ordered_json cartoes = nlohmann::ordered_json::array(), cheques = nlohmann::ordered_json::array();
  if (quitar) {
    nlohmann::ordered_json dados = DadosCondicaoDocumento(chaveCondPagamentoDoc);
    // Moved out of a local object to avoid copying. If a key is absent, operator[] yields null,
    // which DadosDaParcela later treats as no data.
    cartoes = std::move(dados["CARTOES"]);
    cheques = std::move(dados["CHEQUES"]);
  }
  return AcceptLancarDocumentoFinanceiroEX(empresa, chaveCondPagamentoDoc, tipoConta, tipoDocumentoOrigem,
                                           chaveDocumentoOrigem, chaveEntidade, grupoConta, contaBancaria,
                                           dataCompetencia, quitar, cartoes, cheques);
}

// Saves each instalment as an open account and, when `quitar` is set, pays those already due
// before going on to the next. No document total is received, so unlike LancarDocumentoFinanceiro
// the instalments are not compared with one.
bool TdmServerFinanceiro::AcceptLancarDocumentoFinanceiroEX(int empresa, int condicaoPagamentoDoc, int tipoConta,
                                                            int tipoDocumentoOrigem, int chaveDocumentoOrigem,
                                                            int chaveEntidade, int grupoConta, int contaBancaria,
                                                            core::DateTime dataCompetencia, bool quitar,
                                                            const nlohmann::ordered_json& dadosCartao,
                                                            const nlohmann::ordered_json& dadosCheque) {
  core::RequestContext& ctx = Contexto();
  const bool travado = DocumentoOrigemTravado(tipoDocumentoOrigem, chaveDocumentoOrigem);
  DadosLancamento d = PrepararLancamento(ctx, tipoConta, empresa, tipoDocumentoOrigem, chaveDocumentoOrigem,
                                         chaveEntidade, grupoConta, travado);
  core::db::TransactionScope transacao(ctx.Conexao());
  ExigirOrigemNaoLancada(ctx, tipoConta, tipoDocumentoOrigem, chaveDocumentoOrigem, travado);
  d.cadastro = ctx.Agora();
  // Derived from the registration time so that both refer to the same moment, even if the loop
  // runs past midnight.
  const core::DateTime hoje = d.cadastro.DatePart();
  core::TKVTClientDataSet parcelas = ParcelasCondicao(ctx, condicaoPagamentoDoc);
  std::map<int, int> contasPadrao;
  // One object serves all instalments so that its readings are shared. The condition key given
  // here limits which kept cards and cheques the payments may take over.
  QuitacaoLancamento quitacao(ctx, empresa, condicaoPagamentoDoc);
  bool resultado = true;
  for (parcelas.First(); resultado && !parcelas.Eof(); parcelas.Next()) {
    const auto conta = TBD_Financeiro::ClasseConta(ctx, tipoConta, 0);
    PreencherConta(*conta, d);
    PreencherParcela(ctx, *conta, parcelas, contaBancaria, contasPadrao);
    conta->SetDataCompetencia(dataCompetencia);
    resultado = GravarLancamento(ctx, *conta);
    // An instalment due today is settled too: on the 15th, those due on the 1st and 15th are paid
    // and the one due on the 30th stays open. After a refused save, continue leads back to the
    // loop test, which ends it.
    if (!resultado || !quitar || conta->DataVencimento() > hoje) continue;
    // Due already: paid at once, for the instalment's whole total.
    const int parcela = conta->Parcela();
    // Instalments count from 1 and the arrays from 0, so instalment 1 reads element 0. A missing
    // element is passed as null and raises only if the payment type is card or cheque. Failures
    // throw, so `resultado` needs no update.
    quitacao.Quitar(*conta, DadosDaParcela(dadosCartao, parcela - 1), DadosDaParcela(dadosCheque, parcela - 1));
  }
  transacao.Finish(resultado);
  return resultado;
}

// Adapts the single JSON argument of the published method to separate card and cheque arguments.
bool TdmServerFinanceiro::AcceptLancarDocumentoFinanceiroEXRest(int empresa, int condicaoPagamentoDoc, int tipoConta,
                                                                int tipoDocumentoOrigem, int chaveDocumentoOrigem,
                                                                int chaveEntidade, int grupoConta, int contaBancaria,
                                                                core::DateTime dataCompetencia, bool quitar,
                                                                const nlohmann::ordered_json& dadosCartaoCheque) {
  std::vector<nlohmann::ordered_json> dados;
  if (dadosCartaoCheque.is_array() || dadosCartaoCheque.is_object()) {
    // Accepts an array or an object and reads it by position: the first value is the cards, the
    // second the cheques. Member names are ignored, and ordered_json keeps the order in which they
    // were sent.
    for (const auto& par : dadosCartaoCheque.items()) dados.push_back(par.value());
  }
  // Guarantees that both indexes below exist without cutting a longer list. With only cards sent,
  // the cheques become an empty array; with null sent, both do.
  dados.resize(std::max<std::size_t>(dados.size(), 2), nlohmann::ordered_json::array());
  return AcceptLancarDocumentoFinanceiroEX(empresa, condicaoPagamentoDoc, tipoConta, tipoDocumentoOrigem,
                                           chaveDocumentoOrigem, chaveEntidade, grupoConta, contaBancaria,
                                           dataCompetencia, quitar, dados[0], dados[1]);
}

// For each element, creates the fleet document, then its payment condition, then its receivables.
// The order is fixed, because each step needs the key made by the one before.
bool TdmServerFinanceiro::UpdateInserirLancarEQuitarDocumentos(int tipoDocumento, const nlohmann::ordered_json& dados) {
  if (!dados.is_array() || dados.empty()) return false;
  core::RequestContext& ctx = Contexto();
  // One scope spans the whole list, and the posting called inside opens its own on the same
  // connection.
  core::db::TransactionScope transacao(ctx.Conexao());
  bool resultado = false;
  for (const nlohmann::ordered_json& elemento : dados) {
    // The kind is the same for the whole list, so for any kind but fleet use no element is
    // processed and the answer is false.
    if (tipoDocumento != core::tdUtilizacaoFrota) {
      resultado = false;
      continue;
    }
    // Pairs by position: posting, condition, instalments, card data, cheque data.
    std::vector<const nlohmann::ordered_json*> pares;
    // Keeps pointers into `dados`, which outlives the loop. Positions are reliable because
    // ordered_json iterates in the order received.
    if (elemento.is_object()) {
      for (const auto& par : elemento.items()) pares.push_back(&par.value());
    }
    // The first three parts are required; card and cheque data may be left out and then count as
    // empty.
    if (pares.size() < 3) throw core::TExcecoesWebService("Não foi possível criar o documento.");
    const nlohmann::ordered_json vazio = nlohmann::ordered_json::array();
    const nlohmann::ordered_json& cartoes = pares.size() > 3 ? *pares[3] : vazio;
    const nlohmann::ordered_json& cheques = pares.size() > 4 ? *pares[4] : vazio;
    const ServicosFrota& frota = Origens().Frota();
    // The creating function is supplied by the fleet side and may not be set; calling it unset
    // would fail with a less useful error.
    if (!frota.CriarLancamentoFrota) throw core::TExcecoesWebService("%s", kNaoImplementadoTipoDocumento);
    const LancamentoFrotaCriado lancamento = frota.CriarLancamentoFrota(ctx, *pares[0]);
    // The company decides whom fleet revenue is charged to.
    const auto configuracao = core::AbrirTabela<core::TBD_ConfiguracoesFrota>(ctx, lancamento.empresa);
    const int entidade = configuracao->LancarFinanceiroParaMotorista() ? lancamento.motorista : lancamento.cliente;
    // The card data is stored with the condition and also passed to the posting below, which uses
    // it for instalments settled at once.
    const int condicao = UpdateLancarCondicaoPagtoDoc(0, core::tdUtilizacaoFrota, lancamento.chave, false,
                                                      nlohmann::ordered_json::array({*pares[1], *pares[2], cartoes}));
    // Posted as a receivable with settlement on, so instalments due by today are paid immediately.
    // Bank account 0 makes each instalment use its payment type's default, and the document's
    // final date is the competence date.
    resultado = AcceptLancarDocumentoFinanceiroEX(lancamento.empresa, condicao, kContaReceber, core::tdUtilizacaoFrota,
                                                  lancamento.chave, entidade, lancamento.grupoConta, 0,
                                                  lancamento.dataFinal, true, cartoes, cheques);
  }
  transacao.Finish(resultado);
  return resultado;
}

// Posts instalments sent by the client instead of those of a stored condition. The rows are
// validated before the transaction opens, and a failure while saving throws, so no partial list of
// keys is answered.
rest::ResultadoRest TdmServerFinanceiro::UpdateLancarNovaContaComParcelas(
    int empresa, int tipoConta, int tipoDocumentoOrigem, int chaveDocumentoOrigem, int chaveEntidade,
    const std::string& descricaoEntidade, core::DateTime dataCompetencia, bool competenciaMesAnterior,
    bool boletoEmMaos, int grupoConta, int contaBancaria, const std::string& observacoes, int condicaoPagamento,
    const nlohmann::ordered_json& dadosParcelas) {
  core::RequestContext& ctx = Contexto();
  ExigirPermissaoLancar(ctx, tipoConta);
  core::TKVTClientDataSet parcelas;
  core::JSonToKVTClientDataSet(dadosParcelas, parcelas.Linhas());
  // Limits the number of rows before any is examined or written.
  ExigirQuantidadeParcelas(static_cast<long long>(parcelas.RecordCount()));
  for (parcelas.First(); !parcelas.Eof(); parcelas.Next()) {
    core::ExigirValorPositivo(parcelas.GetExt("NVALOR"), "O valor da parcela");
    core::ExigirValorPositivo(parcelas.GetExt("NVALORTOTAL"), "O valor total da parcela");
    // These parts may be zero, unlike the value and the total; a negative one would turn, say, a
    // discount into an addition.
    for (const auto& [campo, nome] : {std::pair{"NJUROS", "Os juros da parcela"},
                                      std::pair{"NDESCONTO", "O desconto da parcela"},
                                      std::pair{"NACRESCIMOS", "Os acréscimos da parcela"}}) {
      core::ExigirValorNaoNegativo(parcelas.GetExt(campo), nome);
    }
    core::ExigirDataValida(parcelas.GetData("DATA_VENCIMENTO"), "A data de vencimento da parcela");
  }
  core::db::TransactionScope transacao(ctx.Conexao());
  ExigirOrigemNaoLancada(ctx, tipoConta, tipoDocumentoOrigem, chaveDocumentoOrigem,
                         DocumentoOrigemTravado(tipoDocumentoOrigem, chaveDocumentoOrigem));
  core::DateTime competencia = dataCompetencia.DatePart();
  // The name comes from the caller as sent and is not read from the entity's record, as the other
  // postings do.
  DadosLancamento d{empresa,           tipoDocumentoOrigem, chaveDocumentoOrigem, chaveEntidade,
                    descricaoEntidade, grupoConta,          ctx.Agora()};
  nlohmann::json chaves = nlohmann::json::array();
  for (parcelas.First(); !parcelas.Eof(); parcelas.Next()) {
    const core::DateTime vencimento = parcelas.GetData("DATA_VENCIMENTO");
    // Worked out again for each instalment: due dates of 10 May and 10 June give 10 April and 10
    // May. Without the option, all instalments keep the date received.
    if (competenciaMesAnterior) competencia = core::MesmoDiaMesAnterior(vencimento);
    const auto conta = TBD_Financeiro::ClasseConta(ctx, tipoConta, 0);
    PreencherConta(*conta, d);
    // Must follow PreencherConta, which sets this flag to false.
    conta->SetBoletoEmMaos(boletoEmMaos);
    conta->SetValorConta(core::ArredondarCentavos(parcelas.GetExt("NVALOR")));
    conta->SetJuros(core::ArredondarCentavos(parcelas.GetExt("NJUROS")));
    conta->SetDesconto(core::ArredondarCentavos(parcelas.GetExt("NDESCONTO")));
    conta->SetAcrescimos(core::ArredondarCentavos(parcelas.GetExt("NACRESCIMOS")));
    // Rounded on its own and not rebuilt from the rounded parts, so the client's total is what
    // gets stored.
    conta->SetTotal(core::ArredondarCentavos(parcelas.GetExt("NVALORTOTAL")));
    conta->SetDataVencimento(vencimento);
    conta->SetDataCompetencia(competencia);
    // The count comes from the rows received, while each instalment's number comes from its own
    // row.
    conta->SetParcelas(static_cast<int>(parcelas.RecordCount()));
    conta->SetParcela(parcelas.GetInt("NPARCELA"));
    conta->SetTipoCobranca(parcelas.GetInt("NCHTIPO_PAGAMENTO"));
    // Stored as received, even when 0; the payment type's default account is not looked up here.
    conta->SetContaBancaria(contaBancaria);
    conta->SetCondicaoPagamento(condicaoPagamento);
    conta->SetObservacoes(observacoes);
    if (!GravarLancamento(ctx, *conta)) {
      throw core::TExcecoesWebService("Ocorreu um erro ao gravar a parcela nº %d.", parcelas.GetInt("PARCELA"));
    }
    chaves.push_back(conta->NumeroConta());
  }
  // Reached only when all instalments were saved, as a refused one throws before this point.
  transacao.Commit();
  // Answers the account numbers in the order of the rows, such as [101,102] for two instalments.
  return rest::ResultadoRest::Json(chaves.dump());
}

// The strings are the names clients call, so a C++ method can be renamed freely but a string
// cannot. The published AcceptLancarDocumentoFinanceiroEX is bound to the Rest variant; the method
// that really has that name is used inside the server only.
void TdmServerFinanceiro::Registrar(rest::Registros& registros) {
  using F = TdmServerFinanceiro;
  auto classe = registros.modulos.Registrar<F>();
  classe.Metodo<&F::LancarNovaConta>("LancarNovaConta")
      .Metodo<&F::LancarDocumentoFinanceiro>("LancarDocumentoFinanceiro")
      .Metodo<&F::UpdateLancarNovaContaComParcelas>("UpdateLancarNovaContaComParcelas")
      .Metodo<&F::LancarDocumentoFinanceiroEX2>("LancarDocumentoFinanceiroEX2")
      .Metodo<&F::AcceptLancarDocumentoFinanceiroEXRest>("AcceptLancarDocumentoFinanceiroEX")
      .Metodo<&F::UpdateInserirLancarEQuitarDocumentos>("UpdateInserirLancarEQuitarDocumentos")
      .Metodo<&F::UpdateLancarCondicaoPagtoDoc>("UpdateLancarCondicaoPagtoDoc")
      .Metodo<&F::UpdateLancarCondicaoPagtoDocumento>("UpdateLancarCondicaoPagtoDocumento")
      .Metodo<&F::UpdateLancarCondicaoPagtoDocPre>("UpdateLancarCondicaoPagtoDocPre")
      .Metodo<&F::VincularCondicaoDocumento>("VincularCondicaoDocumento")
      .Metodo<&F::GetDadosCondPagamentoDoc>("GetDadosCondPagamentoDoc")
      .Metodo<&F::GetDadosCondPagamentoDocEx>("GetDadosCondPagamentoDocEx")
      .Metodo<&F::ClonarParcelaCondicaoPgto>("ClonarParcelaCondicaoPgto")
      .Metodo<&F::ProximoVencimento>("ProximoVencimento")
      .Metodo<&F::ProximoVencimentoIntervalo>("ProximoVencimentoIntervalo")
      .Metodo<&F::ProximoVencimentoTipo>("ProximoVencimentoTipo");
  // Payments and receipts add their methods to the same registered class, so clients see them all
  // under one module.
  RegistrarPagamentos(classe);
  RegistrarRecibos(classe);
}

}  // namespace kvt::finance
