// How package sales were paid: one row per payment received for a sale, a
// supplement or an extra, with the payment's share of the account, what
// remains of the sold item and the totals a footer sums. The four reports
// differ only in the sales they take and their order.

#include "core/context/request_context.h"
#include "core/params/parametros_sql.h"
#include "fleet/currencies/cotacao_sql.h"
#include "fleet/package_sales/vendas_pacotes.h"
#include "fleet/packages/pacotes_viagens.h"

namespace kvt::fleet {

using core::Parametros;
using core::RedefinirDatas;
using core::RedefinirInteiros;

namespace {

// The rows of one kind of receivable. The payment's share of all the
// payments of its account applies to the account's total.
std::string Recebimentos(const std::string& filtro, int prioridade, const std::string& descricao,
                         const std::string& valor, const std::string& juncao, const std::string& origem,
                         const std::string& moeda, const std::string& dataCotacao, const std::string& competencia) {
  // The expression refers to the quotation join by the alias CM, so the same alias must be passed
  // to JuntarCotacao at the end of the statement.
  const std::string cotacao = CotacaoDaConta("CR", "CM");
  // Payments of 300 and 100 on an account totalling 440 have shares of 0.75 and 0.25, so they
  // stand for 330 and 110. NULLIF turns a zero sum into NULL, which leaves the share empty instead
  // of failing on a division by zero.
  const std::string parte = "(((PR.NVALOR * 100) / NULLIF(SUM(PR.NVALOR) OVER (PARTITION BY CR.CHAVE), 0)) / 100)";
  // The reports order by column number, so a column added or moved here changes their sorting: 1
  // is the sale, 4 the package, 10 the description, 16 the settlement date and 19 PRIORIDADE. The
  // casts give the three united selects the same types. VALOR_ABATIDO_PACOTE divides the paid part
  // by the quotation while NVALORPAGO does not: 330 at 5.5 counts as 60 off the item.
  return "SELECT VPV.CHAVE, PR.CHAVE CHAVE_PAGAMENTO, CR.CHAVE NUMERO_CONTA, P.CHAVE CHAVE_PACOTE,\r\n"
         "       P.CHAVE || ' - ' || P.TDESCRICAO DESCRICAO_PACOTE, VPV.NCHCLIENTE,\r\n"
         "       VPV.NCHCLIENTE || ' - ' || VPV.TNOME_CLIENTE CLIENTE,\r\n"
         "       (SELECT LIST(A.TDESCRICAO, ', ') FROM TACOMPANHANTES_PAC_VIAGEM A\r\n"
         "         WHERE A.NCHVENDA_PACOTE_VIAGEM = VPV.CHAVE) ACOMPANHANTES,\r\n"
         "       CR.NTIPODOCORIGEM, CAST(" +
         descricao + " AS VARCHAR(256)) TDESCRICAO, " + valor + " NVALOR, " + cotacao +
         " COTACAO,\r\n"
         "       " +
         parte + " * CR.NVALORTOTAL / " + cotacao + " VALOR_ABATIDO_PACOTE,\r\n       CAST(" + competencia +
         " AS TIMESTAMP) DTCOMPETENCIA, M.TSIMBOLO MOEDA,\r\n"
         "       DECODE(COALESCE(CR.NSTATUS, 1), 1, CAST(NULL AS TIMESTAMP), CR.DTQUITACAO) DTQUITACAO,\r\n"
         "       " +
         parte +
         " * CR.NVALORTOTAL NVALORPAGO,\r\n"
         "       CAST(TP.TDESCRICAO || IIF(PR.LCHEQUE = 'T', ' ' || COALESCE(B.TDESCRICAO, '') || ' n°' ||\r\n"
         "            COALESCE(CH.TNUMEROCHEQUE, ''), '') AS VARCHAR(300)) TIPO_PAGAMENTO,\r\n"
         "       " +
         std::to_string(prioridade) +
         " PRIORIDADE, COALESCE(CR.NDESCONTO, 0) NVALOR_DESCONTO\r\n"
         "  FROM TVENDAS_PACOTES_VIAGENS VPV\r\n"
         "  JOIN TPACOTES_VIAGENS P ON P.CHAVE = VPV.NCHPACOTE_VIAGEM\r\n" +
         juncao + "  JOIN TCONTASRECEBER CR ON CR.NTIPODOCORIGEM = " + origem +
         "\r\n"
         "  JOIN TPAGAMENTOSRECEBIDOS PR ON PR.NCONTA = CR.NCONTAPAGAMENTO AND CR.NTIPOCONTAPAGAMENTO = 1\r\n"
         "  LEFT JOIN TTIPOSPAGAMENTO TP ON TP.CHAVE = PR.NTIPOPAGAMENTO\r\n"
         "  LEFT JOIN TCHEQUES CH ON CH.NCHPAGAMENTO = PR.CHAVE AND CH.NTIPO = 2\r\n"
         "  LEFT JOIN TBANCOS B ON B.CHAVE = CH.NBANCOCHEQUE\r\n"
         "  LEFT JOIN TMOEDAS M ON M.CHAVE = " +
         moeda + "\r\n  " + JuntarCotacao("CM", moeda, "VPV.NCHEMPRESA", dataCotacao) + " WHERE " + filtro + "\r\n";
}

// The filter is repeated in all three selects, so it may name only aliases that each of them has,
// such as VPV, P and CR. The order is applied once, to the outer select.
std::string RelatorioVendas(const std::string& filtro, const std::string& ordem) {
  // The origin argument carries the rest of the join condition, the document type followed by the
  // key it must match, and the extra join is placed before it because that key may belong to the
  // joined item. PRIORIDADE differs between the selects, so UNION cannot merge rows of different
  // kinds. Extras take their own quotation date where the others use the account's DTCOMPETENCIA.
  const std::string linhas =
      Recebimentos(filtro, 0, "'Pacote'", "VPV.NVALOR_PACOTE", "", "22 AND CR.NDOCORIGEM = VPV.CHAVE", "VPV.NCHMOEDA",
                   "CR.DTCOMPETENCIA", "CR.DTCOMPETENCIA") +
      "UNION\r\n" +
      Recebimentos(filtro, 1, "'Suplemento'", "I.NVALOR",
                   "  JOIN TITENS_VENDA_PACOTE_VIAGEM I ON I.NCHVENDA_PACOTE_VIAGEM = VPV.CHAVE\r\n",
                   "23 AND CR.NDOCORIGEM = I.CHAVE", "I.NCHMOEDA", "CR.DTCOMPETENCIA", "CR.DTCOMPETENCIA") +
      "UNION\r\n" +
      Recebimentos(filtro, 2, "EV.TDESCRICAO", "EV.NVALOR",
                   "  JOIN TEXTRA_VENDA_PACOTE_VIAGEM EV ON EV.NCHVENDA_PACOTE_VIAGEM = VPV.CHAVE\r\n",
                   "24 AND CR.NDOCORIGEM = EV.CHAVE", "EV.NCHMOEDA", "EV.DDATA_COTACAO", "EV.DDATA_COTACAO");
  // Gives each kind its own column, with 0 in the rows of other kinds, so a plain sum of the
  // column is that kind's total: a supplement row of 60 has 60 in TOTAL_SUPLEMENTO and 0 in
  // TOTAL_PACOTE.
  auto total = [](int prioridade, const char* coluna, const char* nome) {
    return "IIF(X.PRIORIDADE = " + std::to_string(prioridade) + ", X." + coluna + ", 0) " + nome;
  };
  // A NULL cancelled flag counts as not cancelled. The report's filter is absent here, so
  // QTD_PESSOAS covers all active sales of the package, even those outside the chosen dates.
  const std::string vendasAtivas =
      "FROM TVENDAS_PACOTES_VIAGENS V2 WHERE V2.NCHPACOTE_VIAGEM = X.CHAVE_PACOTE AND COALESCE(V2.LVENDA_CANCELADA, "
      "0) = 0";
  // SALDO is a running balance: a package of 1000 with a discount of 100 and payments of 300 and
  // 200 shows 600, then 400. CHAVE_PAGAMENTO closes the window's order because rows that tie are
  // summed together, and two payments of the same day would then show the same balance.
  // QTD_PESSOAS counts one person per active sale plus its distinct companions.
  return "SELECT X.*,\r\n"
         "       (X.NVALOR - X.NVALOR_DESCONTO) - SUM(X.VALOR_ABATIDO_PACOTE)\r\n"
         "         OVER (PARTITION BY X.CHAVE, X.PRIORIDADE ORDER BY X.DTQUITACAO, X.TDESCRICAO, X.CHAVE_PAGAMENTO) "
         "SALDO,\r\n       " +
         total(0, "VALOR_ABATIDO_PACOTE", "TOTAL_PACOTE") + ", " + total(0, "NVALORPAGO", "TOTAL_PACOTE_RS") +
         ",\r\n       " + total(1, "VALOR_ABATIDO_PACOTE", "TOTAL_SUPLEMENTO") + ", " +
         total(1, "NVALORPAGO", "TOTAL_SUPLEMENTO_RS") + ",\r\n       " +
         total(2, "VALOR_ABATIDO_PACOTE", "TOTAL_EXTRA") + ", " + total(2, "NVALORPAGO", "TOTAL_EXTRA_RS") +
         ",\r\n"
         "       (SELECT COUNT(DISTINCT V2.CHAVE) " +
         vendasAtivas +
         ") +\r\n"
         "       (SELECT COUNT(DISTINCT A.NCHACOMPANHANTE) FROM TACOMPANHANTES_PAC_VIAGEM A WHERE "
         "A.NCHVENDA_PACOTE_VIAGEM IN\r\n"
         "          (SELECT V2.CHAVE " +
         vendasAtivas + ")) QTD_PESSOAS\r\n  FROM (\r\n" + linhas + ") X\r\n" + ordem;
}

}  // namespace

std::string TBD_VendasPacotesViagens::SQLRelatorioVendasPacotes() {
  // The name must match the :PACOTE_VIAGEM placeholder in the filter below. The report covers one
  // package, so its order starts at the sale instead of the package.
  RedefinirInteiros(ParametrosSql(), {"PACOTE_VIAGEM"});
  return RelatorioVendas("P.CHAVE = :PACOTE_VIAGEM", "ORDER BY 1, 19, 10, 16");
}

// Date ranges are whole days: up to before the day after the last.
std::string TBD_VendasPacotesViagens::SQLRelatorioVendasPacotesPorData() {
  RedefinirDatas(ParametrosSql(), {"DATA_VENDA_DE"});
  // The 1 moves the end one day on to suit the strict comparison: with the 10th as last day the
  // limit is the start of the 11th, so a sale at 23:30 on the 10th is included.
  RedefinirDatas(ParametrosSql(), {"DATA_VENDA_ATE"}, 1);
  return RelatorioVendas("VPV.DDATA_VENDA >= :DATA_VENDA_DE AND VPV.DDATA_VENDA < :DATA_VENDA_ATE",
                         "ORDER BY 4, 1, 19, 10, 16");
}

std::string TBD_VendasPacotesViagens::SQLRelatorioVendasPacotesPorPagamento() {
  // The period is tested against the account's settlement date, not the date of each payment; an
  // account whose DTQUITACAO is NULL fails both comparisons and is left out.
  RedefinirDatas(ParametrosSql(), {"DATA_PAGAMENTO_DE"});
  RedefinirDatas(ParametrosSql(), {"DATA_PAGAMENTO_ATE"}, 1);
  return RelatorioVendas("CR.DTQUITACAO >= :DATA_PAGAMENTO_DE AND CR.DTQUITACAO < :DATA_PAGAMENTO_ATE",
                         "ORDER BY 4, 1, 19, 10, 16");
}

std::string TBD_VendasPacotesViagens::SQLRelatorioVendasPorPacotes() {
  Parametros& p = ParametrosSql();
  const std::string selecao = SelecaoPacotesRelatorio(p, Contexto().Agora());
  const std::string lista = ListaPacotesRelatorio(p);
  // The package list goes in after the statement is complete, because the selection stands in it
  // once for each of the three selects.
  return SubstituirListaPacotes(RelatorioVendas(selecao, "ORDER BY 4, 1, 19, 10, 16"), lista);
}

}  // namespace kvt::fleet
