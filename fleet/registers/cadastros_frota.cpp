/*
 * Builds the SQL texts of the smaller fleet registers and enters each class in the table registry
 * with its named statements. The builders return text and run no query; those with parameters
 * first retype them in the object's own parameter set, so the parameters belong there before the
 * method is called. Simple registers share one search statement, and the two fines statements
 * share one SELECT. The driver commission report is layered: a base query works out each posting's
 * figures, the detailed query places the posting in a period, and the summary groups the detailed
 * rows.
 */
#include "fleet/registers/cadastros_frota.h"

#include "core/params/parametros_sql.h"
#include "core/sql/montagem_sql.h"
#include "core/tables/registro_tabelas.h"
#include "core/tables/colunas_estado.h"

namespace kvt::fleet {

using core::RedefinirDatas;
using core::RedefinirInteiros;

namespace {

// "SELECT CHAVE, TDESCRICAO FROM <tabela>" and the search condition.
std::string PesquisaSimples(const core::TBaseTabelasBD& obj) {
  // Fits only tables that have both CHAVE and TDESCRICAO. The table has no alias here and the rows
  // no fixed order, so a search that joins tables needs a statement of its own, as the fines have.
  return "SELECT CHAVE, TDESCRICAO FROM " + obj.NomeTabela() + "\r\n" + obj.MontarFiltroPesquisa().ComWhere();
}

// Stops after the joins, so each user appends its own WHERE and ORDER BY. Both joins are inner: a
// fine whose type or entity has no matching row is not listed. A NULL LLANCADA_FINANCEIRO counts
// as 0 and shows as 'Não'.
constexpr const char* kMultas =
    "SELECT M.CHAVE, M.NCHENTIDADE, E.TDESCRICAO DESCRICAO_ENTIDADE, M.TDESCRICAO, M.NCHTIPO_MULTA,\r\n"
    "       TM.TDESCRICAO DESCRICAO_TIPO_MULTA, M.TNUMERO_MULTA, M.DDATA_MULTA, M.NPONTUACAO_MULTA, M.NVALOR_MULTA,\r\n"
    "       DECODE(COALESCE(M.LLANCADA_FINANCEIRO, 0), 1, 'Sim', 'Não') LANCADA\r\n"
    "  FROM TMULTAS M\r\n"
    "  JOIN TTTIPOS_MULTA TM ON TM.CHAVE = M.NCHTIPO_MULTA\r\n"
    "  JOIN TENTIDADES E ON E.CHAVE = M.NCHENTIDADE\r\n";

}  // namespace

// The alias is set before the filter is built, so that the condition is made with the same TM that
// the FROM clause declares.
std::string TBD_TiposMulta::SQLPesquisa() {
  DefinirAliasTabela("TM");
  return "SELECT TM.CHAVE, TM.TDESCRICAO FROM TTTIPOS_MULTA TM\r\n" + MontarFiltroPesquisa().ComWhere();
}

std::string TBD_TiposMulta::SQLListaTiposMulta() {
  return "SELECT CHAVE, TDESCRICAO, NPONTUACAO, NVALOR FROM TTTIPOS_MULTA ORDER BY TDESCRICAO";
}

// CHAVE and TDESCRICAO exist in more than one of the joined tables, so the alias M has to be set
// before the filter is built; an unqualified name would be ambiguous. The search stays within one
// entity, so CHAVE_ENTIDADE must be supplied along with the search terms.
std::string TBD_Multas::SQLPesquisa() {
  DefinirAliasTabela("M");
  const core::FiltroPesquisa pesquisa = MontarFiltroPesquisa();
  RedefinirInteiros(ParametrosSql(), {"CHAVE_ENTIDADE"});
  std::string sql = std::string(kMultas) + " WHERE M.NCHENTIDADE = :CHAVE_ENTIDADE\r\n";
  // The entity condition already opened the WHERE, so the filter joins it with ComAnd; ComWhere,
  // used by the other searches, would put a second WHERE in the statement.
  return sql + pesquisa.ComAnd() + core::MontarOrdenacaoSQL("M.DDATA_MULTA", false);
}

// Takes the same CHAVE_ENTIDADE as the search but no search filter, and lists the oldest fine
// first.
std::string TBD_Multas::SQLMultasEntidade() {
  RedefinirInteiros(ParametrosSql(), {"CHAVE_ENTIDADE"});
  return std::string(kMultas) + " WHERE M.NCHENTIDADE = :CHAVE_ENTIDADE\r\n ORDER BY M.DDATA_MULTA";
}

std::string TBD_MarcasVeiculos::SQLPesquisa() { return PesquisaSimples(*this); }
std::string TBD_MarcasVeiculos::SQLListaMarcas() {
  return "SELECT CHAVE, TDESCRICAO FROM TMARCAS_VEICULOS ORDER BY TDESCRICAO";
}

std::string TBD_ModelosVeiculos::SQLPesquisa() { return PesquisaSimples(*this); }
std::string TBD_ModelosVeiculos::SQLListaModelos() {
  // Without a make, no model.
  RedefinirInteiros(ParametrosSql(), {"MARCA"});
  // A request without MARCA gets 0, so that :MARCA has a value when the statement runs and the
  // list comes back empty as long as no model is stored under make 0.
  if (!ParametrosSql().FindParam("MARCA")) ParametrosSql().ParamByName("MARCA").SetInteger(0);
  return "SELECT CHAVE, TDESCRICAO FROM TMODELOS_VEICULOS WHERE NCHMARCA_VEICULO = :MARCA ORDER BY TDESCRICAO";
}

// Lists just the printers flagged for discount coupons; a NULL flag counts as 0 and leaves the
// printer out. ORDER BY 2 sorts by the second selected column, TDESCRICAO, so a column put before
// it would change the order.
std::string TBD_ImpressorasNF::SQLListaImpressorasCupomDescontoFrota() {
  return "SELECT CHAVE, TDESCRICAO FROM TIMPRESSORASNF WHERE COALESCE(LCUPOM_DESCONTO_FROTA, 0) = 1 ORDER BY 2";
}
// Works like the discount-coupon list but tests the gift-coupon flag; a printer with both flags
// appears in both lists.
std::string TBD_ImpressorasNF::SQLListaImpressorasCupomBrindeFrota() {
  return "SELECT CHAVE, TDESCRICAO FROM TIMPRESSORASNF WHERE COALESCE(LCUPOM_BRINDE_FROTA, 0) = 1 ORDER BY 2";
}

std::string TBD_PontosCaptacaoPassageiros::SQLPesquisa() { return PesquisaSimples(*this); }
std::string TBD_PontosCaptacaoPassageiros::SQLListaPontoCaptacao() {
  return "SELECT CHAVE, TDESCRICAO FROM TPONTOS_CAPTACAO_PASSAGEIROS ORDER BY TDESCRICAO";
}

std::string TBD_MotivosCancelamentoViagem::SQLPesquisa() { return PesquisaSimples(*this); }
std::string TBD_MotivosCancelamentoViagem::SQLListaMotivos() {
  return "SELECT CHAVE, TDESCRICAO FROM TMOTIVOS_CANCELAMENTO_VIAGEM ORDER BY TDESCRICAO";
}

std::string TBD_ComissaoFaixaDesconto::SQLPesquisa() { return PesquisaSimples(*this); }
std::string TBD_ComissaoFaixaDesconto::SQLListaComissaoFaixaDesconto() {
  return "SELECT CHAVE, TDESCRICAO FROM TCOMISSAO_FAIXA_DESCONTO ORDER BY TDESCRICAO";
}

namespace {

// The payment-condition documents of a posting: those linked to its trip
// (origin 16) and to the posting itself (origin 3), each once.
constexpr const char* kDocumentosLancamento =
    "(SELECT VD.NCHCOND_PAGAMENTO_DOC FROM TVINCULO_DOC_COND_PAG_DOC VD\r\n"
    "   WHERE (VD.NORIGEM_DOCUMENTO = 16 AND VD.NDOCUMENTO = V.CHAVE)\r\n"
    "      OR (VD.NORIGEM_DOCUMENTO = 3 AND VD.NDOCUMENTO = LF.CHAVE))";

// One row per posting of the chosen driver that is posted to finance or
// belongs to an outside vehicle's trip, with what decides its commission.
std::string BaseComissao() {
  // This subquery is placed three times below: for the card fees, the voucher date and the voucher
  // test. It refers to the aliases LF and V, so the enclosing query must keep both. V comes from a
  // LEFT JOIN; for a posting without a trip V.CHAVE is NULL and only the documents of origin 3
  // match.
  const std::string docs = kDocumentosLancamento;
  // VALOR_BASE is the posting's value less the partner's percentage and the card and payment-type
  // fees: 200.00 with a 10% partner and 5.00 of fees gives 200 - 20 - 5 = 175.00. The rate comes
  // from the range holding the discount, both ends included. With ranges 0 to 5 at 10% and 5 to 10
  // at 8%, a discount of 7 earns 8%, while exactly 5 fits both and MAX takes 10%. A NULL discount
  // is looked up as 0, and a discount outside the ranges gives rate 0 and '(Nenhuma)'. Drivers
  // whose job has no commission of type 9 drop out at the inner join.
  return "SELECT LF.CHAVE, LF.DDATA_INICIAL, LF.NCHFUNCIONARIO, E.TDESCRICAO, LF.NPERCENTUAL_DESCONTO,\r\n"
         "       LF.NVALOR - COALESCE(LF.NVALOR * PARC.NPERC_COMISSAO_PARCEIRO / 100.00, 0)\r\n"
         "         - COALESCE((SELECT SUM(COALESCE(PCP.NVALOR_TAXA_OP_CARTAO, 0) + COALESCE(PCP.NVALOR_TAXA_TIPO_PAG, "
         "0))\r\n"
         "                       FROM TPARCELAS_COND_PAGAMENTO_DOC PCP\r\n"
         "                      WHERE PCP.NCHCOND_PAGAMENTO_DOC IN " +
         docs +
         "), 0.00) VALOR_BASE,\r\n"
         "       COALESCE((SELECT MAX(CFD.NPERCENTUAL_COMISSAO) FROM TFAIXAS_DESCONTO_COMISSAO CFD\r\n"
         "                  WHERE CFD.NCHCOMISSAO_FAIXA_DESCONTO = CC.NCHCOMISSAO_FAIXA_DESCONTO\r\n"
         "                    AND COALESCE(LF.NPERCENTUAL_DESCONTO, 0) BETWEEN CFD.NPERCENTUAL_DE AND "
         "CFD.NPERCENTUAL_ATE),\r\n"
         "                0) PERC_COMISSAO,\r\n"
         "       COALESCE((SELECT MAX(ROUND(CFD.NPERCENTUAL_DE, 2) || '% até ' || ROUND(CFD.NPERCENTUAL_ATE, 2) || "
         "'%')\r\n"
         "                   FROM TFAIXAS_DESCONTO_COMISSAO CFD\r\n"
         "                  WHERE CFD.NCHCOMISSAO_FAIXA_DESCONTO = CC.NCHCOMISSAO_FAIXA_DESCONTO\r\n"
         "                    AND COALESCE(LF.NPERCENTUAL_DESCONTO, 0) BETWEEN CFD.NPERCENTUAL_DE AND "
         "CFD.NPERCENTUAL_ATE),\r\n"
         "                '(Nenhuma)') FAIXA_DESCONTO,\r\n"
         "       CASE WHEN EXISTS (SELECT 1 FROM TDETALHES_COMISSAO D\r\n"
         "                           JOIN TFECHAMENTO_COMISSAO FC ON FC.CHAVE = D.NCHFECHAMENTO_COMISSAO\r\n"
         "                          WHERE FC.NCHENTIDADE = LF.NCHFUNCIONARIO AND D.NORIGEM_DOCUMENTO = 3\r\n"
         "                            AND D.NCHAVE_DOCUMENTO = LF.CHAVE) THEN 1 ELSE 0 END COMISSAO_FECHADA,\r\n"
         // The voucher's date: the commission's advance date, else the
         // earliest day a voucher instalment is paid.
         "       COALESCE(LF.DDATA_ANTECIPACAO_COMISSAO,\r\n"
         "                (SELECT MIN(PCP.DDATA_VENCIMENTO + COALESCE(TP.NQTD_DIAS_PAG_RECEB_VOUCHER, 0))\r\n"
         "                   FROM TPARCELAS_COND_PAGAMENTO_DOC PCP\r\n"
         "                   JOIN TTIPOSPAGAMENTO TP ON TP.CHAVE = PCP.NCHTIPO_PAGAMENTO AND TP.NMODALIDADE = 6\r\n"
         "                  WHERE PCP.NCHCOND_PAGAMENTO_DOC IN " +
         docs +
         ")) DATA_VOUCHER,\r\n"
         "       CASE WHEN EXISTS (SELECT 1 FROM TPARCELAS_COND_PAGAMENTO_DOC PCP\r\n"
         "                           JOIN TTIPOSPAGAMENTO TP ON TP.CHAVE = PCP.NCHTIPO_PAGAMENTO AND TP.NMODALIDADE = "
         "6\r\n"
         "                          WHERE PCP.NCHCOND_PAGAMENTO_DOC IN " +
         docs +
         ") THEN 1 ELSE 0 END E_VOUCHER\r\n"
         "  FROM TLANCAMENTO_FROTA LF\r\n"
         "  JOIN TENTIDADES E ON E.CHAVE = LF.NCHFUNCIONARIO\r\n"
         "  JOIN TCOMISSOES_CARGOS CC ON CC.NCHCARGO_FUNCIONARIO = E.NCHCARGO_FUNCIONARIO AND CC.NTIPOCOMISSAO = 9\r\n"
         "  LEFT JOIN TVIAGENS_PLANILHA_VIAGEM V ON V.NCHLANCAMENTO_FROTA = LF.CHAVE\r\n"
         "  LEFT JOIN TENTIDADES PARC ON PARC.CHAVE = LF.NCHPARCEIRO_INDICACAO\r\n"
         " WHERE (:FUNCIONARIO = 0 OR LF.NCHFUNCIONARIO = :FUNCIONARIO)\r\n"
         "   AND (COALESCE(LF.LLANCADO_FINANCEIRO, 'F') = 'T' OR COALESCE(LF.LVIAGEM_TERCEIRO, 0) = 1)";
}

}  // namespace

// The period runs from DATA_INI up to, but not including, the day after DATA_FIM, so times during
// the last day still count: with DATA_FIM 31 March, a posting of 31 March 18:00 is in and one of 1
// April 00:00 is out. A voucher posting moves to its voucher date: posted on 28 March, with an
// instalment due 5 April and 30 days to pay, it counts on 5 May, unless an advance date is set.
// The extra SELECT level is needed because WHERE cannot use an alias computed at its own level.
std::string TBD_ComissaoFaixaDesconto::SQLRelatorioComissaoMotoristasDetalhado() {
  core::Parametros& p = ParametrosSql();
  RedefinirDatas(p, {"DATA_INI", "DATA_FIM"});
  RedefinirInteiros(p, {"FUNCIONARIO"});
  // 0 stands for every driver in the base query's condition, so a request without FUNCIONARIO
  // reports them all.
  if (!p.FindParam("FUNCIONARIO")) p.ParamByName("FUNCIONARIO").SetInteger(0);
  // A posting falls in the period by its own date, or by its voucher's
  // date when it was paid by voucher.
  return "SELECT B.CHAVE, B.DDATA_INICIAL, B.NCHFUNCIONARIO, B.TDESCRICAO, B.VALOR_BASE, B.PERC_COMISSAO,\r\n"
         "       B.FAIXA_DESCONTO, B.NPERCENTUAL_DESCONTO, B.COMISSAO_FECHADA, B.E_VOUCHER, B.DT_COMPETENCIA\r\n"
         "  FROM (SELECT C.*, CAST(IIF(C.E_VOUCHER = 1, C.DATA_VOUCHER, C.DDATA_INICIAL) AS TIMESTAMP) "
         "DT_COMPETENCIA\r\n"
         "          FROM (" +
         BaseComissao() +
         ") C) B\r\n"
         " WHERE B.DT_COMPETENCIA >= :DATA_INI AND B.DT_COMPETENCIA < :DATA_FIM + 1";
}

// Calling the detailed builder also prepares the parameters, which the summary needs under the
// same names, so both reports cover the same postings. Rate and range are part of the grouping: a
// driver with postings in two ranges gets two rows. Bases of 175.00 and 100.00 at 8% give
// VALOR_BASE 275.00 and VALOR_COMISSAO 14.00 + 8.00 = 22.00.
std::string TBD_ComissaoFaixaDesconto::SQLRelatorioComissaoMotoristas() {
  const std::string detalhado = SQLRelatorioComissaoMotoristasDetalhado();
  return "SELECT X.NCHFUNCIONARIO, X.TDESCRICAO, X.PERC_COMISSAO, X.FAIXA_DESCONTO, SUM(X.VALOR_BASE) VALOR_BASE,\r\n"
         "       SUM(COALESCE(COALESCE(X.VALOR_BASE, 0) * X.PERC_COMISSAO / 100.00, 0)) VALOR_COMISSAO\r\n"
         "  FROM (" +
         detalhado +
         ") X\r\n"
         " GROUP BY X.NCHFUNCIONARIO, X.TDESCRICAO, X.PERC_COMISSAO, X.FAIXA_DESCONTO\r\n"
         " ORDER BY X.TDESCRICAO";
}

// Lists the ranges of one commission scheme, lowest discount first; COMISSAO_FAIXA_DESCONTO
// carries the scheme's key.
std::string TBD_FaixaDescontoComissao::SQLLista() {
  RedefinirInteiros(ParametrosSql(), {"COMISSAO_FAIXA_DESCONTO"});
  return "SELECT CHAVE, NPERCENTUAL_DE, NPERCENTUAL_ATE, NPERCENTUAL_COMISSAO FROM TFAIXAS_DESCONTO_COMISSAO\r\n"
         " WHERE NCHCOMISSAO_FAIXA_DESCONTO = :COMISSAO_FAIXA_DESCONTO ORDER BY NPERCENTUAL_DE";
}

// DATA_FIM + 1 with a strict less-than keeps movements made at any hour of the last day. ENTIDADE
// has no default here, so the caller has to supply it with both dates.
std::string TBD_LancamentoContaCorrenteMotorista::SQLLancamentosDoMotorista() {
  core::Parametros& p = ParametrosSql();
  RedefinirInteiros(p, {"ENTIDADE"});
  RedefinirDatas(p, {"DATA_INI", "DATA_FIM"});
  return "SELECT C.CHAVE, C.TDESCRICAO, C.NVALOR, C.DDATA_MOVIMENTACAO FROM TLANC_CC_MOTORISTA C\r\n"
         " WHERE C.NCHENTIDADE = :ENTIDADE AND C.DDATA_MOVIMENTACAO >= :DATA_INI\r\n"
         "   AND C.DDATA_MOVIMENTACAO < :DATA_FIM + 1\r\n"
         " ORDER BY C.DDATA_MOVIMENTACAO";
}

// Each statement is entered under a string separate from the method's C++ name, so renaming a
// method leaves the registered name as it was, and a changed string must be changed wherever it is
// asked for. A new builder needs an entry here to be reachable by name.
void RegistrarCadastrosFrota(core::RegistroTabelas& registro) {
  registro.Registrar<TBD_TiposMulta>().Sql("SQLListaTiposMulta", &TBD_TiposMulta::SQLListaTiposMulta);
  // Both the column and the operation name are plain strings that the compiler does not check
  // against the column table or any method, so a rename has to be carried over by hand.
  core::RegistrarColunasEstado(TBD_Multas::kTabela, {"LLANCADA_FINANCEIRO"}, "LancarDocumentoFinanceiro");
  registro.Registrar<TBD_Multas>().Sql("SQLMultasEntidade", &TBD_Multas::SQLMultasEntidade);
  registro.Registrar<TBD_MarcasVeiculos>().Sql("SQLListaMarcas", &TBD_MarcasVeiculos::SQLListaMarcas);
  registro.Registrar<TBD_ModelosVeiculos>().Sql("SQLListaModelos", &TBD_ModelosVeiculos::SQLListaModelos);
  registro.Registrar<TBD_ImpressorasNF>()
      .Sql("SQLListaImpressorasCupomDescontoFrota", &TBD_ImpressorasNF::SQLListaImpressorasCupomDescontoFrota)
      .Sql("SQLListaImpressorasCupomBrindeFrota", &TBD_ImpressorasNF::SQLListaImpressorasCupomBrindeFrota);
  registro.Registrar<TBD_PontosCaptacaoPassageiros>().Sql("SQLListaPontoCaptacao",
                                                          &TBD_PontosCaptacaoPassageiros::SQLListaPontoCaptacao);
  registro.Registrar<TBD_MotivosCancelamentoViagem>().Sql("SQLListaMotivos",
                                                          &TBD_MotivosCancelamentoViagem::SQLListaMotivos);
  registro.Registrar<TBD_ComissaoFaixaDesconto>()
      .Sql("SQLListaComissaoFaixaDesconto", &TBD_ComissaoFaixaDesconto::SQLListaComissaoFaixaDesconto)
      .Sql("SQLRelatorioComissaoMotoristasDetalhado",
           &TBD_ComissaoFaixaDesconto::SQLRelatorioComissaoMotoristasDetalhado)
      .Sql("SQLRelatorioComissaoMotoristas", &TBD_ComissaoFaixaDesconto::SQLRelatorioComissaoMotoristas);
  registro.Registrar<TBD_FaixaDescontoComissao>().Sql("SQLLista", &TBD_FaixaDescontoComissao::SQLLista);
  registro.Registrar<TBD_LancamentoContaCorrenteMotorista>().Sql(
      "SQLLancamentosDoMotorista", &TBD_LancamentoContaCorrenteMotorista::SQLLancamentosDoMotorista);
}

}  // namespace kvt::fleet
