/*
 * Builds the SQL text for cheques: the record and search selects, the report, the lookups of a
 * cheque's account, deposit date and bank movements, and the statements that delete or free the
 * cheques of a payment. The builders shape the text by the parameters of the current request and
 * leave the values themselves as :NAME markers, except lists of kinds, which are written into the
 * text. Registrar gives the builders the names callers ask for, as the cheque module does to read
 * a cheque's movements before undoing the last one. ExigirCheque stands apart: it checks a key
 * before work starts on it.
 */
#include "finance/cheques/cheques.h"

#include "core/params/parametros_sql.h"
#include "core/sql/montagem_sql.h"
#include "core/tables/exigir_registro.h"
#include "core/tables/registro_tabelas.h"

namespace kvt::finance {

using core::NomeParametro;
using core::Parametro;

std::string TBD_Cheques::SQLCadastro() {
  core::Parametros& p = ParametrosSql();
  core::RedefinirInteiros(p, {"CHAVE"});
  std::string filtro;
  // Presence alone decides here: a CHAVE sent as null still adds its condition, so the select does
  // not widen to the whole table. TIPO must also be non-null to filter.
  if (p.FindParam("CHAVE")) core::AdicionarCondicaoSQL(filtro, "CHAVE = :CHAVE");
  if (const Parametro* tipo = p.FindParam("TIPO"); tipo && !tipo->IsNull()) {
    const std::string tipos = core::ListaChavesSql(*tipo);
    // NOVO counts only together with TIPO; sent without kinds it changes nothing.
    if (core::ParametroVerdadeiro(p, "NOVO")) {
      // AND binds tighter than OR, so without the brackets around the two statuses a cheque of
      // status 1 would pass whatever its kind and even when tied to a payment.
      core::AdicionarCondicaoSQL(filtro, "(NSTATUS = 1 OR NSTATUS = 4) AND (NTIPO IN (%s)) AND (NCHPAGAMENTO IS NULL)",
                                 tipos);
    } else {
      core::AdicionarCondicaoSQL(filtro, "NTIPO IN (%s)", tipos);
    }
  }
  return MontarSelect("*") + filtro;
}

std::string TBD_Cheques::SQLPesquisa() {
  const core::FiltroPesquisa pesquisa = MontarFiltroPesquisa();
  // NCHPAGAMENTO is a bare number that may exist in both payment tables, so the subquery joins
  // both and lets the kind choose: kind 1 takes the account of the payment made, the others that
  // of the payment received.
  std::string sql =
      "SELECT CQ.CHAVE, CQ.TNUMEROCHEQUE, CQ.NVALORCHEQUE, CQ.TTITULAR, CQ.DTLANCAMENTO, CQ.DTDEPOSITO,\r\n"
      "       CQ.DTDEPOSITADO, CQ.DDATADEVOLVIDO, CQ.NBANCOCHEQUE, CQ.TCONTACORRENTECHEQUE, CQ.TAGENCIACHEQUE,\r\n"
      "       CQ.NCONTABANCARIADEPOSITADO, CQ.NTIPO, CQ.NSTATUS\r\n"
      "  FROM TCHEQUES CQ\r\n"
      "  LEFT JOIN (SELECT C2.CHAVE, IIF(C2.NTIPO = 1, PE.NCONTA, PR.NCONTA) RETORNO\r\n"
      "               FROM TCHEQUES C2\r\n"
      "               LEFT JOIN TPAGAMENTOSEFETUADOS PE ON PE.CHAVE = C2.NCHPAGAMENTO\r\n"
      "               LEFT JOIN TPAGAMENTOSRECEBIDOS PR ON PR.CHAVE = C2.NCHPAGAMENTO) CONTA\r\n"
      "    ON CONTA.CHAVE = CQ.CHAVE\r\n";
  const Parametro* emitidos = ParametrosSql().FindParam("EMITIDOS");
  if (emitidos && !emitidos->IsNull()) {
    // The kind condition already opens the WHERE, so the search conditions must follow with
    // ComAnd; without EMITIDOS they open their own through ComWhere.
    sql += emitidos->value.AsBoolean() ? "WHERE CQ.NTIPO = 1 " : "WHERE CQ.NTIPO <> 1 ";
    sql += pesquisa.ComAnd();
  } else {
    sql += pesquisa.ComWhere();
  }
  return sql + core::MontarOrdenacaoSQL("CQ.DTLANCAMENTO", true);
}

// TIPO is not the cheque's kind: 1 looks in the received payments for kind 2, while a missing or
// other value looks in the payments made for kind 1. For a cheque of another kind the join finds
// nothing, NCONTA is null and the WHERE drops the row, so the answer is empty rather than a null
// account.
std::string TBD_Cheques::SQLContaCheque() {
  core::RedefinirInteiros(ParametrosSql(), {"CHEQUE", "TIPO"});
  const Parametro* tipo = ParametrosSql().FindParam("TIPO");
  if (tipo && !tipo->IsNull() && tipo->value.AsInteger() == 1) {
    return "SELECT PR.NCONTA FROM TCHEQUES C\r\n"
           "  LEFT OUTER JOIN TPAGAMENTOSRECEBIDOS PR ON PR.CHAVE = C.NCHPAGAMENTO AND C.NTIPO = 2\r\n"
           " WHERE C.CHAVE = :CHEQUE AND PR.NCONTA IS NOT NULL";
  }
  return "SELECT PE.NCONTA FROM TCHEQUES C\r\n"
         "  LEFT OUTER JOIN TPAGAMENTOSEFETUADOS PE ON PE.CHAVE = C.NCHPAGAMENTO AND C.NTIPO = 1\r\n"
         " WHERE C.CHAVE = :CHEQUE AND PE.NCONTA IS NOT NULL";
}

std::string TBD_Cheques::SQLDataDepositoCheque() {
  core::RedefinirInteiros(ParametrosSql(), {"CHAVE_CHEQUE"});
  return "SELECT DTDEPOSITADO FROM TCHEQUES WHERE CHAVE = :CHAVE_CHEQUE";
}

std::string TBD_Cheques::SQLRelatorio() {
  core::Parametros& p = ParametrosSql();
  core::RedefinirInteiros(p, {"TIPO_DATA"});
  std::string filtro;
  if (const Parametro* tipoData = p.FindParam("TIPO_DATA"); tipoData && !tipoData->IsNull()) {
    switch (tipoData->value.AsInteger()) {
      // The registration date carries a time of day, hence the extra day: with DATA_FIM on the
      // 10th, a cheque registered that day at 15:00 lies after the 10th at midnight but before the
      // 11th. The deposit and return days are written by the cheque module without a time.
      case 0: core::AdicionarCondicaoSQL(filtro, "CQ.DTLANCAMENTO BETWEEN :DATA_INICIO AND :DATA_FIM +1"); break;
      case 1: core::AdicionarCondicaoSQL(filtro, "CQ.DTDEPOSITO BETWEEN :DATA_INICIO AND :DATA_FIM"); break;
      case 2: core::AdicionarCondicaoSQL(filtro, "CQ.DTDEPOSITADO BETWEEN :DATA_INICIO AND :DATA_FIM"); break;
      case 3: core::AdicionarCondicaoSQL(filtro, "CQ.DDATADEVOLVIDO BETWEEN :DATA_INICIO AND :DATA_FIM"); break;
      // An unknown TIPO_DATA adds no date condition, so the report then covers all dates.
      default: break;
    }
  }
  // Adds to the date condition instead of replacing it; together with TIPO_DATA 2 the result is
  // empty, since a null deposit date lies in no range.
  if (core::ParametroVerdadeiro(p, "SOMENTE_PENDENTES")) core::AdicionarCondicaoSQL(filtro, "CQ.DTDEPOSITADO IS NULL");
  // The deposit bank is the deposit account's bank; a cheque not yet
  // deposited, or of no known bank, is still listed.
  return "SELECT CQ.CHAVE, CQ.TNUMEROCHEQUE, CQ.NVALORCHEQUE, CQ.TTITULAR, CQ.DTLANCAMENTO, CQ.DTDEPOSITO,\r\n"
         "       CQ.DTDEPOSITADO, CQ.DDATADEVOLVIDO, B.TCODIGOBANCO || ' - ' || B.TDESCRICAO BANCO_CHEQUE,\r\n"
         "       CQ.TCONTACORRENTECHEQUE, CQ.TAGENCIACHEQUE, BD.TCODIGOBANCO || ' - ' || BD.TDESCRICAO "
         "BANCO_DEPOSITO,\r\n"
         "       TF.TDESCRICAO TIPO_CHEQUE, TF2.TDESCRICAO\r\n"
         "  FROM TCHEQUES CQ\r\n"
         "  LEFT JOIN TBANCOS B ON B.CHAVE = CQ.NBANCOCHEQUE\r\n"
         "  LEFT JOIN TCONTABANCARIA CB ON CB.CHAVE = CQ.NCONTABANCARIADEPOSITADO\r\n"
         "  LEFT JOIN TBANCOS BD ON BD.CHAVE = CB.NBANCO\r\n"
         "  LEFT JOIN TTABELAS_FIXAS TF ON TF.TTABELA = 'TTipoCheque' AND TF.IINDICE_ITEM = CQ.NTIPO\r\n"
         "  LEFT JOIN TTABELAS_FIXAS TF2 ON TF2.TTABELA = 'TStatusCheque' AND TF2.IINDICE_ITEM = CQ.NSTATUS\r\n" +
         filtro + " ORDER BY CQ.NTIPO, CQ.DTDEPOSITO";
}

// The undo of the last movement reads these rows in turn as the cheque's history, so the order
// matters: CHAVE decides between movements of equal date, the higher key first.
std::string TBD_Cheques::SQLUltimasMovimentacoesBancaria() {
  core::RedefinirInteiros(ParametrosSql(), {"CHEQUE"});
  return "SELECT M.* FROM TMOVIMENTACAOBANCARIA M WHERE M.NCHEQUE = :CHEQUE\r\n"
         " ORDER BY M.DDATALANCAMENTO DESC, M.CHAVE DESC";
}

// Both conditions always: a call that names no payment deletes nothing
// rather than every cheque.
std::string TBD_Cheques::SQLExcluirCheques() {
  // A payment key is unique only within its own table: payment 50 made and payment 50 received can
  // both exist, and TIPO keeps the cheques of the other one from being deleted.
  core::RedefinirInteiros(ParametrosSql(), {"TIPO", "PAGAMENTO"});
  return "DELETE FROM TCHEQUES WHERE NTIPO = :TIPO AND NCHPAGAMENTO = :PAGAMENTO";
}

std::string TBD_Cheques::SQLLiberarChequesPagamento() {
  core::Parametros& p = ParametrosSql();
  core::RedefinirInteiros(p, {"PAGAMENTO"});
  // TIPOS is read with no test for absence, so the caller must supply it. Only the payment link is
  // cleared; the status stays, and SQLCadastro with NOVO offers the freed cheque only if that
  // status is 1 or 4.
  return "UPDATE TCHEQUES SET NCHPAGAMENTO = NULL WHERE NCHPAGAMENTO = :PAGAMENTO AND NTIPO IN (" +
         core::ListaChavesSql(p.ParamByName("TIPOS")) + ")";
}

void TBD_Cheques::Registrar(core::RegistroTabelas& registro) {
  using C = TBD_Cheques;
  // These strings are the lookup names used by callers, so renaming one here breaks each request
  // that spells the old name.
  registro.Registrar<C>()
      .Sql("SQLContaCheque", &C::SQLContaCheque)
      .Sql("SQLDataDepositoCheque", &C::SQLDataDepositoCheque)
      .Sql("SQLRelatorio", &C::SQLRelatorio)
      .Sql("SQLUltimasMovimentacoesBancaria", &C::SQLUltimasMovimentacoesBancaria)
      .Sql("SQLExcluirCheques", &C::SQLExcluirCheques)
      .Sql("SQLLiberarChequesPagamento", &C::SQLLiberarChequesPagamento);
}

// The key fills the %d of the message. UpdateEstornaUltimaMovimentacao calls this before it opens
// its transaction and locks the row.
void ExigirCheque(core::RequestContext& ctx, int chaveCheque) {
  core::ExigirRegistro(ctx, TBD_Cheques::kTabela, chaveCheque, "Cheque %d não encontrado.");
}

}  // namespace kvt::finance
