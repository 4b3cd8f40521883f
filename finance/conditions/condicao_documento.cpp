/*
 * Holds the SQL texts for a document's condition, its instalments and its document link, and
 * registers them so that other code runs them by a "Class.Method" name with bound parameters. The
 * helpers at the top build the statements that differ only in table, alias or kinds. The same
 * registration gives each of the three tables a resolver from a row to the documents it belongs
 * to, which is how a condition or instalment row is traced to its document through the link table.
 * AjustarCondicaoAoValor calls one of the statements by its registered name, so Registrar must
 * have run before it.
 */
#include "finance/conditions/condicao_documento.h"

#include <cmath>

#include "core/context/request_context.h"
#include "core/params/parametros.h"
#include "core/params/parametros_sql.h"
#include "core/sql/montagem_sql.h"
#include "core/tables/documentos_fechados.h"
#include "core/tables/exigir_registro.h"
#include "core/tables/registro_tabelas.h"
#include "core/tables/sql_nomeado.h"
#include "finance/conditions/condicoes_pagamento.h"
#include "finance/posting/documentos_lancados.h"

namespace kvt::finance {
namespace {

// The card rows (kinds 3/4) and cheques (kinds 4/5) kept on an instalment
// before settlement: the kind follows the condition document's type. The
// cleanups take both kinds, so that no row of a rebuilt condition remains.
std::string LinhasDaParcela(const char* tabela, const char* alias, const char* tipoCondicao1, const char* outro) {
  // The table, alias and kinds go into the text itself, and only the instalment key is bound.
  // DECODE gives the first kind for condition type 1 and the other for any other type, null
  // included: for cards, type 1 reads kind 3 and type 2 reads kind 4.
  return std::string("SELECT ") + alias + ".* FROM " + tabela + " " + alias +
         "\r\n INNER JOIN TPARCELAS_COND_PAGAMENTO_DOC PCPD ON PCPD.CHAVE = " + alias +
         ".NCHPAGAMENTO\r\n"
         " INNER JOIN TCONDICAO_PAGAMENTO_DOCUMENTO C ON C.CHAVE = PCPD.NCHCOND_PAGAMENTO_DOC\r\n"
         " WHERE PCPD.CHAVE = :PARCELA_PAG_DOC AND " +
         alias + ".NTIPO = DECODE(C.NTIPO_CONDICAO, 1, " + tipoCondicao1 + ", " + outro + ")";
}

// Reaches the rows through the condition's instalments, so it must run while those still exist.
// Once they are deleted the subselect finds nothing and the card or cheque rows stay behind.
std::string LimparDaCondicao(const char* tabela, const char* tipos) {
  return std::string("DELETE FROM ") + tabela + " WHERE NTIPO IN (" + tipos +
         ")\r\n"
         "   AND NCHPAGAMENTO IN (SELECT P.CHAVE FROM TPARCELAS_COND_PAGAMENTO_DOC P"
         " WHERE P.NCHCOND_PAGAMENTO_DOC = :COND_PAG_DOC)";
}

// A condition document without a condition key is matched as key 0. The join is an inner one, so a
// document whose key has no row in X yields no description row at all.
std::string DescricaoCondicaoDoc(const char* colunas) {
  return std::string("SELECT ") + colunas +
         "\r\n"
         "  FROM TCONDICAO_PAGAMENTO_DOCUMENTO CPD\r\n"
         " INNER JOIN (" +
         LinhaCondicaoPersonalizada() +
         ") X ON COALESCE(CPD.NCHCONDICAO_PAGAMENTO, 0) = X.CHAVE\r\n"
         " WHERE CPD.CHAVE = :COND_PAGAMENTO_DOC";
}

// The documents a condition document is linked to.
std::vector<core::DocumentoOrigem> DocumentosDaCondicao(core::RequestContext& ctx, const core::Value& condicao) {
  std::vector<core::DocumentoOrigem> documentos;
  // A null key belongs to no document, so the list comes back empty without a query.
  if (condicao.IsNull()) return documentos;
  core::Parametros p;
  p.ParamByName("CONDICAO").SetInteger(condicao.AsInteger());
  // Nulls are turned into 0 in the query, so the integer reads below never meet one. Each link row
  // gives one origin and document pair.
  const core::db::RowSet linhas = ctx.Conexao().Query(
      "SELECT COALESCE(NORIGEM_DOCUMENTO, 0), COALESCE(NDOCUMENTO, 0) FROM TVINCULO_DOC_COND_PAG_DOC\r\n"
      " WHERE NCHCOND_PAGAMENTO_DOC = :CONDICAO",
      &p);
  for (std::size_t r = 0; r < linhas.RecordCount(); ++r) {
    documentos.push_back({static_cast<int>(linhas.AsInteger(r, 0)), static_cast<int>(linhas.AsInteger(r, 1))});
  }
  return documentos;
}

// Serves two tables: linha[0] must be the condition's key, which the column list given at
// registration decides. That is CHAVE for the condition and NCHCOND_PAGAMENTO_DOC for an
// instalment.
std::vector<core::DocumentoOrigem> PrimeiraColunaCondicao(core::RequestContext& ctx,
                                                          const std::vector<core::Value>& linha) {
  return DocumentosDaCondicao(ctx, linha[0]);
}

}  // namespace

void ExigirCondicaoDocumento(core::RequestContext& ctx, int chave) {
  // Key 0 stands for no condition and passes without a lookup.
  if (chave == 0) return;
  core::ExigirRegistro(ctx, TBD_CondicaoPagamentoDocumento::kTabela, chave,
                       "Condição de pagamento do documento %d não encontrada.");
}

// Compares the value with two figures, the condition's NVALORTOTAL and the sum of its instalments'
// NVALOR, and calls the procedure when either is off. With a value of 100.00 and three instalments
// of 33.33 the sum is 99.99; the difference of 0.01 exceeds 0.009, so they are recomputed.
void AjustarCondicaoAoValor(core::RequestContext& ctx, int chave, double valor) {
  core::Parametros p;
  p.ParamByName("COND_PAGAMENTO_DOC").SetInteger(chave);
  const core::db::RowSet totais = ctx.Conexao().Query(
      "SELECT C.NVALORTOTAL, (SELECT SUM(P.NVALOR) FROM TPARCELAS_COND_PAGAMENTO_DOC P"
      " WHERE P.NCHCOND_PAGAMENTO_DOC = C.CHAVE) FROM TCONDICAO_PAGAMENTO_DOCUMENTO C WHERE C.CHAVE = :COND_PAGAMENTO_DOC",
      &p);
  // The sum over a condition without instalments is null and counts as a difference. The null test
  // comes first, so a null is not read as a number.
  const auto difere = [&](std::size_t coluna) {
    return totais.IsNull(0, coluna) || std::fabs(totais.GetValue(0, coluna).AsReal() - valor) > 0.009;
  };
  // IsEmpty must be tested first, because difere reads row 0 without checking that there is one.
  if (!totais.IsEmpty() && !difere(0) && !difere(1)) return;
  // COND_PAGAMENTO_DOC is still bound from the query above, so only the value is added for the
  // procedure.
  p.ParamByName("VALOR").SetReal(valor);
  core::ExecutarClasseMetodo(ctx, "TBD_CondicaoPagamentoDocumento.SQLRecalcularCondicaoParcelas", &p);
}

// The left join keeps a condition without instalments as one row with null PARCELA_ columns;
// otherwise the condition's columns repeat on each instalment row. The aliases are needed because
// both tables have columns such as NVALOR and NJUROS.
std::string TBD_CondicaoPagamentoDocumento::SQLDadosCondicaoDocParcelas() {
  return "SELECT CPD.*, PCPD.NPARCELA, PCPD.NVALOR PARCELA_VALOR, PCPD.NJUROS PARCELA_JUROS,\r\n"
         "       PCPD.NACRESCIMOS PARCELA_ACRESCIMOS, PCPD.NDESCONTO PARCELA_DESCONTO,\r\n"
         "       PCPD.NVALORTOTAL PARCELA_VALOR_TOTAL, PCPD.DDATA_VENCIMENTO PARCELA_DT_VENCIMENTO,\r\n"
         "       PCPD.NCHTIPO_PAGAMENTO PARCELA_TIPO_PAGAMENTO\r\n"
         "  FROM TCONDICAO_PAGAMENTO_DOCUMENTO CPD\r\n"
         "  LEFT JOIN TPARCELAS_COND_PAGAMENTO_DOC PCPD ON PCPD.NCHCOND_PAGAMENTO_DOC = CPD.CHAVE\r\n"
         " WHERE CPD.CHAVE = :COND_PAGAMENTO_DOC";
}

std::string TBD_CondicaoPagamentoDocumento::SQLRecalcularCondicaoParcelas() {
  return "EXECUTE PROCEDURE PRC_RECALCULAR_COND_PAG_DOC(:COND_PAGAMENTO_DOC, :VALOR)";
}

// ORDER BY 3 is positional and means X.TDESCRICAO here. A change to the column list must keep the
// description third or change the number.
std::string TBD_CondicaoPagamentoDocumento::SQLDescricaoCondicaoPagamentoDoc() {
  return DescricaoCondicaoDoc("CPD.CHAVE, X.CHAVE CHAVE_CONDICAO, X.TDESCRICAO") + "\r\n ORDER BY 3";
}

std::string TBD_CondicaoPagamentoDocumento::SQLDescricaoCondicaoPagamentoDoc2() {
  return DescricaoCondicaoDoc("X.TDESCRICAO");
}

// Two instalments with card fees of 2.00 and 3.00 and type fees of 1.00 each give 7.00. When no
// instalment matches, both sums are null and the single row holds null, not 0.
std::string TBD_CondicaoPagamentoDocumento::SQLValorTotalTaxas() {
  return "SELECT SUM(P.NVALOR_TAXA_OP_CARTAO) + SUM(P.NVALOR_TAXA_TIPO_PAG) VALOR_TOTAL_TAXAS\r\n"
         "  FROM TPARCELAS_COND_PAGAMENTO_DOC P\r\n"
         " INNER JOIN TVINCULO_DOC_COND_PAG_DOC V ON V.NCHCOND_PAGAMENTO_DOC = P.NCHCOND_PAGAMENTO_DOC\r\n"
         " WHERE V.NORIGEM_DOCUMENTO = :TIPODOC AND V.NDOCUMENTO = :DOCUMENTO";
}

// The key list becomes part of the text instead of a bound parameter, so CONDICOES_DOCS must be
// set before this method runs, not merely before the statement is executed.
std::string TBD_CondicaoPagamentoDocumento::SQLRemoverCondicoesDocumentos() {
  const std::string lista = core::ListaChavesSql(ParametrosSql().ParamByName("CONDICOES_DOCS"));
  return "DELETE FROM TCONDICAO_PAGAMENTO_DOCUMENTO WHERE CHAVE IN (" + lista + ")";
}

// The inner join leaves out an instalment whose payment type is null or unknown, so callers that
// loop over this result do not see it. The order by NPARCELA fixes the order of the lists built
// from it.
std::string TBD_ParcelasCondicaoPagamentoDoc::SQLParcelasCondicaoPagamentoDoc() {
  // "+ 0" keeps the engine from walking the payment type's index, which
  // holds nearly every instalment: the condition's own index finds its few
  // rows and each reaches its type by key.
  return "SELECT PCPD.*, TP.TDESCRICAO TIPO_PAGAMENTO\r\n"
         "  FROM TPARCELAS_COND_PAGAMENTO_DOC PCPD\r\n"
         " INNER JOIN TTIPOSPAGAMENTO TP ON TP.CHAVE = PCPD.NCHTIPO_PAGAMENTO + 0\r\n"
         " WHERE PCPD.NCHCOND_PAGAMENTO_DOC = :COND_PAG_DOC\r\n"
         " ORDER BY PCPD.NPARCELA";
}

std::string TBD_ParcelasCondicaoPagamentoDoc::SQLCartoParcela() {
  return LinhasDaParcela("TPAGAMENTOSCARTAO", "PC", "3", "4");
}

// Cheque kinds are one above the card kinds, so 4 occurs in both: here it goes with condition type
// 1, in the card table with the other types.
std::string TBD_ParcelasCondicaoPagamentoDoc::SQLChequeParcela() { return LinhasDaParcela("TCHEQUES", "CH", "4", "5"); }

// The kinds must cover those SQLCartoParcela can read, and the cheque cleanup those of
// SQLChequeParcela. A kind added there alone would survive a rebuild.
std::string TBD_ParcelasCondicaoPagamentoDoc::SQLLimparCartoesParcelasCondicaoDoc() {
  return LimparDaCondicao("TPAGAMENTOSCARTAO", "3, 4");
}

std::string TBD_ParcelasCondicaoPagamentoDoc::SQLLimparChequesParcelasCondicaoDoc() {
  return LimparDaCondicao("TCHEQUES", "4, 5");
}

std::string TBD_ParcelasCondicaoPagamentoDoc::SQLLimparParcelasCondicaoDoc() {
  return "DELETE FROM TPARCELAS_COND_PAGAMENTO_DOC WHERE NCHCOND_PAGAMENTO_DOC = :COND_PAG_DOC";
}

// Upper-casing both sides makes the search ignore case. DISTINCT folds a document's instalments
// with the same voucher and due date into one row, while different due dates stay apart, latest
// first.
std::string TBD_ParcelasCondicaoPagamentoDoc::SQLLocalizarDocumentoPorNumeroVoucher() {
  return "SELECT DISTINCT V.NORIGEM_DOCUMENTO, V.NDOCUMENTO, P.TNUMERO_VOUCHER, P.DDATA_VENCIMENTO\r\n"
         "  FROM TPARCELAS_COND_PAGAMENTO_DOC P\r\n"
         " INNER JOIN TVINCULO_DOC_COND_PAG_DOC V ON V.NCHCOND_PAGAMENTO_DOC = P.NCHCOND_PAGAMENTO_DOC\r\n"
         " WHERE UPPER(P.TNUMERO_VOUCHER) = UPPER(:NUMERO_VOUCHER)\r\n"
         " ORDER BY P.DDATA_VENCIMENTO DESC";
}

std::string TBD_VinculoDocumentosCondicaoPagamentoDoc::SQLCondicaoPagamentoDocumento() {
  return "SELECT NCHCOND_PAGAMENTO_DOC FROM TVINCULO_DOC_COND_PAG_DOC\r\n"
         " WHERE NORIGEM_DOCUMENTO = :TIPODOC AND NDOCUMENTO = :DOCUMENTO";
}

// A plain insert that checks nothing; VincularCondicaoDocumento looks for an existing link before
// running it.
std::string TBD_VinculoDocumentosCondicaoPagamentoDoc::SQLEfetuarVinculo() {
  return "INSERT INTO TVINCULO_DOC_COND_PAG_DOC (NORIGEM_DOCUMENTO, NDOCUMENTO, NCHCOND_PAGAMENTO_DOC)\r\n"
         "VALUES (:TIPODOC, :DOCUMENTO, :COND_PAG_DOC)";
}

// Counts the exact combination, so 0 can also mean that the document is linked to a different
// condition.
std::string TBD_VinculoDocumentosCondicaoPagamentoDoc::SQLExisteVinculo() {
  return "SELECT COUNT(1) FROM TVINCULO_DOC_COND_PAG_DOC\r\n"
         " WHERE NORIGEM_DOCUMENTO = :TIPODOC AND NDOCUMENTO = :DOCUMENTO AND NCHCOND_PAGAMENTO_DOC = :COND_PAG_DOC";
}

// Shares its name with a method of the condition's class but finds the conditions through a
// document's link rather than from a key list. The class prefix in the registered name tells them
// apart.
std::string TBD_VinculoDocumentosCondicaoPagamentoDoc::SQLRemoverCondicoesDocumentos() {
  return "DELETE FROM TCONDICAO_PAGAMENTO_DOCUMENTO\r\n"
         " WHERE CHAVE IN (SELECT V.NCHCOND_PAGAMENTO_DOC FROM TVINCULO_DOC_COND_PAG_DOC V\r\n"
         "                  WHERE V.NORIGEM_DOCUMENTO = :TIPODOC AND V.NDOCUMENTO = :DOCUMENTO)";
}

void TBD_CondicaoPagamentoDocumento::Registrar(core::RegistroTabelas& registro) {
  using C = TBD_CondicaoPagamentoDocumento;
  // A finished or posted document keeps the condition it was posted with,
  // whatever its kind: the posting register says which are posted.
  core::RegistrarFechamentoDoLancamento(&ExigirDocumentoNaoLancado);
  core::RegistrarTabelaDeDocumento(C::kTabela, {"CHAVE"}, &PrimeiraColunaCondicao, true);
  // The strings are what callers pass after the class name, as in
  // "TBD_CondicaoPagamentoDocumento.SQLRecalcularCondicaoParcelas". A string changed here alone
  // still compiles and fails only when the name is looked up.
  registro.Registrar<C>()
      .Sql("SQLDadosCondicaoDocParcelas", &C::SQLDadosCondicaoDocParcelas)
      .Sql("SQLRecalcularCondicaoParcelas", &C::SQLRecalcularCondicaoParcelas)
      .Sql("SQLDescricaoCondicaoPagamentoDoc", &C::SQLDescricaoCondicaoPagamentoDoc)
      .Sql("SQLDescricaoCondicaoPagamentoDoc2", &C::SQLDescricaoCondicaoPagamentoDoc2)
      .Sql("SQLValorTotalTaxas", &C::SQLValorTotalTaxas)
      .Sql("SQLRemoverCondicoesDocumentos", &C::SQLRemoverCondicoesDocumentos);
}

void TBD_ParcelasCondicaoPagamentoDoc::Registrar(core::RegistroTabelas& registro) {
  using P = TBD_ParcelasCondicaoPagamentoDoc;
  // The condition's key is named here, not the instalment's own CHAVE, because
  // PrimeiraColunaCondicao searches the link table by condition.
  core::RegistrarTabelaDeDocumento(P::kTabela, {"NCHCOND_PAGAMENTO_DOC"}, &PrimeiraColunaCondicao, true);
  registro.Registrar<P>()
      .Sql("SQLParcelasCondicaoPagamentoDoc", &P::SQLParcelasCondicaoPagamentoDoc)
      .Sql("SQLCartoParcela", &P::SQLCartoParcela)
      .Sql("SQLChequeParcela", &P::SQLChequeParcela)
      .Sql("SQLLimparCartoesParcelasCondicaoDoc", &P::SQLLimparCartoesParcelasCondicaoDoc)
      .Sql("SQLLimparChequesParcelasCondicaoDoc", &P::SQLLimparChequesParcelasCondicaoDoc)
      .Sql("SQLLimparParcelasCondicaoDoc", &P::SQLLimparParcelasCondicaoDoc)
      .Sql("SQLLocalizarDocumentoPorNumeroVoucher", &P::SQLLocalizarDocumentoPorNumeroVoucher);
}

void TBD_VinculoDocumentosCondicaoPagamentoDoc::Registrar(core::RegistroTabelas& registro) {
  using V = TBD_VinculoDocumentosCondicaoPagamentoDoc;
  // A link row carries its origin and document itself, so both columns are handed over and no
  // search through the condition is needed.
  core::RegistrarTabelaDeDocumento(V::kTabela, {"NORIGEM_DOCUMENTO", "NDOCUMENTO"}, &core::OrigemEDocumento, true);
  registro.Registrar<V>()
      .Sql("SQLCondicaoPagamentoDocumento", &V::SQLCondicaoPagamentoDocumento)
      .Sql("SQLEfetuarVinculo", &V::SQLEfetuarVinculo)
      .Sql("SQLExisteVinculo", &V::SQLExisteVinculo)
      .Sql("SQLRemoverCondicoesDocumentos", &V::SQLRemoverCondicoesDocumentos);
}

}  // namespace kvt::finance
