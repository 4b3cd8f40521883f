/*
 * Builds the SQL that reads commission closings back and lists the commissions still to be paid or
 * reported. Each query method first settles the types of the parameters the caller left in
 * ParametrosSql(), then returns text that names them; nothing is executed here. The fleet lists
 * share ParametrosListaFrota and count in whole days, while the sales-order lists share
 * ComissaoLinhasPedido and count in exact moments. The Registrar methods publish both table
 * classes and mark their tables as state that FecharComissao writes.
 */
#include "finance/commissions/fechamento_comissao.h"

#include "core/enums/tipos.h"
#include "core/enums/tipos_funcionario.h"
#include "core/params/parametros_sql.h"
#include "core/sql/montagem_sql.h"
#include "core/tables/colunas_estado.h"
#include "core/tables/registro_tabelas.h"
#include "finance/commissions/comissoes.h"

namespace kvt::finance {

using core::NomeParametro;
using core::Parametro;

namespace {

// Shared by SQLPesquisa and SQLRelatorioComissaoFrota, which append their own filter, so the text
// has to stop after the join and end in a line break. The LEFT JOIN gives one row per detail and
// still returns a closing without details, with the DC columns null.
constexpr const char* kFechamentoComDetalhes =
    "SELECT FC.CHAVE, FC.DDATA_FECHAMENTO, DC.NORIGEM_DOCUMENTO, DC.NCHAVE_DOCUMENTO, DC.DDATA_COMISSAO,\r\n"
    "       DC.NVALOR_BASE, DC.NVALOR_COMISSAO\r\n"
    "  FROM TFECHAMENTO_COMISSAO FC\r\n"
    "  LEFT JOIN TDETALHES_COMISSAO DC ON DC.NCHFECHAMENTO_COMISSAO = FC.CHAVE\r\n";

// The parameters of the fleet lists: whole days, and no employee filter
// (0) when none is given.
void ParametrosListaFrota(core::Parametros& p) {
  core::RedefinirInteiros(p, {"EMPRESA", "FUNCIONARIO"});
  for (Parametro& param : p) {
    if (param.IsNull()) continue;
    if (NomeParametro(param, "DATA_INI") || NomeParametro(param, "DATA_FIM")) {
      // The time of day is dropped because several queries test for dates below DATA_FIM + 1. With
      // 31 March 14:30 left as it is, that limit would be 1 April 14:30 and trips of the following
      // morning would slip in.
      param.SetDate(param.value.AsDateTime());
    }
  }
  // ParamByName adds a parameter that is missing, so FindParam has to ask first or a given
  // employee would be overwritten with 0. It stays outside the loop because adding to the list
  // while iterating over it is not sound.
  if (!p.FindParam("FUNCIONARIO")) p.ParamByName("FUNCIONARIO").SetInteger(0);
}

}  // namespace

std::string TBD_FechamentoComissao::SQLPesquisa() {
  core::RedefinirInteiros(ParametrosSql(), {"CHAVE_FECHAMENTO"});
  // CHAVE_FECHAMENTO is the one parameter given a condition of its own here. A new search filter
  // needs its condition added in this function, written with the FC or DC alias of the shared
  // SELECT.
  return kFechamentoComDetalhes + MontarFiltroParametros(MontarFiltroPesquisa(), [](const Parametro& p) {
           return std::string(NomeParametro(p, "CHAVE_FECHAMENTO") ? "FC.CHAVE = :CHAVE_FECHAMENTO" : "");
         });
}

// Lists one closing's details in date order. Because of the LEFT JOIN in the shared text, a
// closing without details still yields one row carrying its date.
std::string TBD_FechamentoComissao::SQLRelatorioComissaoFrota() {
  core::RedefinirInteiros(ParametrosSql(), {"CHAVE_FECHAMENTO"});
  return std::string(kFechamentoComDetalhes) + " WHERE FC.CHAVE = :CHAVE_FECHAMENTO\r\n ORDER BY DC.DDATA_COMISSAO";
}

// Uses an inner join, so a closing without details gives no row at all, unlike the detailed
// report. Details of origins 3, 3 and 6 with commissions 10, 20 and 5 become two rows, 30 and 5. A
// summed row has no single commission date, so the closing date is repeated under the name
// DDATA_COMISSAO.
std::string TBD_FechamentoComissao::SQLRelatorioComissaoSimplificadoFrota() {
  core::RedefinirInteiros(ParametrosSql(), {"CHAVE_FECHAMENTO"});
  return "SELECT FC.DDATA_FECHAMENTO, FC.DDATA_FECHAMENTO DDATA_COMISSAO, DC.NORIGEM_DOCUMENTO,\r\n"
         "       SUM(DC.NVALOR_BASE) NVALOR_BASE, SUM(DC.NVALOR_COMISSAO) NVALOR_COMISSAO\r\n"
         "  FROM TFECHAMENTO_COMISSAO FC\r\n"
         "  JOIN TDETALHES_COMISSAO DC ON DC.NCHFECHAMENTO_COMISSAO = FC.CHAVE\r\n"
         " WHERE FC.CHAVE = :CHAVE_FECHAMENTO\r\n"
         " GROUP BY FC.DDATA_FECHAMENTO, DC.NORIGEM_DOCUMENTO";
}

// The procedure takes its arguments by position, so their order in the text matters. CHAVE in the
// ORDER BY keeps postings of the same day in a stable order.
std::string TBD_FechamentoComissao::SQLComissaoCaptacaoFrota() {
  ParametrosListaFrota(ParametrosSql());
  return "SELECT CHAVE, TIPO, DATA, VALOR_BASE, PERCENTUAL_COMISSAO, VALOR_COMISSAO\r\n"
         "  FROM PRC_FROTA_COMISSAO_CAPTACAO(:EMPRESA, :DATA_INI, :DATA_FIM, :FUNCIONARIO)\r\n"
         " ORDER BY DATA, CHAVE";
}

// Returns the same six columns as SQLComissaoCaptacaoFrota and SQLComissaoFixaMotorista, so keep
// the three lists in step when a column changes.
std::string TBD_FechamentoComissao::SQLComissaoFixa() {
  ParametrosListaFrota(ParametrosSql());
  return "SELECT CHAVE, TIPO, DATA, VALOR_BASE, PERCENTUAL_COMISSAO, VALOR_COMISSAO\r\n"
         "  FROM PRC_COMISSOES_SUPERV_MOTORISTAS(:EMPRESA, :DATA_INI, :DATA_FIM, :FUNCIONARIO)\r\n"
         " ORDER BY DATA, CHAVE";
}

// The percentage is part of the grouping, so an employee paid at two rates gets two rows: 1000 at
// 2% and 500 at 3% come out as 20 and 15, not as one mixed line.
std::string TBD_FechamentoComissao::SQLRelatorioComissaoCaptacoaFrota() {
  ParametrosListaFrota(ParametrosSql());
  return "SELECT NCHFUNCIONARIO, TDESCRICAO_FUNCIONARIO, SUM(VALOR_BASE) VALOR_BASE,\r\n"
         "       PERCENTUAL_COMISSAO PERC_COMISSAO, SUM(VALOR_COMISSAO) VALOR_COMISSAO\r\n"
         "  FROM PRC_FROTA_COMISSAO_CAPTACAO(:EMPRESA, :DATA_INI, :DATA_FIM, :FUNCIONARIO)\r\n"
         " GROUP BY NCHFUNCIONARIO, TDESCRICAO_FUNCIONARIO, PERCENTUAL_COMISSAO\r\n"
         " ORDER BY TDESCRICAO_FUNCIONARIO";
}

std::string TBD_FechamentoComissao::SQLComissaoFixaMotorista() {
  ParametrosListaFrota(ParametrosSql());
  // The inner SELECT names the trip value and the percentage so that the outer one can multiply
  // them: 2000 at 5% gives 100. The joins are inner, so a driver whose job role has no kind 5 rule
  // gets no rows, while a rule with a null percentage lists the trips with commission 0. DATA_FIM
  // + 1 with "<" takes in the whole last day, whatever the time stored in DDATA_INICIAL.
  return std::string(
             "SELECT T.CHAVE, 5 TIPO, T.DATA, T.VALOR_BASE, T.PERCENTUAL_COMISSAO,\r\n"
             "       T.VALOR_BASE * T.PERCENTUAL_COMISSAO / 100 VALOR_COMISSAO\r\n"
             "  FROM (SELECT LF.CHAVE, LF.DDATA_INICIAL DATA, ") +
         kValorLiquidoViagem +
         " VALOR_BASE,\r\n"
         "               COALESCE(CC.NPERC_FIXO_COMISSAO, 0) PERCENTUAL_COMISSAO\r\n"
         "          FROM TLANCAMENTO_FROTA LF\r\n"
         "          JOIN TENTIDADES E ON E.CHAVE = LF.NCHFUNCIONARIO\r\n"
         "          JOIN TCOMISSOES_CARGOS CC ON CC.NCHCARGO_FUNCIONARIO = E.NCHCARGO_FUNCIONARIO AND CC.NTIPOCOMISSAO "
         "= 5\r\n"
         "         WHERE LF.NCHFUNCIONARIO = :FUNCIONARIO\r\n"
         "           AND LF.DDATA_INICIAL >= :DATA_INI AND LF.DDATA_INICIAL < :DATA_FIM + 1) T\r\n"
         " ORDER BY T.DATA, T.CHAVE";
}

std::string TBD_FechamentoComissao::SQLRelatorioComissaoFixa() {
  ParametrosListaFrota(ParametrosSql());
  // The CROSS JOIN is deliberate in effect: trips are not tied to S, so each person whose role has
  // a kind 2 rule is credited with the same total. Trips of 1000 and 3000 at 2% give each of them
  // a base of 4000 and a commission of 80. The percentage repeats on each joined trip, so AVG
  // hands it back without adding it to the GROUP BY. With no trip left in the period the product
  // is empty and nobody is listed.
  return std::string(
             "SELECT S.CHAVE, S.TDESCRICAO, SUM(T.VALOR_BASE) VALOR_BASE, AVG(CC.NPERC_FIXO_COMISSAO) "
             "PERCENTUAL_COMISSAO,\r\n"
             "       SUM(T.VALOR_BASE * COALESCE(CC.NPERC_FIXO_COMISSAO, 0) / 100) VALOR_COMISSAO\r\n"
             "  FROM TENTIDADES S\r\n"
             "  JOIN TCOMISSOES_CARGOS CC ON CC.NCHCARGO_FUNCIONARIO = S.NCHCARGO_FUNCIONARIO AND CC.NTIPOCOMISSAO = "
             "2\r\n"
             "  CROSS JOIN (SELECT ") +
         kValorLiquidoViagem +
         " VALOR_BASE\r\n"
         "          FROM TLANCAMENTO_FROTA LF\r\n"
         "         WHERE (LF.LLANCADO_FINANCEIRO = 'T' OR LF.LVIAGEM_TERCEIRO = 1)\r\n"
         "           AND LF.DDATA_INICIAL >= :DATA_INI AND LF.DDATA_INICIAL < :DATA_FIM + 1\r\n"
         "           AND NOT EXISTS (SELECT 1 FROM TDETALHES_COMISSAO DC\r\n"
         "                            WHERE DC.NORIGEM_DOCUMENTO = 3 AND DC.NCHAVE_DOCUMENTO = LF.CHAVE)) T\r\n"
         " GROUP BY S.CHAVE, S.TDESCRICAO\r\n"
         " ORDER BY S.TDESCRICAO";
}

std::string TBD_FechamentoComissao::SQLRelatorioComissaoFixaMotorista() {
  ParametrosListaFrota(ParametrosSql());
  // Here the trips are joined to their own driver, and trips already in a closing are counted too.
  // The sum is taken first and the percentage applied afterwards, which is why the percentage must
  // stand in the GROUP BY. The two trip flags are stored differently, one as the text 'T' and the
  // other as the number 1.
  return std::string(
             "SELECT E.CHAVE NCHFUNCIONARIO, E.TDESCRICAO, SUM(T.VALOR_BASE) VALOR_BASE,\r\n"
             "       COALESCE(CC.NPERC_FIXO_COMISSAO, 0) PERC_COMISSAO,\r\n"
             "       SUM(T.VALOR_BASE) * COALESCE(CC.NPERC_FIXO_COMISSAO, 0) / 100.00 VALOR_COMISSAO\r\n"
             "  FROM TENTIDADES E\r\n"
             "  JOIN TCOMISSOES_CARGOS CC ON CC.NCHCARGO_FUNCIONARIO = E.NCHCARGO_FUNCIONARIO AND CC.NTIPOCOMISSAO = "
             "5\r\n"
             "  JOIN (SELECT LF.NCHFUNCIONARIO, ") +
         kValorLiquidoViagem +
         " VALOR_BASE\r\n"
         "          FROM TLANCAMENTO_FROTA LF\r\n"
         "         WHERE (LF.LLANCADO_FINANCEIRO = 'T' OR LF.LVIAGEM_TERCEIRO = 1)\r\n"
         "           AND LF.DDATA_INICIAL >= :DATA_INI AND LF.DDATA_INICIAL < :DATA_FIM + 1) T\r\n"
         "    ON T.NCHFUNCIONARIO = E.CHAVE\r\n"
         " GROUP BY E.CHAVE, E.TDESCRICAO, CC.NPERC_FIXO_COMISSAO\r\n"
         " ORDER BY E.TDESCRICAO";
}

namespace {

// The commission of sales-order lines (items or services) sold or executed
// by the employee: finished orders of the company in the period (moments,
// not whole days) that no closing pays yet. `linhas` is the line table,
// `pessoas` the join that ties a line's order to the employee, and
// `tipoComissao` the job role's commission kind.
std::string ComissaoLinhasPedido(core::Parametros& p, const char* linhas, const std::string& pessoas,
                                 int tipoComissao) {
  core::RedefinirInteiros(p, {"EMPRESA", "FUNCIONARIO"});
  for (Parametro& param : p) {
    if (!param.IsNull() && (NomeParametro(param, "DATA_INI") || NomeParametro(param, "DATA_FIM"))) {
      // The time of day is kept, since BETWEEN includes both ends as moments. A DATA_FIM of 31
      // March 00:00 leaves out an order made that afternoon, so the caller has to send the closing
      // hour.
      param.SetDateTime(param.value.AsDateTime());
    }
  }
  // `pessoas` is inserted after the line table so that it may refer to both P and L, and it must
  // end in a line break because another JOIN follows. The employee E is joined only to reach the
  // job role's rule: without a rule of this kind the list is empty, and with a null percentage the
  // lines appear with commission 0. A line of 250 at 4% yields 10.
  return std::string("SELECT ") + std::to_string(core::tdPedidoVenda) +
         " TIPO, P.CHAVE, L.TDESCRICAO DESCRICAO, P.DDHPEDIDO_VENDA DATA_HORA, L.NVALOR_TOTAL VALOR_BASE,\r\n"
         "       COALESCE(CC.NPERC_FIXO_COMISSAO, 0) PERCENTUAL_COMISSAO,\r\n"
         "       L.NVALOR_TOTAL * COALESCE(CC.NPERC_FIXO_COMISSAO, 0) / 100 VALOR_COMISSAO\r\n"
         "  FROM TPEDIDO_VENDA P\r\n"
         "  JOIN " +
         linhas + " L ON L.NCHPEDIDO_VENDA = P.CHAVE\r\n" + pessoas +
         "  JOIN TENTIDADES E ON E.CHAVE = :FUNCIONARIO\r\n"
         "  JOIN TCOMISSOES_CARGOS CC ON CC.NCHCARGO_FUNCIONARIO = E.NCHCARGO_FUNCIONARIO AND CC.NTIPOCOMISSAO = " +
         std::to_string(tipoComissao) +
         "\r\n"
         " WHERE P.NCHEMPRESA = :EMPRESA AND P.LVENDA_FINALIZADA = 1\r\n"
         "   AND P.DDHPEDIDO_VENDA BETWEEN :DATA_INI AND :DATA_FIM\r\n"
         "   AND NOT EXISTS (SELECT 1 FROM TDETALHES_COMISSAO DC\r\n"
         "                    WHERE DC.NORIGEM_DOCUMENTO = " +
         std::to_string(core::tdPedidoVenda) +
         " AND DC.NCHAVE_DOCUMENTO = P.CHAVE)\r\n"
         " ORDER BY P.DDHPEDIDO_VENDA, P.CHAVE, L.CHAVE";
}

}  // namespace

// The seller is tied to the order, not to the line, so a seller of the order is credited with all
// of its items.
std::string TBD_FechamentoComissao::SQLComissaoProdutos() {
  return ComissaoLinhasPedido(
      ParametrosSql(), "TITENS_PEDIDO_VENDA",
      "  JOIN TVENDEDORES_DOCUMENTO VD ON VD.NORIGEM_DOCUMENTO = " + std::to_string(core::tdPedidoVenda) +
          " AND VD.NDOCUMENTO = P.CHAVE AND VD.NCHVENDEDOR = :FUNCIONARIO\r\n",
      core::tccPercentualProdutos);
}

// The executor is tied to the single line through L.CHAVE, so in an order with several services
// the employee sees only those they executed.
std::string TBD_FechamentoComissao::SQLComissaoServicos() {
  return ComissaoLinhasPedido(
      ParametrosSql(), "TSERVICOS_PEDIDO_VENDA",
      "  JOIN TEXECUTORES_SERVICO ES ON ES.NORIGEM_DOCUMENTO = " + std::to_string(core::tdPedidoVenda) +
          " AND ES.NCHSERVICO_DOCUMENTO = L.CHAVE AND ES.NCHENTIDADE_SERVICO = :FUNCIONARIO\r\n",
      core::tccPercentualServicos);
}

std::string TBD_DetalhesFechamentoComissao::SQLPesquisa() {
  core::RedefinirInteiros(ParametrosSql(), {"CHAVE_FECHAMENTO"});
  return "SELECT DC.NORIGEM_DOCUMENTO, DC.NCHAVE_DOCUMENTO, DC.DDATA_COMISSAO, DC.NVALOR_BASE, DC.NVALOR_COMISSAO,\r\n"
         "       DC.NCHFECHAMENTO_COMISSAO\r\n"
         "  FROM TDETALHES_COMISSAO DC\r\n" +
         MontarFiltroParametros(MontarFiltroPesquisa(), [](const Parametro& p) {
           return std::string(NomeParametro(p, "CHAVE_FECHAMENTO") ? "DC.NCHFECHAMENTO_COMISSAO = :CHAVE_FECHAMENTO"
                                                                   : "");
         });
}

void TBD_FechamentoComissao::Registrar(core::RegistroTabelas& registro) {
  using F = TBD_FechamentoComissao;
  // A closing is its payable's record; undone by DesfazerLancamentoFinanceiro.
  core::RegistrarTabelaEstado(F::kTabela, "FecharComissao");
  // These texts are the names callers use to reach a query, in the "Class.Method" form seen in
  // UpdateFecharComissao. The compiler does not check them against their users, so renaming one
  // breaks its callers only at run time.
  registro.Registrar<F>()
      .Sql("SQLRelatorioComissaoFrota", &F::SQLRelatorioComissaoFrota)
      .Sql("SQLRelatorioComissaoSimplificadoFrota", &F::SQLRelatorioComissaoSimplificadoFrota)
      .Sql("SQLComissaoCaptacaoFrota", &F::SQLComissaoCaptacaoFrota)
      .Sql("SQLComissaoFixa", &F::SQLComissaoFixa)
      .Sql("SQLComissaoProdutos", &F::SQLComissaoProdutos)
      .Sql("SQLComissaoServicos", &F::SQLComissaoServicos)
      .Sql("SQLRelatorioComissaoCaptacoaFrota", &F::SQLRelatorioComissaoCaptacoaFrota)
      .Sql("SQLComissaoFixaMotorista", &F::SQLComissaoFixaMotorista)
      .Sql("SQLRelatorioComissaoFixa", &F::SQLRelatorioComissaoFixa)
      .Sql("SQLRelatorioComissaoFixaMotorista", &F::SQLRelatorioComissaoFixaMotorista);
}

void TBD_DetalhesFechamentoComissao::Registrar(core::RegistroTabelas& registro) {
  // The details carry the same owner as the closings, which is why both are written inside one
  // core::EscritaDeEstado scope.
  core::RegistrarTabelaEstado(kTabela, "FecharComissao");
  registro.Registrar<TBD_DetalhesFechamentoComissao>();
}

}  // namespace kvt::finance
