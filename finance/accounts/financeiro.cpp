/*
 * Serves the two ledgers, accounts receivable and accounts payable, through one shared class whose
 * account type picks the account and payment tables. Most methods only build SQL text, which is
 * registered by name, and several first normalise or copy values in the object's parameter list,
 * so the text and the parameters must be used together. Around the generic inserts, updates and
 * deletes, registered checks keep paid accounts and accounts posted by a document from being
 * changed behind the back of that payment or document. An open EscritaDeEstado on the request
 * context lifts the document checks, which is how a posting and its reversal get through, but it
 * does not lift the payment check.
 */
#include "finance/accounts/financeiro.h"

#include <array>
#include <optional>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "core/context/request_context.h"
#include "core/enums/tipos.h"
#include "core/errors/excecoes_web_service.h"
#include "core/json/parametros_json.h"
#include "core/params/parametros_sql.h"
#include "core/sql/montagem_sql.h"
#include "core/tables/colunas_estado.h"
#include "core/tables/recusa_exclusao.h"
#include "core/tables/registro_tabelas.h"
#include "core/tables/valor_guardado.h"
#include "core/text/format.h"
#include "finance/accounts/textos_financeiro.h"
#include "finance/origins/origens_documento.h"
#include "finance/posting/documentos_lancados.h"

namespace kvt::finance {
namespace {

using core::AdicionarCondicaoSQL;
using core::NomeParametro;
using core::Parametro;
using core::Parametros;

// An account with a payment is deleted only after the payment is undone:
// deleted alone it left the payment and its bank movement behind, money in
// the statement that belonged to no account. Paid alone (its own payment
// rows) or with others (it points to the account whose payment settled it).
template <int kTipo>
void RecusarExclusaoPaga(core::RequestContext& ctx, int chave) {
  Parametros p;
  p.ParamByName("CONTA").SetInteger(chave);
  // COALESCE makes a payment row with no account type count as one of this ledger's own. Compared
  // directly, a NULL type would match nothing and the payment would not block the deletion.
  const std::string sql = core::Format(
      "SELECT COUNT(1) FROM %s C\r\n"
      " WHERE C.CHAVE = :CONTA\r\n"
      "   AND (COALESCE(C.NCONTAPAGAMENTO, 0) <> 0\r\n"
      "        OR EXISTS (SELECT 1 FROM %s P WHERE P.NCONTA = C.CHAVE AND COALESCE(P.NTIPOCONTA, %d) = %d))",
      TabelaContas(kTipo), TabelaPagamentos(kTipo), kTipo, kTipo);
  if (ctx.Conexao().ScalarInteger(sql, &p) > 0) {
    throw core::TExcecoesWebService("A %s nº %d tem pagamento lançado: desfaça o pagamento antes de excluí-la.",
                                    kTipo == kContaReceber ? "conta a receber" : "conta a pagar", chave);
  }
}

// An account a document posted is undone through that document, whoever
// deletes it (a client's delete, the dependants of another row's
// deletion); the reversal of the posting deletes it under its
// EscritaDeEstado.
void RecusarContaDeDocumento(core::RequestContext& ctx, int origem) {
  // The kinds tdNenhum and tdAvulso belong to accounts that no document posted, so those may be
  // deleted directly.
  if (ctx.EscritaDeEstadoAberta() || origem == core::tdNenhum || origem == core::tdAvulso) return;
  throw core::TExcecoesWebService(
      "Você não pode excluir essa conta, pois a mesma foi originada de um documento (%s). "
      "Desfaça o lançamento através do documento que originou a conta.",
      std::string(DescricaoOrigem(origem)));
}

template <int kTipo>
void RecusarExclusaoDeDocumento(core::RequestContext& ctx, int chave) {
  // The refusal receives only the key, so the origin is read from the table first. This covers
  // deletions that never load the account as an object, while Excluir passes the origin it already
  // holds.
  Parametros p;
  p.ParamByName("CONTA").SetInteger(chave);
  const core::db::RowSet linha = ctx.Conexao().Query(
      "SELECT COALESCE(NTIPODOCORIGEM, 0) FROM " + TabelaContas(kTipo) + " WHERE CHAVE = :CONTA", &p);
  // A key with no row has no origin to protect, so the check lets it pass.
  if (!linha.IsEmpty()) RecusarContaDeDocumento(ctx, static_cast<int>(linha.AsInteger(0, 0)));
}

// The origin columns of an account: the kind and the key of the document
// that posted it.
constexpr std::array<const char*, 2> kColunasOrigem = {"NTIPODOCORIGEM", "NDOCORIGEM"};

// An account that names a document is that document's posting: the
// posting register and the undo take it for one. So the origin columns are
// written only by the posting methods (under their EscritaDeEstado); the
// generic writes keep them for a loose account (no document) alone.
[[noreturn]] void RecusarOrigem(int tipoConta) {
  throw core::TExcecoesWebService(
      "Os campos NTIPODOCORIGEM e NDOCORIGEM da tabela %s só são preenchidos pelos métodos que lançam documentos no "
      "financeiro (LancarDocumentoFinanceiro); uma conta incluída ou alterada à parte não pode nomear um documento "
      "nem deixar de nomear o seu.",
      TabelaContas(tipoConta));
}

// The origin a row will hold: the stored one (nulls for a new row) with the
// delta's values over it. A value that is no number is left for the
// field's own check to refuse.
std::optional<std::array<core::Value, 2>> OrigemDaEscrita(const nlohmann::ordered_json& delta,
                                                          std::array<core::Value, 2> origem, bool& enviada) {
  // The values are expected in the second element of the delta, as an object. With any other shape
  // there is no origin to judge, and the caller gets nullopt with the flag left as it was.
  if (!delta.is_array() || delta.size() < 2 || !delta[1].is_object()) return std::nullopt;
  Parametros campos;
  core::CamposJSonToParametros(delta[1], campos);
  enviada = false;
  for (std::size_t i = 0; i < kColunasOrigem.size(); ++i) {
    // A column the delta leaves out keeps its stored value, so the pair is judged as the row will
    // end up: stored (3, 40) with only NDOCORIGEM 41 sent becomes (3, 41). The flag turns true
    // even if the value sent equals the stored one.
    if (const Parametro* p = campos.FindParam(kColunasOrigem[i])) {
      origem[i] = p->value;
      enviada = true;
    }
  }
  return origem;
}

// NULL counts as 0 in either place, and DocumentoLancadoUmaVez decides on the pair. AsInteger
// raises ConversionError for a text such as "abc", and that is caught here and answered as naming
// no document.
bool NomeiaDocumento(const std::array<core::Value, 2>& origem) {
  try {
    const auto numero = [](const core::Value& v) { return v.IsNull() ? 0 : static_cast<int>(v.AsInteger()); };
    return DocumentoLancadoUmaVez(numero(origem[0]), numero(origem[1]));
  } catch (const core::ConversionError&) {
    return false;
  }
}

// A new row has no stored origin, so the check starts from two NULLs and only the delta can name a
// document. A refusal leaves by exception; the return value is true on every other path.
template <int kTipo>
bool ConsistirOrigemInsert(core::RequestContext& ctx, nlohmann::ordered_json& delta) {
  if (ctx.EscritaDeEstadoAberta()) return true;
  bool enviada = false;
  const auto origem = OrigemDaEscrita(delta, {}, enviada);
  if (origem && NomeiaDocumento(*origem)) RecusarOrigem(kTipo);
  return true;
}

// Judges the change from the stored origin to the one the row will hold, so it needs the row as it
// stands before the update is written.
template <int kTipo>
bool ConsistirOrigemUpdate(core::RequestContext& ctx, int chave, nlohmann::ordered_json& delta) {
  if (ctx.EscritaDeEstadoAberta()) return true;
  Parametros p;
  p.ParamByName("CONTA").SetInteger(chave);
  const core::db::RowSet linha = ctx.Conexao().Query(
      "SELECT NTIPODOCORIGEM, NDOCORIGEM FROM " + TabelaContas(kTipo) + " WHERE CHAVE = :CONTA", &p);
  if (linha.IsEmpty()) return true;  // the update matches no row and says so
  const std::array<core::Value, 2> gravada{linha.GetValue(0, 0), linha.GetValue(0, 1)};
  bool enviada = false;
  const auto nova = OrigemDaEscrita(delta, gravada, enviada);
  // An update that sends neither origin column cannot change the origin and needs no comparison.
  if (!nova || !enviada) return true;
  // A client may send the whole row back: stored (3, 40) sent again as (3, 40) is equal and
  // passes. A different pair is refused if either side names a document, so an account can neither
  // take on a document nor drop its own. A change between two pairs that name none is allowed.
  const bool igual =
      core::ValorIgualAoGuardado((*nova)[0], gravada[0]) && core::ValorIgualAoGuardado((*nova)[1], gravada[1]);
  if (!igual && (NomeiaDocumento(gravada) || NomeiaDocumento(*nova))) RecusarOrigem(kTipo);
  return true;
}

}  // namespace

// The table name functions call this before choosing, because their choice has only two ways:
// without it an unknown type would silently get the payable table.
void ExigirTipoConta(int tipoConta) {
  if (tipoConta != kContaReceber && tipoConta != kContaPagar) throw core::TExcecoesWebService("Tipo de conta inválida");
}

std::string TabelaContas(int tipoConta) {
  ExigirTipoConta(tipoConta);
  return tipoConta == kContaReceber ? "TCONTASRECEBER" : "TCONTASPAGAR";
}

std::string TabelaPagamentos(int tipoConta) {
  ExigirTipoConta(tipoConta);
  return tipoConta == kContaReceber ? "TPAGAMENTOSRECEBIDOS" : "TPAGAMENTOSEFETUADOS";
}

// No table is given here, which matches the entry Registrar adds under kNome with an empty table
// name.
TBD_Financeiro::TBD_Financeiro(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, "") {}

TBD_Financeiro::TBD_Financeiro(core::RequestContext& ctx, const char* nome, const char* tabela, int tipoConta)
    : TBaseTabelasBD(ctx, nome, tabela, kColunas), tipoConta_(tipoConta) {}

// A value of 50 on an account of 200 gives 25. An account worth zero or less gives 0, which also
// avoids the division by zero.
double TBD_Financeiro::PercentualDoValor(double valor) const {
  const double base = ValorConta();
  return base > 0 ? valor * 100 / base : 0;
}

// Joins class and method as "class.method", or gives the class alone when no method is passed. An
// unknown type gives an empty text, without the method, and raises nothing, unlike TabelaContas.
std::string TBD_Financeiro::ClasseConta(int tipoConta, std::string_view metodo) {
  std::string classe;
  if (tipoConta == kContaReceber) classe = TBD_ContaReceber::kNome;
  if (tipoConta == kContaPagar) classe = TBD_ContaPagar::kNome;
  if (!classe.empty() && !metodo.empty()) classe += "." + std::string(metodo);
  return classe;
}

// An unknown account type gives a null pointer, so a caller whose type is not already checked must
// test the result.
std::unique_ptr<TBD_Financeiro> TBD_Financeiro::ClasseConta(core::RequestContext& ctx, int tipoConta, int chave) {
  if (tipoConta == kContaReceber) return core::AbrirTabela<TBD_ContaReceber>(ctx, chave);
  if (tipoConta == kContaPagar) return core::AbrirTabela<TBD_ContaPagar>(ctx, chave);
  return nullptr;
}

// The flag is not handed on: the base method gets false either way, and what changes is whether
// the reversal is open while it runs. A payment still blocks the deletion in both cases, since
// RecusarExclusaoPaga does not look at that state.
bool TBD_Financeiro::Excluir(bool ignorarOrigem) {
  if (!ignorarOrigem) {
    // Before the rows that refer to it are looked at: the origin is the reason.
    RecusarContaDeDocumento(Contexto(), TipoDocumentoOrigem());
    return TBaseTabelasBD::Excluir(false);
  }
  // This must be a named object, so that it lives until the base deletion has returned; a
  // temporary would end before the deletion began.
  const core::EscritaDeEstado reversao(Contexto());
  return TBaseTabelasBD::Excluir(false);
}

// With somentePrimeiraParcela set, an account in three installments updates its document through
// installment 1 alone; installments 2 and 3 answer true without touching it.
bool TBD_Financeiro::MarcarOrigemLancada(bool somentePrimeiraParcela) {
  if (somentePrimeiraParcela && Parcela() > 1) return true;
  return AtualizarDocumentoOrigem(Contexto(), TipoDocumentoOrigem(), DocumentoOrigem(), true);
}

std::string TBD_Financeiro::SQLPesquisa() {
  const std::string contas = Contas();
  // The alias is set before the filter is built, to match the C of the FROM clause. The joined
  // tables also have CHAVE and TDESCRICAO, so a condition on an unqualified column could be
  // ambiguous.
  DefinirAliasTabela("C");
  Parametros& p = ParametrosSql();
  std::string filtro = MontarFiltroPesquisa().ComWhere();
  // The key is rewritten as an integer, so one that arrived as the text "12" is bound as 12. A
  // NULL becomes 0, and a text that is no number raises ConversionError.
  if (Parametro* chave = p.FindParam("CHAVE")) {
    chave->SetInteger(chave->value.AsInteger());
    AdicionarCondicaoSQL(filtro, "C.CHAVE = :CHAVE");
  }
  // NULL does not match an IN list, so accounts with no status need their own test to stay in the
  // result beside 0 and 1.
  if (core::ParametroVerdadeiro(p, "STATUS")) AdicionarCondicaoSQL(filtro, "C.NSTATUS IN (0, 1) OR C.NSTATUS IS NULL");
  // An empty exception list adds no condition, because "NOT IN ()" is not valid SQL. The keys go
  // into the text itself, since one parameter cannot stand for a whole list.
  if (const Parametro* excecoes = p.FindParam("EXCECOES"); excecoes && !excecoes->value.AsText().empty()) {
    AdicionarCondicaoSQL(filtro, "C.CHAVE NOT IN (%s)", core::ListaChavesSql(*excecoes));
  }
  // The left joins keep accounts with no charge type or no group; their TIPOCOBRANCA or GRUPOCONTA
  // comes back NULL.
  return "SELECT C.CHAVE, C.TDESCRICAO, C.NVALORTOTAL, C.DTVENCIMENTO, C.DTQUITACAO, C.DTCOMPETENCIA, C.DTCADASTRO,\r\n"
         "       C.NPARCELA, C.NQTDPARCELA, C.NTIPODOCORIGEM, C.NDOCORIGEM, TP.TDESCRICAO TIPOCOBRANCA,\r\n"
         "       GP.TCODIGO || ' - ' || GP.TDESCRICAO GRUPOCONTA, C.MOBSERVACAO\r\n"
         "  FROM " +
         contas +
         " C\r\n"
         "  LEFT JOIN TTIPOSPAGAMENTO TP ON C.NTIPOCOBRANCA = TP.CHAVE\r\n"
         "  LEFT JOIN TGRUPOCONTA GP ON GP.CHAVE = C.NGRUPOCONTA\r\n" +
         filtro;
}

std::string TBD_Financeiro::SQLDescricao() {
  return "SELECT C.TDESCRICAO FROM " + Contas() + " C WHERE C.CHAVE = :CONTA";
}

std::string TBD_Financeiro::SQLStausConta() {
  return "SELECT C.NSTATUS FROM " + Contas() + " C WHERE C.CHAVE = :CONTA";
}

std::string TBD_Financeiro::SQLDocumentosOrigemConta() {
  return "SELECT C.NTIPODOCORIGEM, C.NDOCORIGEM FROM " + Contas() + " C WHERE C.CHAVE = :CONTA";
}

// The kind and the key are compared together, because the same key can belong to documents of
// different kinds.
std::string TBD_Financeiro::SQLContasDocumento() {
  return "SELECT C.CHAVE FROM " + Contas() + " C WHERE C.NTIPODOCORIGEM = :ORIGEM AND C.NDOCORIGEM = :DOCUMENTO";
}

std::string TBD_Financeiro::SQLExisteLancamento() {
  core::RedefinirInteiros(ParametrosSql(), {"ORIGEM", "DOCUMENTO"});
  return "SELECT COUNT(*) FROM " + Contas() + " C WHERE C.NTIPODOCORIGEM = :ORIGEM AND C.NDOCORIGEM = :DOCUMENTO";
}

std::string TBD_Financeiro::SQLComissaoLancadaDocumento() {
  core::RedefinirInteiros(ParametrosSql(), {"ORIGEM", "DOCUMENTO"});
  // The condition is chosen by parameter name. A parameter that is neither ORIGEM nor DOCUMENTO
  // answers with an empty text, so it brings no condition of its own.
  return "SELECT COUNT(*) FROM TDETALHES_COMISSAO\r\n" + MontarFiltroParametros([](const Parametro& p) -> std::string {
           if (NomeParametro(p, "ORIGEM")) return "NORIGEM_DOCUMENTO = :ORIGEM";
           if (NomeParametro(p, "DOCUMENTO")) return "NCHAVE_DOCUMENTO = :DOCUMENTO";
           return "";
         });
}

std::string TBD_Financeiro::SQLDesfazerLancamentoComissao() {
  core::RedefinirInteiros(ParametrosSql(), {"COMISSAO"});
  return "DELETE FROM TFECHAMENTO_COMISSAO WHERE CHAVE = :COMISSAO";
}

std::string TBD_Financeiro::SQLDesfazerLancamentoFrota() {
  return "UPDATE TLANCAMENTO_FROTA SET LLANCADO_FINANCEIRO = 'F' WHERE CHAVE = :LANCAMENTO";
}

// The flag of this table is cleared with the number 0, while the one in TLANCAMENTO_FROTA takes
// the letter 'F'; the literals are not interchangeable.
std::string TBD_Financeiro::SQLDesfazerLancamentoManutencaoFrota() {
  return "UPDATE TMANUTENCOES_FROTA SET LLANCADO_FINANCEIRO = 0 WHERE CHAVE = :LANCAMENTO";
}

std::string TBD_Financeiro::SQLContaPagamento() {
  core::RedefinirInteiros(ParametrosSql(), {"PAGAMENTO"});
  return "SELECT P.NCONTA FROM " + Pagamentos() + " P WHERE P.CHAVE = :PAGAMENTO";
}

// Accounts with no bank account count as one more distinct value. Three accounts on bank accounts
// 7, 7 and none give two rows, one for 7 and one with NULLs, so a single row means that all of
// those found agree.
std::string TBD_Financeiro::SQLContasBancariasDistintas() {
  const std::string contas = core::ListaChavesSql(ParametrosSql().ParamByName("CONTAS"));
  return "SELECT DISTINCT C.NCONTABANCARIA, CB.TDESCRICAO\r\n"
         "  FROM " +
         Contas() +
         " C\r\n"
         "  LEFT JOIN TCONTABANCARIA CB ON CB.CHAVE = C.NCONTABANCARIA\r\n"
         " WHERE C.CHAVE IN (" +
         contas + ")";
}

std::string TBD_Financeiro::SQLContasPagasJuntas() {
  Parametros& p = ParametrosSql();
  Parametro* tipo = p.FindParam("TIPO");
  // A missing or NULL type falls back to this object's own. It must be settled before the next
  // lines copy it for the second half of the union, which has its own parameter names.
  if (!tipo || tipo->IsNull()) p.ParamByName("TIPO").SetInteger(TipoConta());
  p.ParamByName("TIPO2").SetInteger(p.ParamByName("TIPO").value.AsInteger());
  p.ParamByName("CONTA2").SetInteger(p.ParamByName("CONTA").value.AsInteger());
  // The literal 1 marks a receivable row and 2 a payable one. The caller needs the mark because
  // the two tables may hold the same key.
  return "SELECT CR.CHAVE, 1 TIPO FROM TCONTASRECEBER CR\r\n"
         " WHERE CR.NTIPOCONTAPAGAMENTO = :TIPO AND CR.NCONTAPAGAMENTO = :CONTA\r\n"
         "UNION ALL\r\n"
         "SELECT CP.CHAVE, 2 TIPO FROM TCONTASPAGAR CP\r\n"
         " WHERE CP.NTIPOCONTAPAGAMENTO = :TIPO2 AND CP.NCONTAPAGAMENTO = :CONTA2";
}

// Without a GROUP BY the query gives one row even when no account matches, and its sums are then
// NULL rather than 0.
std::string TBD_Financeiro::SQlCalcularTotaisPagamento() {
  std::string filtro;
  AdicionarCondicaoSQL(filtro, "CP.CHAVE IN (%s)", core::ListaChavesSql(ParametrosSql().ParamByName("CONTAS")));
  // The account type of the ledger summed, so that a caller adding both
  // ledgers' totals can tell the rows apart.
  return core::Format(
             "SELECT %d TIPOCONTA, SUM(CP.NVALOR) VALOR, SUM(CP.NJUROS) JUROS, "
             "SUM(CP.NACRESCIMOS) ACRESCIMOS,\r\n"
             "       SUM(CP.NDESCONTO) DESCONTO, SUM(CP.NRETENCAO_IMPOSTOS) RETENCAO_IMPOSTOS\r\n"
             "  FROM %s CP\r\n",
             TipoConta(), Contas()) +
         filtro;
}

// Chooses one of three sources by which parameter exists, not by its value: CONTA first, then
// CHEQUE, otherwise a card row by CARTAO. All three give the same ten columns in the same order,
// so one reader can serve them; a column added to one must be added to the others.
std::string TBD_Financeiro::SQLDadosLancamentoContaBancaria() {
  Parametros& p = ParametrosSql();
  const std::string contas = Contas(), pagamentos = Pagamentos();
  if (p.FindParam("CONTA")) {
    // Cheques and cards are left out of this form, because each has its own form below with its
    // own date and amount; taking them here too would count the money twice. A NULL mark is read
    // as 'F', that is, neither cheque nor card.
    p.ParamByName("TIPO").SetInteger(TipoConta());
    return "SELECT PG.CHAVE, PG.CHAVE NCHPAGAMENTO, PG.NCONTA, PG.NTIPOPAGAMENTO, TP.NOPERACAOBANCARIA,\r\n"
           "       TP.NCONTABANCARIA, PG.NVALOR, C.DTQUITACAO DTMOVIMENTACAO, C.NCHEMPRESA,\r\n"
           "       C.NCONTABANCARIA CONTA_BANCARIA_CONTA\r\n"
           "  FROM " +
           pagamentos +
           " PG\r\n"
           " INNER JOIN " +
           contas +
           " C ON C.CHAVE = PG.NCONTA\r\n"
           "  LEFT JOIN TTIPOSPAGAMENTO TP ON TP.CHAVE = PG.NTIPOPAGAMENTO\r\n"
           " WHERE PG.NCONTA = :CONTA AND PG.NTIPOCONTA = :TIPO\r\n"
           "   AND COALESCE(PG.LCHEQUE, 'F') = 'F' AND COALESCE(PG.LCARTAO, 'F') = 'F'";
  }
  if (p.FindParam("CHEQUE")) {
    // Amount, date and bank account come from the cheque itself, not from the payment. The left
    // joins keep a cheque whose payment or account is not found in this ledger.
    return "SELECT CQ.CHAVE, CQ.NCHPAGAMENTO, PG.NCONTA, CQ.NCHTIPOPAGAMENTO NTIPOPAGAMENTO, TP.NOPERACAOBANCARIA,\r\n"
           "       CQ.NCONTABANCARIADEPOSITADO NCONTABANCARIA, CQ.NVALORCHEQUE NVALOR,\r\n"
           "       CQ.DTDEPOSITADO DTMOVIMENTACAO, CQ.NCHEMPRESA, C.NCONTABANCARIA CONTA_BANCARIA_CONTA\r\n"
           "  FROM TCHEQUES CQ\r\n"
           "  LEFT JOIN " +
           pagamentos +
           " PG ON PG.CHAVE = CQ.NCHPAGAMENTO\r\n"
           "  LEFT JOIN " +
           contas +
           " C ON C.CHAVE = PG.NCONTA\r\n"
           "  LEFT JOIN TTIPOSPAGAMENTO TP ON TP.CHAVE = CQ.NCHTIPOPAGAMENTO\r\n"
           " WHERE CQ.CHAVE = :CHEQUE";
  }
  // The amount is net of the operator's rate: an installment of 200.00 at a rate of 3 gives 200 *
  // (1 - 3 / 100) = 194.00. A NULL rate takes nothing off.
  return "SELECT CT.CHAVE, CT.NCHPAGAMENTO, PG.NCONTA, PG.NTIPOPAGAMENTO, CT.NOPERACAOBANCARIA, CT.NCONTABANCARIA,\r\n"
         "       CT.NVALORPARCELA * (1 - COALESCE(CT.NTAXA_OPERADORA, 0) / 100) NVALOR,\r\n"
         "       CT.DTPREVISTADEBITO DTMOVIMENTACAO, CT.NCHEMPRESA, C.NCONTABANCARIA CONTA_BANCARIA_CONTA\r\n"
         "  FROM TPAGAMENTOSCARTAO CT\r\n"
         "  LEFT JOIN " +
         pagamentos +
         " PG ON PG.CHAVE = CT.NCHPAGAMENTO\r\n"
         "  LEFT JOIN " +
         contas +
         " C ON C.CHAVE = PG.NCONTA\r\n"
         " WHERE CT.CHAVE = :CARTAO";
}

// Takes the interest back out of installments that already include it: 110.00 at a rate of 10
// gives 110 - 110 / 1.10 = 10.00. Cards are grouped by rate because each rate has its own divisor.
// A payment with no card gives 0. The statement around this text must name the payment table P,
// which the inner query refers to.
std::string JurosCartaoDoPagamento() {
  return "ROUND(COALESCE((\r\n"
         "  SELECT SUM(J.JUROS) FROM (\r\n"
         "    SELECT SUM(C.NVALORPARCELA) - COALESCE(SUM(C.NVALORPARCELA), 0) / (1 + COALESCE(C.NTAXA_JUROS, 0) / 100)"
         " JUROS\r\n"
         "      FROM TPAGAMENTOSCARTAO C\r\n"
         "     WHERE C.NTIPO = P.NTIPOCONTA AND C.NCHPAGAMENTO = P.CHAVE\r\n"
         "     GROUP BY C.NTAXA_JUROS) J), 0), 2)";
}

// JUROS_ANTERIOR (optional) is the interest the payment already carries
// from card rows written before: it is replaced, never added to twice.
std::string TBD_Financeiro::SQLAtualizarPagamentoJurosCartao() {
  Parametros& p = ParametrosSql();
  core::Parametro& anterior = p.ParamByName("JUROS_ANTERIOR");
  // A NULL here would turn the whole sum, and so the payment's value, into NULL. With a value of
  // 110 that carries 10 of old interest and a new interest of 15, the update gives 110 - 10 + 15 =
  // 115.
  if (anterior.IsNull()) anterior.SetReal(0);
  return "UPDATE " + Pagamentos() + " P SET P.NVALOR = P.NVALOR - :JUROS_ANTERIOR + " + JurosCartaoDoPagamento() +
         "\r\n WHERE P.CHAVE = :PAGAMENTO";
}

// Looks in both ledgers whatever the account type of this object. The AUX_ parameters repeat the
// values for the second half, so TIPODOC and DOCUMENTO must be set before this is called.
std::string TBD_Financeiro::SQLListaContasDocumento() {
  Parametros& p = ParametrosSql();
  p.ParamByName("AUX_TIPODOC").SetInteger(p.ParamByName("TIPODOC").value.AsInteger());
  p.ParamByName("AUX_DOCUMENTO").SetInteger(p.ParamByName("DOCUMENTO").value.AsInteger());
  // Both halves share this list because a union needs the same columns in the same order. Its
  // order also matters to ORDER BY 4, which means NPARCELA once TIPO is put in front; a column
  // added before it would change the sorting.
  const char* colunas =
      " C.CHAVE, C.TDESCRICAO, C.NPARCELA, C.NQTDPARCELA, C.NVALORTOTAL, C.DTVENCIMENTO, C.NVALORPAGO,\r\n"
      "       C.DTQUITACAO, C.NSTATUS, C.NTIPOCOBRANCA, C.NCONTABANCARIA\r\n";
  return std::string("SELECT 2 TIPO,") + colunas +
         "  FROM TCONTASPAGAR C WHERE C.NTIPODOCORIGEM = :TIPODOC AND C.NDOCORIGEM = :DOCUMENTO\r\n"
         "UNION ALL\r\n"
         "SELECT 1 TIPO," +
         colunas +
         "  FROM TCONTASRECEBER C WHERE C.NTIPODOCORIGEM = :AUX_TIPODOC AND C.NDOCORIGEM = :AUX_DOCUMENTO\r\n"
         " ORDER BY 4";
}

// Finds the accounts of both ledgers that point to one payment account, by its key and type
// together. The two parameters are redefined before their values are copied for the second half.
std::string TBD_Financeiro::SQLListaContasPagamento() {
  Parametros& p = ParametrosSql();
  core::RedefinirInteiros(p, {"CONTAPAGAMENTO", "TIPOCONTA"});
  p.ParamByName("CONTAPAGAMENTO2").SetInteger(p.ParamByName("CONTAPAGAMENTO").value.AsInteger());
  p.ParamByName("TIPOCONTA2").SetInteger(p.ParamByName("TIPOCONTA").value.AsInteger());
  const char* colunas =
      " C.CHAVE, C.TDESCRICAO, C.NPARCELA, C.NQTDPARCELA, C.NVALORTOTAL, C.DTVENCIMENTO, C.NVALORPAGO,\r\n"
      "       C.DTQUITACAO, C.NSTATUS\r\n";
  // As in SQLListaContasDocumento, position 4 is NPARCELA, counted with TIPO as the first column.
  return std::string("SELECT 2 TIPO,") + colunas +
         "  FROM TCONTASPAGAR C WHERE C.NCONTAPAGAMENTO = :CONTAPAGAMENTO AND C.NTIPOCONTAPAGAMENTO = :TIPOCONTA\r\n"
         "UNION ALL\r\n"
         "SELECT 1 TIPO," +
         colunas +
         "  FROM TCONTASRECEBER C WHERE C.NCONTAPAGAMENTO = :CONTAPAGAMENTO2 AND C.NTIPOCONTAPAGAMENTO = "
         ":TIPOCONTA2\r\n"
         " ORDER BY 4";
}

// GROUP BY 1 is the month. A month without accounts gives no row, so a caller that needs all
// twelve must fill the gaps, and accounts with no DTCOMPETENCIA are left out.
std::string TBD_Financeiro::SQLReceitasAnoPorMes() {
  return "SELECT EXTRACT(MONTH FROM CR.DTCOMPETENCIA) MES, SUM(CR.NVALORTOTAL) NVALORTOTAL\r\n"
         "  FROM TCONTASRECEBER CR\r\n"
         " WHERE EXTRACT(YEAR FROM CR.DTCOMPETENCIA) = :ANO\r\n"
         " GROUP BY 1";
}

// Starts from one account and brings all the installments of the same document, through the EXISTS
// on kind and key. NULL equals nothing in SQL, so an account with a NULL origin finds no rows, not
// even itself. The address procedure takes its arguments from EMP and so must be joined after it;
// ON 0 = 0 only fills the syntax of the left join.
std::string TBD_Financeiro::SQLDadosCarne() {
  return "SELECT CR.CHAVE, CR.NCHENTIDADE, CR.TDESCRICAO, TF.TDESCRICAO TIPO_DOCUMENTO, CR.NDOCORIGEM DOCUMENTO,\r\n"
         "       CR.NPARCELA, CR.NQTDPARCELA, CR.NVALORTOTAL, CR.DTVENCIMENTO, E.ENDERECO, EMP.TTELEFONE,\r\n"
         "       EMP.TNOMEFANTASIA\r\n"
         "  FROM TCONTASRECEBER CR\r\n"
         " INNER JOIN TENTIDADES ENT ON ENT.CHAVE = CR.NCHENTIDADE\r\n"
         " INNER JOIN TEMPRESAS EMP ON EMP.CHAVE = CR.NCHEMPRESA\r\n"
         "  LEFT JOIN TTABELAS_FIXAS TF ON TF.TTABELA = 'TOrigemDocumento' AND TF.IINDICE_ITEM = CR.NTIPODOCORIGEM\r\n"
         "  LEFT JOIN PRC_ENDERECO(EMP.NTIPOENDERECO, EMP.TLOGRADOURO, EMP.TNUMERO, EMP.TCOMPLEMENTO,"
         " EMP.NCHBAIRRO) E ON 0 = 0\r\n"
         " WHERE EXISTS (SELECT 1 FROM TCONTASRECEBER CR2\r\n"
         "                WHERE CR2.CHAVE = :CONTA AND CR2.NTIPODOCORIGEM = CR.NTIPODOCORIGEM\r\n"
         "                  AND CR2.NDOCORIGEM = CR.NDOCORIGEM)\r\n"
         " ORDER BY CR.NPARCELA";
}

// Takes :CHAVE_CONTA and gives only payment keys, while the versions of the two ledger classes
// take :CONTA and give full payment rows.
std::string TBD_Financeiro::SQLPagamentosConta() {
  return "SELECT P.CHAVE FROM TPAGAMENTOSRECEBIDOS P WHERE P.NCONTA = :CHAVE_CONTA";
}

namespace {

// One half of the payments that settled an account: those of one payment
// table, reached through the account's payment account of that type.
std::string PagamentosDaConta(const char* contas, const char* alias, int tipoProprio, const char* pagamentos,
                              int tipoPagamento, const char* tiposCheque) {
  // The cheque types are tested in the join and not in the WHERE, so a payment without a cheque
  // still comes out, with NULL cheque columns. A payment with two cheques gives two rows, each
  // repeating the full NVALOR. The arguments follow the order of the placeholders, with the alias
  // going in five times.
  return core::Format(
      "SELECT P.CHAVE, P.NTIPOCONTA, P.NCONTA, P.NTIPOPAGAMENTO, TP.TDESCRICAO TIPO_PAGAMENTO, P.NVALOR,\r\n"
      "       P.NCONTABANCARIA, CB.TDESCRICAO CONTA_BANCARIA, CH.CHAVE CHAVE_CHEQUE, CH.NTIPO TIPO_CHEQUE,\r\n"
      "       CH.TNUMEROCHEQUE\r\n"
      "  FROM %s %s\r\n"
      " INNER JOIN %s P ON P.NTIPOCONTA = %s.NTIPOCONTAPAGAMENTO AND P.NCONTA = %s.NCONTAPAGAMENTO\r\n"
      " INNER JOIN TTIPOSPAGAMENTO TP ON TP.CHAVE = P.NTIPOPAGAMENTO\r\n"
      " INNER JOIN TCONTABANCARIA CB ON CB.CHAVE = P.NCONTABANCARIA\r\n"
      "  LEFT JOIN TCHEQUES CH ON CH.NCHPAGAMENTO = P.CHAVE AND CH.NTIPO IN (%s)\r\n"
      " WHERE %s.CHAVE = :CONTA AND COALESCE(%s.NTIPOCONTAPAGAMENTO, %d) = %d\r\n",
      contas, alias, pagamentos, alias, alias, tiposCheque, alias, alias, tipoProprio, tipoPagamento);
}

}  // namespace

// An account names one payment type, so only one half can return rows for it; the second covers a
// payable account settled by a receivable's payment. Cheques hold payment keys of both tables, and
// the type list keeps a cheque of the other table with the same key from being joined.
std::string TBD_ContaPagar::SQLPagamentosConta() {
  return PagamentosDaConta("TCONTASPAGAR", "CP", kContaPagar, "TPAGAMENTOSEFETUADOS", kContaPagar, "1") +
         "UNION ALL\r\n" +
         PagamentosDaConta("TCONTASPAGAR", "CP", kContaPagar, "TPAGAMENTOSRECEBIDOS", kContaReceber, "2, 4");
}

// Mirrors the payable version with the tables swapped. The cheque types stay tied to the payment
// table: "2, 4" with TPAGAMENTOSRECEBIDOS and "1" with TPAGAMENTOSEFETUADOS.
std::string TBD_ContaReceber::SQLPagamentosConta() {
  return PagamentosDaConta("TCONTASRECEBER", "CR", kContaReceber, "TPAGAMENTOSRECEBIDOS", kContaReceber, "2, 4") +
         "UNION ALL\r\n" +
         PagamentosDaConta("TCONTASRECEBER", "CR", kContaReceber, "TPAGAMENTOSEFETUADOS", kContaPagar, "1");
}

}  // namespace kvt::finance

namespace kvt::finance {
namespace {

// Gives the shared class and both ledger classes the same set of named statements. The strings are
// what callers ask for, so odd spellings such as SQLStausConta must stay as they are unless every
// caller changes too.
void RegistrarMetodos(core::ClasseTabela& classe) {
  using F = TBD_Financeiro;
  classe.Sql("SQLDescricao", &F::SQLDescricao)
      .Sql("SQLStausConta", &F::SQLStausConta)
      .Sql("SQLDocumentosOrigemConta", &F::SQLDocumentosOrigemConta)
      .Sql("SQLContasDocumento", &F::SQLContasDocumento)
      .Sql("SQLExisteLancamento", &F::SQLExisteLancamento)
      .Sql("SQLComissaoLancadaDocumento", &F::SQLComissaoLancadaDocumento)
      .Sql("SQLDesfazerLancamentoComissao", &F::SQLDesfazerLancamentoComissao)
      .Sql("SQLDesfazerLancamentoFrota", &F::SQLDesfazerLancamentoFrota)
      .Sql("SQLDesfazerLancamentoManutencaoFrota", &F::SQLDesfazerLancamentoManutencaoFrota)
      .Sql("SQLContaPagamento", &F::SQLContaPagamento)
      .Sql("SQLContasBancariasDistintas", &F::SQLContasBancariasDistintas)
      .Sql("SQLContasPagasJuntas", &F::SQLContasPagasJuntas)
      .Sql("SQlCalcularTotaisPagamento", &F::SQlCalcularTotaisPagamento)
      .Sql("SQLDadosLancamentoContaBancaria", &F::SQLDadosLancamentoContaBancaria)
      .Sql("SQLAtualizarPagamentoJurosCartao", &F::SQLAtualizarPagamentoJurosCartao)
      .Sql("SQLListaContasDocumento", &F::SQLListaContasDocumento)
      .Sql("SQLListaContasPagamento", &F::SQLListaContasPagamento)
      .Sql("SQLRelatorioContas", &F::SQLRelatorioContas)
      .Sql("SQLReceitasAnoPorMes", &F::SQLReceitasAnoPorMes)
      .Sql("SQLDadosCarne", &F::SQLDadosCarne)
      .Sql("SQLPagamentosConta", &F::SQLPagamentosConta);
}

}  // namespace

void TBD_Financeiro::Registrar(core::RegistroTabelas& registro) {
  // Each ledger table gets two refusals, one for payments and one for document origin. The type in
  // the template must match the table named beside it, or the key would be looked up in the other
  // ledger.
  core::RegistrarRecusaExclusao(TBD_ContaReceber::kTabela, &RecusarExclusaoPaga<kContaReceber>);
  core::RegistrarRecusaExclusao(TBD_ContaPagar::kTabela, &RecusarExclusaoPaga<kContaPagar>);
  core::RegistrarRecusaExclusao(TBD_ContaReceber::kTabela, &RecusarExclusaoDeDocumento<kContaReceber>);
  core::RegistrarRecusaExclusao(TBD_ContaPagar::kTabela, &RecusarExclusaoDeDocumento<kContaPagar>);
  // The shared class has no table, so it is added with an empty name and its own factory, and it
  // gets none of the write hooks given to the two ledgers.
  RegistrarMetodos(registro.Adicionar(kNome, "", [](core::RequestContext& ctx) -> std::unique_ptr<TBaseTabelasBD> {
    return std::make_unique<TBD_Financeiro>(ctx);
  }));
  // The Consistir hooks carry the origin checks for receivable accounts. The class and the type
  // constant must name the same ledger, since the update check reads the stored origin from the
  // table of that constant.
  RegistrarMetodos(
      registro.Registrar<TBD_ContaReceber>().Ganchos({.ConsistirInsert = &ConsistirOrigemInsert<kContaReceber>,
                                                      .ConsistirUpdate = &ConsistirOrigemUpdate<kContaReceber>,
                                                      .DepoisInsert = &DepoisInsert<TBD_ContaReceber>,
                                                      .DepoisUpdate = &DepoisUpdate<TBD_ContaReceber>}));
  // The same four hooks for payable accounts; a rule added to one ledger's hooks does not reach
  // the other by itself.
  RegistrarMetodos(registro.Registrar<TBD_ContaPagar>().Ganchos({.ConsistirInsert = &ConsistirOrigemInsert<kContaPagar>,
                                                                 .ConsistirUpdate = &ConsistirOrigemUpdate<kContaPagar>,
                                                                 .DepoisInsert = &DepoisInsert<TBD_ContaPagar>,
                                                                 .DepoisUpdate = &DepoisUpdate<TBD_ContaPagar>}));
}

}  // namespace kvt::finance
