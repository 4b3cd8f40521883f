/*
 * Builds the SQL that reads the bank-movement ledger and holds the function that inserts one row
 * into it. The SQL methods check or fill their parameters and then return text; account lists are
 * pasted into that text, while dates and single keys stay bound. Registrar publishes the methods
 * by name, and they are run through those names, as MovimentacaoDeTransferencia does. Amounts are
 * stored signed, so balances and totals are plain sums over the rows of active accounts. Registrar
 * also hooks in a check that keeps the generic delete from taking one side of a transfer.
 */
#include "finance/banks/movimentacoes_bancarias.h"

#include "core/context/request_context.h"
#include "core/dataset/kvt_client_dataset.h"
#include "core/db/trava_linha.h"
#include "core/errors/excecoes_web_service.h"
#include "core/money/validacao_valores.h"
#include "core/params/parametros_sql.h"
#include "core/tables/recusa_exclusao.h"
#include "core/tables/registro_tabelas.h"
#include "core/tables/sql_nomeado.h"
#include "core/text/format.h"
#include "core/text/utf8.h"
#include "finance/accounts/financeiro.h"

namespace kvt::finance {
namespace {

// The account list goes into the text itself, checked to be whole numbers.
std::string ContasBancarias(core::Parametros& p) { return core::ListaChavesSql(p.ParamByName("CONTAS_BANCARIAS")); }

// The period holds whole days: from the first day's midnight to the last
// second of the last day, compared with BETWEEN.
void PeriodoDiasInteiros(core::Parametros& p) {
  // Both parameters are overwritten in place, so the caller's SQL binds the adjusted values. A
  // null date is refused, because BETWEEN with a null bound would select no row and look like an
  // empty period.
  for (const char* nome : {"DATA_INICIAL", "DATA_FINAL"}) {
    core::Parametro& data = p.ParamByName(nome);
    if (data.IsNull()) throw core::TExcecoesWebService("Valor inválido para o parâmetro %s: ", nome);
    core::DateTime dia;
    try {
      dia = data.value.AsDateTime().DatePart();
    } catch (const std::exception&) {
      throw core::TExcecoesWebService("Valor inválido para o parâmetro %s: %s", nome,
                                      core::TextoParaMensagem(data.value.AsText()));
    }
    // One day further minus one second: 31 January becomes 31 January 23:59:59, while an initial
    // date of 1 January stays at midnight. A movement at 18:40 on the last day is therefore inside
    // the period.
    data.SetDateTime(std::string_view(nome) == "DATA_FINAL" ? dia + 1 - core::DateTime::kSecond : dia);
  }
}

constexpr const char* kAplicacao = "COALESCE(CB.LCONTA_APLICACAO, 0) = 1";

// A movement's value in cents (halves away from zero), so that sums of them
// are exact and each row counts as the statement shows it; sums are read
// back as DOUBLE PRECISION, the type clients know these columns by.
std::string Centavos(const std::string& valor) { return "CAST(" + valor + " AS NUMERIC(18, 2))"; }
// Each row is cast before the sum, so 0.10 added ten times is exactly 1.00. Over no rows the sum
// is null, and it stays null here.
std::string SomaCentavos(const std::string& valor) {
  return "CAST(SUM(" + Centavos(valor) + ") AS DOUBLE PRECISION)";
}

// The keys of the accounts a payment settled: the accounts of the ledger
// that point to the payment row's payment account.
std::string ContasQuitadas(const char* ledger, const char* pagamentos, const char* alias) {
  // The alias names the outer row, which makes this a correlated subquery: from the payment row to
  // its NCONTA, then to the ledger accounts with that NCONTAPAGAMENTO, joined as text such as 12,
  // 13. Ledger and payment table must belong together, because the keys of the two payment tables
  // overlap.
  return core::Format(
      "(SELECT CAST(LIST(X.CHAVE, ', ') AS VARCHAR(1000)) FROM %s X\r\n"
      "   WHERE X.NCONTAPAGAMENTO = (SELECT P.NCONTA FROM %s P WHERE P.CHAVE = %s.NCHPAGAMENTO))",
      ledger, pagamentos, alias);
}

// A missing operation is 0: every operation.
void OperacaoTodasOuUma(core::Parametros& p) {
  core::RedefinirInteiros(p, {"OPERACAO_BANCARIA"});
  core::Parametro& op = p.ParamByName("OPERACAO_BANCARIA");
  // The queries compare the parameter with 0 and with the operation; a null would make both tests
  // unknown and drop every row.
  if (op.IsNull()) op.SetInteger(0);
}

constexpr char kTransferenciaSoPorInteiro[] =
    "A movimentação faz parte de uma transferência bancária: exclua-a pelo estorno da transferência.";

// A transfer is two movements (and its fee): the generic delete of one of
// them would leave money in one account that left no other, so it is
// refused; ExcluirMovimentacao and the reversal take the whole transfer.
void RecusarExclusaoTransferencia(core::RequestContext& ctx, int chave) {
  // Registrar hands this to the generic delete. It refuses by throwing and lets the delete go on
  // by returning.
  if (MovimentacaoDeTransferencia(ctx, chave)) throw core::TExcecoesWebService(kTransferenciaSoPorInteiro);
}

}  // namespace

std::string TBD_MovimentacoesBancarias::SQLLocalizarMovimentacaoPelasContas() {
  core::Parametros& p = ParametrosSql();
  core::RedefinirInteiros(p, {"TIPO"});
  const std::string contas = core::ListaChavesSql(p.ParamByName("CONTAS"));
  const int tipo = static_cast<int>(p.ParamByName("TIPO").value.AsInteger());
  ExigirTipoConta(tipo);
  // NCHPAGAMENTO alone does not tell the ledger, so the join uses the payment table of TIPO and
  // the WHERE checks the row's own ledger column. A reversal of a receipt is found through that
  // column although its NTIPO is the opposite one. Fee rows that name a movement are left out, as
  // the delete of that movement takes them.
  return core::Format(
      "SELECT M.CHAVE FROM TMOVIMENTACAOBANCARIA M\r\n"
      " INNER JOIN %s P ON P.CHAVE = M.NCHPAGAMENTO\r\n"
      " WHERE (M.NTIPOCONTAPAGAMENTO = :TIPO\r\n"
      "        OR (M.NTIPOCONTAPAGAMENTO IS NULL AND ((M.NTIPO = %d) OR (COALESCE(M.LESTORNO, 'F') = 'T'))))\r\n"
      "   AND P.NCONTA IN (%s)\r\n"
      "   AND M.NCHMOVIMENTACAO_TAXA IS NULL\r\n"
      " ORDER BY M.CHAVE",
      TabelaPagamentos(tipo), tipo, contas);
}

std::string TBD_MovimentacoesBancarias::SQLMovimentacaoETransferencia() {
  core::RedefinirInteiros(ParametrosSql(), {"CHAVE_MOVIMENTACAO_BANCARIA"});
  // With debit 100 and credit 101, key 101 matches the first branch and key 100 the second,
  // through row 101. The EXISTS keeps a credit whose debit row is gone from passing the first
  // branch.
  return "SELECT COUNT(1) FROM TMOVIMENTACAOBANCARIA MB\r\n"
         " WHERE (MB.CHAVE = :CHAVE_MOVIMENTACAO_BANCARIA\r\n"
         "        AND EXISTS (SELECT 1 FROM TMOVIMENTACAOBANCARIA O WHERE O.CHAVE = "
         "MB.NCHMOVIMENTACAO_TRANSF_ORIGEM))\r\n"
         "    OR MB.NCHMOVIMENTACAO_TRANSF_ORIGEM = :CHAVE_MOVIMENTACAO_BANCARIA";
}

std::string TBD_MovimentacoesBancarias::SQLMovimentacaoTransferenciaOrigem() {
  core::RedefinirInteiros(ParametrosSql(), {"CHAVE_MOVIMENTACAO_BANCARIA"});
  return "SELECT MB.NCHMOVIMENTACAO_TRANSF_ORIGEM FROM TMOVIMENTACAOBANCARIA MB\r\n"
         " WHERE MB.CHAVE = :CHAVE_MOVIMENTACAO_BANCARIA";
}

std::string TBD_MovimentacoesBancarias::SQLMovimentacaoTransferenciaDestino() {
  core::RedefinirInteiros(ParametrosSql(), {"CHAVE_MOVIMENTACAO_BANCARIA"});
  return "SELECT MB.CHAVE FROM TMOVIMENTACAOBANCARIA MB\r\n"
         " WHERE MB.NCHMOVIMENTACAO_TRANSF_ORIGEM = :CHAVE_MOVIMENTACAO_BANCARIA";
}

// The running balance is one window sum over every movement of the listed
// active accounts, whatever its date and operation, in the statement's
// order (the key last, so that no two rows tie); the period and operation
// only choose the rows shown. The window sorts the keys and values alone,
// the rows are joined to them by key. An inactive account's rows are not shown, so
// they do not count either: each row's balance before is the one after the
// row shown before it.
std::string TBD_MovimentacoesBancarias::SQLExibirMovimentacoes() {
  core::Parametros& p = ParametrosSql();
  const std::string contas = ContasBancarias(p);
  PeriodoDiasInteiros(p);
  OperacaoTodasOuUma(p);
  // Movements of 100, -30 and 50 give running balances of 100, 70 and 120; the second row shows 70
  // - (-30) = 100 as its balance before. A period that starts at the third row still shows 70 and
  // 120, because the period is tested outside the window subquery. The window's order and the
  // final ORDER BY must stay the same, or the balances would not follow the rows shown.
  return core::Format(
      "SELECT MB.CHAVE, MB.NCONTABANCARIA NCHCONTABANCARIA, CB.TDESCRICAO DESCRICAOCONTABANCARIA,\r\n"
      "       MB.DDATAMOVIMENTACAO DATAMOVIMENTACAO, CAST(S.SALDOATUAL - S.VALOR AS DOUBLE PRECISION) SALDOANTERIOR,\r\n"
      "       CAST(S.VALOR AS DOUBLE PRECISION) VALORMOVIMENTACAO, CAST(S.SALDOATUAL AS DOUBLE PRECISION) SALDOATUAL,\r\n"
      "       OB.TDESCRICAO OPERACAO, MB.NCHPAGAMENTO,\r\n"
      "       MB.TDESCRICAO DESCRICAO, CQ.TNUMEROCHEQUE NUMEROCHEQUE, MB.NTIPO TIPOMOVIMENTACAO,\r\n"
      "       MB.NTIPOPAGAMENTO, IIF(MB.LESTORNO = 'T', 1, 0) ESTORNO\r\n"
      "  FROM (SELECT M.CHAVE, CAST(COALESCE(M.NVALORMOVIMENTACAO, 0) AS NUMERIC(18, 2)) VALOR,\r\n"
      "               SUM(CAST(COALESCE(M.NVALORMOVIMENTACAO, 0) AS NUMERIC(18, 2)))\r\n"
      "                 OVER (ORDER BY M.DDATAMOVIMENTACAO, M.DDATALANCAMENTO, M.CHAVE) SALDOATUAL\r\n"
      "          FROM TMOVIMENTACAOBANCARIA M\r\n"
      "         INNER JOIN TCONTABANCARIA A ON A.CHAVE = M.NCONTABANCARIA\r\n"
      "         WHERE M.NCONTABANCARIA IN (%s) AND COALESCE(A.LATIVA, 'F') = 'T') S\r\n"
      " INNER JOIN TMOVIMENTACAOBANCARIA MB ON MB.CHAVE = S.CHAVE\r\n"
      " INNER JOIN TCONTABANCARIA CB ON CB.CHAVE = MB.NCONTABANCARIA\r\n"
      "  LEFT JOIN TCHEQUES CQ ON CQ.CHAVE = MB.NCHEQUE\r\n"
      "  LEFT JOIN TOPERACAOBANCARIA OB ON OB.CHAVE = MB.NOPERACAOBANCARIA\r\n"
      " WHERE MB.DDATAMOVIMENTACAO BETWEEN :DATA_INICIAL AND :DATA_FINAL\r\n"
      "   AND (OB.CHAVE = :OPERACAO_BANCARIA OR :OPERACAO_BANCARIA = 0)\r\n"
      " ORDER BY MB.DDATAMOVIMENTACAO, MB.DDATALANCAMENTO, MB.CHAVE",
      contas);
}

// The operation filters the movements' own operation, as the statement
// does, and only active accounts count.
std::string TBD_MovimentacoesBancarias::SQLMovimentacoes() {
  core::Parametros& p = ParametrosSql();
  const std::string contas = ContasBancarias(p);
  PeriodoDiasInteiros(p);
  OperacaoTodasOuUma(p);
  const std::string v = Centavos("MB.NVALORMOVIMENTACAO");
  // Debits are stored negative, so their totals are multiplied by -1 to show as positive: a credit
  // of 100 and a debit of -30 give 100, 30 and a SALDOTOTAL of 70. COALESCE turns the null sum of
  // an empty period into 0. The Format arguments follow the order of the text, so a new column
  // needs its arguments at the matching place.
  return core::Format(
      "SELECT CAST(COALESCE(SUM(IIF(MB.NTIPO = 1, %s, 0)), 0) AS DOUBLE PRECISION) TOTALCREDITO,\r\n"
      "       CAST(COALESCE(SUM(IIF(MB.NTIPO = 2, %s, 0)), 0) * -1 AS DOUBLE PRECISION) TOTALDEBITO,\r\n"
      "       CAST(COALESCE(SUM(IIF(MB.NTIPO = 1 AND %s, %s, 0)), 0) AS DOUBLE PRECISION) TOTALAPLICACOES,\r\n"
      "       CAST(COALESCE(SUM(IIF(MB.NTIPO = 2 AND %s, %s, 0)), 0) * -1 AS DOUBLE PRECISION)"
      " TOTALRESGATEAPLICACOES,\r\n"
      "       CAST(COALESCE(SUM(IIF(MB.NTIPO = 1 AND %s, %s, 0)), 0)\r\n"
      "         + COALESCE(SUM(IIF(MB.NTIPO = 2 AND %s, %s, 0)), 0) AS DOUBLE PRECISION) SALDOAPLICACOES,\r\n"
      "       CAST(COALESCE(SUM(%s), 0) AS DOUBLE PRECISION) SALDOTOTAL\r\n"
      "  FROM TMOVIMENTACAOBANCARIA MB\r\n"
      " INNER JOIN TCONTABANCARIA CB ON CB.CHAVE = MB.NCONTABANCARIA\r\n"
      " WHERE MB.DDATAMOVIMENTACAO BETWEEN :DATA_INICIAL AND :DATA_FINAL\r\n"
      "   AND MB.NCONTABANCARIA IN (%s)\r\n"
      "   AND (MB.NOPERACAOBANCARIA = :OPERACAO_BANCARIA OR :OPERACAO_BANCARIA = 0)\r\n"
      "   AND (COALESCE(CB.LATIVA, 'F') = 'T')",
      v, v, kAplicacao, v, kAplicacao, v, kAplicacao, v, kAplicacao, v, v, contas);
}

std::string TBD_MovimentacoesBancarias::SQLMovimentacoesPrevista() {
  core::Parametros& p = ParametrosSql();
  const std::string contas = ContasBancarias(p);
  PeriodoDiasInteiros(p);
  // Joins two forecasts: card instalments not yet marked LEFETIVADO, and cheques whose status is
  // null, 0 or 1. Both halves need the same columns in the same order, and ORDER BY 5 means the
  // fifth, DATA_PREVISTA. Values are signed as in the ledger: an issued cheque (kind 1) of 80
  // shows as TIPO 2 and -80. ORIGEM lists payables for outgoing rows and receivables for incoming
  // ones.
  return core::Format(
      "SELECT PC.NTIPO TIPO, PC.NCHPAGAMENTO, CB.TDESCRICAO DESCRICAOCONTABANCARIA,\r\n"
      "       CAST('Cartão de crédito' AS VARCHAR(200)) DESCRICAO, CAST(PC.DTPREVISTADEBITO AS DATE) DATA_PREVISTA,\r\n"
      "       IIF(PC.NTIPO = 2, -PC.NVALORPARCELA, PC.NVALORPARCELA) VALOR,\r\n"
      "       IIF(PC.NTIPO = 2, %s, %s) ORIGEM\r\n"
      "  FROM TPAGAMENTOSCARTAO PC\r\n"
      " INNER JOIN TCONTABANCARIA CB ON CB.CHAVE = PC.NCONTABANCARIA\r\n"
      " WHERE COALESCE(PC.LEFETIVADO, 'F') = 'F'\r\n"
      "   AND COALESCE(PC.LDEBITO, 1) = 0\r\n"
      "   AND PC.DTPREVISTADEBITO BETWEEN :DATA_INICIAL AND :DATA_FINAL\r\n"
      "   AND PC.NCONTABANCARIA IN (%s)\r\n"
      "UNION ALL\r\n"
      "SELECT IIF(CH.NTIPO = 1, 2, 1) TIPO, CH.NCHPAGAMENTO, CB.TDESCRICAO DESCRICAOCONTABANCARIA,\r\n"
      "       CAST('Cheque ' || DECODE(CH.NTIPO, 1, 'emitido', 'recebido') || ' Nº ' || CH.TNUMEROCHEQUE\r\n"
      "            AS VARCHAR(200)) DESCRICAO,\r\n"
      "       CAST(CH.DTDEPOSITO AS DATE) DATA_PREVISTA,\r\n"
      "       IIF(CH.NTIPO = 1, -CH.NVALORCHEQUE, CH.NVALORCHEQUE) VALOR,\r\n"
      "       IIF(CH.NTIPO = 1, %s, %s) ORIGEM\r\n"
      "  FROM TCHEQUES CH\r\n"
      " INNER JOIN TCONTABANCARIA CB ON CB.CHAVE = CH.NCONTABANCARIADEPOSITADO\r\n"
      " WHERE COALESCE(CH.NSTATUS, 1) IN (0, 1)\r\n"
      "   AND CH.DTDEPOSITO BETWEEN :DATA_INICIAL AND :DATA_FINAL\r\n"
      "   AND CH.NCONTABANCARIADEPOSITADO IN (%s)\r\n"
      " ORDER BY 5",
      ContasQuitadas("TCONTASPAGAR", "TPAGAMENTOSEFETUADOS", "PC"),
      ContasQuitadas("TCONTASRECEBER", "TPAGAMENTOSRECEBIDOS", "PC"), contas,
      ContasQuitadas("TCONTASPAGAR", "TPAGAMENTOSEFETUADOS", "CH"),
      ContasQuitadas("TCONTASRECEBER", "TPAGAMENTOSRECEBIDOS", "CH"), contas);
}

std::string TBD_MovimentacoesBancarias::SQLSaldoContaBancaria() {
  // There is no date limit, so movements dated ahead count too. SALDO is null when no movement
  // matches.
  return core::Format(
      "SELECT %s SALDO\r\n"
      "  FROM TMOVIMENTACAOBANCARIA MB\r\n"
      " INNER JOIN TCONTABANCARIA CB ON CB.CHAVE = MB.NCONTABANCARIA\r\n"
      " WHERE MB.NCONTABANCARIA IN (%s) AND COALESCE(CB.LATIVA, 'F') = 'T'",
      SomaCentavos("MB.NVALORMOVIMENTACAO"), ContasBancarias(ParametrosSql()));
}

std::string TBD_MovimentacoesBancarias::SQLSaldoBanco() {
  core::RedefinirInteiros(ParametrosSql(), {"CHAVE_BANCO"});
  return "SELECT " + SomaCentavos("MB.NVALORMOVIMENTACAO") +
         " SALDO\r\n"
         "  FROM TMOVIMENTACAOBANCARIA MB\r\n"
         " INNER JOIN TCONTABANCARIA CB ON CB.CHAVE = MB.NCONTABANCARIA\r\n"
         " WHERE CB.NBANCO = :CHAVE_BANCO AND COALESCE(CB.LATIVA, 'F') = 'T'";
}

void TBD_MovimentacoesBancarias::Registrar(core::RegistroTabelas& registro) {
  using M = TBD_MovimentacoesBancarias;
  core::RegistrarRecusaExclusao(kTabela, &RecusarExclusaoTransferencia);
  // SQL is asked for as class name, dot, method name, so renaming one of these strings breaks its
  // callers at run time and not at build time.
  registro.Registrar<M>()
      .Sql("SQLLocalizarMovimentacaoPelasContas", &M::SQLLocalizarMovimentacaoPelasContas)
      .Sql("SQLMovimentacaoETransferencia", &M::SQLMovimentacaoETransferencia)
      .Sql("SQLMovimentacaoTransferenciaOrigem", &M::SQLMovimentacaoTransferenciaOrigem)
      .Sql("SQLMovimentacaoTransferenciaDestino", &M::SQLMovimentacaoTransferenciaDestino)
      .Sql("SQLExibirMovimentacoes", &M::SQLExibirMovimentacoes)
      .Sql("SQLMovimentacoes", &M::SQLMovimentacoes)
      .Sql("SQLMovimentacoesPrevista", &M::SQLMovimentacoesPrevista)
      .Sql("SQLSaldoContaBancaria", &M::SQLSaldoContaBancaria)
      .Sql("SQLSaldoBanco", &M::SQLSaldoBanco);
}

int GravarMovimentacao(core::RequestContext& ctx, const NovaMovimentacao& m) {
  const auto mov = core::AbrirTabela<TBD_MovimentacoesBancarias>(ctx, 0);
  mov->SetDataLancamento(ctx.Agora());
  mov->SetDataMovimentacao(m.data);
  // Rounded here for all writers that come through this function. The sign is the caller's: it
  // must already agree with the type, as nothing here derives one from the other.
  mov->SetValorMovimentacao(core::ArredondarCentavos(m.valor));
  mov->SetTipoMovimentacao(m.tipo);
  mov->SetChavePagamento(m.pagamento);
  mov->SetChaveTipoPagamento(m.tipoPagamento);
  mov->SetDescricao(m.descricao);
  mov->SetChaveContaBancaria(m.contaBancaria);
  if (m.cheque) mov->SetChaveCheque(*m.cheque);
  mov->SetOperacaoBancaria(m.operacao);
  if (m.estorno) mov->SetEstorno(*m.estorno);
  if (m.origemTransferencia != 0) mov->SetMovimentacaoTransferenciaOrigem(m.origemTransferencia);
  mov->SetTipoContaPagamento(m.tipoContaPagamento);
  if (m.movimentacaoTaxa != 0) mov->SetMovimentacaoTaxa(m.movimentacaoTaxa);
  if (!mov->Gravar()) throw core::TExcecoesWebService("Ocorreu um erro ao gravar a movimentação bancária.");
  // Callers need the key to link another row to this one, such as a transfer's credit or a fee.
  return mov->Chave();
}

bool MovimentacaoDeTransferencia(core::RequestContext& ctx, int chaveMovimentacao) {
  core::Parametros p;
  p.ParamByName("CHAVE_MOVIMENTACAO_BANCARIA").SetInteger(chaveMovimentacao);
  return core::ObterBooleanoClasseMetodo(ctx, "TBD_MovimentacoesBancarias.SQLMovimentacaoETransferencia", &p);
}

bool TravarParcelaCartaoDepositada(core::RequestContext& ctx, int parcela) {
  // The flag comes with the lock's own read, so it cannot change between the answer and the
  // caller's writes in the same transaction.
  core::TKVTClientDataSet linha(core::db::TravarLinha(ctx.Conexao(), "TPAGAMENTOSCARTAO", "CHAVE, LEFETIVADO", parcela));
  if (linha.IsEmpty()) return false;
  linha.First();
  return linha.GetBln("LEFETIVADO");
}

}  // namespace kvt::finance
