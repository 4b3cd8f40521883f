// A package's cash: what was really received and paid for it. Eight kinds
// of row (settled receivables of its sales, supplements, extras and loose
// revenues; settled payables of its expenses and of its sales' refunds; the
// balance transfers into and out of its sales) united in one statement,
// with the totals and running balances as window sums, so that the
// database does all the work and the server none per row.

#include "core/context/request_context.h"
#include "core/params/parametros_sql.h"
#include "fleet/currencies/cotacao_sql.h"
#include "fleet/packages/pacotes_viagens.h"

namespace kvt::fleet {

using core::Parametros;
using core::RedefinirDatas;
using core::RedefinirInteiros;

namespace {

// Which rows a report takes.
struct OpcoesCaixa {
  // The three filters are SQL conditions joined with AND, so the neutral value has to be a true
  // condition; an empty string would leave a dangling AND.
  std::string pacotes = "1 = 1";   // over the package P
  std::string vendas = "1 = 1";    // over the sale VPV (sale, supplement, extra and refund rows)
  std::string despesas = "1 = 1";  // over the expense D
  bool periodo = false;            // settled (or transferred) from :DATA_DE to before :DATA_ATE
  bool receitas = true;            // loose revenues
  bool transferencias = true;
  // Adds two columns to the branches. RamoConta and RamoTransferencia must both obey it, since the
  // parts of a union need the same number of columns.
  bool reserva = false;        // VALOR_RESERVA and QTD_LANC_FUTURO
  // This becomes TIPO_CONTA of the refund rows, whose amounts are negative either way. With 1000
  // received and 200 refunded, 1 gives revenues of 800 and no expenses, while 2 gives 1000 and
  // -200; the balance is 800 in both cases.
  int tipoContaReembolso = 1;  // refunds on the revenue side, or on the expense side
  // Shown for an expense that has no planned cost. It is pasted between quotes in the SQL, so a
  // quote inside the text would have to be doubled.
  const char* semCusto = "(Custo não previsto)";
};

// The pending settlements of an account: card payments not yet effected
// and cheques not yet cleared among the payments that settled it.
std::string LancamentosFuturos(const std::string& conta, bool receber) {
  // The account does not point to its payments directly: both sides share a payment account
  // number, NCONTA in the payment and NCONTAPAGAMENTO in the account. The table name and the type
  // code must switch together with `receber`.
  const std::string pagamentos = receber ? "TPAGAMENTOSRECEBIDOS" : "TPAGAMENTOSEFETUADOS";
  const std::string tipoConta = receber ? "1" : "2";
  // Adds two correlated counts, one for cards and one for cheques. Nulls are settled by the
  // COALESCE defaults: a card without LEFETIVADO counts as pending, a cheque without NSTATUS is
  // read as 1 and counts too, but a card without LDEBITO is read as 1 and stays out.
  return "((SELECT COUNT(*) FROM " + pagamentos + " PG JOIN TPAGAMENTOSCARTAO PC ON PC.NCHPAGAMENTO = PG.CHAVE\r\n" +
         "          AND PC.NTIPO = " + (receber ? "1" : "2") + "\r\n          WHERE PG.NCONTA = " + conta +
         ".NCONTAPAGAMENTO AND " + conta + ".NTIPOCONTAPAGAMENTO = " + tipoConta +
         "\r\n            AND COALESCE(PC.LEFETIVADO, 'F') = 'F' AND COALESCE(PC.LDEBITO, 1) = 0) +\r\n"
         "        (SELECT COUNT(*) FROM " +
         pagamentos + " PG JOIN TCHEQUES CH ON CH.NCHPAGAMENTO = PG.CHAVE\r\n          AND CH.NTIPO IN (" +
         (receber ? "2, 3, 4" : "1") + ")\r\n          WHERE PG.NCONTA = " + conta + ".NCONTAPAGAMENTO AND " + conta +
         ".NTIPOCONTAPAGAMENTO = " + tipoConta + " AND COALESCE(CH.NSTATUS, 1) IN (0, 1)))";
}

// One branch over accounts. `sinal` is "" or "-".
std::string RamoConta(const OpcoesCaixa& o, const std::string& conta, int tipoConta, const std::string& descricao,
                      const std::string& entidade, const std::string& nomeEntidade, const std::string& dataCotacao,
                      const std::string& sinal, const std::string& origem, const std::string& empresa,
                      const std::string& moeda, const std::string& juncoes, const std::string& filtro,
                      bool reservaVenda) {
  // The alias CM must be the one given to JuntarCotacao further down, because this expression
  // reads the join made there. The same expression yields COTACAO and divides the amount paid: 500
  // paid at a quote of 5 gives a VALOR of 100.
  const std::string cotacao = CotacaoDaConta(conta, "CM");
  // The string arguments are pieces of SQL, not values. The column names given here name the whole
  // union when this branch comes first, and the casts give the descriptions and names one width
  // across the branches. The sign is applied twice, once to VALOR and once to NVALORPAGO. A null
  // payment becomes 0 in VALOR but stays null in NVALORPAGO, where the sums skip it.
  std::string sql = "SELECT " + conta + ".CHAVE, " + std::to_string(tipoConta) + " TIPO_CONTA, " + conta +
                    ".NDOCORIGEM, " + conta + ".NTIPODOCORIGEM,\r\n       CAST(" + descricao +
                    " AS VARCHAR(300)) TDESCRICAO, " + entidade + " CHAVE_ENTIDADE, CAST(" + nomeEntidade +
                    " AS VARCHAR(250)) NOME_ENTIDADE,\r\n       " + sinal + "(COALESCE(" + conta +
                    ".NVALORPAGO, 0) / " + cotacao + ") VALOR, " + cotacao + " COTACAO,\r\n       CAST(" + dataCotacao +
                    " AS TIMESTAMP) DATA_COTACAO, M.TSIMBOLO MOEDA, " + conta + ".DTQUITACAO, " + conta +
                    ".NVALORPAGO" + (sinal.empty() ? "" : " * (-1)") +
                    " NVALORPAGO,\r\n"
                    "       P.CHAVE PACOTE, P.TDESCRICAO NOME_PACOTE, COALESCE(P.LEXCURSAO, 0) EXCURSAO,\r\n"
                    "       COALESCE(CV.LREL_CAIXAS_AGRUPAR_NAO_EXC, 0) AGRUPAR, CV.TNOME_AGRUPAMENTO_NAO_EXC "
                    "AGRUPAMENTO";
  // The reserve is a percentage of what was received, and only the sale branch passes
  // reservaVenda: 10 percent of 2000 received sets 200 aside. The other branches give a zero cast
  // to double precision, so that the column keeps its place and type.
  if (o.reserva) {
    sql += ",\r\n       " +
           std::string(reservaVenda ? "COALESCE(CV.NPERC_RESERVA_VENDAS_PACOTES, 0) * " + conta + ".NVALORPAGO / 100"
                                    : "CAST(0 AS DOUBLE PRECISION)") +
           " VALOR_RESERVA, " + LancamentosFuturos(conta, conta == "CR") + " QTD_LANC_FUTURO";
  }
  // `origem` finishes the join condition after the equals sign: "22 AND CR.NDOCORIGEM = VPV.CHAVE"
  // supplies both the origin code and the document key. The key alone would not do, since keys of
  // different tables can coincide. The configuration is a left join, so a company without one
  // keeps its rows; two configurations for one company would double them.
  sql += "\r\n" + juncoes + "  JOIN " + (conta == "CR" ? "TCONTASRECEBER CR" : "TCONTASPAGAR CP") + " ON " + conta +
         ".NTIPODOCORIGEM = " + origem + "\r\n  LEFT JOIN TCONFIGVIAGENS CV ON CV.NCHEMPRESA = " + empresa +
         "\r\n  LEFT JOIN TMOEDAS M ON M.CHAVE = " + moeda + "\r\n  " +
         JuntarCotacao("CM", moeda, empresa, dataCotacao) + " WHERE " + conta + ".NSTATUS IN (2, 3, 4) AND " +
         o.pacotes + " AND " + filtro + "\r\n";
  // The upper bound is exclusive, so the caller has to pass the day after the last one. A row
  // without a settlement date fails the comparison and drops out.
  if (o.periodo) sql += "   AND " + conta + ".DTQUITACAO >= :DATA_DE AND " + conta + ".DTQUITACAO < :DATA_ATE\r\n";
  return sql;
}

// A transfer between sales: into a sale of the package (`entrada`) or out
// of one. Its value converts from the origin currency; the destination
// currency's quote expresses it in that currency.
std::string RamoTransferencia(const OpcoesCaixa& o, bool entrada) {
  // The parentheses let a minus sign or a division be put around the product. A transfer of 100
  // with an origin factor of 5 is worth 500, which goes to NVALORPAGO; with a destination factor
  // of 4, VALOR is 500 / 4 = 125 and COTACAO is 4.
  const std::string valor = "(TSVP.NVALOR * " + FatorCotacao("CMTO") + ")";
  // Both directions carry TIPO_CONTA 2 and differ in sign, so an entry makes the expense total
  // less negative instead of raising the revenues. A transfer between two sales of the same
  // package gives 500 and -500, which cancel.
  const std::string sinal = entrada ? "" : "-";
  // `venda` picks the sale whose package receives the row; `outra` is used just for the key shown
  // in the description.
  const char* venda = entrada ? "NCHVENDA_PACOTE_VIAGEM_DESTINO" : "NCHVENDA_PACOTE_VIAGEM_ORIGEM";
  const char* outra = entrada ? "NCHVENDA_PACOTE_VIAGEM_ORIGEM" : "NCHVENDA_PACOTE_VIAGEM_DESTINO";
  // The columns match those of RamoConta by position and mostly have no names of their own, so
  // this branch cannot come first in the union. A transfer has no account, hence the null CHAVE;
  // its own key goes in NDOCORIGEM under origin 34.
  std::string sql =
      "SELECT CAST(NULL AS INTEGER) CHAVE, 2 TIPO_CONTA, TSVP.CHAVE NDOCORIGEM, 34 NTIPODOCORIGEM,\r\n"
      "       CAST('" +
      std::string(entrada ? "Valor transferido da venda " : "Valor transferido para a venda ") + "' || TSVP." + outra +
      " AS VARCHAR(300)), VPV.NCHCLIENTE, CAST(VPV.TNOME_CLIENTE AS VARCHAR(250)),\r\n"
      "       " +
      sinal + valor + " / " + FatorCotacao("CM") + ", " + FatorCotacao("CM") +
      ", TSVP.DDATA_COTACAO, M.TSIMBOLO, TSVP.DDATA_HORA_TRANSFERENCIA, " + sinal + valor +
      ",\r\n"
      "       P.CHAVE, P.TDESCRICAO, COALESCE(P.LEXCURSAO, 0), COALESCE(CV.LREL_CAIXAS_AGRUPAR_NAO_EXC, "
      "0), CV.TNOME_AGRUPAMENTO_NAO_EXC";
  // Placeholders for VALOR_RESERVA and QTD_LANC_FUTURO, in that order: a transfer sets nothing
  // aside and has no settlement pending.
  if (o.reserva) sql += ", CAST(0 AS DOUBLE PRECISION), 0";
  sql += "\r\n  FROM TTRANSF_SALDO_VENDA_PACOTE TSVP\r\n  JOIN TVENDAS_PACOTES_VIAGENS VPV ON VPV.CHAVE = TSVP." +
         std::string(venda) +
         "\r\n"
         "  JOIN TPACOTES_VIAGENS P ON P.CHAVE = VPV.NCHPACOTE_VIAGEM\r\n"
         "  LEFT JOIN TCONFIGVIAGENS CV ON CV.NCHEMPRESA = VPV.NCHEMPRESA\r\n"
         "  LEFT JOIN TMOEDAS M ON M.CHAVE = TSVP.NCHMOEDA_DESTINO\r\n  " +
         JuntarCotacao("CMTO", "TSVP.NCHMOEDA_ORIGEM", "VPV.NCHEMPRESA", "TSVP.DDATA_COTACAO") + "  " +
         JuntarCotacao("CM", "TSVP.NCHMOEDA_DESTINO", "VPV.NCHEMPRESA", "TSVP.DDATA_COTACAO") + " WHERE " + o.pacotes +
         " AND " + o.vendas + "\r\n";
  // With no account there is no DTQUITACAO, so the moment of the transfer takes its place, here as
  // in the select list.
  if (o.periodo) {
    sql += "   AND TSVP.DDATA_HORA_TRANSFERENCIA >= :DATA_DE AND TSVP.DDATA_HORA_TRANSFERENCIA < :DATA_ATE\r\n";
  }
  return sql;
}

// Builds the union that the cash reports of this code read. UNION ALL is needed because a plain
// UNION would merge equal rows and lose money. The sale branch comes first and gives the columns
// their names. A column added to one branch must be added to the others at the same position.
std::string Ramos(const OpcoesCaixa& o) {
  // Shared start of the branches that hang from a sale. It supplies the aliases VPV and P, which
  // the filters in OpcoesCaixa and the select lists refer to.
  const std::string vendas =
      "  FROM TVENDAS_PACOTES_VIAGENS VPV\r\n  JOIN TPACOTES_VIAGENS P ON P.CHAVE = VPV.NCHPACOTE_VIAGEM\r\n";
  // The sale and its supplements are quoted on the receivable's competence date, extras on their
  // own quotation date. Each branch converts from the currency of its own document, so a
  // supplement in another currency than its sale is quoted by I.NCHMOEDA.
  std::string sql =
      RamoConta(o, "CR", 1, "'Pacote'", "VPV.NCHCLIENTE", "VPV.TNOME_CLIENTE", "CR.DTCOMPETENCIA", "",
                "22 AND CR.NDOCORIGEM = VPV.CHAVE", "VPV.NCHEMPRESA", "VPV.NCHMOEDA", vendas, o.vendas, true) +
      "UNION ALL\r\n" +
      RamoConta(o, "CR", 1, "'Suplemento'", "VPV.NCHCLIENTE", "VPV.TNOME_CLIENTE", "CR.DTCOMPETENCIA", "",
                "23 AND CR.NDOCORIGEM = I.CHAVE", "VPV.NCHEMPRESA", "I.NCHMOEDA",
                vendas + "  JOIN TITENS_VENDA_PACOTE_VIAGEM I ON I.NCHVENDA_PACOTE_VIAGEM = VPV.CHAVE\r\n", o.vendas,
                false) +
      "UNION ALL\r\n" +
      RamoConta(o, "CR", 1, "EV.TDESCRICAO", "VPV.NCHCLIENTE", "VPV.TNOME_CLIENTE", "EV.DDATA_COTACAO", "",
                "24 AND CR.NDOCORIGEM = EV.CHAVE", "VPV.NCHEMPRESA", "EV.NCHMOEDA",
                vendas + "  JOIN TEXTRA_VENDA_PACOTE_VIAGEM EV ON EV.NCHVENDA_PACOTE_VIAGEM = VPV.CHAVE\r\n", o.vendas,
                false);
  // A loose revenue belongs to a package and not to a sale, so o.vendas cannot apply and the
  // filter is neutral; o.pacotes still limits the rows. A report on one person has to turn this
  // branch off.
  if (o.receitas) {
    sql += "UNION ALL\r\n" + RamoConta(o, "CR", 1, "RP.TDESCRICAO", "RP.NCHENTIDADE",
                                       "COALESCE(F.TNOMEFANTASIA, F.TDESCRICAO)", "RP.DDATA_COTACAO", "",
                                       "25 AND CR.NDOCORIGEM = RP.CHAVE", "P.NCHEMPRESA", "RP.NCHMOEDA",
                                       "  FROM TRECEITAS_AV_PACOTE_VIAGEM RP\r\n"
                                       "  JOIN TPACOTES_VIAGENS P ON P.CHAVE = RP.NCHPACOTE_VIAGEM\r\n"
                                       "  LEFT JOIN TENTIDADES F ON F.CHAVE = RP.NCHENTIDADE\r\n",
                                       "1 = 1", false);
  }
  // An expense reaches its cost through the cost forecast, both by left joins, so an unplanned
  // expense stays and takes the semCusto label. Its company comes from the package, while the
  // refund takes the company of the sale. Both branches pass "-" because payables reduce the cash.
  sql += "UNION ALL\r\n" +
         RamoConta(o, "CP", 2, "COALESCE(PC.TDESCRICAO, '" + std::string(o.semCusto) + "')", "D.NCHFORNECEDOR",
                   "COALESCE(F.TNOMEFANTASIA, F.TDESCRICAO)", "D.DDATA_COTACAO", "-", "20 AND CP.NDOCORIGEM = D.CHAVE",
                   "P.NCHEMPRESA", "D.NCHMOEDA",
                   "  FROM TDESPESAS_PACOTE_VIAGEM D\r\n"
                   "  JOIN TPACOTES_VIAGENS P ON P.CHAVE = D.NCHPACOTE_VIAGEM\r\n"
                   "  LEFT JOIN TENTIDADES F ON F.CHAVE = D.NCHFORNECEDOR\r\n"
                   "  LEFT JOIN TPREV_CUSTOS_PACOTE_VIAGEM PCV ON PCV.CHAVE = D.NCHPREV_CUSTOS_PACOTE_VIAGEM\r\n"
                   "  LEFT JOIN TCUSTOS PC ON PC.CHAVE = PCV.NCHCUSTO\r\n",
                   o.despesas, false) +
         "UNION ALL\r\n" +
         RamoConta(o, "CP", o.tipoContaReembolso, "RB.TDESCRICAO", "VPV.NCHCLIENTE", "E.TDESCRICAO", "RB.DDATA_COTACAO",
                   "-", "27 AND CP.NDOCORIGEM = RB.CHAVE", "VPV.NCHEMPRESA", "RB.NCHMOEDA",
                   vendas +
                       "  JOIN TREEMBOLSO_VENDA_PACOTE_VIAGEM RB ON RB.NCHVENDA_PACOTE_VIAGEM = VPV.CHAVE\r\n"
                       "  LEFT JOIN TENTIDADES E ON E.CHAVE = VPV.NCHCLIENTE\r\n",
                   o.vendas, false);
  // One branch for each direction; a transfer inside one package appears in both.
  if (o.transferencias) {
    sql += "UNION ALL\r\n" + RamoTransferencia(o, true) + "UNION ALL\r\n" + RamoTransferencia(o, false);
  }
  return sql;
}

// These names expect the derived table to be called X, so a query that uses the list must give its
// subquery that alias.
constexpr const char* kColunasCaixa =
    "X.CHAVE, X.TIPO_CONTA, X.NDOCORIGEM, X.NTIPODOCORIGEM, X.TDESCRICAO, X.CHAVE_ENTIDADE, X.NOME_ENTIDADE,\r\n"
    "       X.VALOR, X.COTACAO, X.DATA_COTACAO, X.MOEDA, X.DTQUITACAO, X.NVALORPAGO";

// Used for the running balance and, in the single package cash, for the output as well, so that
// the balance grows line by line. Under the default window frame, rows equal in all three columns
// share one balance; two transfers at the same instant are such a tie, as both have a null CHAVE.
constexpr const char* kOrdemSaldo = "ORDER BY X.DTQUITACAO, X.TIPO_CONTA, X.CHAVE";

// The rows grouped as the company wants: excursions and packages of
// companies that do not merge stand alone; the others join the company's
// merged group, each row naming its package.
std::string Agrupados(const OpcoesCaixa& o) {
  // Decides the key, the title and the row description alike, so the three cannot disagree. An
  // excursion stands alone even where AGRUPAR is 1; a plain package there gets CHAVE_PACOTE 0, the
  // group's name as title and its own name in brackets after the description.
  const std::string sozinho = "(X.EXCURSAO = 1 OR X.AGRUPAR = 0)";
  return "SELECT X.CHAVE, X.TIPO_CONTA, X.NDOCORIGEM, X.NTIPODOCORIGEM,\r\n"
         "       CASE WHEN " +
         sozinho +
         " THEN X.TDESCRICAO ELSE X.TDESCRICAO || ' (' || X.NOME_PACOTE || ')' END TDESCRICAO,\r\n"
         "       X.CHAVE_ENTIDADE, X.NOME_ENTIDADE, X.VALOR, X.COTACAO, X.DATA_COTACAO, X.MOEDA, X.DTQUITACAO, "
         "X.NVALORPAGO,\r\n"
         "       CASE WHEN " +
         sozinho + " THEN X.PACOTE ELSE 0 END CHAVE_PACOTE,\r\n       CASE WHEN " + sozinho +
         " THEN X.PACOTE || ' - ' || X.NOME_PACOTE ELSE X.AGRUPAMENTO END DESCRICAO_PACOTE,\r\n"
         "       X.AGRUPAMENTO" +
         (o.reserva ? ", X.VALOR_RESERVA, X.QTD_LANC_FUTURO" : "") + "\r\n  FROM (\r\n" + Ramos(o) + ") X\r\n";
}

// The report by period and the report by packages share the grouping and
// the totals.
std::string CaixasAgrupados(const OpcoesCaixa& o) {
  // The _PACOTE totals repeat on the rows of a group and the others on the whole report. SALDO
  // runs over the whole report in settlement order while the rows come out sorted by group, so a
  // group's last row need not show the group's balance; SALDO_TOTAL_PACOTE does.
  return "SELECT " + std::string(kColunasCaixa) +
         ", X.CHAVE_PACOTE, X.DESCRICAO_PACOTE,\r\n"
         "       SUM(IIF(X.TIPO_CONTA = 1, X.NVALORPAGO, 0)) OVER (PARTITION BY X.CHAVE_PACOTE) "
         "TOTAL_RECEITAS_PACOTE,\r\n"
         "       SUM(IIF(X.TIPO_CONTA = 2, X.NVALORPAGO, 0)) OVER (PARTITION BY X.CHAVE_PACOTE) "
         "TOTAL_DESPESAS_PACOTE,\r\n"
         "       SUM(X.NVALORPAGO) OVER (PARTITION BY X.CHAVE_PACOTE) SALDO_TOTAL_PACOTE,\r\n"
         "       SUM(IIF(X.TIPO_CONTA = 1, X.NVALORPAGO, 0)) OVER () TOTAL_RECEITAS,\r\n"
         "       SUM(IIF(X.TIPO_CONTA = 2, X.NVALORPAGO, 0)) OVER () TOTAL_DESPESAS,\r\n"
         "       SUM(X.NVALORPAGO) OVER () SALDO_TOTAL,\r\n"
         "       SUM(X.NVALORPAGO) OVER (" +
         kOrdemSaldo + ") SALDO\r\n  FROM (\r\n" + Agrupados(o) +
         ") X\r\n ORDER BY X.CHAVE_PACOTE, X.DTQUITACAO, X.TIPO_CONTA, X.CHAVE";
}

}  // namespace

// With a single package there is nothing to group, so this reads the branches directly. Expenses
// stay negative in their total, and the balance is a plain sum: receipts of 1000 and 300 and an
// expense of 400 give 1300, -400 and 900.
std::string TBD_PacotesViagens::SQLCaixaPacote() {
  RedefinirInteiros(ParametrosSql(), {"PACOTE"});
  OpcoesCaixa o;
  o.pacotes = "P.CHAVE = :PACOTE";
  return "SELECT " + std::string(kColunasCaixa) +
         ",\r\n"
         "       SUM(IIF(X.TIPO_CONTA = 1, X.NVALORPAGO, 0)) OVER () TOTAL_RECEITAS,\r\n"
         "       SUM(IIF(X.TIPO_CONTA = 2, X.NVALORPAGO, 0)) OVER () TOTAL_DESPESAS,\r\n"
         "       SUM(X.NVALORPAGO) OVER () SALDO_TOTAL,\r\n"
         "       SUM(X.NVALORPAGO) OVER (" +
         kOrdemSaldo + ") SALDO\r\n  FROM (\r\n" + Ramos(o) + ") X\r\n " + kOrdemSaldo;
}

// Whole days: from the first day's midnight to before the day after the
// last.
std::string TBD_PacotesViagens::SQLCaixasPacotesPorData() {
  RedefinirDatas(ParametrosSql(), {"DATA_DE"});
  // The 1 moves the end forward by a day to suit the exclusive bound: for 31 March the limit is 1
  // April at midnight, and a transfer made on the 31st at 18:00 is still taken.
  RedefinirDatas(ParametrosSql(), {"DATA_ATE"}, 1);
  OpcoesCaixa o;
  o.periodo = true;
  return CaixasAgrupados(o);
}

// The selection text carries the marker %PACOTES_VIAGEM% and is repeated in each of the eight
// branches, so the keys are put in at the end, over the finished SQL. The list has to be taken
// from the parameter before the query runs, because that call also replaces the parameter's value
// with an integer.
std::string TBD_PacotesViagens::SQLCaixasPacotesPorPacotes() {
  Parametros& p = ParametrosSql();
  OpcoesCaixa o;
  o.pacotes = SelecaoPacotesRelatorio(p, Contexto().Agora());
  const std::string lista = ListaPacotesRelatorio(p);
  return SubstituirListaPacotes(CaixasAgrupados(o), lista);
}

// One person's statement in one package, as buyer or companion of its
// sales, or as supplier of its expenses; the person's share divides each
// amount among the buyer and the companions.
std::string TBD_PacotesViagens::SQLFinanceiroClientePacotes() {
  RedefinirInteiros(ParametrosSql(), {"PACOTE", "CLIENTE"});
  OpcoesCaixa o;
  o.pacotes = "P.CHAVE = :PACOTE";
  // EXISTS tests for the companion without joining the companions, so a sale stays one row however
  // many it has and its amounts are not multiplied.
  o.vendas =
      "(VPV.NCHCLIENTE = :CLIENTE OR EXISTS (SELECT 1 FROM TACOMPANHANTES_PAC_VIAGEM AC\r\n"
      "     WHERE AC.NCHVENDA_PACOTE_VIAGEM = VPV.CHAVE AND AC.NCHACOMPANHANTE = :CLIENTE))";
  o.despesas = "D.NCHFORNECEDOR = :CLIENTE";
  // The loose revenue branch does not look at the person, so leaving it on would show the whole
  // package's loose revenues in one person's statement.
  o.receitas = false;
  o.transferencias = false;
  // Places refunds on the expense side, and so after the person's receivables of the same date in
  // the running balance.
  o.tipoContaReembolso = 2;
  o.semCusto = "(Reembolso)";
  // The count covers the companions in the sales of this package that the person takes part in,
  // and the 1 added is the buyer: 1000 paid with three companions gives a share of 250. COUNT
  // returns one row even when it finds nothing, so the cross join neither drops nor repeats a
  // line, and the divisor is at least 1.
  return "SELECT " + std::string(kColunasCaixa) +
         ", A.QTD_ACOMPANHANTES,\r\n"
         "       SUM(X.NVALORPAGO) OVER (" +
         kOrdemSaldo +
         ") SALDO,\r\n"
         "       X.VALOR / (COALESCE(A.QTD_ACOMPANHANTES, 0) + 1) VALOR_RATEADO,\r\n"
         "       X.NVALORPAGO / (COALESCE(A.QTD_ACOMPANHANTES, 0) + 1) NVALORPAGO_RATEADO,\r\n"
         "       SUM(X.NVALORPAGO) OVER (" +
         kOrdemSaldo +
         ") / (COALESCE(A.QTD_ACOMPANHANTES, 0) + 1) SALDO_RATEADO\r\n"
         "  FROM (\r\n" +
         Ramos(o) +
         ") X\r\n"
         "  CROSS JOIN (SELECT COUNT(*) QTD_ACOMPANHANTES FROM TACOMPANHANTES_PAC_VIAGEM AC\r\n"
         "                JOIN TVENDAS_PACOTES_VIAGENS VPV ON VPV.CHAVE = AC.NCHVENDA_PACOTE_VIAGEM\r\n"
         "               WHERE VPV.NCHPACOTE_VIAGEM = :PACOTE AND (VPV.NCHCLIENTE = :CLIENTE OR EXISTS (\r\n"
         "                     SELECT 1 FROM TACOMPANHANTES_PAC_VIAGEM A2 WHERE A2.NCHVENDA_PACOTE_VIAGEM = "
         "VPV.CHAVE\r\n"
         "                        AND A2.NCHACOMPANHANTE = :CLIENTE))) A\r\n " +
         kOrdemSaldo;
}

// The packages of one person: per sale the sums of its package, supplement
// and extra receivables, and per package and date what the person was paid
// as a supplier.
std::string TBD_PacotesViagens::SQLPacotesCliente() {
  RedefinirInteiros(ParametrosSql(), {"CLIENTE"});
  // Used in the three sale selects and in both companion counts, so it has to refer to the sale as
  // VPV in all of them.
  const std::string pessoa =
      "(VPV.NCHCLIENTE = :CLIENTE OR EXISTS (SELECT 1 FROM TACOMPANHANTES_PAC_VIAGEM AC\r\n"
      "          WHERE AC.NCHVENDA_PACOTE_VIAGEM = VPV.CHAVE AND AC.NCHACOMPANHANTE = :CLIENTE))";
  // Returns one row per sale with the sum given as a scalar subquery. A sale without such
  // receivables still gives a row, with a null amount that the outer sum skips.
  auto venda = [&](const std::string& soma) {
    return "SELECT VPV.NCHPACOTE_VIAGEM CHAVE, VPV.CHAVE DOCUMENTO, VPV.DDATA_VENDA DATA, VPV.TDESCRICAO,\r\n"
           "       " +
           soma + " NVALORPAGO\r\n  FROM TVENDAS_PACOTES_VIAGENS VPV\r\n WHERE " + pessoa + "\r\n";
  };
  // The outer grouping folds the three rows of a sale into one: a package of 800, a supplement of
  // 150 and a null for extras give 950, and with four companions a share of 190. UNION ALL matters
  // here, since a package and a supplement of 500 each would otherwise look like the same row.
  // Supplier rows take DOCUMENTO 0 and a negative amount. Unlike the cash statement, these sums do
  // not test NSTATUS.
  return "SELECT Y.CHAVE, Y.DOCUMENTO, Y.DATA, Y.TDESCRICAO, SUM(Y.NVALORPAGO) NVALORPAGO,\r\n"
         "       (SELECT COUNT(*) FROM TACOMPANHANTES_PAC_VIAGEM AC\r\n"
         "          JOIN TVENDAS_PACOTES_VIAGENS VPV ON VPV.CHAVE = AC.NCHVENDA_PACOTE_VIAGEM\r\n"
         "         WHERE VPV.NCHPACOTE_VIAGEM = Y.CHAVE AND " +
         pessoa +
         ") QTD_ACOMPANHANTES,\r\n"
         "       SUM(Y.NVALORPAGO) / ((SELECT COUNT(*) FROM TACOMPANHANTES_PAC_VIAGEM AC\r\n"
         "          JOIN TVENDAS_PACOTES_VIAGENS VPV ON VPV.CHAVE = AC.NCHVENDA_PACOTE_VIAGEM\r\n"
         "         WHERE VPV.NCHPACOTE_VIAGEM = Y.CHAVE AND " +
         pessoa +
         ") + 1) NVALORPAGO_RATEADO\r\n"
         "  FROM (\r\n" +
         venda(
             "(SELECT SUM(CR.NVALORPAGO) FROM TCONTASRECEBER CR WHERE CR.NTIPODOCORIGEM = 22 AND CR.NDOCORIGEM = "
             "VPV.CHAVE)") +
         "UNION ALL\r\n" +
         venda(
             "(SELECT SUM(CR.NVALORPAGO) FROM TITENS_VENDA_PACOTE_VIAGEM I JOIN TCONTASRECEBER CR\r\n"
             "          ON CR.NTIPODOCORIGEM = 23 AND CR.NDOCORIGEM = I.CHAVE WHERE I.NCHVENDA_PACOTE_VIAGEM = "
             "VPV.CHAVE)") +
         "UNION ALL\r\n" +
         venda(
             "(SELECT SUM(CR.NVALORPAGO) FROM TEXTRA_VENDA_PACOTE_VIAGEM EV JOIN TCONTASRECEBER CR\r\n"
             "          ON CR.NTIPODOCORIGEM = 24 AND CR.NDOCORIGEM = EV.CHAVE WHERE EV.NCHVENDA_PACOTE_VIAGEM = "
             "VPV.CHAVE)") +
         "UNION ALL\r\n"
         "SELECT D.NCHPACOTE_VIAGEM, 0, COALESCE(CP.DTQUITACAO, CP.DTVENCIMENTO), P.TDESCRICAO, -SUM(CP.NVALORPAGO)\r\n"
         "  FROM TDESPESAS_PACOTE_VIAGEM D\r\n"
         "  JOIN TPACOTES_VIAGENS P ON P.CHAVE = D.NCHPACOTE_VIAGEM\r\n"
         "  JOIN TCONTASPAGAR CP ON CP.NTIPODOCORIGEM = 20 AND CP.NDOCORIGEM = D.CHAVE\r\n"
         " WHERE D.NCHFORNECEDOR = :CLIENTE\r\n"
         " GROUP BY D.NCHPACOTE_VIAGEM, COALESCE(CP.DTQUITACAO, CP.DTVENCIMENTO), P.TDESCRICAO) Y\r\n"
         " GROUP BY Y.CHAVE, Y.DOCUMENTO, Y.DATA, Y.TDESCRICAO";
}

// What may leave each package's cash: a package with a pending card or
// cheque settlement keeps everything; the others may transfer their balance
// net of the reserve on their sales.
std::string TBD_PacotesViagens::SQLRelatorioReservaFinanceiraDosPacotes() {
  // Works on the groups made by Agrupados, so merged packages are judged together: one pending
  // card in any of them holds back the transfer of the whole group.
  Parametros& p = ParametrosSql();
  OpcoesCaixa o;
  o.reserva = true;
  o.transferencias = false;
  // Just the choice of packages applies here, without the validity and excursion tests of the
  // other report; 0 takes them all.
  o.pacotes = "(:PACOTES_VIAGEM = 0 OR P.CHAVE IN (%PACOTES_VIAGEM%))";
  const std::string lista = ListaPacotesRelatorio(p);
  // Three levels are needed because a window result cannot be used in the select that computes it:
  // X gives the pending count per group, Y the value to transfer, Z their sums. With 1000
  // received, 100 of reserve and 400 spent, a group with nothing pending transfers 900 - 400 = 500
  // and shows a balance of 0; with one pending cheque it transfers 0 and shows 600.
  const std::string sql =
      "SELECT Z.*,\r\n"
      "       SUM(Z.VALOR_TRANSFERIDO) OVER (PARTITION BY Z.CHAVE_PACOTE) VALOR_TRANSFERIDO_PACOTE,\r\n"
      "       SUM(Z.VALOR_TRANSFERIDO) OVER () TRANSFERENCIA_TOTAL,\r\n"
      "       DECODE(Z.QTD_LANC_FUTURO_PACOTE, 0, 0.00, SUM(Z.NVALORPAGO) OVER (PARTITION BY Z.CHAVE_PACOTE)) "
      "SALDO_TOTAL_PACOTE,\r\n"
      "       DECODE(Z.QTD_LANC_FUTURO_PACOTE, 0, 0.00, SUM(Z.NVALORPAGO) OVER (ORDER BY Z.DTQUITACAO, "
      "Z.TIPO_CONTA, Z.CHAVE)) SALDO,\r\n"
      "       SUM(IIF(Z.QTD_LANC_FUTURO_PACOTE = 0, 0, Z.NVALORPAGO)) OVER () SALDO_TOTAL\r\n"
      "  FROM (\r\n"
      "SELECT Y.*, DECODE(Y.QTD_LANC_FUTURO_PACOTE, 0, Y.NVALORPAGO - Y.VALOR_RESERVA, 0.00) VALOR_TRANSFERIDO\r\n"
      "  FROM (\r\n"
      "SELECT " +
      std::string(kColunasCaixa) +
      ", X.CHAVE_PACOTE, X.DESCRICAO_PACOTE, X.VALOR_RESERVA, X.QTD_LANC_FUTURO,\r\n"
      "       X.AGRUPAMENTO TRANSF_SALDO_PARA,\r\n"
      "       SUM(IIF(X.TIPO_CONTA = 1, X.NVALORPAGO, 0)) OVER (PARTITION BY X.CHAVE_PACOTE) "
      "TOTAL_RECEITAS_PACOTE,\r\n"
      "       SUM(IIF(X.TIPO_CONTA = 2, X.NVALORPAGO, 0)) OVER (PARTITION BY X.CHAVE_PACOTE) "
      "TOTAL_DESPESAS_PACOTE,\r\n"
      "       SUM(X.VALOR_RESERVA) OVER (PARTITION BY X.CHAVE_PACOTE) VALOR_RESERVA_PACOTE,\r\n"
      "       SUM(X.QTD_LANC_FUTURO) OVER (PARTITION BY X.CHAVE_PACOTE) QTD_LANC_FUTURO_PACOTE,\r\n"
      "       SUM(IIF(X.TIPO_CONTA = 1, X.NVALORPAGO, 0)) OVER () TOTAL_RECEITAS,\r\n"
      "       SUM(IIF(X.TIPO_CONTA = 2, X.NVALORPAGO, 0)) OVER () TOTAL_DESPESAS,\r\n"
      "       SUM(X.VALOR_RESERVA) OVER () RESERVA_TOTAL\r\n"
      "  FROM (\r\n" +
      Agrupados(o) +
      ") X) Y) Z\r\n"
      " ORDER BY Z.CHAVE_PACOTE, Z.DTQUITACAO, Z.TIPO_CONTA, Z.CHAVE";
  // Runs on the complete text because the marker occurs in each branch of the union.
  return SubstituirListaPacotes(sql, lista);
}

}  // namespace kvt::fleet
