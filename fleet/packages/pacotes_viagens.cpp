/*
 * Builds the SQL for travel packages and what belongs to them: items, guides, expenses and loose
 * revenues, and registers their classes and queries by name. A typical method prepares its
 * parameters, sets the table alias where a search filter is wanted, and returns the query text; it
 * does not run it. Amounts in a foreign currency are multiplied by a factor whose alias must match
 * the quotation join in the same query. Three functions on package lists also serve the cash
 * reports: one writes a condition with a marker, one takes the keys from the parameter, and one
 * puts the keys in the marker's place.
 */
#include "fleet/packages/pacotes_viagens.h"

#include "core/context/request_context.h"
#include "core/params/parametros_sql.h"
#include "core/sql/montagem_sql.h"
#include "core/tables/registro_tabelas.h"
#include "core/text/ascii.h"
#include "core/tables/colunas_estado.h"
#include "fleet/currencies/cotacao_sql.h"

namespace kvt::fleet {

using core::Parametros;
using core::RedefinirInteiros;

namespace {

// Adds the parameter with 0 when the client did not give it.
void PadraoZero(Parametros& p, std::initializer_list<std::string_view> nomes) {
  RedefinirInteiros(p, nomes);
  for (const std::string_view nome : nomes) {
    // A null would make a test such as :APENAS_EXCURSOES = 0 unknown instead of true, and the list
    // would shrink to the excursions alone.
    if (p.ParamByName(nome).IsNull()) p.ParamByName(nome).SetInteger(0);
  }
}

// Adds "NCHPACOTE_VIAGEM = :PACOTE" (or the column given) when the
// parameter is there.
std::string CadastroFiltrado(core::TBaseTabelasBD& t, std::string sql, const char* parametro, const char* condicao) {
  RedefinirInteiros(t.ParametrosSql(), {parametro});
  // Without the parameter the statement goes back unfiltered. The condition is passed as an
  // argument to "%s" and not as the format itself, so a percent sign in it would not be taken for
  // a placeholder.
  if (t.ParametrosSql().FindParam(parametro)) core::AdicionarCondicaoSQL(sql, "%s", condicao);
  return sql;
}

// Ends inside an open WHERE, on a fresh line, so that a caller can go on with AND or straight with
// ORDER BY.
constexpr const char* kListaPacotes =
    "SELECT PV.CHAVE, PV.CHAVE || ' | ' || PV.TDESCRICAO TDESCRICAO\r\n"
    "  FROM TPACOTES_VIAGENS PV\r\n"
    " WHERE (:APENAS_EXCURSOES = 0 OR COALESCE(PV.LEXCURSAO, 0) = 1)\r\n";

}  // namespace

// Returns the text for the marker and leaves the parameter as an integer that the condition can
// compare. It changes the parameter, so call it once per query: a second call would find the -1 it
// left, treat it as an integer and return "0" instead of the keys.
std::string ListaPacotesRelatorio(Parametros& p) {
  core::Parametro& pacotes = p.ParamByName("PACOTES_VIAGEM");
  // A null means no choice and becomes 0, which the condition reads as every package. The returned
  // "0" then just keeps IN (...) valid SQL, since an empty list would not parse.
  if (pacotes.IsNull() || pacotes.value.kind() == core::ValueKind::Integer) {
    if (pacotes.IsNull()) pacotes.SetInteger(0);
    return "0";
  }
  std::string lista = core::ListaChavesSql(pacotes);
  // The keys must be read before this line overwrites them. With -1 the test :PACOTES_VIAGEM = 0
  // is false, which leaves the IN list to decide.
  pacotes.SetInteger(-1);
  return lista;
}

// The caller's query must call the package P and later pass through SubstituirListaPacotes.
// Validity and excursion tests apply when no packages were chosen; a package picked by key is
// taken even if it is over. With APENAS_VIGENTES at 1, an excursion that ended yesterday is left
// out and an ordinary package with the same dates stays.
std::string SelecaoPacotesRelatorio(Parametros& p, core::DateTime agora) {
  PadraoZero(p, {"APENAS_VIGENTES", "APENAS_EXCURSOES"});
  p.ParamByName("AGORA").SetDateTime(agora);
  return "((:PACOTES_VIAGEM = 0 AND (:APENAS_VIGENTES = 0 OR (COALESCE(P.LEXCURSAO, 0) = 0 OR P.DDATA_FIM >= "
         ":AGORA))\r\n"
         "     AND (:APENAS_EXCURSOES = 0 OR COALESCE(P.LEXCURSAO, 0) = 1)) OR (P.CHAVE IN (%PACOTES_VIAGEM%)))";
}

// Replaces each occurrence of the marker, whatever its case in the text, and returns the text
// unchanged if there is none.
std::string SubstituirListaPacotes(std::string sql, const std::string& lista) {
  static constexpr std::string_view kMarcador = "%PACOTES_VIAGEM%";
  // The search runs on an upper case copy while the result keeps its own case, which matters for
  // the quoted texts in the SQL.
  std::string maiusculo = core::UpperAscii(sql);
  // Resumes after the inserted list, so the new text is not searched again.
  for (std::size_t pos = maiusculo.find(kMarcador); pos != std::string::npos;
       pos = maiusculo.find(kMarcador, pos + lista.size())) {
    // Both strings get the same replacement so that a position found in one holds in the other. A
    // list of 5 characters in place of the 16 of the marker moves the rest 11 to the left; with
    // one string left alone, the next position would be off by that much.
    sql.replace(pos, kMarcador.size(), lista);
    maiusculo.replace(pos, kMarcador.size(), lista);
  }
  return sql;
}

// ---- packages ----

std::string TBD_PacotesViagens::SQLPesquisa() {
  // The alias is set before the filter is built and has to be the one the query uses. ComWhere
  // fits here because the query has no WHERE yet; queries that already have one take ComAnd.
  DefinirAliasTabela("PV");
  return "SELECT PV.CHAVE, PV.TDESCRICAO, PV.DDATA_INICIO, PV.DDATA_FIM FROM TPACOTES_VIAGENS PV\r\n" +
         MontarFiltroPesquisa().ComWhere();
}

std::string TBD_PacotesViagens::SQLListaPacotes() {
  PadraoZero(ParametrosSql(), {"APENAS_EXCURSOES"});
  return std::string(kListaPacotes) + " ORDER BY TDESCRICAO";
}

// An excursion leaves the list once its travel is over; other packages stay.
std::string TBD_PacotesViagens::SQLListaPacotesVigentes() {
  PadraoZero(ParametrosSql(), {"APENAS_EXCURSOES"});
  // The current time comes from the request context as a parameter and not from the database
  // clock. An excursion with no end date fails the comparison and is left out.
  ParametrosSql().ParamByName("AGORA").SetDateTime(Contexto().Agora());
  return std::string(kListaPacotes) +
         "   AND (COALESCE(PV.LEXCURSAO, 0) = 0 OR PV.DDATA_FIM >= :AGORA)\r\n"
         " ORDER BY PV.TDESCRICAO";
}

std::string TBD_PacotesViagens::SQLDescricaoPacote() {
  RedefinirInteiros(ParametrosSql(), {"PACOTE_VIAGEM"});
  return "SELECT TDESCRICAO FROM TPACOTES_VIAGENS WHERE CHAVE = :PACOTE_VIAGEM";
}

std::string TBD_PacotesViagens::SQLExcursaoReligiosa() {
  RedefinirInteiros(ParametrosSql(), {"PACOTE"});
  return "SELECT COALESCE(PV.LEXCURSAO_RELIGIOSA, 0) FROM TPACOTES_VIAGENS PV WHERE PV.CHAVE = :PACOTE";
}

// A package in the default currency (or never quoted) keeps its price.
std::string TBD_PacotesViagens::SQLValorAtualPacote() {
  // The quote is taken for the end of the package's validity, DDATA_FIM_VIGENCIA. A price of 200
  // with a factor of 5 gives 1000.
  RedefinirInteiros(ParametrosSql(), {"PACOTE"});
  return "SELECT PV.NVALOR_PACOTE * " + FatorCotacao("C") +
         " VALOR_ATUAL\r\n"
         "  FROM TPACOTES_VIAGENS PV\r\n  " +
         JuntarCotacao("C", "PV.NCHMOEDA", "PV.NCHEMPRESA", "PV.DDATA_FIM_VIGENCIA") + " WHERE PV.CHAVE = :PACOTE";
}

// ---- the item catalogue and a package's items ----

std::string TBD_ItensPacotesViagens::SQLPesquisa() {
  DefinirAliasTabela("IPV");
  return "SELECT IPV.CHAVE, IPV.TDESCRICAO FROM TITENS_PACOTES_VIAGENS IPV\r\n" + MontarFiltroPesquisa().ComWhere();
}

std::string TBD_PacotesViagensItens::SQLCadastro() {
  // The qualified call takes the base class's statement; an unqualified one would call this
  // override again without end. The filter depends on PACOTE being present, so the same statement
  // serves with or without a package.
  return CadastroFiltrado(*this, TBaseTabelasBD::SQLCadastro(), "PACOTE", "NCHPACOTE_VIAGEM = :PACOTE");
}

namespace {

// Common body of the list and the search. Items not marked optional, or with a null mark, are left
// out. The text ends inside its WHERE, so a caller adds AND or ORDER BY, and a column list that
// uses the factor must use the alias C joined here.
std::string ItensOpcionais(std::string_view colunas) {
  return "SELECT " + std::string(colunas) +
         "\r\n"
         "  FROM TPACOTES_VIAGENS_ITENS PVI\r\n"
         "  JOIN TPACOTES_VIAGENS PV ON PV.CHAVE = PVI.NCHPACOTE_VIAGEM\r\n"
         "  LEFT JOIN TMOEDAS M ON M.CHAVE = PVI.NCHMOEDA\r\n  " +
         JuntarCotacao("C", "PVI.NCHMOEDA", "PV.NCHEMPRESA", "PV.DDATA_FIM_VIGENCIA") +
         " WHERE PVI.NCHPACOTE_VIAGEM = :PACOTE AND COALESCE(PVI.LOPCIONAL, 0) = 1\r\n";
}

}  // namespace

std::string TBD_PacotesViagensItens::SQLPacoteItens() {
  RedefinirInteiros(ParametrosSql(), {"PACOTE"});
  // NVALOR stays in the item's own currency, with its symbol beside it, and VALOR_ATUAL is the
  // converted amount.
  return ItensOpcionais("PVI.CHAVE, PVI.TDESCRICAO, PVI.NCHMOEDA, M.TSIMBOLO MOEDA, PVI.NVALOR, PVI.NVALOR * " +
                        FatorCotacao("C") + " VALOR_ATUAL, PVI.MDETALHES") +
         " ORDER BY PVI.TDESCRICAO";
}

std::string TBD_PacotesViagensItens::SQLPesquisa() {
  DefinirAliasTabela("PVI");
  const core::FiltroPesquisa pesquisa = MontarFiltroPesquisa();
  RedefinirInteiros(ParametrosSql(), {"PACOTE"});
  // ItensOpcionais already opened the WHERE, so the search filter has to join it with AND.
  return ItensOpcionais("PVI.CHAVE, PVI.TDESCRICAO, M.TSIMBOLO MOEDA, PVI.NVALOR, PVI.NVALOR * " + FatorCotacao("C") +
                        " VALOR_ATUAL") +
         pesquisa.ComAnd();
}

// ---- guides ----

std::string TBD_GuiasViagem::SQLPesquisa() {
  DefinirAliasTabela("G");
  const core::FiltroPesquisa pesquisa = MontarFiltroPesquisa();
  PadraoZero(ParametrosSql(), {"PACOTE_VIAGEM"});
  // Offers the guides not yet assigned to the package, or the whole table when PACOTE_VIAGEM is 0.
  // The brackets around the OR are needed: without them the search filter added at the end would
  // bind to NOT EXISTS alone, and with 0 it would have no effect.
  return "SELECT G.CHAVE, G.TDESCRICAO, G.TAPELIDO, E.TNOMEFANTASIA EMPRESA\r\n"
         "  FROM TGUIAS_VIAGEM G\r\n"
         "  LEFT JOIN TENTIDADES E ON E.CHAVE = G.NCHENTIDADE_EMPRESA\r\n"
         " WHERE (:PACOTE_VIAGEM = 0 OR NOT EXISTS (SELECT 1 FROM TGUIAS_PACOTES_VIAGENS GP\r\n"
         "        WHERE GP.NCHPACOTE_VIAGEM = :PACOTE_VIAGEM AND GP.NCHGUIA_VIAGEM = G.CHAVE))\r\n" +
         pesquisa.ComAnd();
}

namespace {

// Has no WHERE, so each user opens its own. A guide without a company stays, through the left
// join, with a null EMPRESA.
constexpr const char* kGuiasPacote =
    "SELECT GP.CHAVE, GP.NCHPACOTE_VIAGEM, GP.NCHGUIA_VIAGEM, G.TDESCRICAO, G.TAPELIDO, E.TNOMEFANTASIA EMPRESA,\r\n"
    "       G.TCELULAR, G.TEMAIL\r\n"
    "  FROM TGUIAS_PACOTES_VIAGENS GP\r\n"
    "  JOIN TGUIAS_VIAGEM G ON G.CHAVE = GP.NCHGUIA_VIAGEM\r\n"
    "  LEFT JOIN TENTIDADES E ON E.CHAVE = G.NCHENTIDADE_EMPRESA\r\n";

}  // namespace

std::string TBD_GuiasPacotesViagens::SQLCadastro() {
  return CadastroFiltrado(*this, TBaseTabelasBD::SQLCadastro(), "PACOTE", "NCHPACOTE_VIAGEM = :PACOTE");
}

std::string TBD_GuiasPacotesViagens::SQLListaGuias() {
  RedefinirInteiros(ParametrosSql(), {"PACOTE_VIAGEM"});
  return std::string(kGuiasPacote) + " WHERE GP.NCHPACOTE_VIAGEM = :PACOTE_VIAGEM\r\n ORDER BY GP.CHAVE";
}

std::string TBD_GuiasPacotesViagens::SQLPesquisa() {
  DefinirAliasTabela("GP");
  // The search is not limited to one package unless its own filter says so, unlike SQLListaGuias.
  return std::string(kGuiasPacote) + MontarFiltroPesquisa().ComWhere();
}

// ---- expenses ----

std::string TBD_DespesasPacoteViagem::SQLCadastro() {
  return CadastroFiltrado(*this, TBaseTabelasBD::SQLCadastro(), "PACOTE", "NCHPACOTE_VIAGEM = :PACOTE");
}

// An expense without supplier is listed too.
std::string TBD_DespesasPacoteViagem::SQLListaDespesas() {
  RedefinirInteiros(ParametrosSql(), {"PACOTE"});
  // The amount paid is a subquery and not a join, so an expense with several payables remains one
  // line; two payments of 100 and 50 show as 150, and an expense with no payables shows null.
  // Origin 20 ties a payable to an expense, as in the package cash. A null LLANCADA reads as
  // 'Não'.
  return "SELECT DP.CHAVE, COALESCE(PC.TDESCRICAO, '(Custo não previsto)') TDESCRICAO, DP.NCHFORNECEDOR "
         "CHAVE_FORNECEDOR,\r\n"
         "       COALESCE(F.TNOMEFANTASIA, F.TDESCRICAO) FORNECEDOR, M.TSIMBOLO MOEDA, DP.NVALOR,\r\n"
         "       DP.NVALOR * " +
         FatorCotacao("CM") +
         " VALOR_ATUAL,\r\n"
         "       (SELECT SUM(CP.NVALORPAGO) FROM TCONTASPAGAR CP\r\n"
         "         WHERE CP.NTIPODOCORIGEM = 20 AND CP.NDOCORIGEM = DP.CHAVE) VALOR_PAGO,\r\n"
         "       DP.DDATA_COTACAO, DP.LLANCADA, DECODE(COALESCE(DP.LLANCADA, 0), 1, 'Sim', 'Não') LANCADA\r\n"
         "  FROM TDESPESAS_PACOTE_VIAGEM DP\r\n"
         "  JOIN TPACOTES_VIAGENS PV ON PV.CHAVE = DP.NCHPACOTE_VIAGEM\r\n"
         "  JOIN TMOEDAS M ON M.CHAVE = DP.NCHMOEDA\r\n"
         "  LEFT JOIN TENTIDADES F ON F.CHAVE = DP.NCHFORNECEDOR\r\n"
         "  LEFT JOIN TPREV_CUSTOS_PACOTE_VIAGEM PCV ON PCV.CHAVE = DP.NCHPREV_CUSTOS_PACOTE_VIAGEM\r\n"
         "  LEFT JOIN TCUSTOS PC ON PC.CHAVE = PCV.NCHCUSTO\r\n  " +
         JuntarCotacao("CM", "DP.NCHMOEDA", "PV.NCHEMPRESA", "DP.DDATA_COTACAO") +
         " WHERE DP.NCHPACOTE_VIAGEM = :PACOTE\r\n"
         " ORDER BY DP.DDATA_COTACAO, DP.CHAVE";
}

std::string TBD_DespesasPacoteViagem::SQLPesquisa() {
  DefinirAliasTabela("DP");
  const core::FiltroPesquisa pesquisa = MontarFiltroPesquisa();
  RedefinirInteiros(ParametrosSql(), {"PACOTE"});
  // Unlike the list, this gives the amount without conversion, so it needs neither the package nor
  // a quotation join.
  return "SELECT DP.CHAVE, COALESCE(PC.TDESCRICAO, '(Custo não previsto)') TDESCRICAO, DP.NCHFORNECEDOR "
         "CHAVE_FORNECEDOR,\r\n"
         "       DP.TDESCRICAO FORNECEDOR, M.TSIMBOLO MOEDA, DP.NVALOR, DP.DDATA_COTACAO\r\n"
         "  FROM TDESPESAS_PACOTE_VIAGEM DP\r\n"
         "  LEFT JOIN TMOEDAS M ON M.CHAVE = DP.NCHMOEDA\r\n"
         "  LEFT JOIN TPREV_CUSTOS_PACOTE_VIAGEM PCV ON PCV.CHAVE = DP.NCHPREV_CUSTOS_PACOTE_VIAGEM\r\n"
         "  LEFT JOIN TCUSTOS PC ON PC.CHAVE = PCV.NCHCUSTO\r\n"
         " WHERE DP.NCHPACOTE_VIAGEM = :PACOTE\r\n" +
         pesquisa.ComAnd();
}

std::string TBD_DespesasPacoteViagem::SQLValorAtualDespesa() {
  RedefinirInteiros(ParametrosSql(), {"DESPESA"});
  // The join to the package is there for its company, which the quotation needs and the expense is
  // not asked for. The quote is that of the expense's own date, where the package price uses the
  // end of validity.
  return "SELECT DP.NVALOR * " + FatorCotacao("C") +
         " VALOR_ATUAL\r\n"
         "  FROM TDESPESAS_PACOTE_VIAGEM DP\r\n"
         "  JOIN TPACOTES_VIAGENS PV ON PV.CHAVE = DP.NCHPACOTE_VIAGEM\r\n  " +
         JuntarCotacao("C", "DP.NCHMOEDA", "PV.NCHEMPRESA", "DP.DDATA_COTACAO") + " WHERE DP.CHAVE = :DESPESA";
}

std::string TBD_DespesasPacoteViagem::SQLPacoteViagemOrigem() {
  RedefinirInteiros(ParametrosSql(), {"DESPESA_PACOTE"});
  // Goes from an expense back to its package; an unknown key gives no row.
  return "SELECT D.NCHPACOTE_VIAGEM FROM TDESPESAS_PACOTE_VIAGEM D WHERE D.CHAVE = :DESPESA_PACOTE";
}

// ---- loose revenues ----

std::string TBD_ReceitasAvulsasPacoteViagem::SQLCadastro() {
  return CadastroFiltrado(*this, TBaseTabelasBD::SQLCadastro(), "PACOTE", "NCHPACOTE_VIAGEM = :PACOTE");
}

std::string TBD_ReceitasAvulsasPacoteViagem::SQLListaReceitas() {
  RedefinirInteiros(ParametrosSql(), {"PACOTE"});
  // Built like the list of expenses, with the receivables side in place of the payables: origin 25
  // in TCONTASRECEBER, summed in a subquery so that several receivables do not repeat the revenue.
  // The currency is a left join here, so a revenue without one is still listed.
  return "SELECT RP.CHAVE, RP.TDESCRICAO, RP.NCHENTIDADE CHAVE_ENTIDADE, COALESCE(F.TNOMEFANTASIA, F.TDESCRICAO) "
         "ENTIDADE,\r\n"
         "       M.TSIMBOLO MOEDA, RP.NVALOR, RP.NVALOR * " +
         FatorCotacao("CM") +
         " VALOR_ATUAL,\r\n"
         "       (SELECT SUM(CR.NVALORPAGO) FROM TCONTASRECEBER CR\r\n"
         "         WHERE CR.NTIPODOCORIGEM = 25 AND CR.NDOCORIGEM = RP.CHAVE) VALOR_RECEBIDO,\r\n"
         "       RP.DDATA_COTACAO, RP.LLANCADA, DECODE(COALESCE(RP.LLANCADA, 0), 1, 'Sim', 'Não') LANCADA\r\n"
         "  FROM TRECEITAS_AV_PACOTE_VIAGEM RP\r\n"
         "  JOIN TPACOTES_VIAGENS PV ON PV.CHAVE = RP.NCHPACOTE_VIAGEM\r\n"
         "  LEFT JOIN TMOEDAS M ON M.CHAVE = RP.NCHMOEDA\r\n"
         "  LEFT JOIN TENTIDADES F ON F.CHAVE = RP.NCHENTIDADE\r\n  " +
         JuntarCotacao("CM", "RP.NCHMOEDA", "PV.NCHEMPRESA", "RP.DDATA_COTACAO") +
         " WHERE RP.NCHPACOTE_VIAGEM = :PACOTE\r\n"
         " ORDER BY RP.DDATA_COTACAO, RP.CHAVE";
}

std::string TBD_ReceitasAvulsasPacoteViagem::SQLPesquisa() {
  DefinirAliasTabela("RP");
  const core::FiltroPesquisa pesquisa = MontarFiltroPesquisa();
  RedefinirInteiros(ParametrosSql(), {"PACOTE"});
  return "SELECT RP.CHAVE, RP.TDESCRICAO, RP.NCHENTIDADE CHAVE_ENTIDADE, RP.TDESCRICAO ENTIDADE, M.TSIMBOLO MOEDA,\r\n"
         "       RP.NVALOR, RP.DDATA_COTACAO\r\n"
         "  FROM TRECEITAS_AV_PACOTE_VIAGEM RP\r\n"
         "  LEFT JOIN TMOEDAS M ON M.CHAVE = RP.NCHMOEDA\r\n"
         " WHERE RP.NCHPACOTE_VIAGEM = :PACOTE\r\n" +
         pesquisa.ComAnd();
}

std::string TBD_ReceitasAvulsasPacoteViagem::SQLValorAtualReceita() {
  RedefinirInteiros(ParametrosSql(), {"RECEITA"});
  // Same path as the current value of an expense: the company comes from the package and the quote
  // from the revenue's own date.
  return "SELECT RP.NVALOR * " + FatorCotacao("C") +
         " VALOR_ATUAL\r\n"
         "  FROM TRECEITAS_AV_PACOTE_VIAGEM RP\r\n"
         "  JOIN TPACOTES_VIAGENS PV ON PV.CHAVE = RP.NCHPACOTE_VIAGEM\r\n  " +
         JuntarCotacao("C", "RP.NCHMOEDA", "PV.NCHEMPRESA", "RP.DDATA_COTACAO") + " WHERE RP.CHAVE = :RECEITA";
}

std::string TBD_ReceitasAvulsasPacoteViagem::SQLPacoteViagemOrigem() {
  RedefinirInteiros(ParametrosSql(), {"RECEITA_AVULSA"});
  return "SELECT R.NCHPACOTE_VIAGEM FROM TRECEITAS_AV_PACOTE_VIAGEM R WHERE R.CHAVE = :RECEITA_AVULSA";
}

// Enters the package classes and their extra queries under text names. The compiler checks the
// method pointers but not the strings, so a renamed method needs its string looked at by hand.
void RegistrarPacotes(core::RegistroTabelas& registro) {
  // LLANCADA is registered as a state column for expenses and, below, for loose revenues, each
  // with the name of its own update operation. Column and operation are plain text, so a change of
  // either name must be repeated here.
  core::RegistrarColunasEstado(TBD_DespesasPacoteViagem::kTabela, {"LLANCADA"}, "UpdateLancarDespesaPacoteViagem");
  core::RegistrarColunasEstado(TBD_ReceitasAvulsasPacoteViagem::kTabela, {"LLANCADA"},
                               "UpdateLancarReceitaAvulsaPacoteViagem");
  using P = TBD_PacotesViagens;
  // The cash queries registered here are defined in caixa_pacotes.cpp, as members of the same
  // class. SQLPesquisa is not in the list: the overrides of search and record statements are not
  // named in these registrations.
  registro.Registrar<P>()
      .Sql("SQLListaPacotes", &P::SQLListaPacotes)
      .Sql("SQLListaPacotesVigentes", &P::SQLListaPacotesVigentes)
      .Sql("SQLDescricaoPacote", &P::SQLDescricaoPacote)
      .Sql("SQLExcursaoReligiosa", &P::SQLExcursaoReligiosa)
      .Sql("SQLValorAtualPacote", &P::SQLValorAtualPacote)
      .Sql("SQLCaixaPacote", &P::SQLCaixaPacote)
      .Sql("SQLCaixasPacotesPorData", &P::SQLCaixasPacotesPorData)
      .Sql("SQLCaixasPacotesPorPacotes", &P::SQLCaixasPacotesPorPacotes)
      .Sql("SQLFinanceiroClientePacotes", &P::SQLFinanceiroClientePacotes)
      .Sql("SQLPacotesCliente", &P::SQLPacotesCliente)
      .Sql("SQLRelatorioReservaFinanceiraDosPacotes", &P::SQLRelatorioReservaFinanceiraDosPacotes);
  registro.Registrar<TBD_ItensPacotesViagens>();
  registro.Registrar<TBD_PacotesViagensItens>().Sql("SQLPacoteItens", &TBD_PacotesViagensItens::SQLPacoteItens);
  registro.Registrar<TBD_GuiasViagem>();
  registro.Registrar<TBD_GuiasPacotesViagens>().Sql("SQLListaGuias", &TBD_GuiasPacotesViagens::SQLListaGuias);
  using D = TBD_DespesasPacoteViagem;
  registro.Registrar<D>()
      .Sql("SQLListaDespesas", &D::SQLListaDespesas)
      .Sql("SQLValorAtualDespesa", &D::SQLValorAtualDespesa)
      .Sql("SQLPacoteViagemOrigem", &D::SQLPacoteViagemOrigem);
  using R = TBD_ReceitasAvulsasPacoteViagem;
  // SQLPacoteViagemOrigem is registered for expenses as well, so a query is told apart by its
  // class together with its name.
  registro.Registrar<R>()
      .Sql("SQLListaReceitas", &R::SQLListaReceitas)
      .Sql("SQLValorAtualReceita", &R::SQLValorAtualReceita)
      .Sql("SQLPacoteViagemOrigem", &R::SQLPacoteViagemOrigem);
  // Registered without queries of its own. This is the class for transfers between packages,
  // distinct from TBD_TransferenciasSaldoVendaPacote, whose rows join two sales.
  registro.Registrar<TBD_TransferenciasSaldoPacote>();
}

}  // namespace kvt::fleet
