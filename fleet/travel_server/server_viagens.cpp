/*
 * Serves the write operations of the travel area: package items and guides, sale supplements,
 * companions and transfers, and the posting and undoing of travel documents in finance. Methods
 * open the rows they need by key, refuse a missing one with a named message, and save inside a
 * transaction whose Finish receives the result. Expenses and loose revenues are posted whole here,
 * flag and accounts together, while sale-side documents only get their flag set. Undoing a posting
 * goes through finance, which removes the accounts. RegistrarOrigensViagens hands finance the
 * callbacks by which it reaches these documents, so both directions share the same flag columns
 * and MarcarLancado.
 */
#include "fleet/travel_server/server_viagens.h"

#include <optional>
#include <string>

#include "core/context/request_context.h"
#include "core/db/connection.h"
#include "core/db/leitura_decisiva.h"
#include "core/db/transaction_scope.h"
#include "core/db/trava_linha.h"
#include "core/enums/tipos.h"
#include "core/errors/excecoes_web_service.h"
#include "core/json/leitura_json.h"
#include "core/money/validacao_valores.h"
#include "core/params/parametros.h"
#include "core/tables/colunas_estado.h"
#include "core/tables/exigir_registro.h"
#include "core/tables/sql_nomeado.h"
#include "core/tables/sql_nomeado_decisivo.h"
#include "core/text/format.h"
#include "core/text/utf8.h"
#include "finance/conditions/condicao_documento.h"
#include "finance/origins/origens_documento.h"
#include "finance/posting/server_financeiro.h"
#include "fleet/currencies/conversao_moeda.h"
#include "fleet/package_sales/vendas_pacotes.h"
#include "fleet/packages/pacotes_viagens.h"
#include "rest/registro_modulos.h"
#include "rest/registros.h"

namespace kvt::fleet {

using core::Parametros;
using core::db::TransactionScope;

namespace {

// The account type passed to finance. An undo has to pass the type its posting used: an expense is
// posted and undone as 2, a loose revenue as 1.
constexpr int kContaReceber = 1;
constexpr int kContaPagar = 2;

// The row of the key; a key no row has is the client's error, named.
template <typename T>
std::unique_ptr<T> Abrir(core::RequestContext& ctx, int chave, core::FormatText mensagem) {
  // AbrirTabela gives back an object even when no row has the key; Inserindo() then tells that it
  // stands for a new row. Key 0 is how this code starts a new row on purpose, so it is refused
  // here: otherwise a caller meaning to edit could end up inserting.
  auto t = core::AbrirTabela<T>(ctx, chave);
  if (chave == 0 || t->Inserindo()) throw core::TExcecoesWebService(mensagem, chave);
  return t;
}

// These texts take the key as their %d, so each must keep exactly one integer placeholder.
constexpr core::FormatText kPacoteInexistente = "O pacote de viagem nº %d não foi encontrado.";
constexpr core::FormatText kItemCatalogoInexistente = "O item de pacote de viagem nº %d não foi encontrado.";
constexpr core::FormatText kItemPacoteInexistente = "O item do pacote de viagem nº %d não foi encontrado.";
constexpr core::FormatText kVendaInexistente = "A venda de pacote de viagem nº %d não foi encontrada.";
constexpr core::FormatText kSuplementoInexistente = "O suplemento nº %d não foi encontrado.";
constexpr core::FormatText kExtraInexistente = "O extra da venda nº %d não foi encontrado.";
constexpr core::FormatText kReembolsoInexistente = "O reembolso nº %d não foi encontrado.";
constexpr core::FormatText kComissaoInexistente = "A comissão de terceiro nº %d não foi encontrada.";
constexpr core::FormatText kDespesaInexistente = "A despesa nº %d não foi encontrada.";
constexpr core::FormatText kReceitaInexistente = "A receita nº %d não foi encontrada.";
constexpr core::FormatText kTransferenciaInexistente = "A transferência de saldo nº %d não foi encontrada.";
constexpr core::FormatText kPessoaInexistente = "A pessoa nº %d não foi encontrada.";
// Shared by ExigirSuplementoNaoLancado and SuplementoEditavel, so that posting a supplement again
// and editing a posted one are refused with the same words.
constexpr core::FormatText kSuplementoLancado = "O suplemento Nº %d está lançado; desfaça o lançamento antes.";

// A document of the travel area with a posted flag: its table class, its
// flag column and what to say when its key has no row.
template <typename T>
struct Documento {
  // The column type belongs to T, so pairing a table with another table's flag column does not
  // compile.
  typename T::Coluna flag;
  core::FormatText inexistente;
};

// These descriptors are namespace-level constants, which lets the callbacks registered at the end
// of the file refer to them, in some cases by pointer, long after registration has returned.
constexpr Documento<TBD_DespesasPacoteViagem> kDespesa{TBD_DespesasPacoteViagem::Coluna::Lancada, kDespesaInexistente};
constexpr Documento<TBD_ReceitasAvulsasPacoteViagem> kReceita{TBD_ReceitasAvulsasPacoteViagem::Coluna::Lancada,
                                                              kReceitaInexistente};
constexpr Documento<TBD_ItensVendasPacotesViagens> kSuplemento{TBD_ItensVendasPacotesViagens::Coluna::Lancado,
                                                               kSuplementoInexistente};
constexpr Documento<TBD_ExtrasVendaPacoteViagem> kExtra{TBD_ExtrasVendaPacoteViagem::Coluna::Lancado,
                                                        kExtraInexistente};
constexpr Documento<TBD_ReembolsoVendaPacoteViagem> kReembolso{TBD_ReembolsoVendaPacoteViagem::Coluna::Lancado,
                                                               kReembolsoInexistente};
constexpr Documento<TBD_ComissoesVendaPacoteViagem> kComissao{TBD_ComissoesVendaPacoteViagem::Coluna::Lancado,
                                                              kComissaoInexistente};

// Holds the document's row for the rest of the transaction.
template <typename T>
void Travar(core::RequestContext& ctx, int chave) {
  // The lock lasts as long as the caller's transaction, so a TransactionScope has to be open
  // before this is called; Estornar and LancarNoFinanceiro both open theirs first.
  core::db::TravarLinha(ctx.Conexao(), T::kTabela, "CHAVE", chave);
}

// A supplement flagged as posted is refused in its own words; one with
// receivables but no flag gets finance's refusal of a document posted
// already, which every kind shares.
void ExigirSuplementoNaoLancado(core::RequestContext& ctx, int suplemento) {
  // The row is locked before the flag is read, so a posting running at the same time cannot change
  // the flag between this check and the caller's own work. This method opens no transaction itself
  // and relies on the caller's.
  Travar<TBD_ItensVendasPacotesViagens>(ctx, suplemento);
  Parametros p;
  p.ParamByName("DOCUMENTO").SetInteger(suplemento);
  // A null flag counts as not posted: COALESCE turns it into 0, which does not match 1. A key
  // without a row also counts as zero rows and passes this check.
  const bool lancado = core::db::ExisteDecisivo(
      ctx.Conexao(),
      "SELECT COUNT(*) FROM TITENS_VENDA_PACOTE_VIAGEM WHERE CHAVE = :DOCUMENTO AND COALESCE(LLANCADO, 0) = 1", &p);
  if (lancado) throw core::TExcecoesWebService(kSuplementoLancado, suplemento);
}

// Sets the document's posted flag and saves it; false when the save failed.
template <typename T>
bool MarcarLancado(core::RequestContext& ctx, const Documento<T>& d, int chave, bool lancado) {
  // Opens the row afresh by key, so an unknown key throws and does not return false. It starts no
  // transaction: LancarSomenteFlag and Estornar wrap it in theirs, and when finance calls it
  // through a registered callback the transaction is the caller's concern.
  auto t = Abrir<T>(ctx, chave, d.inexistente);
  t->SetInt(d.flag, lancado ? 1 : 0);
  // Flag changes are saved through GravarComEstado, while ordinary edits in this file go through
  // Gravar; keep the flag on this path.
  return core::GravarComEstado(ctx, *t);
}

// A flag-only posting: the client created the accounts through finance.
template <typename T>
bool LancarSomenteFlag(core::RequestContext& ctx, const Documento<T>& d, int chave) {
  // Serves supplements, extras, refunds and third-party commissions. No account is created and no
  // payment condition is looked at here, in contrast to LancarNoFinanceiro.
  TransactionScope transacao(ctx.Conexao());
  const bool ok = MarcarLancado(ctx, d, chave, true);
  transacao.Finish(ok);
  return ok;
}

// Undoing a posting: the flag goes back to 0 and finance removes the
// document's accounts (refusing a settled one, or a document it has no
// account of), all in one transaction.
template <typename T>
bool Estornar(core::RequestContext& ctx, const Documento<T>& d, int chave, int origem, int tipoConta) {
  // The origin and account type must be those the accounts were created with, because finance
  // finds them by origin, document key and type. The descriptor d does not carry these two, so the
  // callers pass them beside it.
  TransactionScope transacao(ctx.Conexao());
  Travar<T>(ctx, chave);
  bool ok = MarcarLancado(ctx, d, chave, false);
  // Finance is called only once the flag has been saved. If it answers false, Finish(false) takes
  // the flag change back too, so the document does not end up unposted with its accounts still
  // there.
  if (ok) ok = finance::TdmServerFinanceiro(ctx).DesfazerLancamentoFinanceiro(origem, chave, tipoConta, true);
  transacao.Finish(ok);
  return ok;
}

// The posting of an expense (payable) or a loose revenue (receivable): its
// payment condition recomputed to the value in the default currency, its
// flag and its accounts in one transaction.
struct Lancamento {
  // What differs between posting an expense and posting a revenue, apart from the columns;
  // LancarNoFinanceiro takes the columns as arguments because their enum type depends on the table
  // class.
  int origem;
  int tipoConta;
  const char* valorAtual;      // named SQL of the value in the default currency
  const char* parametroValor;  // its parameter
  const char* grupoConta;      // the person's default account group column
  core::FormatText jaLancado;
};

// Runs in a fixed order: find the payment condition, lock and read the document, demand the
// exchange quote, compute the value, fit the condition to it, set the flag, create the accounts.
// Refusals are thrown with a message; false means that saving the flag or creating the accounts
// failed.
template <typename T>
bool LancarNoFinanceiro(core::RequestContext& ctx, const Documento<T>& d, const Lancamento& l, int chave,
                        typename T::Coluna pacote, typename T::Coluna entidade, typename T::Coluna dataCotacao,
                        typename T::Coluna moeda) {
  Parametros pc;
  pc.ParamByName("TIPODOC").SetInteger(l.origem);
  pc.ParamByName("DOCUMENTO").SetInteger(chave);
  // The condition is tied to the document by the pair of origin type and key, since an expense and
  // a revenue can have the same key. The lookup yields 0 when no condition is linked.
  const int condicao = core::ObterInteiroClasseMetodoDecisivo(
      ctx, "TBD_VinculoDocumentosCondicaoPagamentoDoc.SQLCondicaoPagamentoDocumento", &pc);
  if (condicao == 0) throw core::TExcecoesWebService("A condição de pagamento não foi informada");

  // From here on, the recomputed condition, the flag and the accounts stand or fall together. The
  // condition lookup above only reads, so a document without one is refused before any row is
  // locked.
  TransactionScope transacao(ctx.Conexao());
  // Held first, so that a second call for the same document reads it posted.
  Travar<T>(ctx, chave);
  auto documento = Abrir<T>(ctx, chave, d.inexistente);
  // This test has to come after the lock. With two calls for expense 7, the second waits at
  // Travar, then reads the flag as 1 and is refused, where an earlier read would have let both
  // create accounts.
  if (documento->GetInt(d.flag) == 1) throw core::TExcecoesWebService(l.jaLancado, chave);

  // The company is not taken from the document but from its package; it decides the quote check
  // and is the company the accounts are created for.
  const auto pacoteViagem = Abrir<TBD_PacotesViagens>(ctx, documento->GetInt(pacote), kPacoteInexistente);
  const int empresa = pacoteViagem->GetInt(TBD_PacotesViagens::Coluna::Empresa);
  // Comes before the value is computed, because the named SQL below converts the amount to the
  // default currency and depends on the quote for the document's currency and quote date.
  ExigirCotacaoParaMoedaPadrao(ctx, documento->GetInt(moeda), empresa, documento->GetDat(dataCotacao));
  Parametros pv;
  // The parameter name comes from the same Lancamento as the SQL name; the two must be changed
  // together, or the query is left without its key.
  pv.ParamByName(l.parametroValor).SetInteger(chave);
  // Converted amounts carry the quote's decimals: the instalments are
  // recomputed from the cents posted.
  const double valor = core::ArredondarCentavos(core::ObterRealClasseMetodo(ctx, l.valorAtual, &pv));
  // The key was read before the transaction began, so the row may have gone in the meantime. It is
  // opened again here and a missing one gets the same refusal as a condition never given.
  const auto condicaoDoc = core::AbrirTabela<finance::TBD_CondicaoPagamentoDocumento>(ctx, condicao);
  if (condicaoDoc->Inserindo()) throw core::TExcecoesWebService("A condição de pagamento não foi informada");
  // Has to run before the accounts are created, so that the instalments add up to the rounded
  // value. For example, a converted amount of 33.3333 is posted as 33.33, and the condition is
  // adjusted to 33.33.
  finance::AjustarCondicaoAoValor(ctx, condicao, valor);

  const int pessoa = documento->GetInt(entidade);
  Parametros pe;
  pe.ParamByName("ENTIDADE").SetInteger(pessoa);
  // A column name cannot be a bound parameter, so it is joined into the text. It comes only from
  // the two Lancamento constants below and must stay a constant of the code, never a value sent by
  // a client; the person's key is bound.
  const core::db::RowSet cadastro =
      ctx.Conexao().Query("SELECT " + std::string(l.grupoConta) + " FROM TENTIDADES WHERE CHAVE = :ENTIDADE", &pe);
  if (cadastro.IsEmpty()) throw core::TExcecoesWebService(kPessoaInexistente, pessoa);
  // A person without a default group has null in the column, which is passed to finance as group
  // 0; only a person with no row at all is refused.
  const int grupoConta = cadastro.GetValue(0).IsNull() ? 0 : static_cast<int>(cadastro.GetValue(0).AsInteger());

  // The flag is set on the row object already read under the lock, so MarcarLancado, which would
  // open the row a second time, is not used here.
  documento->SetInt(d.flag, 1);
  if (!core::GravarComEstado(ctx, *documento)) return false;

  // The document's quote date is passed along with the posting, the same date on which the quote
  // was demanded above.
  const bool ok = finance::TdmServerFinanceiro(ctx).LancarDocumentoFinanceiroEX2(
      empresa, 0, l.tipoConta, l.origem, chave, pessoa, grupoConta, 0, documento->GetDat(dataCotacao), false);
  transacao.Finish(ok);
  return ok;
}

// An expense creates payables and uses the person's debit group; the revenue below creates
// receivables and uses the credit group. Account type and group column have to be kept matched
// when either constant is changed.
constexpr Lancamento kLancamentoDespesa{core::tdDespesaPacoteViagem,
                                        kContaPagar,
                                        "TBD_DespesasPacoteViagem.SQLValorAtualDespesa",
                                        "DESPESA",
                                        "NCHGRUPO_CONTA_DEBITO",
                                        "A despesa Nº %d já está lançada no financeiro."};
constexpr Lancamento kLancamentoReceita{core::tdReceitasAvulsasPacoteViagem,
                                        kContaReceber,
                                        "TBD_ReceitasAvulsasPacoteViagem.SQLValorAtualReceita",
                                        "RECEITA",
                                        "NCHGRUPO_CONTA_CREDITO",
                                        "A receita Nº %d já está lançada no financeiro."};

// A supplement whose accounts exist keeps its value until they are undone.
std::unique_ptr<TBD_ItensVendasPacotesViagens> SuplementoEditavel(core::RequestContext& ctx, int chave) {
  // Used by both removal and change of value, so the two follow one rule: missing key first,
  // posted flag second. The returned row is already loaded and can be edited or deleted without
  // opening it again.
  auto s = Abrir<TBD_ItensVendasPacotesViagens>(ctx, chave, kSuplementoInexistente);
  if (s->GetInt(TBD_ItensVendasPacotesViagens::Coluna::Lancado) == 1) {
    throw core::TExcecoesWebService(kSuplementoLancado, chave);
  }
  return s;
}

// For writes made of a single row. A row object filled beforehand is saved, and a failed save ends
// as false with nothing kept.
template <typename T>
bool GravarEmTransacao(core::RequestContext& ctx, T& linha) {
  TransactionScope transacao(ctx.Conexao());
  const bool ok = linha.Gravar();
  transacao.Finish(ok);
  return ok;
}

// The counterpart of GravarEmTransacao for deletion; the callers have already checked that the row
// exists and, for a supplement, that it is not posted.
template <typename T>
bool ExcluirEmTransacao(core::RequestContext& ctx, T& linha) {
  TransactionScope transacao(ctx.Conexao());
  const bool ok = linha.Excluir(false);
  transacao.Finish(ok);
  return ok;
}

// A guide key of the array: an integer, or a text holding one.
int ChaveGuia(const nlohmann::ordered_json& elemento) {
  // Both 15 and "15" are taken as key 15. Anything that does not give a 32-bit integer is refused,
  // and the message quotes the element as JSON, so a text shows up with its quotation marks.
  if (const std::optional<std::int32_t> chave = core::Inteiro32DoJson(elemento)) return *chave;
  throw core::TExcecoesWebService("A chave de guia de viagem %s não é um número inteiro.",
                                  core::TextoParaMensagem(elemento.dump()));
}

// The parent document of a nested one, read by its named SQL.
std::optional<finance::DocumentoOrigem> Pai(core::RequestContext& ctx, const char* classeMetodo, const char* parametro,
                                            int documento, int tipoPai) {
  // The named SQL must return the parent's key for the one parameter given. A result of 0 means no
  // parent and becomes an empty optional, so callers have to test it before reading the key.
  Parametros p;
  p.ParamByName(parametro).SetInteger(documento);
  const int pai = core::ObterInteiroClasseMetodoDecisivo(ctx, classeMetodo, &p);
  if (pai == 0) return std::nullopt;
  return finance::DocumentoOrigem{tipoPai, pai};
}

// Asks only whether a row has the key and, unlike Abrir, never throws for a missing one. Finance
// receives it as a plain function pointer, one instance per document table.
template <typename T>
bool Existe(core::RequestContext& ctx, int chave) {
  return !core::AbrirTabela<T>(ctx, chave)->Inserindo();
}

}  // namespace

// ---- a package's items and guides ----

int TdmServerViagens::UpdateAdicionarItemPacoteViagem(int aChavePacote, int aChaveItemPacote, bool aOpcional) {
  using I = TBD_PacotesViagensItens::Coluna;
  using C = TBD_ItensPacotesViagens::Coluna;
  core::RequestContext& ctx = Contexto();
  const auto catalogo = Abrir<TBD_ItensPacotesViagens>(ctx, aChaveItemPacote, kItemCatalogoInexistente);
  // Opened only to refuse a package that does not exist; the row itself is not used. Without it,
  // an item could be attached to an unknown key.
  Abrir<TBD_PacotesViagens>(ctx, aChavePacote, kPacoteInexistente);
  const auto item = core::AbrirTabela<TBD_PacotesViagensItens>(ctx, 0);
  item->SetInt(I::ItemPacotesViagens, aChaveItemPacote);
  item->SetInt(I::Pacote, aChavePacote);
  // Description, details, currency and value are copied from the catalogue into the package's own
  // row. A later UpdateAlterarPacoteItem therefore changes this package's price and leaves the
  // catalogue entry as it was.
  item->SetStr(I::Descricao, catalogo->GetStr(C::Descricao));
  item->SetMemo(I::Detalhes, catalogo->GetMemo(C::Detalhes));
  item->SetFK(I::Moeda, catalogo->GetInt(C::Moeda));
  item->SetExt(I::Valor, catalogo->GetExt(C::Valor));
  item->SetInt(I::Opcional, aOpcional ? 1 : 0);
  // The new row's key is read after the save; 0 tells the client that nothing was added.
  return GravarEmTransacao(ctx, *item) ? item->GetInt(I::Chave) : 0;
}

bool TdmServerViagens::UpdatePacoteItemOpcional(int aChavePacoteItem, bool aOpcional) {
  const auto item = Abrir<TBD_PacotesViagensItens>(Contexto(), aChavePacoteItem, kItemPacoteInexistente);
  item->SetInt(TBD_PacotesViagensItens::Coluna::Opcional, aOpcional ? 1 : 0);
  return GravarEmTransacao(Contexto(), *item);
}

bool TdmServerViagens::UpdateRemoverPacoteItem(int aChavePacoteItem) {
  const auto item = Abrir<TBD_PacotesViagensItens>(Contexto(), aChavePacoteItem, kItemPacoteInexistente);
  return ExcluirEmTransacao(Contexto(), *item);
}

bool TdmServerViagens::UpdateAlterarPacoteItem(int aChavePacoteItem, double aValor) {
  // The amount is checked before any row is read, so a negative value is refused even when the key
  // is unknown. Zero is accepted.
  core::ExigirValorNaoNegativo(aValor, "O valor do item");
  const auto item = Abrir<TBD_PacotesViagensItens>(Contexto(), aChavePacoteItem, kItemPacoteInexistente);
  // Money is stored in whole cents: 0,004 is stored as 0,00.
  item->SetExt(TBD_PacotesViagensItens::Coluna::Valor, core::ArredondarCentavos(aValor));
  return GravarEmTransacao(Contexto(), *item);
}

// Stops at the first guide not saved; then nothing of the call stays.
bool TdmServerViagens::UpdateAdicionarGuiasPacoteViagem(int aChavePacoteViagem,
                                                        const nlohmann::ordered_json& aChavesGuiasViagem) {
  core::RequestContext& ctx = Contexto();
  if (!aChavesGuiasViagem.is_array()) {
    throw core::TExcecoesWebService("As chaves dos guias de viagem devem ser uma lista de números inteiros.");
  }
  // One transaction spans the whole list, so GravarEmTransacao, which commits row by row, is not
  // used here.
  TransactionScope transacao(ctx.Conexao());
  Abrir<TBD_PacotesViagens>(ctx, aChavePacoteViagem, kPacoteInexistente);
  // Starts as false, so an empty list saves nothing and returns false. With guides, it holds the
  // result of the last one tried.
  bool ok = false;
  for (const auto& elemento : aChavesGuiasViagem) {
    const int chaveGuia = ChaveGuia(elemento);
    // The guide is looked up before its link is created, so the client is told which key is wrong.
    // With keys 4, 9 and 12 and no guide 9, the call ends at 9 and 12 is never looked at.
    core::ExigirRegistro(ctx, "TGUIAS_VIAGEM", chaveGuia, "Guia de viagem %d não encontrado.");
    const auto guia = core::AbrirTabela<TBD_GuiasPacotesViagens>(ctx, 0);
    guia->SetInt(TBD_GuiasPacotesViagens::Coluna::Pacote, aChavePacoteViagem);
    guia->SetInt(TBD_GuiasPacotesViagens::Coluna::Guia, chaveGuia);
    ok = guia->Gravar();
    if (!ok) break;
  }
  transacao.Finish(ok);
  return ok;
}

// ---- expenses and loose revenues ----

bool TdmServerViagens::UpdateLancarDespesaPacoteViagem(int aChaveDespesa) {
  using D = TBD_DespesasPacoteViagem::Coluna;
  // The person of an expense is its supplier column; the revenue version below passes its general
  // person column in the same place.
  return LancarNoFinanceiro(Contexto(), kDespesa, kLancamentoDespesa, aChaveDespesa, D::Pacote, D::Fornecedor,
                            D::DataCotacao, D::Moeda);
}

bool TdmServerViagens::UpdateEstornarLancamentoDespesaPacoteViagem(int aChaveDespesaPacoteViagem) {
  return Estornar(Contexto(), kDespesa, aChaveDespesaPacoteViagem, core::tdDespesaPacoteViagem, kContaPagar);
}

bool TdmServerViagens::UpdateLancarReceitaAvulsaPacoteViagem(int aChaveReceitaAvulsa) {
  using R = TBD_ReceitasAvulsasPacoteViagem::Coluna;
  return LancarNoFinanceiro(Contexto(), kReceita, kLancamentoReceita, aChaveReceitaAvulsa, R::Pacote, R::Entidade,
                            R::DataCotacao, R::Moeda);
}

bool TdmServerViagens::UpdateEstornarLancamentoReceitaAvulsaPacoteViagem(int aChaveReceitaAvulsaPacoteViagem) {
  return Estornar(Contexto(), kReceita, aChaveReceitaAvulsaPacoteViagem, core::tdReceitasAvulsasPacoteViagem,
                  kContaReceber);
}

// ---- a sale's supplements, companions and transfers ----

int TdmServerViagens::UpdateAdicionarItemVendaPacoteViagem(int aChaveVendaPacote, int aChaveItemPacote) {
  using S = TBD_ItensVendasPacotesViagens::Coluna;
  using I = TBD_PacotesViagensItens::Coluna;
  core::RequestContext& ctx = Contexto();
  // The key is that of an item of a package, not of the catalogue, so the supplement starts from
  // the price and currency this package set for it.
  const auto item = Abrir<TBD_PacotesViagensItens>(ctx, aChaveItemPacote, kItemPacoteInexistente);
  Abrir<TBD_VendasPacotesViagens>(ctx, aChaveVendaPacote, kVendaInexistente);
  const auto suplemento = core::AbrirTabela<TBD_ItensVendasPacotesViagens>(ctx, 0);
  suplemento->SetInt(S::PacoteItem, aChaveItemPacote);
  suplemento->SetInt(S::Venda, aChaveVendaPacote);
  // The item's data is copied into the supplement, so changing the value of either row later does
  // not touch the other.
  suplemento->SetStr(S::Descricao, item->GetStr(I::Descricao));
  suplemento->SetMemo(S::Detalhes, item->GetMemo(I::Detalhes));
  suplemento->SetFK(S::Moeda, item->GetInt(I::Moeda));
  suplemento->SetExt(S::Valor, item->GetExt(I::Valor));
  // Marks the row as added to the sale as a supplement; the sale's items are kept in this same
  // table.
  suplemento->SetInt(S::Suplemento, 1);
  return GravarEmTransacao(ctx, *suplemento) ? suplemento->GetInt(S::Chave) : 0;
}

bool TdmServerViagens::UpdateRemoverItemVendaPacoteItem(int aChaveItemVendaPacote) {
  // A posted supplement is refused here, because deleting it would leave its accounts without the
  // document they came from. The posting has to be undone first.
  const auto suplemento = SuplementoEditavel(Contexto(), aChaveItemVendaPacote);
  return ExcluirEmTransacao(Contexto(), *suplemento);
}

bool TdmServerViagens::UpdateAlterarItemVendaPacoteItem(int aChaveItemVendaPacote, double aValor) {
  // Same rules as for a package item, zero allowed and whole cents stored, with the posted check
  // added.
  core::ExigirValorNaoNegativo(aValor, "O valor do suplemento");
  const auto suplemento = SuplementoEditavel(Contexto(), aChaveItemVendaPacote);
  suplemento->SetExt(TBD_ItensVendasPacotesViagens::Coluna::Valor, core::ArredondarCentavos(aValor));
  return GravarEmTransacao(Contexto(), *suplemento);
}

int TdmServerViagens::UpdateAdicionarAcompanhanteVendaPacoteViagem(int aChaveVendaPacote, int aChaveEntidade) {
  using A = TBD_AcompanhantesPacotesViagem::Coluna;
  core::RequestContext& ctx = Contexto();
  Parametros p;
  p.ParamByName("ENTIDADE").SetInteger(aChaveEntidade);
  // The name is needed as well as proof that the person exists, and this one query gives both. It
  // is stored in the companion's own row as its description.
  const core::db::RowSet pessoa = ctx.Conexao().Query("SELECT TDESCRICAO FROM TENTIDADES WHERE CHAVE = :ENTIDADE", &p);
  if (pessoa.IsEmpty()) throw core::TExcecoesWebService(kPessoaInexistente, aChaveEntidade);
  Abrir<TBD_VendasPacotesViagens>(ctx, aChaveVendaPacote, kVendaInexistente);
  const auto acompanhante = core::AbrirTabela<TBD_AcompanhantesPacotesViagem>(ctx, 0);
  acompanhante->SetInt(A::Venda, aChaveVendaPacote);
  acompanhante->SetInt(A::Acompanhante, aChaveEntidade);
  acompanhante->SetStr(A::Descricao, pessoa.GetValue(0).AsText());
  return GravarEmTransacao(ctx, *acompanhante) ? acompanhante->GetInt(A::Chave) : 0;
}

bool TdmServerViagens::UpdateRemoverTransferenciaVendaPacote(int aChaveTransferenciaVendaPacote) {
  const auto transferencia =
      Abrir<TBD_TransferenciasSaldoVendaPacote>(Contexto(), aChaveTransferenciaVendaPacote, kTransferenciaInexistente);
  return ExcluirEmTransacao(Contexto(), *transferencia);
}

// ---- sale-side documents ----

bool TdmServerViagens::UpdateLancarItemVendaPacoteViagem(int aChaveItemVendaPacote) {
  return LancarSomenteFlag(Contexto(), kSuplemento, aChaveItemVendaPacote);
}

bool TdmServerViagens::UpdateEstornarLancamentoItemVendaPacoteViagem(int aChaveItemVendaPacote) {
  // Supplements, extras and commissions are undone as receivables.
  return Estornar(Contexto(), kSuplemento, aChaveItemVendaPacote, core::tdItemVendaPacoteViagem, kContaReceber);
}

bool TdmServerViagens::UpdateLancarExtraVendaPacoteViagem(int aChaveExtraVendaPacote) {
  return LancarSomenteFlag(Contexto(), kExtra, aChaveExtraVendaPacote);
}

bool TdmServerViagens::UpdateEstornarLancamentoExtraVendaPacoteViagem(int aChaveExtraVendaPacote) {
  return Estornar(Contexto(), kExtra, aChaveExtraVendaPacote, core::tdExtraVendaPacoteViagem, kContaReceber);
}

bool TdmServerViagens::UpdateLancarReembolsoVendaPacoteViagem(int aChaveReembolsoVendaPacote) {
  return LancarSomenteFlag(Contexto(), kReembolso, aChaveReembolsoVendaPacote);
}

bool TdmServerViagens::UpdateEstornarLancamentoReembolsoVendaPacoteViagem(int aChaveReembolsoVendaPacote) {
  // A refund is money going back out, so it is undone as a payable, unlike the other sale-side
  // documents.
  return Estornar(Contexto(), kReembolso, aChaveReembolsoVendaPacote, core::tdReembolsosVendasPacoteViagem,
                  kContaPagar);
}

bool TdmServerViagens::UpdateLancarComissaoRecebidaTerceiroVendaPacoteViagem(int aChaveComissaoTerceiro) {
  return LancarSomenteFlag(Contexto(), kComissao, aChaveComissaoTerceiro);
}

// Finance turns the commission's flag back itself.
bool TdmServerViagens::UpdateEstornarLancamentoComissaoRecebidaTerceiroVendaPacoteViagem(int aChaveComissaoTerceiro) {
  core::RequestContext& ctx = Contexto();
  // Estornar is not used, so no flag is saved here and the row is not locked by this method.
  // Finance can reach the flag because kComissao's MarcarLancado is registered under this same
  // origin in RegistrarOrigensViagens.
  TransactionScope transacao(ctx.Conexao());
  const bool ok = finance::TdmServerFinanceiro(ctx).DesfazerLancamentoFinanceiro(
      core::tdComissoesRecebidasTerceirosVendaPacoteViagem, aChaveComissaoTerceiro, kContaReceber, true);
  transacao.Finish(ok);
  return ok;
}

// Publishes the methods under the names by which clients call them. The text is separate from the
// method pointer, so renaming a C++ method does not rename the service, and changing a text breaks
// the clients that use it.
void TdmServerViagens::Registrar(rest::Registros& registros) {
  using M = TdmServerViagens;
  registros.modulos.Registrar<M>()
      .Metodo<&M::UpdateAdicionarItemPacoteViagem>("UpdateAdicionarItemPacoteViagem")
      .Metodo<&M::UpdatePacoteItemOpcional>("UpdatePacoteItemOpcional")
      .Metodo<&M::UpdateRemoverPacoteItem>("UpdateRemoverPacoteItem")
      .Metodo<&M::UpdateAlterarPacoteItem>("UpdateAlterarPacoteItem")
      .Metodo<&M::UpdateLancarDespesaPacoteViagem>("UpdateLancarDespesaPacoteViagem")
      .Metodo<&M::UpdateEstornarLancamentoDespesaPacoteViagem>("UpdateEstornarLancamentoDespesaPacoteViagem")
      .Metodo<&M::UpdateLancarReceitaAvulsaPacoteViagem>("UpdateLancarReceitaAvulsaPacoteViagem")
      .Metodo<&M::UpdateEstornarLancamentoReceitaAvulsaPacoteViagem>(
          "UpdateEstornarLancamentoReceitaAvulsaPacoteViagem")
      .Metodo<&M::UpdateAdicionarItemVendaPacoteViagem>("UpdateAdicionarItemVendaPacoteViagem")
      .Metodo<&M::UpdateRemoverItemVendaPacoteItem>("UpdateRemoverItemVendaPacoteItem")
      .Metodo<&M::UpdateAlterarItemVendaPacoteItem>("UpdateAlterarItemVendaPacoteItem")
      .Metodo<&M::UpdateLancarExtraVendaPacoteViagem>("UpdateLancarExtraVendaPacoteViagem")
      .Metodo<&M::UpdateEstornarLancamentoExtraVendaPacoteViagem>("UpdateEstornarLancamentoExtraVendaPacoteViagem")
      .Metodo<&M::UpdateLancarItemVendaPacoteViagem>("UpdateLancarItemVendaPacoteViagem")
      .Metodo<&M::UpdateEstornarLancamentoItemVendaPacoteViagem>("UpdateEstornarLancamentoItemVendaPacoteViagem")
      .Metodo<&M::UpdateAdicionarAcompanhanteVendaPacoteViagem>("UpdateAdicionarAcompanhanteVendaPacoteViagem")
      .Metodo<&M::UpdateAdicionarGuiasPacoteViagem>("UpdateAdicionarGuiasPacoteViagem")
      .Metodo<&M::UpdateLancarReembolsoVendaPacoteViagem>("UpdateLancarReembolsoVendaPacoteViagem")
      .Metodo<&M::UpdateEstornarLancamentoReembolsoVendaPacoteViagem>(
          "UpdateEstornarLancamentoReembolsoVendaPacoteViagem")
      .Metodo<&M::UpdateRemoverTransferenciaVendaPacote>("UpdateRemoverTransferenciaVendaPacote")
      .Metodo<&M::UpdateLancarComissaoRecebidaTerceiroVendaPacoteViagem>(
          "UpdateLancarComissaoRecebidaTerceiroVendaPacoteViagem")
      .Metodo<&M::UpdateEstornarLancamentoComissaoRecebidaTerceiroVendaPacoteViagem>(
          "UpdateEstornarLancamentoComissaoRecebidaTerceiroVendaPacoteViagem");
}

// Has to run before finance is asked to handle any of these origins, since finance knows the
// travel tables only through the handlers registered here. The callbacks outlive this function, so
// whatever they capture is held by value.
void RegistrarOrigensViagens() {
  finance::RegistroOrigens& origens = finance::Origens();
  // Gives 0 for a package that no longer has a row and does not throw, so finance sees an unknown
  // company as 0. empresaVenda keeps to the same rule for sales.
  auto empresaPacote = [](core::RequestContext& ctx, int pacote) {
    const auto p = core::AbrirTabela<TBD_PacotesViagens>(ctx, pacote);
    return p->Inserindo() ? 0 : p->GetInt(TBD_PacotesViagens::Coluna::Empresa);
  };
  auto empresaVenda = [](core::RequestContext& ctx, int venda) {
    const auto v = core::AbrirTabela<TBD_VendasPacotesViagens>(ctx, venda);
    return v->Inserindo() ? 0 : v->GetInt(TBD_VendasPacotesViagens::Coluna::Empresa);
  };

  finance::ManipuladorOrigem despesa;
  despesa.MarcarLancado = [](core::RequestContext& ctx, int d, bool l) { return MarcarLancado(ctx, kDespesa, d, l); };
  despesa.Existe = &Existe<TBD_DespesasPacoteViagem>;
  despesa.tabela = TBD_DespesasPacoteViagem::kTabela;
  // The parent carries its type as well as its key, which lets finance go from the expense to its
  // package.
  despesa.DocumentoPai = [](core::RequestContext& ctx, int d) {
    return Pai(ctx, "TBD_DespesasPacoteViagem.SQLPacoteViagemOrigem", "DESPESA_PACOTE", d, core::tdPacoteViagem);
  };
  despesa.Empresa = [empresaPacote](core::RequestContext& ctx, int d) {
    // Only the key of the parent is used here, hence the type 0. If expense 12 belongs to package
    // 5 and package 5 to company 3, Pai gives key 5 and empresaPacote gives 3; an expense without
    // a package gives 0.
    const auto pai = Pai(ctx, "TBD_DespesasPacoteViagem.SQLPacoteViagemOrigem", "DESPESA_PACOTE", d, 0);
    return pai ? empresaPacote(ctx, pai->chave) : 0;
  };
  origens.Registrar(core::tdDespesaPacoteViagem, std::move(despesa));

  finance::ManipuladorOrigem receita;
  receita.MarcarLancado = [](core::RequestContext& ctx, int d, bool l) { return MarcarLancado(ctx, kReceita, d, l); };
  receita.Existe = &Existe<TBD_ReceitasAvulsasPacoteViagem>;
  receita.tabela = TBD_ReceitasAvulsasPacoteViagem::kTabela;
  receita.DocumentoPai = [](core::RequestContext& ctx, int d) {
    return Pai(ctx, "TBD_ReceitasAvulsasPacoteViagem.SQLPacoteViagemOrigem", "RECEITA_AVULSA", d, core::tdPacoteViagem);
  };
  receita.Empresa = [empresaPacote](core::RequestContext& ctx, int d) {
    const auto pai = Pai(ctx, "TBD_ReceitasAvulsasPacoteViagem.SQLPacoteViagemOrigem", "RECEITA_AVULSA", d, 0);
    return pai ? empresaPacote(ctx, pai->chave) : 0;
  };
  origens.Registrar(core::tdReceitasAvulsasPacoteViagem, std::move(receita));

  // A sale posted whole, its items and extras making its value (its
  // refunds and third parties' commissions are postings of their own): its
  // accounts are all its undo removes.
  finance::ManipuladorOrigem venda;
  // No MarcarLancado, Existe or DocumentoPai is set for the sale, so code that calls a handler's
  // callbacks has to allow for empty ones.
  venda.tabela = TBD_VendasPacotesViagens::kTabela;
  venda.livres = {"TDESCRICAO", "MDETALHES", "LCONTRATO_IMPRESSO", "DDATA_IMPRESSAO_CONTRATO",
                  "NIMPRESSOES_CONTRATO"};
  venda.linhas = {{TBD_ItensVendasPacotesViagens::kTabela, "NCHVENDA_PACOTE_VIAGEM", {"TDESCRICAO", "MDETALHES"}},
                  {TBD_ExtrasVendaPacoteViagem::kTabela, "NCHVENDA_PACOTE_VIAGEM", {"TDESCRICAO"}}};
  venda.Empresa = empresaVenda;
  origens.Registrar(core::tdVendaPacoteViagem, std::move(venda));

  // The sale-side documents hang from their sale.
  auto daVenda = [&](int origem, auto documento, auto existe, const char* tabela, const char* classeMetodo,
                     const char* parametro) {
    finance::ManipuladorOrigem m;
    // The descriptor is captured as a pointer to a namespace-level constant, which stays valid
    // after registration. Capturing by reference here would leave the callback pointing at a
    // parameter of daVenda that is gone once it returns.
    m.MarcarLancado = [documento](core::RequestContext& ctx, int d, bool l) {
      return MarcarLancado(ctx, *documento, d, l);
    };
    m.Existe = existe;
    m.tabela = tabela;
    // Without a named SQL there is no way to find the sale, so neither DocumentoPai nor Empresa is
    // set, and both stay empty together.
    if (classeMetodo) {
      m.DocumentoPai = [classeMetodo, parametro](core::RequestContext& ctx, int d) {
        return Pai(ctx, classeMetodo, parametro, d, core::tdVendaPacoteViagem);
      };
      // The company goes through the sale: the named SQL gives the sale's key and empresaVenda
      // reads its company, with 0 when either step finds nothing.
      m.Empresa = [classeMetodo, parametro, empresaVenda](core::RequestContext& ctx, int d) {
        const auto pai = Pai(ctx, classeMetodo, parametro, d, 0);
        return pai ? empresaVenda(ctx, pai->chave) : 0;
      };
    }
    // Only the supplement has a refusal of its own; the other kinds leave this callback empty and
    // get the message finance uses for all.
    if (origem == core::tdItemVendaPacoteViagem) m.ExigirNaoLancado = &ExigirSuplementoNaoLancado;
    origens.Registrar(origem, std::move(m));
  };
  // The parameter name has to be the one used inside the named SQL before it. Both are string
  // literals, so the pointers kept by the callbacks stay valid.
  daVenda(core::tdItemVendaPacoteViagem, &kSuplemento, &Existe<TBD_ItensVendasPacotesViagens>,
          TBD_ItensVendasPacotesViagens::kTabela, "TBD_ItensVendasPacotesViagens.SQLVendaPacoteViagemOrigem",
          "ITEM_VENDA_PACOTE");
  daVenda(core::tdExtraVendaPacoteViagem, &kExtra, &Existe<TBD_ExtrasVendaPacoteViagem>,
          TBD_ExtrasVendaPacoteViagem::kTabela, "TBD_ExtrasVendaPacoteViagem.SQLVendaPacoteViagemOrigem",
          "EXTRA_VENDA_PACOTE");
  daVenda(core::tdReembolsosVendasPacoteViagem, &kReembolso, &Existe<TBD_ReembolsoVendaPacoteViagem>,
          TBD_ReembolsoVendaPacoteViagem::kTabela, "TBD_ReembolsoVendaPacoteViagem.SQLVendaPacoteViagemOrigem",
          "REEMBOLSO");
  // Commissions are registered without a parent query, so finance can mark them and check that
  // they exist but gets neither parent nor company from this handler.
  daVenda(core::tdComissoesRecebidasTerceirosVendaPacoteViagem, &kComissao, &Existe<TBD_ComissoesVendaPacoteViagem>,
          TBD_ComissoesVendaPacoteViagem::kTabela, nullptr, nullptr);
}

}  // namespace kvt::fleet
