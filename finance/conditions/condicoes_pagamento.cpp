/*
 * Builds the SQL texts that list, describe, clone and fill payment conditions, their instalments
 * and the payment types of each instalment. The methods return text and leave the values to named
 * parameters; some first adjust ParametrosSql(), the set those values come from. Copying an
 * instalment takes two texts: SQLClonarParcela writes the copy under a new key, and
 * SQLClonarTiposPagamentoParcela then copies the payment types to that key. The Registrar
 * functions tie the texts to the names they are registered under.
 */
#include "finance/conditions/condicoes_pagamento.h"

#include "core/params/parametros_sql.h"
#include "core/sql/montagem_sql.h"
#include "core/tables/registro_tabelas.h"

namespace kvt::finance {
namespace {

using core::NomeParametro;
using core::Parametro;
using core::Parametros;

}  // namespace

// The text ends open, so a filter appended by the caller belongs to the second SELECT alone and
// cannot remove the fixed row. Both halves must keep the same three columns in the same order, as
// UNION matches them by position. RDB$DATABASE is Firebird's one-row table.
std::string LinhaCondicaoPersonalizada() {
  return "SELECT CAST(0 AS INTEGER) CHAVE, CAST('(Personalizada)' AS VARCHAR(50)) TDESCRICAO, 0 LAVISTA\r\n"
         "  FROM RDB$DATABASE\r\n"
         "UNION\r\n"
         "SELECT CP.CHAVE, CP.TDESCRICAO, CP.LAVISTA FROM TCONDICOES_PAGAMENTO CP\r\n";
}

std::string TBD_CondicoesPagamento::SQLPesquisa() {
  std::string filtro = MontarFiltroPesquisa().ComWhere();
  if (core::ParametroVerdadeiro(ParametrosSql(), "SOMENTE_ATIVOS")) {
    // A condition whose LATIVO is null counts as inactive.
    core::AdicionarCondicaoSQL(filtro, "COALESCE(CP.LATIVO, 0) = 1");
  }
  return "SELECT CP.CHAVE, CP.TDESCRICAO FROM TCONDICOES_PAGAMENTO CP\r\n" + filtro +
         core::MontarOrdenacaoSQL("CP.TDESCRICAO", false);
}

std::string TBD_CondicoesPagamento::SQLListaCondicoesPagamento() {
  core::RedefinirInteiros(ParametrosSql(), {"TIPO"});
  std::string filtro = MontarFiltroParametros(
      [](const Parametro& p) -> std::string { return NomeParametro(p, "TIPO") ? "CP.NTIPO_CONDICAO = :TIPO" : ""; });
  // Applies with or without TIPO. A null LATIVO fails this test too, so it needs no COALESCE.
  core::AdicionarCondicaoSQL(filtro, "CP.LATIVO = 1");
  // The order is given by column position because a UNION's result no longer knows the alias CP; 2
  // is TDESCRICAO.
  return LinhaCondicaoPersonalizada() + filtro + core::MontarOrdenacaoSQL("2", false);
}

std::string TBD_CondicoesPagamento::SQLDescricaoCondicaoPagamento() {
  return "SELECT CP.TDESCRICAO FROM TCONDICOES_PAGAMENTO CP\r\n" +
         MontarFiltroParametros([](const Parametro& p) -> std::string {
           if (NomeParametro(p, "COND_PAGAMENTO")) return "CP.CHAVE = :COND_PAGAMENTO";
           // This key names a row of TCONDICAO_PAGAMENTO_DOCUMENTO, not a condition; the subquery
           // goes from that row to the condition it points to.
           if (NomeParametro(p, "COND_PAGAMENTO_DOC")) {
             return "CP.CHAVE IN (SELECT CPD.NCHCONDICAO_PAGAMENTO FROM TCONDICAO_PAGAMENTO_DOCUMENTO CPD"
                    " WHERE CPD.CHAVE = :COND_PAGAMENTO_DOC)";
           }
           return "";
         });
}

std::string TBD_CondicoesPagamento::SQLQuantidadeParcelas() {
  return "SELECT COUNT(*) FROM TPARCELAS_CONDICOES_PAGAMENTO WHERE NCHCONDICAO_PAGAMENTO = :COND_PAGAMENTO";
}

// Counts the instalments of each active condition that is not paid at sight, then takes the
// highest count. The LEFT JOIN keeps a condition without instalments, and COUNT(PCP.CHAVE) gives
// it 0: conditions with 3, 12 and 0 instalments answer 12. With no such condition at all, MAX
// answers null.
std::string TBD_CondicoesPagamento::SQLNumeroMaximoParcelas() {
  return "SELECT MAX(Q.PARCELAS) MAX_PARCELAS\r\n"
         "  FROM (SELECT COUNT(PCP.CHAVE) PARCELAS\r\n"
         "          FROM TCONDICOES_PAGAMENTO CP\r\n"
         "          LEFT JOIN TPARCELAS_CONDICOES_PAGAMENTO PCP ON PCP.NCHCONDICAO_PAGAMENTO = CP.CHAVE\r\n"
         "         WHERE COALESCE(CP.LATIVO, 0) = 1 AND COALESCE(CP.LAVISTA, 0) = 0\r\n"
         "         GROUP BY CP.CHAVE) Q";
}

std::string TBD_ParcelasCondicoesPagamento::SQLCadastro() {
  std::string sql = TBaseTabelasBD::SQLCadastro();
  // The restriction to one condition is optional: without the parameter the inherited text goes
  // back unchanged, with no ordering added here.
  if (!ParametrosSql().FindParam("COND_PAGAMENTO")) return sql;
  core::AdicionarCondicaoSQL(sql, "NCHCONDICAO_PAGAMENTO = :COND_PAGAMENTO");
  return sql + core::MontarOrdenacaoSQL("CHAVE", false);
}

// The caller supplies the new key. The copy stays in the same condition as its source, because
// NCHCONDICAO_PAGAMENTO is copied too.
std::string TBD_ParcelasCondicoesPagamento::SQLClonarParcela() {
  return "INSERT INTO TPARCELAS_CONDICOES_PAGAMENTO\r\n"
         "SELECT :NOVA_CHAVE, T.NTIPO_VENCIMENTO, T.NVENCIMENTO, T.NCHCONDICAO_PAGAMENTO\r\n"
         "  FROM TPARCELAS_CONDICOES_PAGAMENTO T WHERE T.CHAVE = :PARCELA_COND_PAGAMENTO";
}

// A condition paid at sight gives one row, even if instalments are stored for it, because both
// joins are switched off: null CHAVE, NCHTIPO_PAGAMENTO_AVISTA, due type 1 and 0 for NVENCIMENTO.
// Any other condition gives a row for each instalment that has a default payment type; the WHERE
// drops instalments without one.
std::string TBD_ParcelasCondicoesPagamento::SQLTipoPagamentoPadrao() {
  return "SELECT PCP.CHAVE,\r\n"
         "       CASE WHEN COALESCE(CP.LAVISTA, 0) = 1 THEN CP.NCHTIPO_PAGAMENTO_AVISTA"
         " ELSE TPCP.NCHTIPO_PAGAMENTO END TIPO_PAGAMENTO,\r\n"
         "       COALESCE(PCP.NTIPO_VENCIMENTO, 1) NTIPO_VENCIMENTO, COALESCE(PCP.NVENCIMENTO, 0) NVENCIMENTO\r\n"
         "  FROM TCONDICOES_PAGAMENTO CP\r\n"
         "  LEFT JOIN TPARCELAS_CONDICOES_PAGAMENTO PCP\r\n"
         "         ON PCP.NCHCONDICAO_PAGAMENTO = CP.CHAVE AND COALESCE(CP.LAVISTA, 0) = 0\r\n"
         "  LEFT JOIN TTIPOS_PAGAMENTO_CONDICOES TPCP\r\n"
         "         ON TPCP.NCHPARCELA_CONDICAO_PAGAMENTO = PCP.CHAVE AND COALESCE(CP.LAVISTA, 0) = 0\r\n"
         " WHERE CP.CHAVE = :COND_PAGAMENTO\r\n"
         "   AND (COALESCE(CP.LAVISTA, 0) = 1 OR COALESCE(TPCP.LPADRAO, 0) = 1)\r\n"
         " ORDER BY TPCP.CHAVE";
}

std::string TBD_TiposPagamentoCondicao::SQLCadastro() {
  std::string sql = TBaseTabelasBD::SQLCadastro();
  // Unlike the instalments' SQLCadastro, this restriction is unconditional, so
  // PARCELA_COND_PAGAMENTO must have a value whenever the text runs.
  core::AdicionarCondicaoSQL(sql, "NCHPARCELA_CONDICAO_PAGAMENTO = :PARCELA_COND_PAGAMENTO");
  return sql;
}

// LPADRAO is copied, so the new instalment keeps the same default type as its source. The first
// column gets NULL: no key is chosen here.
std::string TBD_TiposPagamentoCondicao::SQLClonarTiposPagamentoParcela() {
  return "INSERT INTO TTIPOS_PAGAMENTO_CONDICOES\r\n"
         "SELECT NULL, T.NCHTIPO_PAGAMENTO, T.LPADRAO, :NOVA_PARCELA_CONDICAO\r\n"
         "  FROM TTIPOS_PAGAMENTO_CONDICOES T WHERE T.NCHPARCELA_CONDICAO_PAGAMENTO = :PARCELA_COND_PAGAMENTO";
}

// The old default is cleared before the new one is set (ORDER BY): the
// unique index of one default per instalment is checked row by row.
std::string TBD_TiposPagamentoCondicao::SQLDefinirPadrao() {
  // One statement both clears and sets. With row 4 as default and 7 chosen, row 4 comes first and
  // becomes 0, then 7 becomes 1. A chosen key outside this instalment leaves it with no default.
  return "UPDATE TTIPOS_PAGAMENTO_CONDICOES\r\n"
         "   SET LPADRAO = CASE WHEN CHAVE = :TIPO_PGTO_CONDICAO THEN 1 ELSE 0 END\r\n"
         " WHERE NCHPARCELA_CONDICAO_PAGAMENTO = :PARCELA_COND_PAGAMENTO\r\n"
         " ORDER BY COALESCE(LPADRAO, 0) DESC";
}

std::string TBD_TiposPagamentoCondicao::SQLInserirTodosTiposPagamento() {
  Parametros& p = ParametrosSql();
  // The statement refers to the instalment under three names, so its key is read once and written
  // to each of them. Forgetting one would leave that subquery comparing with the wrong value.
  const std::int64_t parcela = p.ParamByName("PARCELA_COND_PAGAMENTO").value.AsInteger();
  p.ParamByName("PARCELA_COND_PAGAMENTO").SetInteger(parcela);
  p.ParamByName("PARCELA_COND_PAGAMENTO_2").SetInteger(parcela);
  p.ParamByName("PARCELA_COND_PAGAMENTO_3").SetInteger(parcela);
  p.ParamByName("TIPO_CONDICAO").SetInteger(p.ParamByName("TIPO").value.AsInteger());
  // Every row of the statement is judged against the instalment as it was
  // before it: only the first type in description order may become the
  // default, and only where the instalment had none.
  return "INSERT INTO TTIPOS_PAGAMENTO_CONDICOES (NCHPARCELA_CONDICAO_PAGAMENTO, NCHTIPO_PAGAMENTO, LPADRAO)\r\n"
         "SELECT :PARCELA_COND_PAGAMENTO, N.CHAVE,\r\n"
         "       CASE WHEN N.ORDEM = 1 AND NOT EXISTS (SELECT 1 FROM TTIPOS_PAGAMENTO_CONDICOES X\r\n"
         "                   WHERE X.NCHPARCELA_CONDICAO_PAGAMENTO = :PARCELA_COND_PAGAMENTO_2"
         " AND X.LPADRAO = 1)\r\n"
         "            THEN 1 ELSE 0 END\r\n"
         "  FROM (SELECT TP.CHAVE, ROW_NUMBER() OVER (ORDER BY TP.TDESCRICAO, TP.CHAVE) ORDEM\r\n"
         "          FROM TTIPOSPAGAMENTO TP\r\n"
         "         WHERE TP.LATIVO = 1 AND TP.NTIPO = :TIPO_CONDICAO\r\n"
         "           AND NOT EXISTS (SELECT 1 FROM TTIPOS_PAGAMENTO_CONDICOES Y\r\n"
         "                            WHERE Y.NCHPARCELA_CONDICAO_PAGAMENTO = :PARCELA_COND_PAGAMENTO_3"
         " AND Y.NCHTIPO_PAGAMENTO = TP.CHAVE)) N\r\n"
         " ORDER BY N.ORDEM";
}

// Meant for one pair of instalment and type: 0 says the type can still be added, anything higher
// that it is there.
std::string TBD_TiposPagamentoCondicao::SQLTipoPagamentoParcelaJaInserido() {
  return "SELECT COUNT(*) FROM TTIPOS_PAGAMENTO_CONDICOES\r\n"
         " WHERE NCHPARCELA_CONDICAO_PAGAMENTO = :PARCELA_COND_PAGAMENTO AND NCHTIPO_PAGAMENTO = :TIPO_PAGAMENTO";
}

void TBD_CondicoesPagamento::Registrar(core::RegistroTabelas& registro) {
  using C = TBD_CondicoesPagamento;
  // Only the texts this class adds are named; SQLPesquisa overrides a base method and is not
  // listed. The string, not the method's name, is the registered name, so the two can be changed
  // separately.
  registro.Registrar<C>()
      .Sql("SQLListaCondicoesPagamento", &C::SQLListaCondicoesPagamento)
      .Sql("SQLDescricaoCondicaoPagamento", &C::SQLDescricaoCondicaoPagamento)
      .Sql("SQLQuantidadeParcelas", &C::SQLQuantidadeParcelas)
      .Sql("SQLNumeroMaximoParcelas", &C::SQLNumeroMaximoParcelas);
}

void TBD_ParcelasCondicoesPagamento::Registrar(core::RegistroTabelas& registro) {
  using P = TBD_ParcelasCondicoesPagamento;
  registro.Registrar<P>()
      .Sql("SQLClonarParcela", &P::SQLClonarParcela)
      .Sql("SQLTipoPagamentoPadrao", &P::SQLTipoPagamentoPadrao);
}

void TBD_TiposPagamentoCondicao::Registrar(core::RegistroTabelas& registro) {
  using T = TBD_TiposPagamentoCondicao;
  registro.Registrar<T>()
      .Sql("SQLClonarTiposPagamentoParcela", &T::SQLClonarTiposPagamentoParcela)
      .Sql("SQLDefinirPadrao", &T::SQLDefinirPadrao)
      .Sql("SQLInserirTodosTiposPagamento", &T::SQLInserirTodosTiposPagamento)
      .Sql("SQLTipoPagamentoParcelaJaInserido", &T::SQLTipoPagamentoParcelaJaInserido);
}

void TBD_PermissoesCondicaoPagamento::Registrar(core::RegistroTabelas& registro) {
  // Who may use a condition is a right like the others.
  registro.Registrar<TBD_PermissoesCondicaoPagamento>().EscritaReservada();
}

}  // namespace kvt::finance
