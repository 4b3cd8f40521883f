/*
 * Builds the SQL that counts an employee's warnings towards a suspension, prints a warning or a
 * suspension, and lists reasons and articles. The methods return query text and do not run it;
 * those whose text has named parameters first declare them in ParametrosSql(). Both printed forms
 * come from one shared query that takes extra columns and an extra condition. Each Registrar ties
 * a query name to the method that builds it, so a new query has to be added there as well.
 */
#include "people/timeclock/advertencias.h"

#include "core/context/request_context.h"
#include "core/tables/registro_tabelas.h"
#include "people/timeclock/cargos.h"
#include "people/timeclock/parametros_ponto.h"

namespace kvt::people {
namespace {

// The printed warning: the employee with the address of the default
// address row, the company with its own address and city, the reason and
// the month's name.
std::string RelatorioAdvertencia(std::string_view colunasExtras, std::string_view condicaoExtra) {
  // The extra columns land right after ANO and so must begin with a comma; the extra condition
  // lands after the WHERE test and must begin with AND. Both may use the aliases A, E, M, EMP, C
  // and EE. The inner joins mean that a warning whose company has no city gives no row, while an
  // employee without a default address still prints. A warning dated 5 March 2026 gives DIA 5, ANO
  // 2026 and, as MES, the text of item 3 of TMeses.
  return "SELECT E.TDESCRICAO NOME_FUNCIONARIO, E.TCPF_CNPJ CPF_FUNCIONARIO,\r\n"
         "       (SELECT P.ENDERECO FROM PRC_ENDERECO(EE.NTIPO_LOGRADOURO, EE.TLOGRADOURO, EE.TNUMERO,\r\n"
         "                                             EE.TCOMPLEMENTO, EE.NCHBAIRRO) P) ENDERECO_FUNCIONARIO,\r\n"
         "       EMP.TDESCRICAO NOME_EMPRESA, EMP.TCNPJ CNPJ_EMPRESA,\r\n"
         "       (SELECT P.ENDERECO FROM PRC_ENDERECO(EMP.NTIPOENDERECO, EMP.TLOGRADOURO, EMP.TNUMERO,\r\n"
         "                                             EMP.TCOMPLEMENTO, EMP.NCHBAIRRO) P) ENDERECO_EMPRESA,\r\n"
         "       M.TDESCRICAO MOTIVO, M.TADVERTIDO_QUANTO, A.DDATA_INICIO_INFRACAO, A.DDATA_FIM_INFRACAO,\r\n"
         "       A.NHORA_INFRACAO, M.TFATO_GERADOR, C.TDESCRICAO CIDADE,\r\n"
         "       EXTRACT(DAY FROM A.DDATA_ADVERTENCIA) DIA,\r\n"
         "       (SELECT TF.TDESCRICAO FROM TTABELAS_FIXAS TF\r\n"
         "         WHERE TF.TTABELA = 'TMeses' AND TF.IINDICE_ITEM = EXTRACT(MONTH FROM A.DDATA_ADVERTENCIA)) MES,\r\n"
         "       EXTRACT(YEAR FROM A.DDATA_ADVERTENCIA) ANO" +
         std::string(colunasExtras) +
         "\r\n"
         "  FROM TADVERTENCIAS_FUNC A\r\n"
         " INNER JOIN TENTIDADES E ON E.CHAVE = A.NCHFUNCIONARIO\r\n"
         " INNER JOIN TMOTIVOS_ADVERTENCIA M ON M.CHAVE = A.NCHMOTIVO_ADVERTENCIA\r\n"
         " INNER JOIN TEMPRESAS EMP ON EMP.CHAVE = A.NCHEMPRESA\r\n"
         " INNER JOIN TCIDADES C ON C.CHAVE = EMP.NCHCIDADE\r\n"
         "  LEFT JOIN TENDERECOS_ENTIDADES EE ON EE.CHAVE = E.NCHENDERECO_PADRAO\r\n"
         " WHERE A.CHAVE = :ADVERTENCIA" +
         std::string(condicaoExtra);
}

}  // namespace

std::string TBD_AdvertenciasFuncionarios::SQLCadastro() { return CadastroDoFuncionario(*this); }

// Gives the count and the limit in one row. With a company limit of 3, LIMITE is 3 and every
// reason counts; with 0 or none and a reason limit of 2, LIMITE is 2 and just that reason counts.
// If warnings fell on 1, 5 and 9 March and the one of the 5th led to a suspension, only the 9th
// counts. The left join keeps the row with a count of 0 when nothing matches, but an unknown
// MOTIVO_ADVERTENCIA gives no row.
std::string TBD_AdvertenciasFuncionarios::SQLQtdAdvertencias() {
  // ADVERTENCIA is the warning being judged and is left out of the count. It needs a number even
  // for an unsaved warning, because a <> comparison with NULL matches nothing. When the warning is
  // already stored, its stored reason decides which others match, while the limit still comes from
  // MOTIVO_ADVERTENCIA.
  RedefinirInteiros(ParametrosSql(), {"ADVERTENCIA", "MOTIVO_ADVERTENCIA", "FUNCIONARIO", "EMPRESA"});
  // One value serves both sides of the date comparison, so a warning and a suspension that both
  // lack a time tie, and the strict > leaves the warning out.
  ParametrosSql().ParamByName("AGORA").SetDateTime(Contexto().Agora());
  // The company's threshold counts every reason; without one, the reason's
  // threshold counts only warnings of the compared warning's reason. Only
  // warnings after the latest one that led to a suspension count; a warning
  // without its infraction's time stands at the server's now.
  return "SELECT COUNT(B.CHAVE) QTD_ADVERTENCIAS, T.LIMITE NSUSPENDER_APOS_ADVERTENCIAS\r\n"
         "  FROM (SELECT CASE WHEN COALESCE(C.NSUSPENDER_APOS_ADVERTENCIAS, 0) > 0\r\n"
         "                    THEN C.NSUSPENDER_APOS_ADVERTENCIAS ELSE M.NSUSPENDER_APOS_ADVERTENCIAS END LIMITE,\r\n"
         "               CASE WHEN COALESCE(C.NSUSPENDER_APOS_ADVERTENCIAS, 0) > 0 THEN 1 ELSE 0 END DA_EMPRESA,\r\n"
         "               COALESCE((SELECT A.NCHMOTIVO_ADVERTENCIA FROM TADVERTENCIAS_FUNC A\r\n"
         "                          WHERE A.CHAVE = :ADVERTENCIA), M.CHAVE) MOTIVO\r\n"
         "          FROM TMOTIVOS_ADVERTENCIA M\r\n"
         "          LEFT JOIN TCONFIGFUNCIONARIOS C ON C.NCHEMPRESA = :EMPRESA\r\n"
         "         WHERE M.CHAVE = :MOTIVO_ADVERTENCIA) T\r\n"
         "  LEFT JOIN TADVERTENCIAS_FUNC B\r\n"
         "    ON B.NCHFUNCIONARIO = :FUNCIONARIO AND B.NCHEMPRESA = :EMPRESA AND B.CHAVE <> :ADVERTENCIA\r\n"
         "   AND COALESCE(B.LGEROU_SUSPENSAO, 0) = 0\r\n"
         "   AND (T.DA_EMPRESA = 1 OR B.NCHMOTIVO_ADVERTENCIA = T.MOTIVO)\r\n"
         "   AND COALESCE(B.DDATA_INICIO_INFRACAO + B.NHORA_INFRACAO, :AGORA) >\r\n"
         "       COALESCE((SELECT MAX(COALESCE(S.DDATA_INICIO_INFRACAO + S.NHORA_INFRACAO, :AGORA))\r\n"
         "                   FROM TADVERTENCIAS_FUNC S\r\n"
         "                  WHERE S.NCHFUNCIONARIO = :FUNCIONARIO AND S.NCHEMPRESA = :EMPRESA\r\n"
         "                    AND S.LGEROU_SUSPENSAO = 1 AND S.CHAVE <> :ADVERTENCIA),\r\n"
         "                CAST('01.05.1943 00:00:00' AS TIMESTAMP))\r\n"
         " GROUP BY T.LIMITE";
}

// Adds no condition, so a warning that led to a suspension can be printed in this form too.
std::string TBD_AdvertenciasFuncionarios::SQLRelatorioAdvertencia() {
  RedefinirInteiros(ParametrosSql(), {"ADVERTENCIA"});
  return RelatorioAdvertencia("", "");
}

// Returns no row unless the warning is marked as having led to a suspension. QTD_ADVERTENCIAS is
// the number stored with the warning, not a fresh count from SQLQtdAdvertencias.
std::string TBD_AdvertenciasFuncionarios::SQLRelatorioSuspensao() {
  RedefinirInteiros(ParametrosSql(), {"ADVERTENCIA"});
  return RelatorioAdvertencia(
      ",\r\n"
      "       M.NQTD_DIAS_SUSPENSAO QTD_DIAS_SUSPENSAO, M.TEXTENSO_DIAS_SUSPENSAO EXTENSO_DIAS_SUSPENSAO,\r\n"
      "       A.TDETAHLES_SUSPENSAO DETALHES_SUSPENSAO, A.TOBSERVACOES_DIAS_SUSPENSAO OBS_DIAS_SUSPENSAO,\r\n"
      "       A.DDATA_RETORNO_SUSPENSAO DATA_RETORNO, A.NNUMERO_ADVERTENCIA QTD_ADVERTENCIAS",
      " AND A.LGEROU_SUSPENSAO = 1");
}

void TBD_AdvertenciasFuncionarios::Registrar(core::RegistroTabelas& registro) {
  using T = TBD_AdvertenciasFuncionarios;
  // The strings are the names the queries are registered under, so renaming a method does not
  // rename its query. SQLCadastro is absent because it overrides a virtual of the base.
  registro.Registrar<T>()
      .Sql("SQLQtdAdvertencias", &T::SQLQtdAdvertencias)
      .Sql("SQLRelatorioAdvertencia", &T::SQLRelatorioAdvertencia)
      .Sql("SQLRelatorioSuspensao", &T::SQLRelatorioSuspensao);
}

// Takes no parameters, so ParametrosSql() is left alone; the order is by description, for a list
// to pick from.
std::string TBD_MotivosAdvertencia::SQLListaMotivosAdvertencia() {
  return "SELECT CHAVE, TDESCRICAO FROM TMOTIVOS_ADVERTENCIA ORDER BY TDESCRICAO";
}

void TBD_MotivosAdvertencia::Registrar(core::RegistroTabelas& registro) {
  registro.Registrar<TBD_MotivosAdvertencia>().Sql("SQLListaMotivosAdvertencia",
                                                   &TBD_MotivosAdvertencia::SQLListaMotivosAdvertencia);
}

// Leaves out the article's full text, a memo column, so the list carries just keys and short
// descriptions.
std::string TBD_ArtigosCLT::SQLListaArtigosCLT() {
  return "SELECT CHAVE, TDESCRICAO FROM TARTIGOS_CLT ORDER BY TDESCRICAO";
}

void TBD_ArtigosCLT::Registrar(core::RegistroTabelas& registro) {
  registro.Registrar<TBD_ArtigosCLT>().Sql("SQLListaArtigosCLT", &TBD_ArtigosCLT::SQLListaArtigosCLT);
}

}  // namespace kvt::people
