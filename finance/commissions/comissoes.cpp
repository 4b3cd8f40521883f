/*
 * Builds the SQL text for commissions: the value due on a base amount, the trips and one-off
 * commissions of an employee that are still to be closed, and the account group of a job's
 * commission type. Values come from the stored procedure PRC_COMISSAO_FAIXA, and both lists of
 * open documents require a row for the employee's job in TCOMISSOES_CARGOS. A one-off commission
 * is listed while it has no closing key, leaves the list once that key is set and returns when the
 * closing is undone.
 */
#include "finance/commissions/comissoes.h"

#include "core/context/request_context.h"
#include "core/errors/excecoes_web_service.h"
#include "core/params/parametros_sql.h"
#include "core/sql/montagem_sql.h"
#include "core/tables/registro_tabelas.h"

namespace kvt::finance {

// MAX makes the answer exactly one row, with a null value when the procedure yields none, so a
// caller has to expect null but not an empty result.
std::string TBD_FaixaComissao::SQLObterValorComissao() {
  return "SELECT MAX(NVALOR_COMISSAO) NVALOR_COMISSAO FROM PRC_COMISSAO_FAIXA(:VALOR_BASE, :FATOR_FAIXA)";
}

std::string TBD_FaixaComissao::SQLComissaoFaixa() {
  core::Parametros& p = ParametrosSql();
  core::RedefinirInteiros(p, {"FUNCIONARIO"});
  core::RedefinirDatas(p, {"DATA_INI", "DATA_FIM"});
  // The inner select computes VALOR_BASE once and names it, so that the outer one can hand it to
  // the procedure. EXISTS keeps a trip from appearing twice when the job has several rows of type
  // 1. The 3 returned as TIPO is the same 3 passed to DOCUMENTO_COMISSAO_FECHADO, so the two must
  // change together. The period is half-open: for 1 to 31 March, a trip starting on the 31st at
  // 18:00 is in and one at midnight on 1 April is out.
  return std::string(
             "SELECT T.CHAVE, 3 TIPO, T.DATA, T.VALOR_PEDAGIO, T.VALOR_BASE,\r\n"
             "       (SELECT MAX(B.NVALOR_COMISSAO) FROM PRC_COMISSAO_FAIXA(T.VALOR_BASE, 1) B) VALOR_COMISSAO\r\n"
             "  FROM (SELECT LF.CHAVE, LF.DDATA_INICIAL DATA, COALESCE(LF.NVALOR_PEDAGIO, 0) VALOR_PEDAGIO,\r\n"
             "               ") +
         kValorLiquidoViagem +
         " VALOR_BASE\r\n"
         "          FROM TLANCAMENTO_FROTA LF\r\n"
         "          JOIN TENTIDADES E ON E.CHAVE = LF.NCHFUNCIONARIO\r\n"
         "         WHERE LF.NCHFUNCIONARIO = :FUNCIONARIO AND LF.LLANCADO_FINANCEIRO = 'T'\r\n"
         "           AND LF.DDATA_INICIAL >= :DATA_INI AND LF.DDATA_INICIAL < :DATA_FIM + 1\r\n"
         "           AND EXISTS (SELECT 1 FROM TCOMISSOES_CARGOS CC\r\n"
         "                        WHERE CC.NCHCARGO_FUNCIONARIO = E.NCHCARGO_FUNCIONARIO AND CC.NTIPOCOMISSAO = 1)\r\n"
         "           AND DOCUMENTO_COMISSAO_FECHADO(3, LF.CHAVE, LF.NCHFUNCIONARIO, 1) = 0) T\r\n"
         " ORDER BY T.DATA, T.CHAVE";
}

std::string TBD_FaixaComissao::SQLComissoesPorFaixaMotoristas() {
  core::Parametros& p = ParametrosSql();
  core::RedefinirInteiros(p, {"EMPRESA", "FUNCIONARIO"});
  core::RedefinirDatas(p, {"DATA_INI", "DATA_FIM"});
  // The text names :FUNCIONARIO in every case, so a request without an employee needs a value for
  // it and passes 0; one that was sent is left alone.
  if (!p.FindParam("FUNCIONARIO")) p.ParamByName("FUNCIONARIO").SetInteger(0);
  return "SELECT * FROM PRC_COMISSOES_MOTORISTAS(:EMPRESA, :DATA_INI, :DATA_FIM, :FUNCIONARIO)\r\n"
         " ORDER BY TDESCRICAO_FUNCIONARIO";
}

std::string TBD_ComissoesCargos::SQLCadastro() {
  core::RedefinirInteiros(ParametrosSql(), {"CHAVE", "CARGO"});
  std::string filtro = MontarFiltroCadastro();
  // Narrows whatever filter the base class built, so CHAVE and CARGO can be combined.
  if (ParametrosSql().FindParam("CARGO")) core::AdicionarCondicaoSQL(filtro, "NCHCARGO_FUNCIONARIO = :CARGO");
  return MontarSelect("*") + filtro;
}

// A job without this commission type gives no row. Type 1 is the one the trip list demands, type 4
// the one-off list.
std::string TBD_ComissoesCargos::SQLGrupoConta() {
  core::RedefinirInteiros(ParametrosSql(), {"CARGO", "TIPO_COMISSAO"});
  return "SELECT NCHGRUPO_CONTA FROM TCOMISSOES_CARGOS\r\n"
         " WHERE NCHCARGO_FUNCIONARIO = :CARGO AND NTIPOCOMISSAO = :TIPO_COMISSAO";
}

std::string TBD_ComissoesAvulsas::SQLPesquisa() {
  std::string filtro = MontarFiltroPesquisa().ComWhere();
  if (core::ParametroVerdadeiro(ParametrosSql(), "NAO_AUTORIZADAS")) {
    // COALESCE counts a commission whose flag was never set as not authorised; a plain comparison
    // with 0 would skip the null ones. This agrees with the AUTORIZADA column, where null also
    // shows as 'Não'.
    core::AdicionarCondicaoSQL(filtro, "COALESCE(CA.LAUTORIZADO, 0) = 0");
  }
  return "SELECT CA.CHAVE, E.TDESCRICAO, CA.DDATA_COMISSAO, CA.NVALOR_COMISSAO,\r\n"
         "       IIF(CA.LAUTORIZADO = 1, 'Sim', 'Não') AUTORIZADA\r\n"
         "  FROM TCOMISSOES_AVULSAS CA\r\n"
         "  LEFT JOIN TENTIDADES E ON E.CHAVE = CA.NCHFUNCIONARIO\r\n" +
         filtro;
}

std::string TBD_ComissoesAvulsas::SQLComissoesAvulsasFaixa() {
  core::Parametros& p = ParametrosSql();
  core::RedefinirInteiros(p, {"EMPRESA", "FUNCIONARIO"});
  // Only a flag of exactly 1 passes, so null and 0 both stay out. The recorded amount serves as
  // the base, and the procedure, called with factor 1, gives the commission on it. The CAST makes
  // the constant percentage a floating-point column, where a bare 0 would be an integer one. As in
  // the trip list, DATA_FIM + 1 with a strict comparison takes in the whole last day.
  core::RedefinirDatas(p, {"DATA_INI", "DATA_FIM"});
  // A one-off commission already closed is not offered again.
  return "SELECT CA.CHAVE, 6 TIPO, CA.DDATA_COMISSAO DATA, CA.NVALOR_COMISSAO VALOR_BASE,\r\n"
         "       CAST(0 AS DOUBLE PRECISION) PERCENTUAL_COMISSAO,\r\n"
         "       (SELECT MAX(F.NVALOR_COMISSAO) FROM PRC_COMISSAO_FAIXA(CA.NVALOR_COMISSAO, 1) F) VALOR_COMISSAO\r\n"
         "  FROM TCOMISSOES_AVULSAS CA\r\n"
         "  JOIN TENTIDADES E ON E.CHAVE = CA.NCHFUNCIONARIO\r\n"
         " WHERE CA.NCHEMPRESA = :EMPRESA AND CA.NCHFUNCIONARIO = :FUNCIONARIO\r\n"
         "   AND CA.LAUTORIZADO = 1 AND CA.NCHFECHAMENTO_COMISSAO IS NULL\r\n"
         "   AND CA.DDATA_COMISSAO >= :DATA_INI AND CA.DDATA_COMISSAO < :DATA_FIM + 1\r\n"
         "   AND EXISTS (SELECT 1 FROM TCOMISSOES_CARGOS CC WHERE CC.NCHCARGO_FUNCIONARIO = E.NCHCARGO_FUNCIONARIO\r\n"
         "                  AND CC.NTIPOCOMISSAO = 4)\r\n"
         " ORDER BY CA.DDATA_COMISSAO";
}

std::string TBD_ComissoesAvulsas::SQLFecharComissaoAvulsa() {
  core::RedefinirInteiros(ParametrosSql(), {"FECHAMENTO", "COMISSAO_AVULSA"});
  // Setting the closing key is what removes the row from SQLComissoesAvulsasFaixa. The statement
  // tests neither authorisation nor an earlier closing, so the key should come from that list.
  return "UPDATE TCOMISSOES_AVULSAS SET NCHFECHAMENTO_COMISSAO = :FECHAMENTO WHERE CHAVE = :COMISSAO_AVULSA";
}

std::string TBD_ComissoesAvulsas::SQLDesfazerFechamentoComissaoAvulsa() {
  core::RedefinirInteiros(ParametrosSql(), {"FECHAMENTO"});
  // The rows are found through the closing's detail records, so this must run before those are
  // deleted; afterwards the subselect is empty and nothing is reopened. Origin 6 is the TIPO the
  // one-off list returns: without it, a trip with key 40 in the same closing would also reopen
  // one-off commission 40.
  return "UPDATE TCOMISSOES_AVULSAS SET NCHFECHAMENTO_COMISSAO = NULL\r\n"
         " WHERE CHAVE IN (SELECT DC.NCHAVE_DOCUMENTO FROM TDETALHES_COMISSAO DC\r\n"
         "                  WHERE DC.NCHFECHAMENTO_COMISSAO = :FECHAMENTO AND DC.NORIGEM_DOCUMENTO = 6)";
}

void TBD_FaixaComissao::Registrar(core::RegistroTabelas& registro) {
  using F = TBD_FaixaComissao;
  registro.Registrar<F>()
      .Sql("SQLObterValorComissao", &F::SQLObterValorComissao)
      .Sql("SQLComissaoFaixa", &F::SQLComissaoFaixa)
      .Sql("SQLComissoesPorFaixaMotoristas", &F::SQLComissoesPorFaixaMotoristas);
}

void TBD_ComissoesCargos::Registrar(core::RegistroTabelas& registro) {
  registro.Registrar<TBD_ComissoesCargos>().Sql("SQLGrupoConta", &TBD_ComissoesCargos::SQLGrupoConta);
}

void TBD_ComissoesAvulsas::Registrar(core::RegistroTabelas& registro) {
  using A = TBD_ComissoesAvulsas;
  // The three names follow a one-off commission through its life: offered, closed, reopened.
  registro.Registrar<A>()
      .Sql("SQLComissoesAvulsasFaixa", &A::SQLComissoesAvulsasFaixa)
      .Sql("SQLFecharComissaoAvulsa", &A::SQLFecharComissaoAvulsa)
      .Sql("SQLDesfazerFechamentoComissaoAvulsa", &A::SQLDesfazerFechamentoComissaoAvulsa);
}

}  // namespace kvt::finance
