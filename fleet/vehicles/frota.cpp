#include "fleet/vehicles/frota.h"

#include "core/context/request_context.h"
#include "core/params/parametros_sql.h"
#include "core/sql/montagem_sql.h"
#include "core/tables/registro_tabelas.h"
#include "core/tables/colunas_estado.h"

namespace kvt::fleet {

using core::AdicionarCondicaoSQL;
using core::ListaChavesSql;
using core::ParametroVerdadeiro;
using core::RedefinirDatas;
using core::RedefinirInteiros;

// ---------------------------------------------------------------- TBD_Frota

std::string TBD_Frota::SQLPesquisa() {
  core::Parametros& p = ParametrosSql();
  const core::FiltroPesquisa pesquisa = MontarFiltroPesquisa();
  RedefinirInteiros(p, {"DONO"});
  // The statement names :DONO whatever the request holds, so a missing one is set to 0. With 0 the
  // first half of the OR is true and no owner filter applies; with 7 only rows whose
  // NCHDONO_VEICULO is 7 remain. The brackets keep the later AND conditions from binding to one
  // half of the OR.
  if (!p.FindParam("DONO")) p.ParamByName("DONO").SetInteger(0);
  std::string sql =
      "SELECT CHAVE, TDESCRICAO, TPLACA, NKM FROM TFROTA WHERE (:DONO = 0 OR NCHDONO_VEICULO = :DONO)\r\n";
  // SITUACAO wins: when it is present, ATIVOS is not looked at. A NULL situation counts as 0, so
  // NOT IN (1, 3) keeps those vehicles, which a bare comparison with NULL would drop. The keys go
  // in as text because one bound parameter cannot stand for a whole IN list.
  if (const core::Parametro* situacao = p.FindParam("SITUACAO")) {
    AdicionarCondicaoSQL(sql, "COALESCE(NSITUACAO_VEICULO, 0) IN (%s)", ListaChavesSql(*situacao));
  } else if (ParametroVerdadeiro(p, "ATIVOS")) {
    AdicionarCondicaoSQL(sql, "COALESCE(NSITUACAO_VEICULO, 0) NOT IN (1, 3)");
  }
  // The filter is joined with AND because the text above already has its WHERE; searches whose
  // text has none use ComWhere instead.
  return sql + pesquisa.ComAnd() + core::MontarOrdenacaoSQL("TDESCRICAO", false);
}

std::string TBD_Frota::SQLListaVeiculos() {
  core::Parametros& p = ParametrosSql();
  RedefinirInteiros(p, {"TODOS"});
  if (!p.FindParam("TODOS")) p.ParamByName("TODOS").SetInteger(0);
  std::string filtro;
  // This filter ends up in the second SELECT only, so the entry for all vehicles does not depend
  // on SITUACAO.
  if (const core::Parametro* situacao = p.FindParam("SITUACAO")) {
    filtro = " WHERE COALESCE(NSITUACAO_VEICULO, 0) IN (" + ListaChavesSql(*situacao) + ")";
  }
  // RDB$DATABASE is Firebird's one-row system table, which makes it a source for a single constant
  // row. The casts give both halves of the union the same text type. A NULL plate is replaced by
  // an empty text, because joining NULL to a text gives NULL and would lose the description too.
  // The order is given by column position, as it applies to the whole union.
  return "SELECT CAST(0 AS INTEGER) CHAVE, CAST('(todos os veículos)' AS VARCHAR(100)) TDESCRICAO\r\n"
         "  FROM RDB$DATABASE WHERE :TODOS = 1\r\n"
         "UNION ALL\r\n"
         "SELECT CHAVE, CAST(TDESCRICAO || ' - ' || COALESCE(TPLACA, '') AS VARCHAR(100)) FROM TFROTA" +
         filtro + "\r\nORDER BY 2";
}

// VEICULO is required. A vehicle without a plate comes back as its description followed by ' - ',
// and an unknown key gives no row.
std::string TBD_Frota::SQLDescricaoVeiculo() {
  RedefinirInteiros(ParametrosSql(), {"VEICULO"});
  return "SELECT TDESCRICAO || ' - ' || COALESCE(TPLACA, '') DESCRICAO FROM TFROTA WHERE CHAVE = :VEICULO";
}

// Looks up the account group preset on one vehicle for expenses. A caller has to tell two empty
// cases apart: a vehicle without a preset gives one row with NULL, an unknown CARRO gives no row.
std::string TBD_Frota::SQLGrupoContaPadraoDespesas() {
  RedefinirInteiros(ParametrosSql(), {"CARRO"});
  return "SELECT NCHGRUPOCONTA_DESPESAS FROM TFROTA WHERE CHAVE = :CARRO";
}

std::string TBD_Frota::SQLGrupoContaPadraoReceitas() {
  RedefinirInteiros(ParametrosSql(), {"CARRO"});
  return "SELECT NCHGRUPOCONTA_RECEITAS FROM TFROTA WHERE CHAVE = :CARRO";
}

std::string TBD_Frota::SQLGrupoContaPadraoMultas() {
  RedefinirInteiros(ParametrosSql(), {"CARRO"});
  return "SELECT NCHGRUPOCONTA_MULTAS FROM TFROTA WHERE CHAVE = :CARRO";
}

// The three status flags choose sets of accounts that are united: settled,
// open, overdue (open past due or settled late).
std::string TBD_Frota::SQLDespesasFrota() {
  // DOC narrows the list to one origin document and works independently of the dates and the
  // status flags. The dates are retyped without a day added, because the due-date range below
  // includes both of its ends.
  core::Parametros& p = ParametrosSql();
  RedefinirInteiros(p, {"DOC"});
  RedefinirDatas(p, {"DATA_INI", "DATA_FIM"});
  // The group is shown with its parent in front, as in 'Parent / Child'. For a group without a
  // parent, NULL joined to ' / ' stays NULL and COALESCE turns it into an empty prefix. The left
  // joins keep accounts that lack a payment type, bank account or group.
  std::string sql =
      "SELECT C.CHAVE, C.NCHENTIDADE, C.TDESCRICAO, C.DTCADASTRO, C.NRETENCAO_IMPOSTOS, C.NSTATUS, C.NVALOR,\r\n"
      "       C.NJUROS, C.NACRESCIMOS, C.NDESCONTO, C.NVALORTOTAL, C.NVALORPAGO, C.DTVENCIMENTO, C.DTQUITACAO,\r\n"
      "       C.NPARCELA, C.NQTDPARCELA, TP.TDESCRICAO TIPO_COBRANCA, CB.TDESCRICAO CONTA_BANCARIA,\r\n"
      "       COALESCE(GP.TDESCRICAO || ' / ', '') || COALESCE(G.TDESCRICAO, '') GRUPO_CONTA, C.DTCOMPETENCIA\r\n"
      "  FROM TCONTASPAGAR C\r\n"
      "  LEFT JOIN TTIPOSPAGAMENTO TP ON TP.CHAVE = C.NTIPOCOBRANCA\r\n"
      "  LEFT JOIN TCONTABANCARIA CB ON CB.CHAVE = C.NCONTABANCARIA\r\n"
      "  LEFT JOIN TGRUPOCONTA G ON G.CHAVE = C.NGRUPOCONTA\r\n"
      "  LEFT JOIN TGRUPOCONTA GP ON GP.CHAVE = G.NCHGRUPOCONTAPAI\r\n"
      " WHERE C.NTIPODOCORIGEM = 2\r\n";
  if (p.FindParam("DOC")) AdicionarCondicaoSQL(sql, "C.NDOCORIGEM = :DOC");
  // The range applies only when both ends are given; a single date is ignored.
  if (p.FindParam("DATA_INI") && p.FindParam("DATA_FIM")) {
    AdicionarCondicaoSQL(sql, "C.DTVENCIMENTO BETWEEN :DATA_INI AND :DATA_FIM");
  }
  // The status filter needs all three flags to be present in the request. If they are present but
  // none is true, no set is collected and accounts of every status are listed.
  if (p.FindParam("QUITADAS") && p.FindParam("ABERTAS") && p.FindParam("VENCIDAS")) {
    std::string conjuntos;
    // Puts OR between the sets but not before the first. As they end up in one condition, an open
    // account past its due date that matches both ABERTAS and VENCIDAS is still listed once.
    const auto unir = [&conjuntos](const char* c) { conjuntos += (conjuntos.empty() ? "" : " OR ") + std::string(c); };
    bool usaHoje = false;
    if (ParametroVerdadeiro(p, "QUITADAS")) unir("(C.NSTATUS IN (2, 3))");
    if (ParametroVerdadeiro(p, "ABERTAS")) unir("(C.NSTATUS = 1)");
    if (ParametroVerdadeiro(p, "VENCIDAS")) {
      unir(
          "(C.NSTATUS IN (2, 3) AND C.DTVENCIMENTO < C.DTQUITACAO) OR (C.NSTATUS = 1 AND C.DTVENCIMENTO < "
          ":DATA_ATUAL)");
      usaHoje = true;
    }
    // The collected text is passed as an argument to '%s' and not as the format itself.
    if (!conjuntos.empty()) AdicionarCondicaoSQL(sql, "%s", conjuntos);
    // DATA_ATUAL is set only when the overdue set put it into the text. The time of day is cut
    // off, so an open account due today is not yet overdue, while one due yesterday is.
    if (usaHoje) p.ParamByName("DATA_ATUAL").SetDate(Contexto().Agora().DatePart());
  }
  return sql + core::MontarOrdenacaoSQL("C.DTVENCIMENTO", true);
}

// Lists vehicles of the given situations with the odometer reading of the next service. That is
// the highest reading among maintenance jobs of type 1 plus the vehicle's interval: 40000 and
// 10000 give 50000, and a vehicle with no such job starts from 0 and gives 10000. Without an
// interval the sum equals the last reading, and the inner NULLIF turns it into NULL. The inner
// SELECT exists so that the computed last reading can be used by name in the outer one.
std::string TBD_Frota::SQLRelacaoCarros() {
  const std::string situacao = ListaChavesSql(ParametrosSql().ParamByName("SITUACAO"));
  return "SELECT X.CHAVE, X.TDESCRICAO, X.TPLACA, X.NKM, X.NKM_ULTIMA_REVISAO,\r\n"
         "       NULLIF(NULLIF(COALESCE(X.NKM_ULTIMA_REVISAO, 0) + COALESCE(X.NKM_REVISAO, 0),\r\n"
         "                     COALESCE(X.NKM_ULTIMA_REVISAO, 0)), 0) NKM_PROXIMA_REVISAO\r\n"
         "  FROM (SELECT F.CHAVE, F.TDESCRICAO, F.TPLACA, F.NKM, F.NKM_REVISAO,\r\n"
         "               (SELECT MAX(M.NKM_MANUTENCAO) FROM TMANUTENCOES_FROTA M\r\n"
         "                 WHERE M.NCHVEICULO = F.CHAVE AND M.NTIPO_MANUTENCAO = 1) NKM_ULTIMA_REVISAO\r\n"
         "          FROM TFROTA F WHERE COALESCE(F.NSITUACAO_VEICULO, 0) IN (" +
         situacao + ")) X\r\n ORDER BY X.TDESCRICAO";
}

// Gathers one posting for its printed form. The left joins let it print without a vehicle or
// captador; the client text, however, is NULL when NCHCLIENTE is NULL, because only the client's
// name has a fallback. A receipt flag other than 'T', NULL included, is printed as 'Não'.
std::string TBD_Frota::SQLImpressaoLancamentoFrota() {
  RedefinirInteiros(ParametrosSql(), {"LANCAMENTO_FROTA"});
  return "SELECT L.CHAVE, L.NCHCLIENTE || ' - ' || COALESCE(L.TDESCRICAO_CLIENTE, '') CLIENTE, L.DDATA_INICIAL,\r\n"
         "       L.DDATA_FINAL, L.NKM_INICIAL, L.NKM_FINAL, L.TORIGEM, L.TDESTINO, L.TDESCRICAO MOTORISTA,\r\n"
         "       F.TDESCRICAO || ' (' || COALESCE(F.TPLACA, '') || ')' VEICULO, CAP.TDESCRICAO CAPTADOR, L.NVALOR,\r\n"
         "       CASE WHEN L.LPOSSUI_COMPROVANTE = 'T' THEN '(X) Sim (  ) Não' ELSE '(  ) Sim (X) Não' END\r\n"
         "         POSSUI_COMPROVANTE,\r\n"
         "       L.MOBSERVACOES\r\n"
         "  FROM TLANCAMENTO_FROTA L\r\n"
         "  LEFT JOIN TFROTA F ON F.CHAVE = L.NCHVEICULO\r\n"
         "  LEFT JOIN TENTIDADES CAP ON CAP.CHAVE = L.NCHFUNCIONARIO_CAPTACAO\r\n"
         " WHERE L.CHAVE = :LANCAMENTO_FROTA";
}

// EXISTS lists an entity once even if several of its relations have a matching type, where a join
// would repeat it. A NULL LFUNCIONARIO_DEMITIDO counts as 0, so those entities stay in the list.
std::string TBD_Frota::SQLListaCaptadores() {
  return "SELECT E.CHAVE, E.TDESCRICAO FROM TENTIDADES E\r\n"
         " WHERE EXISTS (SELECT 1 FROM TRELACOESENTIDADES R\r\n"
         "                WHERE R.NCHENTIDADE = E.CHAVE AND R.NTIPOENTIDADE IN (3, 6, 7, 8))\r\n"
         "   AND COALESCE(E.LFUNCIONARIO_DEMITIDO, 0) = 0\r\n"
         " ORDER BY E.TDESCRICAO";
}

// ------------------------------------------------------ TBD_LancamentosFrota

// A search of postings lists the newest uses first, with what tells one
// posting from another on a screen.
std::string TBD_LancamentosFrota::SQLPesquisa() {
  // The alias has to be set before the filter is built, so that the filter's columns can refer to
  // L. Both joined tables have CHAVE and TDESCRICAO, and a bare name would be ambiguous.
  DefinirAliasTabela("L");
  const core::FiltroPesquisa pesquisa = MontarFiltroPesquisa();
  return "SELECT L.CHAVE, L.DDATA_INICIAL, F.TDESCRICAO || ' - ' || COALESCE(F.TPLACA, '') VEICULO,\r\n"
         "       L.TDESCRICAO MOTORISTA, L.TDESTINO, L.NVALOR,\r\n"
         "       CASE WHEN L.LLANCADO_FINANCEIRO = 'T' THEN 'Sim' ELSE 'Não' END LANCADO_FINANCEIRO\r\n"
         "  FROM TLANCAMENTO_FROTA L\r\n"
         "  LEFT JOIN TFROTA F ON F.CHAVE = L.NCHVEICULO\r\n" +
         pesquisa.ComWhere() + "\r\n ORDER BY L.DDATA_INICIAL DESC, L.CHAVE DESC";
}

// Returns the highest final reading, which need not belong to the latest posting. Without VEICULO
// it covers the whole fleet, and with no matching postings the single row holds NULL.
std::string TBD_LancamentosFrota::SQLKMfinalVeiculo() {
  core::Parametros& p = ParametrosSql();
  RedefinirInteiros(p, {"VEICULO"});
  std::string sql = "SELECT MAX(NKM_FINAL) FROM TLANCAMENTO_FROTA\r\n";
  if (p.FindParam("VEICULO")) AdicionarCondicaoSQL(sql, "NCHVEICULO = :VEICULO");
  return sql;
}

// Finds the finance account made from a posting. TIPO is not bound but picks the table, as a table
// name cannot be a parameter: 2 reads the payables, any other value the receivables. ORIGEM is
// fixed to 3 here, replacing whatever the request sent under that name.
std::string TBD_LancamentosFrota::SQLContaLancamento() {
  core::Parametros& p = ParametrosSql();
  RedefinirInteiros(p, {"TIPO", "DOCUMENTO"});
  p.ParamByName("ORIGEM").SetInteger(3);
  const int tipo = core::InteiroOuPadrao(p, "TIPO");
  return std::string("SELECT CHAVE FROM ") + (tipo == 2 ? "TCONTASPAGAR" : "TCONTASRECEBER") +
         " WHERE NTIPODOCORIGEM = :ORIGEM AND NDOCORIGEM = :DOCUMENTO";
}

namespace {

// The date range of the averages: from the first day to the end of the
// last one.
std::string FiltroPeriodoMedias(core::Parametros& p) {
  // The added day goes with the strict comparison: an end date of 31 May becomes 1 June, so a use
  // at 18:00 on the 31st still counts. Callers must pass the last day itself, not the day after.
  // Either date may be missing, which leaves that side of the period open.
  RedefinirDatas(p, {"DATA_INI"});
  RedefinirDatas(p, {"DATA_FIM"}, 1);
  std::string filtro;
  if (p.FindParam("DATA_INI")) AdicionarCondicaoSQL(filtro, "FROTA.DDATA_INICIAL >= :DATA_INI");
  if (p.FindParam("DATA_FIM")) AdicionarCondicaoSQL(filtro, "FROTA.DDATA_INICIAL < :DATA_FIM");
  return filtro;
}

}  // namespace

// A day without drivers has no average (NULL), not a division error.
std::string TBD_LancamentosFrota::SQLFrotaMediaPorDia() {
  // Counts half a car for each distinct driver: three drivers make 1.5 cars, and 1000 in value
  // less 100 in commission gives an average of 600 per car. The divisor is written 2.00 because
  // whole-number division would turn 3 / 2 into 1. COALESCE around the commission sum keeps a day
  // without commissions from getting a NULL total.
  return "SELECT CAST(FROTA.DDATA_INICIAL AS DATE) DATA,\r\n"
         "       COUNT(DISTINCT (SELECT N.RETORNO FROM NULO(FROTA.NCHFUNCIONARIO) N)) / 2.00 QTD_CARROS,\r\n"
         "       SUM(FROTA.NVALOR) VALOR,\r\n"
         "       (SUM(FROTA.NVALOR) - COALESCE(SUM(FROTA.NVALOR_COMISSAO_REPASSE), 0)) /\r\n"
         "         NULLIF(COUNT(DISTINCT FROTA.NCHFUNCIONARIO) / 2.00, 0) MEDIA_CARROS,\r\n"
         "       SUM(FROTA.NVALOR_COMISSAO_REPASSE) VALOR_COMISSAO_REPASSE,\r\n"
         "       SUM(FROTA.NVALOR) - COALESCE(SUM(FROTA.NVALOR_COMISSAO_REPASSE), 0) VALOR_TOTAL\r\n"
         "  FROM TLANCAMENTO_FROTA FROTA\r\n" +
         FiltroPeriodoMedias(ParametrosSql()) + " GROUP BY 1\r\n ORDER BY 1";
}

// Gives one row per day, like SQLFrotaMediaPorDia, but counts real vehicles instead of half a car
// per driver. With 900 left after commission, 2 vehicles and 3 drivers, the averages are 450 per
// vehicle and 300 per driver. NULLIF makes an average NULL when the day has no vehicle or no
// driver.
std::string TBD_LancamentosFrota::SQLFrotaMediaPorPeriodo() {
  return "SELECT CAST(FROTA.DDATA_INICIAL AS DATE) DATA, COUNT(*) QTD_VIAGENS,\r\n"
         "       COUNT(DISTINCT FROTA.NCHVEICULO) QTD_CARROS,\r\n"
         "       (SUM(FROTA.NVALOR) - COALESCE(SUM(FROTA.NVALOR_COMISSAO_REPASSE), 0)) /\r\n"
         "         NULLIF(COUNT(DISTINCT FROTA.NCHVEICULO), 0) MEDIA_CARRO,\r\n"
         "       COUNT(DISTINCT FROTA.NCHFUNCIONARIO) QTD_MOTORISTAS,\r\n"
         "       (SUM(FROTA.NVALOR) - COALESCE(SUM(FROTA.NVALOR_COMISSAO_REPASSE), 0)) /\r\n"
         "         NULLIF(COUNT(DISTINCT FROTA.NCHFUNCIONARIO), 0) MEDIA_MOTORISTA,\r\n"
         "       SUM(FROTA.NVALOR) VALOR, SUM(FROTA.NVALOR_COMISSAO_REPASSE) VALOR_COMISSAO_REPASSE,\r\n"
         "       SUM(FROTA.NVALOR) - COALESCE(SUM(FROTA.NVALOR_COMISSAO_REPASSE), 0) VALOR_TOTAL\r\n"
         "  FROM TLANCAMENTO_FROTA FROTA\r\n" +
         FiltroPeriodoMedias(ParametrosSql()) + " GROUP BY 1\r\n ORDER BY 1";
}

namespace {

// Column list shared by both listings of postings. It stops before FROM so that a caller can add
// columns, and it relies on the caller's joins to define L, CAP and M. Type 1 keeps the sign of
// NVALOR and any other type negates it, so a posting of 80 with type 2 shows as -80 and a column
// total is a balance. A posted trip shows 'Sim' even if it is also a third party's, because that
// test comes first.
const char* const kRegistroViagens =
    "SELECT L.CHAVE, L.NCHFUNCIONARIO, L.TDESCRICAO, L.TDESTINO, CAP.TDESCRICAO CAPTADOR, M.TDESCRICAO MOTIVO,\r\n"
    "       L.DDATA_INICIAL, L.DDATA_FINAL, DECODE(L.NTIPO_LANCAMENTO, 1, L.NVALOR, L.NVALOR * (-1)) NVALOR,\r\n"
    "       COALESCE(L.NVALOR_PEDAGIO, 0) NVALOR_PEDAGIO, L.NKM_INICIAL, L.NKM_FINAL, L.NTIPO_LANCAMENTO,\r\n"
    "       CASE WHEN L.LLANCADO_FINANCEIRO = 'T' THEN 'Sim'\r\n"
    "            WHEN COALESCE(L.LVIAGEM_TERCEIRO, 0) = 1 THEN '(Viagem de Terceiro)' ELSE 'Não' END\r\n"
    "         LANCADO_FINANCEIRO,\r\n"
    "       L.NVALOR_COMISSAO_REPASSE";

// The filters both listings of postings share. Dates are parameters: the
// start day and the day after the end.
void FiltrosRegistroViagens(core::Parametros& p, std::string& sql) {
  // MOTORISTA and CAPTADOR treat 0 as no filter, but VEICULO filters as soon as it is present, so
  // a caller wanting all vehicles has to leave it out.
  RedefinirInteiros(p, {"VEICULO", "MOTORISTA", "CAPTADOR"});
  // Both dates are needed; with only one, no period applies and neither is retyped.
  if (p.FindParam("DATA_INI") && p.FindParam("DATA_FIM")) {
    RedefinirDatas(p, {"DATA_INI"});
    RedefinirDatas(p, {"DATA_FIM"}, 1);
    AdicionarCondicaoSQL(sql, "L.DDATA_INICIAL >= :DATA_INI AND L.DDATA_INICIAL < :DATA_FIM");
  }
  if (p.FindParam("VEICULO")) AdicionarCondicaoSQL(sql, "L.NCHVEICULO = :VEICULO");
  if (core::InteiroOuPadrao(p, "MOTORISTA") != 0) AdicionarCondicaoSQL(sql, "L.NCHFUNCIONARIO = :MOTORISTA");
  if (core::InteiroOuPadrao(p, "CAPTADOR") != 0) AdicionarCondicaoSQL(sql, "L.NCHFUNCIONARIO_CAPTACAO = :CAPTADOR");
  // The paired flags cancel out: both set or both clear means no filter. A NULL posted flag counts
  // as not posted, the same reading that the LANCADO_FINANCEIRO column gives it.
  const bool lancados = ParametroVerdadeiro(p, "LANCADOS");
  const bool naoLancados = ParametroVerdadeiro(p, "NAO_LANCADOS");
  if (lancados && !naoLancados) AdicionarCondicaoSQL(sql, "L.LLANCADO_FINANCEIRO = 'T'");
  if (naoLancados && !lancados) {
    AdicionarCondicaoSQL(sql, "L.LLANCADO_FINANCEIRO = 'F' OR L.LLANCADO_FINANCEIRO IS NULL");
  }
  // With both or neither set, postings of other or NULL types are listed too; a single flag leaves
  // only type 2 for debit or type 1 for credit.
  const bool debito = ParametroVerdadeiro(p, "DEBITO");
  const bool credito = ParametroVerdadeiro(p, "CREDITO");
  if (debito && !credito) AdicionarCondicaoSQL(sql, "L.NTIPO_LANCAMENTO = 2");
  if (credito && !debito) AdicionarCondicaoSQL(sql, "L.NTIPO_LANCAMENTO = 1");
}

}  // namespace

// The row does not say which vehicle it belongs to, so without a VEICULO filter the trips of
// different vehicles come mixed. SQLFrotaRegistroViagensSituacao is the listing that names the
// vehicle.
std::string TBD_LancamentosFrota::SQLFrotaRegistroViagens() {
  std::string sql = std::string(kRegistroViagens) +
                    "\r\n  FROM TLANCAMENTO_FROTA L\r\n"
                    "  LEFT JOIN TENTIDADES CAP ON CAP.CHAVE = L.NCHFUNCIONARIO_CAPTACAO\r\n"
                    "  LEFT JOIN TMOTIVOS_FROTA M ON M.CHAVE = L.NCHMOTIVO_FROTA\r\n";
  FiltrosRegistroViagens(ParametrosSql(), sql);
  return sql + core::MontarOrdenacaoSQL("L.DDATA_INICIAL", false);
}

// Adds the vehicle to the shared columns and selects by its situation. The vehicle join is an
// inner one, so postings without a vehicle drop out here although SQLFrotaRegistroViagens lists
// them.
std::string TBD_LancamentosFrota::SQLFrotaRegistroViagensSituacao() {
  core::Parametros& p = ParametrosSql();
  std::string sql = std::string(kRegistroViagens) +
                    ",\r\n       F.TDESCRICAO || ' (' || COALESCE(F.TPLACA, '') || ')' VEICULO\r\n"
                    "  FROM TLANCAMENTO_FROTA L\r\n"
                    "  JOIN TFROTA F ON F.CHAVE = L.NCHVEICULO\r\n"
                    "  LEFT JOIN TENTIDADES CAP ON CAP.CHAVE = L.NCHFUNCIONARIO_CAPTACAO\r\n"
                    "  LEFT JOIN TMOTIVOS_FROTA M ON M.CHAVE = L.NCHMOTIVO_FROTA\r\n";
  AdicionarCondicaoSQL(sql, "COALESCE(F.NSITUACAO_VEICULO, 0) IN (%s)", ListaChavesSql(p.ParamByName("SITUACAO")));
  FiltrosRegistroViagens(p, sql);
  return sql + core::MontarOrdenacaoSQL("L.DDATA_INICIAL", false);
}

// Goes from a posting back to the trip-sheet trip that refers to it; no row means that no trip
// does.
std::string TBD_LancamentosFrota::SQLGetViagemPlanilha() {
  RedefinirInteiros(ParametrosSql(), {"LANCAMENTO_FROTA"});
  return "SELECT CHAVE FROM TVIAGENS_PLANILHA_VIAGEM WHERE NCHLANCAMENTO_FROTA = :LANCAMENTO_FROTA";
}

// An empty result tells the caller that the key does not exist; otherwise the vehicle comes along
// with it.
std::string TBD_LancamentosFrota::SQLLocalizarLancamentoViagem() {
  RedefinirInteiros(ParametrosSql(), {"CHAVE_LANCAMENTO"});
  return "SELECT CHAVE, NCHVEICULO FROM TLANCAMENTO_FROTA WHERE CHAVE = :CHAVE_LANCAMENTO";
}

// A trip of 1500 with a partner at 10 percent gives 150. The rate is read from the partner's
// record when the query runs, so changing it also changes the figures of past periods. Postings
// without a partner, or whose partner has no positive rate, are left out. Both dates are required,
// as the text names them unconditionally.
std::string TBD_LancamentosFrota::SQLComissaoParceiros() {
  core::Parametros& p = ParametrosSql();
  RedefinirDatas(p, {"DATA_INI"});
  RedefinirDatas(p, {"DATA_FIM"}, 1);
  return "SELECT L.CHAVE, L.TDESTINO, L.DDATA_INICIAL DATA_VIAGEM, P.CHAVE || ' - ' || P.TDESCRICAO PARCEIRO,\r\n"
         "       L.NVALOR, P.NPERC_COMISSAO_PARCEIRO, L.NVALOR * P.NPERC_COMISSAO_PARCEIRO / 100 VALOR_COMISSAO\r\n"
         "  FROM TLANCAMENTO_FROTA L\r\n"
         "  JOIN TENTIDADES P ON P.CHAVE = L.NCHPARCEIRO_INDICACAO\r\n"
         " WHERE COALESCE(P.NPERC_COMISSAO_PARCEIRO, 0) > 0\r\n"
         "   AND L.DDATA_INICIAL >= :DATA_INI AND L.DDATA_INICIAL < :DATA_FIM\r\n"
         " ORDER BY P.TDESCRICAO, L.DDATA_INICIAL";
}

// --------------------------------------------------------- smaller registers

std::string TBD_MotivosFrota::SQLListaMotivosFrota() { return "SELECT CHAVE, TDESCRICAO FROM TMOTIVOS_FROTA"; }

std::string TBD_PecasServicosFrota::SQLPesquisa() {
  return "SELECT CHAVE, TDESCRICAO FROM TPECAS_SERVICOS_FROTA\r\n" + MontarFiltroPesquisa().ComWhere();
}

std::string TBD_ManutencoesFrota::SQLPesquisa() {
  // Set before the filter is built further down, since TDESCRICAO and CHAVE exist in both joined
  // tables.
  DefinirAliasTabela("M");
  return "SELECT M.CHAVE, M.DDATA_MANUTENCAO, F.TDESCRICAO || ' - ' || COALESCE(F.TPLACA, '') VEICULO,\r\n"
         "       M.NKM_MANUTENCAO, M.NVALOR_MANUTENCAO, M.TDESCRICAO\r\n"
         "  FROM TMANUTENCOES_FROTA M\r\n"
         "  LEFT JOIN TFROTA F ON F.CHAVE = M.NCHVEICULO\r\n" +
         MontarFiltroPesquisa().ComWhere() + core::MontarOrdenacaoSQL("M.DDATA_MANUTENCAO", true);
}

// Extends the base class's statement instead of replacing it: with MANUTENCAO only the items of
// that job are read, without it the base text is returned unchanged.
std::string TBD_ItensManutencao::SQLCadastro() {
  std::string sql = TBaseTabelasBD::SQLCadastro();
  RedefinirInteiros(ParametrosSql(), {"MANUTENCAO"});
  if (ParametrosSql().FindParam("MANUTENCAO")) AdicionarCondicaoSQL(sql, "NCHMANUTENCAO_FROTA = :MANUTENCAO");
  return sql;
}

std::string TBD_ItensManutencao::SQLListaItensManutencao() {
  RedefinirInteiros(ParametrosSql(), {"MANUTENCAO"});
  return "SELECT CHAVE, NCHPECA_SERVICO_FROTA, TDESCRICAO, NVALOR, NQUANTIDADE, NVALOR_TOTAL\r\n"
         "  FROM TITENS_MANUTENCAO WHERE NCHMANUTENCAO_FROTA = :MANUTENCAO ORDER BY CHAVE";
}

// Finds what the supplier of the given job last charged for a part. Rows come newest first, with
// the job key deciding between jobs of the same date, and the text sets no row limit, so the
// caller takes the first row. If the job has no supplier, the comparison with NULL matches
// nothing. Items of the given job itself are not excluded.
std::string TBD_ItensManutencao::SQLUltimoPrecoPraticado() {
  RedefinirInteiros(ParametrosSql(), {"MANUTENCAO", "PECA_SERVICO"});
  return "SELECT I.NVALOR FROM TITENS_MANUTENCAO I\r\n"
         "  JOIN TMANUTENCOES_FROTA M ON M.CHAVE = I.NCHMANUTENCAO_FROTA\r\n"
         " WHERE I.NCHPECA_SERVICO_FROTA = :PECA_SERVICO\r\n"
         "   AND M.NCHFORNECEDOR = (SELECT A.NCHFORNECEDOR FROM TMANUTENCOES_FROTA A WHERE A.CHAVE = :MANUTENCAO)\r\n"
         " ORDER BY M.DDATA_MANUTENCAO DESC, M.CHAVE DESC";
}

// Follows the same pattern as TBD_ItensManutencao::SQLCadastro, narrowing by vehicle.
std::string TBD_DocsVeiculo::SQLCadastro() {
  std::string sql = TBaseTabelasBD::SQLCadastro();
  RedefinirInteiros(ParametrosSql(), {"VEICULO"});
  if (ParametrosSql().FindParam("VEICULO")) AdicionarCondicaoSQL(sql, "NCHVEICULO = :VEICULO");
  return sql;
}

// Connects the classes to the registry. The names are plain strings that the compiler does not
// compare with the methods, so a renamed or added statement has to be changed here by hand.
// SQLPesquisa and SQLCadastro have no entry because they override base class methods.
void RegistrarVeiculos(core::RegistroTabelas& registro) {
  // Set by the posting to finance, cleared by its undo.
  core::RegistrarColunasEstado(TBD_LancamentosFrota::kTabela, {"LLANCADO_FINANCEIRO"}, "LancarDocumentoFinanceiro");
  core::RegistrarColunasEstado(TBD_ManutencoesFrota::kTabela, {"LLANCADO_FINANCEIRO"}, "LancarDocumentoFinanceiro");
  using F = TBD_Frota;
  registro.Registrar<F>()
      .Sql("SQLListaVeiculos", &F::SQLListaVeiculos)
      .Sql("SQLDescricaoVeiculo", &F::SQLDescricaoVeiculo)
      .Sql("SQLGrupoContaPadraoDespesas", &F::SQLGrupoContaPadraoDespesas)
      .Sql("SQLGrupoContaPadraoReceitas", &F::SQLGrupoContaPadraoReceitas)
      .Sql("SQLGrupoContaPadraoMultas", &F::SQLGrupoContaPadraoMultas)
      .Sql("SQLDespesasFrota", &F::SQLDespesasFrota)
      .Sql("SQLRelacaoCarros", &F::SQLRelacaoCarros)
      .Sql("SQLImpressaoLancamentoFrota", &F::SQLImpressaoLancamentoFrota)
      .Sql("SQLListaCaptadores", &F::SQLListaCaptadores);
  using L = TBD_LancamentosFrota;
  registro.Registrar<L>()
      .Sql("SQLKMfinalVeiculo", &L::SQLKMfinalVeiculo)
      .Sql("SQLContaLancamento", &L::SQLContaLancamento)
      .Sql("SQLFrotaMediaPorDia", &L::SQLFrotaMediaPorDia)
      .Sql("SQLFrotaMediaPorPeriodo", &L::SQLFrotaMediaPorPeriodo)
      .Sql("SQLFrotaRegistroViagens", &L::SQLFrotaRegistroViagens)
      .Sql("SQLFrotaRegistroViagensSituacao", &L::SQLFrotaRegistroViagensSituacao)
      .Sql("SQLGetViagemPlanilha", &L::SQLGetViagemPlanilha)
      .Sql("SQLLocalizarLancamentoViagem", &L::SQLLocalizarLancamentoViagem)
      .Sql("SQLComissaoParceiros", &L::SQLComissaoParceiros);
  registro.Registrar<TBD_MotivosFrota>().Sql("SQLListaMotivosFrota", &TBD_MotivosFrota::SQLListaMotivosFrota);
  registro.Registrar<TBD_PecasServicosFrota>();
  registro.Registrar<TBD_ManutencoesFrota>();
  registro.Registrar<TBD_ItensManutencao>()
      .Sql("SQLListaItensManutencao", &TBD_ItensManutencao::SQLListaItensManutencao)
      .Sql("SQLUltimoPrecoPraticado", &TBD_ItensManutencao::SQLUltimoPrecoPraticado);
  registro.Registrar<TBD_DocsVeiculo>();
}

}  // namespace kvt::fleet
