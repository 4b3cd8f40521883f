/*
 * Builds the SQL for the daily trip sheets and what hangs on them: the helpers' cash boxes, the
 * trips, the vehicles with their drivers and queue places, and the periods without a car. A query
 * method adjusts the parameters held by its table object and returns text that refers to them by
 * name, so a caller sets the parameters before asking for the text. Hours are stored as fractions
 * of a day; Hora turns them into times and OrdemHora ranks those past midnight behind the evening.
 * Saved trips and vehicle rows are handed on to the queue functions through hooks.
 * RegistrarPlanilhas connects those hooks and publishes the queries under the names by which they
 * are looked up.
 */
#include "fleet/sheets/planilha_viagens.h"

#include "core/context/request_context.h"
#include "core/db/transaction_scope.h"
#include "core/errors/excecoes_web_service.h"
#include "core/params/parametros_sql.h"
#include "core/sql/montagem_sql.h"
#include "core/tables/colunas_estado.h"
#include "core/tables/registro_tabelas.h"
#include "core/tables/sql_nomeado.h"
#include "fleet/queue/fila_planilha.h"
#include "fleet/queue/veiculo_em_viagem.h"

namespace kvt::fleet {

using core::AdicionarCondicaoSQL;
using core::ParametroVerdadeiro;
using core::RedefinirDatas;
using core::RedefinirInteiros;

// Returns an SQL expression, not a time. A stored 0.75 becomes 0.75 * 86400 = 64800 seconds, added
// to midnight: 18:00:00. NULL is shown as 00:00:00, so a missing hour looks like midnight. The
// column name is pasted into the text, so pass fixed names and not input.
std::string Hora(const std::string& coluna) {
  return "DATEADD(SECOND, CAST(COALESCE(" + coluna + ", 0) * 24 * 60 * 60 AS INTEGER), TIME '00:00:00')";
}

// Gives 1 to an hour earlier than the sheet's first real vehicle entry and 0 to the rest, so a
// sort by this rank and then by hour follows the shift across midnight. With a first entry at
// 06:00 (0.25), a trip at 23:00 gets 0 and one at 01:00 (about 0.042) gets 1 and comes after it.
// Without an entered vehicle the limit is -1, so hours from 0 up get 0 and the plain hour decides.
// A NULL hour also gets 0.
std::string OrdemHora(const std::string& coluna, const std::string& planilha) {
  return "CASE WHEN " + coluna +
         " < COALESCE((SELECT MIN(VM.NHORA_ENTRADA_REAL) FROM TVEIC_MOT_PLANILHA_VIAGEM VM\r\n"
         "       WHERE VM.NCHPLANILHA_VIAGEM = " +
         planilha + " AND COALESCE(VM.LENTRADA, 0) = 1), -1) THEN 1 ELSE 0 END";
}

namespace {

// Shared by the tables whose rows belong to a sheet. The condition is added when the caller sent
// PLANILHA; without it the base query goes back as it came. The column carries no alias, so the
// base query must not join a second table that has the same column.
std::string ComPlanilha(core::TBaseTabelasBD& obj, std::string sql) {
  RedefinirInteiros(obj.ParametrosSql(), {"PLANILHA"});
  if (obj.ParametrosSql().FindParam("PLANILHA")) AdicionarCondicaoSQL(sql, "NCHPLANILHA_VIAGEM = :PLANILHA");
  return sql;
}

}  // namespace

// ------------------------------------------------------ TBD_PlanilhasViagens

std::string TBD_PlanilhasViagens::SQLPesquisa() {
  // The alias is set before the filter is built, so that the filter's conditions can name the
  // table P as the FROM clause does.
  DefinirAliasTabela("P");
  const core::FiltroPesquisa pesquisa = MontarFiltroPesquisa();
  std::string sql =
      "SELECT P.CHAVE, P.TDESCRICAO, P.DDATA_PLANILHA,\r\n"
      "       DECODE(COALESCE(P.LCAIXA_FECHADO, 0), 0, 'Caixa aberto', 'Caixa fechado') SITUACAO\r\n"
      "  FROM TPLANILHAS_VIAGENS P\r\n" +
      pesquisa.ComWhere();
  // ABERTO narrows the search to sheets not yet closed. A sheet whose flag was never set counts as
  // open.
  if (ParametroVerdadeiro(ParametrosSql(), "ABERTO")) AdicionarCondicaoSQL(sql, "COALESCE(P.LCAIXA_FECHADO, 0) = 0");
  // The ordering is joined on last, after the optional condition has found its place in the WHERE
  // part.
  return sql + core::MontarOrdenacaoSQL("P.DDATA_PLANILHA", true);
}

// The inner query works out the count and the sums, and the outer one can then use them by name
// for the average. QTD_CARROS counts vehicle and driver rows, so a car that ran with two drivers
// counts twice. Lost trips are left out of both sums. A total of 900 over 3 rows gives 300; with
// no rows the divisor becomes 1, which avoids a division by zero.
std::string TBD_PlanilhasViagens::SQLGetDadosPlanilha() {
  RedefinirInteiros(ParametrosSql(), {"PLANILHA"});
  return "SELECT P3.*, P3.VALOR_TOTAL / DECODE(P3.QTD_CARROS, 0, 1, P3.QTD_CARROS) MEDIA_VALOR_CARRO\r\n"
         "  FROM (SELECT P.*, FI.TDESCRICAO FUNCIONARIO_CONF_INICIAL, FF.TDESCRICAO FUNCIONARIO_CONF_FINAL,\r\n"
         "               (SELECT COUNT(*) FROM TVEIC_MOT_PLANILHA_VIAGEM VM\r\n"
         "                 WHERE VM.NCHPLANILHA_VIAGEM = P.CHAVE) QTD_CARROS,\r\n"
         "               (SELECT COALESCE(SUM(V.NVALOR), 0) FROM TVIAGENS_PLANILHA_VIAGEM V\r\n"
         "                 WHERE V.NCHPLANILHA_VIAGEM = P.CHAVE AND COALESCE(V.LVIAGEM_PERDIDA, 0) = 0) "
         "VALOR_TOTAL,\r\n"
         "               (SELECT COALESCE(SUM(V.NVALOR_RECEBIDO_CAIXA), 0) FROM TVIAGENS_PLANILHA_VIAGEM V\r\n"
         "                 WHERE V.NCHPLANILHA_VIAGEM = P.CHAVE AND COALESCE(V.LVIAGEM_PERDIDA, 0) = 0)\r\n"
         "                 VALOR_TOTAL_RECEBIDO_VIAGENS\r\n"
         "          FROM TPLANILHAS_VIAGENS P\r\n"
         "          LEFT JOIN TENTIDADES FI ON FI.CHAVE = P.NCHFUNCIONARIO_CONF_INICIAL\r\n"
         "          LEFT JOIN TENTIDADES FF ON FF.CHAVE = P.NCHFUNCIONARIO_CONF_FINAL\r\n"
         "         WHERE P.CHAVE = :PLANILHA) P3";
}

// The sheets of the day and the day before, and every sheet still open;
// with EMPRESA, of that company only.
std::string TBD_PlanilhasViagens::SQLGetPlanilhasDia() {
  core::Parametros& p = ParametrosSql();
  RedefinirDatas(p, {"DATA"});
  RedefinirInteiros(p, {"EMPRESA"});
  // The date stands in the text under two names, :DATA and :AUX_DATA, so its value is copied to
  // the second. If the copy were left out, the upper end of the range would have no value.
  if (core::Parametro* data = p.FindParam("DATA")) p.ParamByName("AUX_DATA") = data->value;
  std::string sql =
      "SELECT P.CHAVE, P.TDESCRICAO FROM TPLANILHAS_VIAGENS P\r\n"
      " WHERE ((P.DDATA_PLANILHA BETWEEN :DATA - 1 AND :AUX_DATA) OR COALESCE(P.LCAIXA_FECHADO, 0) = 0)\r\n";
  // The query above wraps its OR in an outer pair of brackets for this condition. Without them the
  // AND would bind to the open sheets alone, and the sheets of the two days would come from other
  // companies as well.
  if (p.FindParam("EMPRESA")) AdicionarCondicaoSQL(sql, "P.NCHEMPRESA = :EMPRESA");
  return sql + " ORDER BY P.DDATA_PLANILHA DESC, P.NTIPO_PERIODO_VIAGEM DESC, P.CHAVE DESC";
}

// A flag that was never set reads as 0, open. An unknown sheet gives no row at all, which a caller
// has to tell apart from 0.
std::string TBD_PlanilhasViagens::SQLCaixaFechado() {
  RedefinirInteiros(ParametrosSql(), {"PLANILHA"});
  return "SELECT COALESCE(LCAIXA_FECHADO, 0) LCAIXA_FECHADO FROM TPLANILHAS_VIAGENS WHERE CHAVE = :PLANILHA";
}

std::string TBD_PlanilhasViagens::SQLGetDataPlanilha() {
  RedefinirInteiros(ParametrosSql(), {"PLANILHA"});
  return "SELECT DDATA_PLANILHA FROM TPLANILHAS_VIAGENS WHERE CHAVE = :PLANILHA";
}

std::string TBD_PlanilhasViagens::SQLGetEmpresaPlanilha() {
  RedefinirInteiros(ParametrosSql(), {"PLANILHA"});
  return "SELECT NCHEMPRESA FROM TPLANILHAS_VIAGENS WHERE CHAVE = :PLANILHA";
}

// Joins two groups: the helpers entered on this sheet who hold one of the listed entity types, and
// the employees whose active user may operate a cash box, whatever the sheet. UNION without ALL
// drops the repeat when a person is in both. Dismissed employees are left out of either group, and
// the final ORDER BY 2 sorts the joined list by name.
std::string TBD_PlanilhasViagens::SQLListaFuncionariosPlanilha() {
  RedefinirInteiros(ParametrosSql(), {"PLANILHA"});
  return "SELECT E.CHAVE, E.TDESCRICAO FROM TENTIDADES E\r\n"
         " WHERE E.CHAVE IN (SELECT A.NCHFUNCIONARIO FROM TAUXILIARES_PLANILHA_VIAGEM A\r\n"
         "                    WHERE A.NCHPLANILHA_VIAGEM = :PLANILHA)\r\n"
         "   AND EXISTS (SELECT 1 FROM TRELACOESENTIDADES R\r\n"
         "                WHERE R.NCHENTIDADE = E.CHAVE AND R.NTIPOENTIDADE IN (3, 6, 7, 8))\r\n"
         "   AND COALESCE(E.LFUNCIONARIO_DEMITIDO, 0) = 0\r\n"
         "UNION\r\n"
         "SELECT E.CHAVE, E.TDESCRICAO FROM TENTIDADES E\r\n"
         "  JOIN TUSUARIOS U ON U.NCHFUNCIONARIO = E.CHAVE\r\n"
         " WHERE COALESCE(U.LATIVO, 'F') = 'T' AND COALESCE(U.LPODE_OPERAR_CAIXA, 0) = 1\r\n"
         "   AND COALESCE(E.LFUNCIONARIO_DEMITIDO, 0) = 0\r\n"
         " ORDER BY 2";
}

// ---------------------------------------------- TBD_AuxiliaresPlanilhaViagem

std::string TBD_AuxiliaresPlanilhaViagem::SQLCadastro() { return ComPlanilha(*this, TBaseTabelasBD::SQLCadastro()); }

// The join to the users is an inner one, so a helper without a user does not appear. The order
// follows the shift: a helper who came at 00:30 is listed after one who came at 22:00, provided
// that the first vehicle entered between those two hours of the day.
std::string TBD_AuxiliaresPlanilhaViagem::SQLGetAuxiliaresPLanilha() {
  RedefinirInteiros(ParametrosSql(), {"PLANILHA"});
  return "SELECT A.CHAVE, U.CHAVE CHAVE_USUARIO, A.NCHFUNCIONARIO, A.TDESCRICAO,\r\n"
         "       " +
         Hora("A.NHORA_ENTRADA") +
         " NHORA_ENTRADA,\r\n"
         "       " +
         Hora("A.NHORA_SAIDA") +
         " NHORA_SAIDA, COALESCE(A.LCAIXA_FECHADO, 0) LCAIXA_FECHADO\r\n"
         "  FROM TAUXILIARES_PLANILHA_VIAGEM A\r\n"
         "  JOIN TUSUARIOS U ON U.NCHFUNCIONARIO = A.NCHFUNCIONARIO\r\n"
         " WHERE A.NCHPLANILHA_VIAGEM = :PLANILHA\r\n"
         " ORDER BY " +
         OrdemHora("A.NHORA_ENTRADA", "A.NCHPLANILHA_VIAGEM") + ", A.NHORA_ENTRADA, A.CHAVE";
}

// The conditions on the box stand in the ON part of the left join, not in WHERE. An existing sheet
// therefore gives a row even when no other box is open, with CHAVE as NULL, so a caller has to
// test the value and not whether a row came back. AUXILIAR is the box to leave out of the search.
std::string TBD_AuxiliaresPlanilhaViagem::SQLGetCaixaAberto() {
  RedefinirInteiros(ParametrosSql(), {"PLANILHA", "AUXILIAR"});
  return "SELECT FIRST 1 APV.CHAVE FROM TPLANILHAS_VIAGENS PV\r\n"
         "  LEFT JOIN TAUXILIARES_PLANILHA_VIAGEM APV ON APV.NCHPLANILHA_VIAGEM = PV.CHAVE\r\n"
         "   AND COALESCE(APV.LCAIXA_FECHADO, 0) = 0 AND APV.CHAVE <> :AUXILIAR\r\n"
         " WHERE PV.CHAVE = :PLANILHA\r\n"
         " ORDER BY APV.NHORA_ENTRADA DESC";
}

// Finds the box in which a user's entry should land. The box and its sheet must both be open.
// PLANILHA = 0 searches across sheets; another value limits the search to that sheet. If several
// boxes qualify, the one of the latest sheet date wins, then the higher period type, then the
// later entry hour.
std::string TBD_AuxiliaresPlanilhaViagem::SQLGetCaixaAbertoParaLancamento() {
  RedefinirInteiros(ParametrosSql(), {"PLANILHA", "USUARIO"});
  return "SELECT FIRST 1 APV.CHAVE, APV.NCHPLANILHA_VIAGEM\r\n"
         "  FROM TAUXILIARES_PLANILHA_VIAGEM APV\r\n"
         "  JOIN TPLANILHAS_VIAGENS PV ON PV.CHAVE = APV.NCHPLANILHA_VIAGEM\r\n"
         "  JOIN TUSUARIOS U ON U.NCHFUNCIONARIO = APV.NCHFUNCIONARIO\r\n"
         " WHERE U.CHAVE = :USUARIO AND COALESCE(APV.LCAIXA_FECHADO, 0) = 0\r\n"
         "   AND COALESCE(PV.LCAIXA_FECHADO, 0) = 0 AND (:PLANILHA = 0 OR PV.CHAVE = :PLANILHA)\r\n"
         " ORDER BY PV.DDATA_PLANILHA DESC, PV.NTIPO_PERIODO_VIAGEM DESC, APV.NHORA_ENTRADA DESC";
}

// An unknown box gives no row, while a box whose flag was never set gives 0.
std::string TBD_AuxiliaresPlanilhaViagem::SQLGetCaixaFechado() {
  RedefinirInteiros(ParametrosSql(), {"AUXILIAR_PLANILHA"});
  return "SELECT COALESCE(APV.LCAIXA_FECHADO, 0) FROM TAUXILIARES_PLANILHA_VIAGEM APV\r\n"
         " WHERE APV.CHAVE = :AUXILIAR_PLANILHA";
}

// The boxes of a sheet in shift order: a shift that starts before the
// sheet's first vehicle came on duty belongs to the next day.
std::string TBD_AuxiliaresPlanilhaViagem::SQLGetSaldoUltimoCaixa() {
  RedefinirInteiros(ParametrosSql(), {"PLANILHA", "AUXILIAR"});
  // The descending rank brings the last shift to the top: of boxes entered at 14:00, 22:00 and
  // 01:00, with the first vehicle at 06:00, the 01:00 one is taken. Its final amount is the
  // balance. If it has none, or the sheet has no box besides AUXILIAR, the left join still gives a
  // row and the sheet's initial amount is used.
  return "SELECT FIRST 1 COALESCE(APV.NVALOR_CAIXA_FINAL, PV.NVALOR_CAIXA_INICIAL) NVALOR\r\n"
         "  FROM TPLANILHAS_VIAGENS PV\r\n"
         "  LEFT JOIN TAUXILIARES_PLANILHA_VIAGEM APV ON APV.NCHPLANILHA_VIAGEM = PV.CHAVE AND APV.CHAVE <> "
         ":AUXILIAR\r\n"
         " WHERE PV.CHAVE = :PLANILHA\r\n"
         " ORDER BY " +
         OrdemHora("APV.NHORA_ENTRADA", "PV.CHAVE") +
         " DESC NULLS LAST,\r\n"
         "          APV.NHORA_ENTRADA DESC NULLS LAST, APV.CHAVE DESC NULLS LAST";
}

// -------------------------------------------------- TBD_TiposApuracaoViagem

std::string TBD_TiposApuracaoViagem::SQLListaTiposApuracaoViagem() {
  return "SELECT CHAVE, TDESCRICAO, TSIGLA FROM TTIPOS_APURACAO_VIAGEM ORDER BY TSIGLA";
}

// ------------------------------------------------- TBD_ViagensPlanilhaViagem

bool TBD_ViagensPlanilhaViagem::Excluir(bool excluirRelacionados) {
  // With no row loaded, the key comes from chaveCreate_, so the payment links are still looked for
  // under a definite trip.
  const int chave = Vazio() ? chaveCreate_ : Chave();
  // The check needs a loaded row to read the flag from, and it comes before the transaction, so a
  // refused delete has removed nothing.
  if (!Vazio() && Conferida()) {
    throw core::TExcecoesWebService("A viagem Nº %d já foi conferida e não pode ser excluída.", chave);
  }
  // The links to the payment conditions and the trip itself go together. The links are removed
  // first, while the trip they refer to is still there.
  core::db::TransactionScope transacao(Contexto().Conexao());
  core::Parametros p;
  // 16 is the origin number of a sheet trip, the same one that the queries below compare with
  // NORIGEM_DOCUMENTO.
  p.ParamByName("TIPODOC").SetInteger(16);
  p.ParamByName("DOCUMENTO").SetInteger(chave);
  core::ExecutarClasseMetodo(Contexto(), "TBD_VinculoDocumentosCondicaoPagamentoDoc.SQLRemoverCondicoesDocumentos", &p);
  const bool ok = TBaseTabelasBD::Excluir(excluirRelacionados);
  // Finish is given the result of the base delete, so a refused delete does not leave a trip
  // stripped of its payment links.
  transacao.Finish(ok);
  return ok;
}

std::string TBD_ViagensPlanilhaViagem::SQLCadastro() { return ComPlanilha(*this, TBaseTabelasBD::SQLCadastro()); }

// Looks across the vehicle's trips on whatever sheet, not on one sheet alone. MAX gives one row
// even for a vehicle without trips, and its value is then NULL.
std::string TBD_ViagensPlanilhaViagem::SQLGetMaxKMPlanilha() {
  RedefinirInteiros(ParametrosSql(), {"CARRO"});
  return "SELECT MAX(NKM_FINAL) FROM TVIAGENS_PLANILHA_VIAGEM WHERE NCHVEICULO = :CARRO";
}

// Joins two kinds of row for the sheet's grid, told apart by TIPO: 1 for a trip, 2 for a period
// without a car. The second SELECT fills the trip columns with fixed values, so a column added to
// one half needs its counterpart at the same place in the other.
std::string TBD_ViagensPlanilhaViagem::SQLGetViagensPlanilha() {
  core::Parametros& p = ParametrosSql();
  RedefinirInteiros(p, {"PLANILHA", "VEICULO", "MOTORISTA"});
  // The second half of the UNION names the sheet :AUX_PLANILHA, so it needs its own copy of the
  // value.
  p.ParamByName("AUX_PLANILHA") = p.ParamByName("PLANILHA").value;
  std::string filtro;
  // The vehicle goes before the driver: if both are sent, the driver is ignored. The filter is
  // placed in the trip half alone, so the periods without a car stay in the list either way.
  if (p.FindParam("VEICULO")) {
    filtro = " AND V.NCHVEICULO = :VEICULO";
  } else if (p.FindParam("MOTORISTA")) {
    filtro = " AND V.NCHFUNCIONARIO = :MOTORISTA";
  }
  // VALOR_LIQUIDO takes the card and payment type fees of the linked installments off the price:
  // 100.00 with fees of 2.50 and 1.00 gives 96.50. A trip with a payment document but no standard
  // condition shows 'Personalizada', and one with no document shows NULL. ORDER BY 2, 4 counts
  // columns, the midnight rank and then the start time, so a column inserted before them would
  // change the sort.
  return "SELECT 1 TIPO, " + OrdemHora("V.NHORA_INICIAL", "V.NCHPLANILHA_VIAGEM") +
         " ORDEM, V.CHAVE,\r\n"
         "       " +
         Hora("V.NHORA_INICIAL") +
         " NHORA_INICIAL, F.TDESCRICAO VEICULO, V.NKM_INICIAL,\r\n"
         "       M.TDESCRICAO MOTORISTA, V.TDESTINO, TA.TSIGLA TIPO_APURACAO, V.NVALOR,\r\n"
         "       V.NVALOR - COALESCE((SELECT SUM(PARC.NVALOR_TAXA_OP_CARTAO) + SUM(PARC.NVALOR_TAXA_TIPO_PAG)\r\n"
         "                              FROM TVINCULO_DOC_COND_PAG_DOC VD\r\n"
         "                              JOIN TPARCELAS_COND_PAGAMENTO_DOC PARC\r\n"
         "                                ON PARC.NCHCOND_PAGAMENTO_DOC = VD.NCHCOND_PAGAMENTO_DOC\r\n"
         "                             WHERE VD.NORIGEM_DOCUMENTO = 16 AND VD.NDOCUMENTO = V.CHAVE), 0) "
         "VALOR_LIQUIDO,\r\n"
         "       COALESCE(V.LVIAGEM_PERDIDA, 0) LVIAGEM_PERDIDA,\r\n"
         "       (SELECT FIRST 1 COALESCE(CP.TDESCRICAO, 'Personalizada') FROM TVINCULO_DOC_COND_PAG_DOC VD\r\n"
         "          JOIN TCONDICAO_PAGAMENTO_DOCUMENTO CPD ON CPD.CHAVE = VD.NCHCOND_PAGAMENTO_DOC\r\n"
         "          LEFT JOIN TCONDICOES_PAGAMENTO CP ON CP.CHAVE = CPD.NCHCONDICAO_PAGAMENTO\r\n"
         "         WHERE VD.NORIGEM_DOCUMENTO = 16 AND VD.NDOCUMENTO = V.CHAVE) COND_PAGAMENTO,\r\n"
         "       " +
         Hora("V.NHORA_FINAL") +
         " NHORA_FINAL, V.NKM_FINAL,\r\n"
         "       COALESCE(CAP.TDESCRICAO, '(Captação externa)') CAPTADOR,\r\n"
         "       CAST(SUBSTRING(V.MOBSERVACOES FROM 1 FOR 255) AS VARCHAR(255)) OBSERVACOES,\r\n"
         "       COALESCE(V.LCONFERIDA, 0) LCONFERIDA, DECODE(COALESCE(V.LCONFERIDA, 0), 1, 'Sim', 'Não') "
         "CONFERIDA,\r\n"
         "       TRIM(COALESCE(C.TDESCRICAO, '') || COALESCE(' - ' || E.TSIGLA, '')) CIDADE,\r\n"
         "       PI.TDESCRICAO INDICADO_POR, COALESCE(V.NPERCENTUAL_DESCONTO, 0) NPERCENTUAL_DESCONTO\r\n"
         "  FROM TVIAGENS_PLANILHA_VIAGEM V\r\n"
         "  LEFT JOIN TFROTA F ON F.CHAVE = V.NCHVEICULO\r\n"
         "  LEFT JOIN TENTIDADES M ON M.CHAVE = V.NCHFUNCIONARIO\r\n"
         "  LEFT JOIN TENTIDADES CAP ON CAP.CHAVE = V.NCHFUNCIONARIO_CAPTACAO\r\n"
         "  LEFT JOIN TENTIDADES PI ON PI.CHAVE = V.NCHPARCEIRO_INDICACAO\r\n"
         "  LEFT JOIN TTIPOS_APURACAO_VIAGEM TA ON TA.CHAVE = V.NCHTIPO_APURACAO_VIAGEM\r\n"
         "  LEFT JOIN TCIDADES C ON C.CHAVE = V.NCHCIDADE_DESTINO\r\n"
         "  LEFT JOIN TESTADOS E ON E.CHAVE = V.NCHESTADO_DESTINO\r\n"
         " WHERE V.NCHPLANILHA_VIAGEM = :PLANILHA" +
         filtro +
         "\r\n"
         "UNION ALL\r\n"
         "SELECT 2, " +
         OrdemHora("PSC.NHORA_INICIO", "PSC.NCHPLANILHA_VIAGEM") +
         ", PSC.CHAVE,\r\n"
         "       " +
         Hora("PSC.NHORA_INICIO") +
         ", '(Nenhum)', 0, '(Período sem carro) - ' || COALESCE(PSC.TDESCRICAO, ''),\r\n"
         "       '', '', 0, 0, 0, '', " +
         Hora("PSC.NHORA_FIM") +
         ", 0, '', '', 0, '', '', '', 0\r\n"
         "  FROM TPERIODO_SEM_CARRO PSC\r\n"
         " WHERE PSC.NCHPLANILHA_VIAGEM = :AUX_PLANILHA\r\n"
         " ORDER BY 2, 4";
}

// QTD_PERDAS_DIA is counted over the company's sheets of that date, not over the row's own sheet.
// A day with three lost trips therefore shows 3 on each of its three rows, and adding the column
// up would count them more than once.
std::string TBD_ViagensPlanilhaViagem::SQLRelatorioViagensPerdidas() {
  core::Parametros& p = ParametrosSql();
  RedefinirInteiros(p, {"EMPRESA"});
  RedefinirDatas(p, {"DATA_INICIAL", "DATA_FINAL"});
  return "SELECT P.DDATA_PLANILHA, " + OrdemHora("V.NHORA_INICIAL", "V.NCHPLANILHA_VIAGEM") +
         " ORDEM,\r\n"
         "       " +
         Hora("V.NHORA_INICIAL") +
         " HORA, V.TDESTINO, V.MOBSERVACOES,\r\n"
         "       (SELECT COUNT(*) FROM TVIAGENS_PLANILHA_VIAGEM V2 JOIN TPLANILHAS_VIAGENS P2\r\n"
         "            ON P2.CHAVE = V2.NCHPLANILHA_VIAGEM\r\n"
         "         WHERE P2.NCHEMPRESA = P.NCHEMPRESA AND P2.DDATA_PLANILHA = P.DDATA_PLANILHA\r\n"
         "           AND COALESCE(V2.LVIAGEM_PERDIDA, 0) = 1) QTD_PERDAS_DIA\r\n"
         "  FROM TVIAGENS_PLANILHA_VIAGEM V\r\n"
         "  JOIN TPLANILHAS_VIAGENS P ON P.CHAVE = V.NCHPLANILHA_VIAGEM\r\n"
         " WHERE P.NCHEMPRESA = :EMPRESA AND P.DDATA_PLANILHA BETWEEN :DATA_INICIAL AND :DATA_FINAL\r\n"
         "   AND COALESCE(V.LVIAGEM_PERDIDA, 0) = 1\r\n"
         " ORDER BY 2, 1";
}

// The number has to match in full, though upper and lower case are treated alike. DISTINCT removes
// the repeats that arise when two installments of one document share the number and the due date.
// The latest due date comes first, which helps when a number was used again. NUMERO_VOUCHER is
// text, so it is not among the parameters retyped as integers.
std::string TBD_ViagensPlanilhaViagem::SQLLocalizarViagemPorNumeroVoucher() {
  return "SELECT DISTINCT VD.NORIGEM_DOCUMENTO, VD.NDOCUMENTO, V.NCHLANCAMENTO_FROTA, PCP.TNUMERO_VOUCHER,\r\n"
         "       PCP.DDATA_VENCIMENTO\r\n"
         "  FROM TPARCELAS_COND_PAGAMENTO_DOC PCP\r\n"
         "  JOIN TVINCULO_DOC_COND_PAG_DOC VD ON VD.NCHCOND_PAGAMENTO_DOC = PCP.NCHCOND_PAGAMENTO_DOC\r\n"
         "  JOIN TVIAGENS_PLANILHA_VIAGEM V ON V.CHAVE = VD.NDOCUMENTO\r\n"
         " WHERE VD.NORIGEM_DOCUMENTO = 16 AND UPPER(PCP.TNUMERO_VOUCHER) = UPPER(:NUMERO_VOUCHER)\r\n"
         " ORDER BY PCP.DDATA_VENCIMENTO DESC";
}

// One row for each installment with a voucher number. The inner join to TLANCAMENTO_FROTA leaves
// out trips that have no fleet entry yet. With a price of 200.00 and fees of 6.00 and 1.00,
// VALOR_TOTAL is 193.00. A voucher delivered on 10 May with 30 days is expected on 9 June, which
// is also the commission date unless an advance was stamped on the fleet entry. Without a delivery
// date the expected receipt is NULL.
std::string TBD_ViagensPlanilhaViagem::SQLVouchersViagens() {
  core::Parametros& p = ParametrosSql();
  RedefinirInteiros(p, {"TIPO_DATA"});
  RedefinirDatas(p, {"DATA_INICIO", "DATA_FIM"});
  std::string sql =
      "SELECT PCP.CHAVE, V.NCHLANCAMENTO_FROTA CHAVE_LANCAMENTO_FROTA, V.CHAVE CHAVE_VIAGEM,\r\n"
      "       V.NCHFUNCIONARIO COD_MOTORISTA, M.TDESCRICAO MOTORISTA, V.TDESTINO DESTINO,\r\n"
      "       PV.DDATA_PLANILHA + COALESCE(V.NHORA_INICIAL, 0) DATA_HORA, PCP.TNUMERO_VOUCHER,\r\n"
      "       PCP.NVALORTOTAL VALOR,\r\n"
      "       PCP.NVALORTOTAL - COALESCE(PCP.NVALOR_TAXA_OP_CARTAO, 0) - COALESCE(PCP.NVALOR_TAXA_TIPO_PAG, 0)\r\n"
      "         VALOR_TOTAL,\r\n"
      "       PCP.DDATA_VOUCHER_ENTREGUE DATA_VOUCHER_ENTREGUE,\r\n"
      "       PCP.DDATA_VOUCHER_ENTREGUE + COALESCE(TP.NQTD_DIAS_PAG_RECEB_VOUCHER, 0) PREVISAO_RECEBIMENTO,\r\n"
      "       COALESCE(L.DDATA_ANTECIPACAO_COMISSAO,\r\n"
      "                PCP.DDATA_VOUCHER_ENTREGUE + COALESCE(TP.NQTD_DIAS_PAG_RECEB_VOUCHER, 0)) DATA_COMISSAO\r\n"
      "  FROM TVIAGENS_PLANILHA_VIAGEM V\r\n"
      "  JOIN TPLANILHAS_VIAGENS PV ON PV.CHAVE = V.NCHPLANILHA_VIAGEM\r\n"
      "  JOIN TLANCAMENTO_FROTA L ON L.CHAVE = V.NCHLANCAMENTO_FROTA\r\n"
      "  JOIN TVINCULO_DOC_COND_PAG_DOC VD ON VD.NORIGEM_DOCUMENTO = 16 AND VD.NDOCUMENTO = V.CHAVE\r\n"
      "  JOIN TPARCELAS_COND_PAGAMENTO_DOC PCP ON PCP.NCHCOND_PAGAMENTO_DOC = VD.NCHCOND_PAGAMENTO_DOC\r\n"
      "  LEFT JOIN TTIPOSPAGAMENTO TP ON TP.CHAVE = PCP.NCHTIPO_PAGAMENTO\r\n"
      "  LEFT JOIN TENTIDADES M ON M.CHAVE = V.NCHFUNCIONARIO\r\n"
      " WHERE COALESCE(TRIM(PCP.TNUMERO_VOUCHER), '') <> ''\r\n";
  // The period counts when both ends were sent; one end alone is ignored and the list is not
  // limited by date.
  if (p.FindParam("DATA_INICIO") && p.FindParam("DATA_FIM")) {
    switch (core::InteiroOuPadrao(p, "TIPO_DATA")) {
      case 0: AdicionarCondicaoSQL(sql, "PV.DDATA_PLANILHA BETWEEN :DATA_INICIO AND :DATA_FIM"); break;
      // The delivery may carry a time of day, so the upper end is open at the following midnight.
      // With a last day of 10 May, a delivery on the 10th at 15:00 is in and one on the 11th at
      // 00:00 is out.
      case 1:
        AdicionarCondicaoSQL(
            sql, "PCP.DDATA_VOUCHER_ENTREGUE >= :DATA_INICIO AND PCP.DDATA_VOUCHER_ENTREGUE < :DATA_FIM + 1");
        break;
      // Both values filter on the expected receipt, delivery plus the payment type's days, and not
      // on an advance. An undelivered voucher has no such date and drops out.
      case 2:
      case 3:
        AdicionarCondicaoSQL(sql,
                             "(PCP.DDATA_VOUCHER_ENTREGUE + COALESCE(TP.NQTD_DIAS_PAG_RECEB_VOUCHER, 0)) "
                             "BETWEEN :DATA_INICIO AND :DATA_FIM + 1");
        break;
      default: break;
    }
  }
  const core::Parametro* voucher = p.FindParam("NUMERO_VOUCHER");
  // An empty number counts as not sent. Compared as it is, it would match nothing, because the
  // query already demands a filled voucher number.
  if (voucher && !voucher->value.AsText().empty()) {
    AdicionarCondicaoSQL(sql, "UPPER(PCP.TNUMERO_VOUCHER) = UPPER(:NUMERO_VOUCHER)");
  }
  // Goes with date type 0. The other date types compare the delivery date, which is NULL for these
  // rows, so together with them the list is empty.
  if (ParametroVerdadeiro(p, "SOMENTE_N_ENTREGUES")) AdicionarCondicaoSQL(sql, "PCP.DDATA_VOUCHER_ENTREGUE IS NULL");
  return sql + " ORDER BY PV.DDATA_PLANILHA, V.NHORA_INICIAL";
}

// The text of the queue query is built by TextoFila, which receives the parameters because the
// text may depend on them.
std::string TBD_ViagensPlanilhaViagem::SQLGetFila() { return TextoFila(ParametrosSql()); }

// Runs as the hook after an insert. Its result is handed back unchanged, so the writing code sees
// what the queue function answered.
bool TBD_ViagensPlanilhaViagem::DepoisInsert(core::RequestContext& ctx, int chave) {
  return ViagemInserida(ctx, chave);
}

// Updates go to a function of their own, because a changed trip needs other queue work than a new
// one.
bool TBD_ViagensPlanilhaViagem::DepoisUpdate(core::RequestContext& ctx, int chave) {
  return ViagemAlterada(ctx, chave);
}

// ------------------------------------- TBD_VeiculosMotoristasPlanilhaViagem

std::string TBD_VeiculosMotoristasPlanilhaViagem::SQLCadastro() {
  return ComPlanilha(*this, TBaseTabelasBD::SQLCadastro());
}

std::string TBD_VeiculosMotoristasPlanilhaViagem::SQLGetVeiculosMotoristasPlanilha() {
  RedefinirInteiros(ParametrosSql(), {"PLANILHA"});
  // Builds one Sim/Não column from a flag. The name is used twice, as the column to read and as
  // the alias, so the result keeps the stored name but holds text: LDUCHA = 1 gives 'Sim', while 0
  // or NULL gives 'Não'.
  const auto simNao = [](const char* c) {
    return std::string("DECODE(COALESCE(VM.") + c + ", 0), 1, 'Sim', 'Não') " + c;
  };
  // LENTRADA stays a number, unlike the flags passed through simNao, and rows that have entered
  // come first. The left join keeps a row whose vehicle is not found, with an empty name.
  // EAUTONOMO is tested with EXISTS, so a driver with several relations of that type still gives
  // one row.
  return "SELECT VM.CHAVE, VM.NCHVEICULO, F.TDESCRICAO VEICULO, VM.NCHFUNCIONARIO, VM.TDESCRICAO,\r\n"
         "       " +
         Hora("VM.NHORA_ENTRADA_TABELA") +
         " NHORA_ENTRADA_TABELA,\r\n"
         "       " +
         Hora("VM.NHORA_ENTRADA_REAL") +
         " NHORA_ENTRADA_REAL,\r\n"
         "       " +
         Hora("VM.NHORA_SAIDA_INTERVALO") +
         " NHORA_SAIDA_INTERVALO,\r\n"
         "       " +
         Hora("VM.NHORA_VOLTA_INTERVALO") +
         " NHORA_VOLTA_INTERVALO,\r\n"
         "       " +
         Hora("VM.NHORA_SAIDA_TABELA") +
         " NHORA_SAIDA_TABELA,\r\n"
         "       " +
         Hora("VM.NHORA_SAIDA_REAL") +
         " NHORA_SAIDA_REAL,\r\n"
         "       " +
         Hora("VM.NHORA_DUCHA_INICIO") +
         " NHORA_DUCHA_INICIO,\r\n"
         "       " +
         Hora("VM.NHORA_DUCHA_FIM") +
         " NHORA_DUCHA_FIM,\r\n"
         "       " +
         simNao("LINTERVALO_FORA") + ", " + simNao("LDEVOLVEU_RECIBO") +
         ",\r\n"
         "       " +
         simNao("LDEVOLVEU_MAQ_CARTAO") + ", " + simNao("LDEVOLVEU_RADIO") +
         ",\r\n"
         "       " +
         simNao("LDEVOLVEU_TROCO") + ", " + simNao("LDEVOLVEU_CHAVE") + ", " + simNao("LDUCHA") +
         ",\r\n"
         "       COALESCE(VM.LENTRADA, 0) LENTRADA, VM.NPOSICAO_FILA, VM.TMAQUINA_CARTAO,\r\n"
         "       CASE WHEN EXISTS (SELECT 1 FROM TRELACOESENTIDADES R WHERE R.NCHENTIDADE = VM.NCHFUNCIONARIO\r\n"
         "                           AND R.NTIPOENTIDADE = 6) THEN 1 ELSE 0 END EAUTONOMO\r\n"
         "  FROM TVEIC_MOT_PLANILHA_VIAGEM VM\r\n"
         "  LEFT JOIN TFROTA F ON F.CHAVE = VM.NCHVEICULO\r\n"
         " WHERE VM.NCHPLANILHA_VIAGEM = :PLANILHA\r\n"
         " ORDER BY COALESCE(VM.LENTRADA, 0) DESC, VM.NHORA_ENTRADA_REAL, VM.CHAVE";
}

// Picks the rows of an earlier sheet as a model for this one: same weekday, period type and
// company, and already closed. It is the matching sheet closed last, not necessarily the one dated
// seven days before; if last Monday's was not closed, an older Monday serves. IS NOT DISTINCT FROM
// lets two empty periods or companies match, which = would not. With no match the subquery is NULL
// and no row comes back.
std::string TBD_VeiculosMotoristasPlanilhaViagem::SQLGetVeiculosMotoristasSemanaPassada() {
  core::Parametros& p = ParametrosSql();
  RedefinirInteiros(p, {"PLANILHA"});
  p.ParamByName("AUX_PLANILHA") = p.ParamByName("PLANILHA").value;
  return "SELECT VM.* FROM TVEIC_MOT_PLANILHA_VIAGEM VM\r\n"
         " WHERE VM.NCHPLANILHA_VIAGEM = (\r\n"
         "   SELECT FIRST 1 A.CHAVE FROM TPLANILHAS_VIAGENS A, TPLANILHAS_VIAGENS P\r\n"
         "    WHERE P.CHAVE = :PLANILHA AND A.CHAVE <> :AUX_PLANILHA AND COALESCE(A.LCAIXA_FECHADO, 0) = 1\r\n"
         "      AND EXTRACT(WEEKDAY FROM A.DDATA_PLANILHA) = EXTRACT(WEEKDAY FROM P.DDATA_PLANILHA)\r\n"
         "      AND A.NTIPO_PERIODO_VIAGEM IS NOT DISTINCT FROM P.NTIPO_PERIODO_VIAGEM\r\n"
         "      AND A.NCHEMPRESA IS NOT DISTINCT FROM P.NCHEMPRESA\r\n"
         "    ORDER BY A.DDATA_HORA_FECHAMENTO DESC NULLS LAST, A.CHAVE DESC)\r\n"
         " ORDER BY VM.CHAVE";
}

// Collects an employee's hours for a day from both places where they are kept: TIPO 0 for rows as
// a driver, 1 for rows as a helper. The helper's columns have other names but stand in the same
// order. The hours stay raw fractions of a day, not passed through Hora, and the company is not
// checked, so the day's sheets of several companies can contribute.
std::string TBD_VeiculosMotoristasPlanilhaViagem::SQLGetMarcacoesPontoPlanilha() {
  core::Parametros& p = ParametrosSql();
  RedefinirInteiros(p, {"FUNCIONARIO"});
  RedefinirDatas(p, {"DATA"});
  return "SELECT 0 TIPO, VM.CHAVE, VM.NCHFUNCIONARIO, VM.NHORA_ENTRADA_REAL, VM.NHORA_SAIDA_INTERVALO,\r\n"
         "       VM.NHORA_VOLTA_INTERVALO, VM.NHORA_SAIDA_REAL\r\n"
         "  FROM TVEIC_MOT_PLANILHA_VIAGEM VM JOIN TPLANILHAS_VIAGENS P ON P.CHAVE = VM.NCHPLANILHA_VIAGEM\r\n"
         " WHERE VM.NCHFUNCIONARIO = :FUNCIONARIO AND P.DDATA_PLANILHA = :DATA\r\n"
         "UNION ALL\r\n"
         "SELECT 1, A.CHAVE, A.NCHFUNCIONARIO, A.NHORA_ENTRADA, A.NHORA_SAIDA_INTERVALO, A.NHORA_RETORNO_INTERVALO,\r\n"
         "       A.NHORA_SAIDA\r\n"
         "  FROM TAUXILIARES_PLANILHA_VIAGEM A JOIN TPLANILHAS_VIAGENS P ON P.CHAVE = A.NCHPLANILHA_VIAGEM\r\n"
         " WHERE A.NCHFUNCIONARIO = :FUNCIONARIO AND P.DDATA_PLANILHA = :DATA";
}

// The literal ends in AND, so kCondicaoAtiva must follow it directly. MAX gives one row even for
// an empty queue, with NULL as its value, and a caller has to read that as no place taken.
std::string TBD_VeiculosMotoristasPlanilhaViagem::SQLGetUltimaPosicaoFila() {
  RedefinirInteiros(ParametrosSql(), {"PLANILHA"});
  return std::string(
             "SELECT MAX(VM.NPOSICAO_FILA) FROM TVEIC_MOT_PLANILHA_VIAGEM VM\r\n"
             " WHERE VM.NCHPLANILHA_VIAGEM = :PLANILHA AND COALESCE(VM.NPOSICAO_FILA, 0) > 0 AND ") +
         kCondicaoAtiva;
}

// EM_VIAGEM looks at the lowest end flag among the trips of this vehicle and driver on the sheet:
// flags 1, 1, 0 give a minimum of 0 and so 1, still on a trip. With no trips the minimum is NULL,
// the comparison fails and the result is 0. Lost trips are ignored. Position 0 means outside the
// queue, so asking for it finds no row.
std::string TBD_VeiculosMotoristasPlanilhaViagem::SQLGetVeiculoMotoristaPosicaoFila() {
  RedefinirInteiros(ParametrosSql(), {"PLANILHA", "POSICAO"});
  return "SELECT FIRST 1 VM.CHAVE,\r\n"
         "       CASE WHEN (SELECT MIN(COALESCE(V.LTERMINOU_VIAGEM, 0)) FROM TVIAGENS_PLANILHA_VIAGEM V\r\n"
         "                   WHERE V.NCHPLANILHA_VIAGEM = VM.NCHPLANILHA_VIAGEM AND V.NCHVEICULO = VM.NCHVEICULO\r\n"
         "                     AND V.NCHFUNCIONARIO IS NOT DISTINCT FROM VM.NCHFUNCIONARIO\r\n"
         "                     AND COALESCE(V.LVIAGEM_PERDIDA, 0) = 0) = 0 THEN 1 ELSE 0 END EM_VIAGEM\r\n"
         "  FROM TVEIC_MOT_PLANILHA_VIAGEM VM\r\n"
         " WHERE VM.NCHPLANILHA_VIAGEM = :PLANILHA AND COALESCE(VM.NPOSICAO_FILA, 0) = :POSICAO\r\n"
         "   AND COALESCE(VM.NPOSICAO_FILA, 0) > 0\r\n"
         " ORDER BY VM.CHAVE";
}

// Moves the rows standing at one exact position, so shifting part of the queue takes one call for
// each position. Start at the end towards which the rows move: if 2 went to 3 before 3 had left,
// the next call would move both. INCREMENTO may be negative, hence the brackets around it.
// VEICULO_MOTORISTA is the row being placed, which must keep its position.
std::string TBD_VeiculosMotoristasPlanilhaViagem::SQLModificarPosicaoFila() {
  RedefinirInteiros(ParametrosSql(), {"INCREMENTO", "PLANILHA", "VEICULO_MOTORISTA", "POSICAO"});
  return "UPDATE TVEIC_MOT_PLANILHA_VIAGEM VMP SET VMP.NPOSICAO_FILA = COALESCE(VMP.NPOSICAO_FILA, 1) + "
         "(:INCREMENTO)\r\n"
         " WHERE VMP.NCHPLANILHA_VIAGEM = :PLANILHA AND VMP.CHAVE <> :VEICULO_MOTORISTA\r\n"
         "   AND VMP.NPOSICAO_FILA = :POSICAO";
}

// Positions 1..n without gaps, in the queue's order.
std::string TBD_VeiculosMotoristasPlanilhaViagem::SQLAcertarOrdemFila() {
  // Positions 2, 5, 5, 9 become 1, 2, 3, 4, with the lower key first among equals. The numbers are
  // worked out in the USING part and written back by key. Rows outside the queue or not meeting
  // kCondicaoAtiva are not numbered and keep what they have.
  RedefinirInteiros(ParametrosSql(), {"PLANILHA"});
  return std::string(
             "MERGE INTO TVEIC_MOT_PLANILHA_VIAGEM VMP\r\n"
             "USING (SELECT VM.CHAVE, ROW_NUMBER() OVER (ORDER BY VM.NPOSICAO_FILA, VM.CHAVE) POSICAO\r\n"
             "         FROM TVEIC_MOT_PLANILHA_VIAGEM VM\r\n"
             "        WHERE VM.NCHPLANILHA_VIAGEM = :PLANILHA AND COALESCE(VM.NPOSICAO_FILA, 0) > 0 AND ") +
         kCondicaoAtiva +
         ") X\r\n"
         "   ON VMP.CHAVE = X.CHAVE\r\n"
         " WHEN MATCHED THEN UPDATE SET VMP.NPOSICAO_FILA = X.POSICAO";
}

// The driver is compared with =, so a row without a driver is not found here. If the pair stands
// on the sheet twice, the older key is returned.
std::string TBD_VeiculosMotoristasPlanilhaViagem::SQLGetChaveVeiculoMotorista() {
  RedefinirInteiros(ParametrosSql(), {"PLANILHA", "MOTORISTA", "VEICULO"});
  return "SELECT FIRST 1 VM.CHAVE FROM TVEIC_MOT_PLANILHA_VIAGEM VM\r\n"
         " WHERE VM.NCHPLANILHA_VIAGEM = :PLANILHA AND VM.NCHFUNCIONARIO = :MOTORISTA AND VM.NCHVEICULO = :VEICULO\r\n"
         " ORDER BY VM.CHAVE";
}

// A new row goes straight to the repositioning of the queue, whereas an update first passes
// through a function that deals with the change.
bool TBD_VeiculosMotoristasPlanilhaViagem::DepoisInsert(core::RequestContext& ctx, int chave) {
  return ReposicionarFila(ctx, chave, 1);
}

bool TBD_VeiculosMotoristasPlanilhaViagem::DepoisUpdate(core::RequestContext& ctx, int chave) {
  return VeiculoMotoristaAlterado(ctx, chave);
}

// ------------------------------------------------------ TBD_PeriodoSemCarro

std::string TBD_PeriodoSemCarro::SQLCadastro() { return ComPlanilha(*this, TBaseTabelasBD::SQLCadastro()); }

// Sorted by the plain stored hour, without the midnight rank that SQLGetViagensPlanilha gives the
// same periods.
std::string TBD_PeriodoSemCarro::SQLGetListaPeriodoSemCarro() {
  RedefinirInteiros(ParametrosSql(), {"PLANILHA"});
  return "SELECT PSC.CHAVE, PSC.TDESCRICAO, " + Hora("PSC.NHORA_INICIO") + " NHORA_INICIO, " + Hora("PSC.NHORA_FIM") +
         " NHORA_FIM\r\n"
         "  FROM TPERIODO_SEM_CARRO PSC WHERE PSC.NCHPLANILHA_VIAGEM = :PLANILHA ORDER BY PSC.NHORA_INICIO";
}

// A period that ends at a lower hour than it began has crossed midnight, so one day is added:
// 23:30 to 00:15 is (1.0104 - 0.9792) * 1440, about 45 minutes. The running total is taken over
// the finished inner rows, with the same sort as the final list, so it grows from row to row. It
// goes on across the days and does not restart on a new date.
std::string TBD_PeriodoSemCarro::SQLRelatorioPeriodoSemCarro() {
  core::Parametros& p = ParametrosSql();
  RedefinirInteiros(p, {"EMPRESA"});
  RedefinirDatas(p, {"DATA_INICIAL", "DATA_FINAL"});
  return "SELECT X.*, SUM(X.MINUTOS_SEM_CARRO) OVER (ORDER BY X.DDATA_PLANILHA, X.NHORA_INICIO, X.CHAVE)\r\n"
         "         MINUTOS_ACUMULADO\r\n"
         "  FROM (SELECT PSC.CHAVE, P.DDATA_PLANILHA, PSC.NHORA_INICIO, " +
         Hora("PSC.NHORA_INICIO") +
         " HORA_INICIO,\r\n"
         "               " +
         Hora("PSC.NHORA_FIM") +
         " HORA_FIM,\r\n"
         "               (CASE WHEN PSC.NHORA_FIM < PSC.NHORA_INICIO THEN PSC.NHORA_FIM + 1 ELSE PSC.NHORA_FIM END\r\n"
         "                - PSC.NHORA_INICIO) * 24 * 60 MINUTOS_SEM_CARRO, PSC.TDESCRICAO\r\n"
         "          FROM TPERIODO_SEM_CARRO PSC JOIN TPLANILHAS_VIAGENS P ON P.CHAVE = PSC.NCHPLANILHA_VIAGEM\r\n"
         "         WHERE P.NCHEMPRESA = :EMPRESA AND P.DDATA_PLANILHA BETWEEN :DATA_INICIAL AND :DATA_FINAL) X\r\n"
         " ORDER BY X.DDATA_PLANILHA, X.NHORA_INICIO, X.CHAVE";
}

// --------------------------------------------------------------- registry

void RegistrarPlanilhas(core::RegistroTabelas& registro) {
  // The closing flag, its user and its time are registered as state columns of the sheet, under
  // FecharCaixaPlanilha. The queries above rely on them: the flag tells open sheets from closed
  // ones, and the time finds the sheet closed last.
  core::RegistrarColunasEstado(TBD_PlanilhasViagens::kTabela,
                               {"LCAIXA_FECHADO", "NCHUSUARIO_FECHAMENTO", "DDATA_HORA_FECHAMENTO"},
                               "FecharCaixaPlanilha");
  // These two decide what may happen to a trip later: LCONFERIDA blocks Excluir, and
  // NCHLANCAMENTO_FROTA is the link without which SQLVouchersViagens leaves the trip out.
  core::RegistrarColunasEstado(TBD_ViagensPlanilhaViagem::kTabela, {"LCONFERIDA", "NCHLANCAMENTO_FROTA"},
                               "ConferirLancarViagemPlanilha");
  using P = TBD_PlanilhasViagens;
  // Queries are called by text in the form Class.Method, as Excluir does for the payment links.
  // The compiler does not check those strings against the methods, so a renamed method keeps its
  // old published name until the string is changed as well.
  registro.Registrar<P>()
      .Sql("SQLGetDadosPlanilha", &P::SQLGetDadosPlanilha)
      .Sql("SQLGetPlanilhasDia", &P::SQLGetPlanilhasDia)
      .Sql("SQLCaixaFechado", &P::SQLCaixaFechado)
      .Sql("SQLGetDataPlanilha", &P::SQLGetDataPlanilha)
      .Sql("SQLGetEmpresaPlanilha", &P::SQLGetEmpresaPlanilha)
      .Sql("SQLListaFuncionariosPlanilha", &P::SQLListaFuncionariosPlanilha);
  using A = TBD_AuxiliaresPlanilhaViagem;
  // The published name SQLGetAuxiliaresPLanilha has a capital L in the middle. Callers by name
  // have to spell it the same way.
  registro.Registrar<A>()
      .Sql("SQLGetAuxiliaresPLanilha", &A::SQLGetAuxiliaresPLanilha)
      .Sql("SQLGetCaixaAberto", &A::SQLGetCaixaAberto)
      .Sql("SQLGetCaixaAbertoParaLancamento", &A::SQLGetCaixaAbertoParaLancamento)
      .Sql("SQLGetCaixaFechado", &A::SQLGetCaixaFechado)
      .Sql("SQLGetSaldoUltimoCaixa", &A::SQLGetSaldoUltimoCaixa);
  registro.Registrar<TBD_TiposApuracaoViagem>().Sql("SQLListaTiposApuracaoViagem",
                                                    &TBD_TiposApuracaoViagem::SQLListaTiposApuracaoViagem);
  using V = TBD_ViagensPlanilhaViagem;
  // Trips have checks before the write, follow-up work after it and a handler for a violated
  // unique key. The handler is what turns a repeated trip in progress into an answer of its own
  // instead of a bare database error.
  core::GanchosEscrita ganchosViagem;
  ganchosViagem.ConsistirInsert = &ConsistirInsertViagem;
  ganchosViagem.ConsistirUpdate = &ConsistirUpdateViagem;
  ganchosViagem.DepoisInsert = &V::DepoisInsert;
  ganchosViagem.DepoisUpdate = &V::DepoisUpdate;
  ganchosViagem.ChaveUnicaViolada = &ViagemEmCursoRepetida;
  // The hooks are moved into the registry, so ganchosViagem has to be complete before this
  // statement and must not be used after it.
  registro.Registrar<V>()
      .Ganchos(std::move(ganchosViagem))
      .Sql("SQLGetMaxKMPlanilha", &V::SQLGetMaxKMPlanilha)
      .Sql("SQLGetViagensPlanilha", &V::SQLGetViagensPlanilha)
      .Sql("SQLGetFila", &V::SQLGetFila)
      .Sql("SQLRelatorioViagensPerdidas", &V::SQLRelatorioViagensPerdidas)
      .Sql("SQLLocalizarViagemPorNumeroVoucher", &V::SQLLocalizarViagemPorNumeroVoucher)
      .Sql("SQLVouchersViagens", &V::SQLVouchersViagens);
  using VM = TBD_VeiculosMotoristasPlanilhaViagem;
  // Vehicle rows set the two hooks that run after a write, which keep the queue in step, and leave
  // the others at their defaults.
  core::GanchosEscrita ganchosFila;
  ganchosFila.DepoisInsert = &VM::DepoisInsert;
  ganchosFila.DepoisUpdate = &VM::DepoisUpdate;
  registro.Registrar<VM>()
      .Ganchos(std::move(ganchosFila))
      .Sql("SQLGetVeiculosMotoristasPlanilha", &VM::SQLGetVeiculosMotoristasPlanilha)
      .Sql("SQLGetVeiculosMotoristasSemanaPassada", &VM::SQLGetVeiculosMotoristasSemanaPassada)
      .Sql("SQLGetMarcacoesPontoPlanilha", &VM::SQLGetMarcacoesPontoPlanilha)
      .Sql("SQLGetUltimaPosicaoFila", &VM::SQLGetUltimaPosicaoFila)
      .Sql("SQLGetVeiculoMotoristaPosicaoFila", &VM::SQLGetVeiculoMotoristaPosicaoFila)
      .Sql("SQLModificarPosicaoFila", &VM::SQLModificarPosicaoFila)
      .Sql("SQLAcertarOrdemFila", &VM::SQLAcertarOrdemFila)
      .Sql("SQLGetChaveVeiculoMotorista", &VM::SQLGetChaveVeiculoMotorista);
  using S = TBD_PeriodoSemCarro;
  // Periods without a car are registered with their queries and no hooks, as they hold no place in
  // the queue.
  registro.Registrar<S>()
      .Sql("SQLGetListaPeriodoSemCarro", &S::SQLGetListaPeriodoSemCarro)
      .Sql("SQLRelatorioPeriodoSemCarro", &S::SQLRelatorioPeriodoSemCarro);
}

}  // namespace kvt::fleet
