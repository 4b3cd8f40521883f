/*
 * Builds the SQL texts of the fiscal tables and registers them by name. Each method first puts the
 * request's parameters into the type its text needs (whole numbers, text, 0 for one left out) and
 * then returns the text; it runs no query itself. The two helpers below serve the optional
 * filters, where 0 means no filter. Search texts end with the filter of the base class, and the
 * lists of fixed codes come from ConsultaTabelaFixa.
 */
#include "commerce/fiscal/tabelas_fiscais.h"

#include "core/fixed_tables/tabela_fixa.h"
#include "core/params/parametros_sql.h"
#include "core/sql/montagem_sql.h"
#include "core/tables/registro_tabelas.h"

namespace kvt::commerce {

using core::RedefinirInteiros;

namespace {

// The parameter, a whole number, 0 when the caller left it out.
void InteiroOuZero(core::Parametros& p, std::string_view nome) {
  // The conversion comes first, so that the null test below sees its result. A null must become 0
  // because in SQL a test such as ":ESTADO = 0" is not true for null, and the filter would drop
  // every row instead of none.
  RedefinirInteiros(p, {nome});
  if (!p.FindParam(nome) || p.ParamByName(nome).IsNull()) p.ParamByName(nome).SetInteger(0);
}

// The parameter `origem` copied under the name `copia`, for a text that
// reads it twice in places the engine types apart.
void CopiarParametro(core::Parametros& p, std::string_view origem, std::string_view copia) {
  // The copy takes what the source holds at this moment, so the source has to be converted before
  // this call.
  p.ParamByName(copia) = p.ParamByName(origem).value;
}

}  // namespace

std::string TBD_NCM::SQLPesquisa() {
  // The text has no condition of its own, so the filter brings the WHERE; SQLPesquisa of the
  // fiscal operations already has one and uses ComAnd.
  return "SELECT CHAVE, TNCM, TDESCRICAO FROM TNCM\r\n" + MontarFiltroPesquisa().ComWhere();
}
std::string TBD_NCM::SQLListaNCM() { return "SELECT CHAVE, TNCM FROM TNCM ORDER BY TNCM"; }
// MAX without GROUP BY gives one row in every case: the highest key when the code is repeated,
// null when it is not there.
std::string TBD_NCM::SQLNCMExiste() { return "SELECT MAX(CHAVE) CHAVE FROM TNCM N WHERE N.TNCM = :NCM"; }

std::string TBD_CFOP::SQLPesquisa() {
  return "SELECT CHAVE, TCFOP, TDESCRICAO FROM TCFOP\r\n" + MontarFiltroPesquisa().ComWhere();
}

std::string TBD_CFOP::SQLListaCFOP() {
  // A caller that leaves ENTRADA out gets the exit codes only.
  InteiroOuZero(ParametrosSql(), "ENTRADA");
  // The codes are compared as text, which follows their numeric order while they share the form
  // 9.999: '1.102' comes only with ENTRADA = 1, '5.102' in both cases.
  return "SELECT C.CHAVE, C.TCFOP, C.TDESCRICAO FROM TCFOP C\r\n"
         " WHERE (:ENTRADA = 1 AND C.TCFOP < '5.000') OR C.TCFOP >= '5.000'\r\n"
         " ORDER BY C.TCFOP";
}

std::string TBD_CFOP::SQLLocalizaCFOP() {
  core::Parametros& p = ParametrosSql();
  // A CFOP sent as a number is turned into text, to be compared with the text REPLACE gives. One
  // that was left out is not created here.
  if (const core::Parametro* cfop = p.FindParam("CFOP")) p.ParamByName("CFOP").SetText(cfop->value.AsText());
  // The stored '5.102' becomes '5102' and matches that parameter; a parameter that carries the
  // point matches nothing.
  return "SELECT C.CHAVE FROM TCFOP C WHERE REPLACE(C.TCFOP, '.', '') = :CFOP";
}

std::string TBD_CNAES::SQLPesquisa() {
  return "SELECT CHAVE, TCNAE, TDESCRICAO FROM TCNAE\r\n" + MontarFiltroPesquisa().ComWhere();
}
std::string TBD_CNAES::SQLListaCNAE() { return "SELECT CHAVE, TCNAE, TDESCRICAO FROM TCNAE ORDER BY TCNAE"; }

std::string TBD_VinculoEmpresaCNAES::SQLListaCNAEsVinculadasEmpresa() {
  RedefinirInteiros(ParametrosSql(), {"EMPRESA"});
  // CHAVE is the key of the link and CHAVE_CNAE that of the activity. An activity linked twice to
  // the company comes twice, once for each link.
  return "SELECT V.CHAVE, C.CHAVE CHAVE_CNAE, C.TCNAE FROM TVINCULO_EMPRESA_CNAES V\r\n"
         "  JOIN TCNAE C ON C.CHAVE = V.NCHCNAE\r\n"
         " WHERE V.NCHEMPRESA = :EMPRESA\r\n"
         " ORDER BY C.TCNAE";
}

std::string TBD_VinculoEmpresaCNAES::SQLListaCNAEsNaoVinculadasEmpresa() {
  RedefinirInteiros(ParametrosSql(), {"EMPRESA"});
  // The complement of the linked list: a company with no links gets every activity. NOT EXISTS
  // also keeps repeated links from repeating a row.
  return "SELECT C.CHAVE, C.TCNAE FROM TCNAE C\r\n"
         " WHERE NOT EXISTS (SELECT 1 FROM TVINCULO_EMPRESA_CNAES V\r\n"
         "                    WHERE V.NCHCNAE = C.CHAVE AND V.NCHEMPRESA = :EMPRESA)\r\n"
         " ORDER BY C.TCNAE";
}

std::string TBD_UnidadesMedida::SQLPesquisa() {
  return "SELECT CHAVE, TUNIDADE, TDESCRICAO FROM TUNIDADES_MEDIDA\r\n" + MontarFiltroPesquisa().ComWhere();
}

std::string TBD_UnidadesMedida::SQLListaUnidadesMedida() {
  // The unit 'KG' described as 'QUILOGRAMA' is shown as 'KG (QUILOGRAMA)'.
  return "SELECT U.CHAVE, U.TUNIDADE, U.TUNIDADE || ' (' || U.TDESCRICAO || ')' DESCRICAO\r\n"
         "  FROM TUNIDADES_MEDIDA U\r\n"
         " ORDER BY U.TUNIDADE";
}

std::string TBD_UnidadesMedida::SQLChaveUnidade() {
  // The same search text goes against columns declared with 6 and 40 characters, so each
  // comparison has a parameter of its own.
  CopiarParametro(ParametrosSql(), "UNIDADE", "AUX_UNIDADE");
  return "SELECT CHAVE FROM TUNIDADES_MEDIDA WHERE TUNIDADE = :UNIDADE OR TDESCRICAO = :AUX_UNIDADE";
}

std::string TBD_OperacoesFiscais::SQLListaOrigemMercadoria() {
  // The table names here and in the next two methods are the TTABELA values SQLPesquisa joins on;
  // a name changed in one place must change in the other.
  return core::ConsultaTabelaFixa("TnfeOrigemMercadoria", "");
}
std::string TBD_OperacoesFiscais::SQLListaCSTICMS() { return core::ConsultaTabelaFixa("TnfeCSTIcms", ""); }
std::string TBD_OperacoesFiscais::SQLListaCSOSNICMS() { return core::ConsultaTabelaFixa("TnfeCSOSNIcms", ""); }

std::string TBD_OperacoesFiscais::SQLLocalizaOperacaoFiscal() {
  // All six values take part in the match with plain equality, so a null on either side finds
  // nothing. The text still returns one row then, with a null key.
  RedefinirInteiros(ParametrosSql(), {"CHAVE_CFOP_ENTRADA", "CHAVE_CFOP_SAIDA", "CST_ICMS_ENTRADA", "CST_ICMS_SAIDA",
                                      "CSOSN_ENTRADA", "CSOSN_SAIDA"});
  return "SELECT MAX(CHAVE) CHAVE FROM TOPERACOES_FISCAIS\r\n"
         " WHERE NCHCFOP_ENTRADA = :CHAVE_CFOP_ENTRADA AND NCHCFOP_SAIDA = :CHAVE_CFOP_SAIDA\r\n"
         "   AND NCST_ICMS_ENTRADA = :CST_ICMS_ENTRADA AND NCST_ICMS_SAIDA = :CST_ICMS_SAIDA\r\n"
         "   AND NCSOSN_ENTRADA = :CSOSN_ENTRADA AND NCSOSN_SAIDA = :CSOSN_SAIDA";
}

std::string TBD_OperacoesFiscais::SQLPesquisa() {
  // The alias is set before the filter is built and must be the one in the FROM below: names such
  // as CHAVE and TDESCRICAO exist in several of the joined tables.
  DefinirAliasTabela("O");
  core::Parametros& p = ParametrosSql();
  const bool adicionar = core::ParametroVerdadeiro(p, "ADICIONAR");
  InteiroOuZero(p, "PRODUTO");
  // Follows InteiroOuZero so that the copy is a whole number too, and 0 when PRODUTO is missing.
  CopiarParametro(p, "PRODUTO", "AUX_PRODUTO");
  const core::FiltroPesquisa pesquisa = MontarFiltroPesquisa();
  // For product 7 the text keeps the operations linked to it, or with ADICIONAR those that are
  // not; for 0 the first test is already true and ADICIONAR changes nothing. The parentheses close
  // the OR before the search filter is added with AND. The joins are inner, so an operation
  // appears only if both its CFOPs and its five fixed table items exist.
  return std::string(
             "SELECT O.CHAVE, OM.TDESCRICAO ORIGEM_MERCADORIA, CE.TCFOP CFOP_ENTRADA,\r\n"
             "       CST_ENTRADA.TDESCRICAO CST_ICMS_ENTRADA, CSOSN_ENTRADA.TDESCRICAO CSOSN_ICMS_ENTRADA,\r\n"
             "       CS.TCFOP CFOP_SAIDA, CST_SAIDA.TDESCRICAO CST_ICMS_SAIDA, CSOSN_SAIDA.TDESCRICAO "
             "CSOSN_ICMS_SAIDA\r\n"
             "  FROM TOPERACOES_FISCAIS O\r\n"
             "  JOIN TCFOP CE ON CE.CHAVE = O.NCHCFOP_ENTRADA\r\n"
             "  JOIN TCFOP CS ON CS.CHAVE = O.NCHCFOP_SAIDA\r\n"
             "  JOIN TTABELAS_FIXAS OM ON OM.TTABELA = 'TnfeOrigemMercadoria' AND OM.IINDICE_ITEM = "
             "O.NORIGEM_MERCADORIA\r\n"
             "  JOIN TTABELAS_FIXAS CST_ENTRADA ON CST_ENTRADA.TTABELA = 'TnfeCSTIcms'\r\n"
             "   AND CST_ENTRADA.IINDICE_ITEM = O.NCST_ICMS_ENTRADA\r\n"
             "  JOIN TTABELAS_FIXAS CST_SAIDA ON CST_SAIDA.TTABELA = 'TnfeCSTIcms'\r\n"
             "   AND CST_SAIDA.IINDICE_ITEM = O.NCST_ICMS_SAIDA\r\n"
             "  JOIN TTABELAS_FIXAS CSOSN_ENTRADA ON CSOSN_ENTRADA.TTABELA = 'TnfeCSOSNIcms'\r\n"
             "   AND CSOSN_ENTRADA.IINDICE_ITEM = O.NCSOSN_ENTRADA\r\n"
             "  JOIN TTABELAS_FIXAS CSOSN_SAIDA ON CSOSN_SAIDA.TTABELA = 'TnfeCSOSNIcms'\r\n"
             "   AND CSOSN_SAIDA.IINDICE_ITEM = O.NCSOSN_SAIDA\r\n"
             " WHERE (:PRODUTO = 0 OR ") +
         (adicionar ? "NOT EXISTS" : "EXISTS") +
         " (SELECT 1 FROM TVINCULO_PRODUTOS_OP_FISCAIS VPO\r\n"
         "                               WHERE VPO.NCHOPERACAO_FISCAL = O.CHAVE AND VPO.NCHPRODUTO = "
         ":AUX_PRODUTO))\r\n" +
         pesquisa.ComAnd();
}

// The same text under a second registered name: a change to SQLPesquisa changes this one as well.
std::string TBD_OperacoesFiscais::SQLOperacoesFiscaisProduto() { return SQLPesquisa(); }

std::string TBD_VinculoProdutosOperacoesFiscais::SQLLocalizaOperacaoFiscalCompraProduto() {
  core::Parametros& p = ParametrosSql();
  RedefinirInteiros(p, {"PRODUTO", "CSOSN", "CST_ICMS", "ORIGEM_MERCADORIA"});
  // Both branches of the text test CSOSN, and a null would make neither of them true; as 0 it
  // selects the match by CST.
  InteiroOuZero(p, "CSOSN");
  if (const core::Parametro* cfop = p.FindParam("CFOP")) p.ParamByName("CFOP").SetText(cfop->value.AsText());
  // With CSOSN 102 only NCSOSN_ENTRADA is compared and CST_ICMS is ignored; with 0 it is the
  // reverse. CFOP is expected without its point, as in SQLLocalizaCFOP.
  return "SELECT VPO.CHAVE, VPO.NCHOPERACAO_FISCAL, VPO.NCHPRODUTO FROM TVINCULO_PRODUTOS_OP_FISCAIS VPO\r\n"
         "  JOIN TOPERACOES_FISCAIS O ON O.CHAVE = VPO.NCHOPERACAO_FISCAL\r\n"
         "  JOIN TCFOP CFOP ON CFOP.CHAVE = O.NCHCFOP_ENTRADA\r\n"
         " WHERE VPO.NCHPRODUTO = :PRODUTO AND REPLACE(CFOP.TCFOP, '.', '') = :CFOP\r\n"
         "   AND ((:CSOSN <> 0 AND O.NCSOSN_ENTRADA = :CSOSN) OR (:CSOSN = 0 AND O.NCST_ICMS_ENTRADA = :CST_ICMS))\r\n"
         "   AND O.NORIGEM_MERCADORIA = :ORIGEM_MERCADORIA";
}

std::string TBD_AliquotasEstaduaisProdutos::SQLCadastro() {
  std::string sql = TBaseTabelasBD::SQLCadastro();
  // The presence of the parameter decides, not its value: PRODUTO = 0 still limits the text to
  // product 0, while leaving it out keeps the base text whole.
  if (ParametrosSql().FindParam("PRODUTO")) {
    RedefinirInteiros(ParametrosSql(), {"PRODUTO"});
    core::AdicionarCondicaoSQL(sql, "NCHPRODUTO = :PRODUTO");
  }
  return sql;
}

std::string TBD_AliquotasEstaduaisProdutos::SQLListaAliquotas() {
  core::Parametros& p = ParametrosSql();
  // ESTADO left out or 0 lists the rates of every state. PRODUTO has no such default, since the
  // text always compares it.
  InteiroOuZero(p, "ESTADO");
  RedefinirInteiros(p, {"PRODUTO"});
  CopiarParametro(p, "ESTADO", "AUX_ESTADO");
  return "SELECT A.CHAVE, A.NCHPRODUTO, A.NCHESTADO, E.TSIGLA UF, A.NALIQUOTA_ICMS, A.NMVA_ICMS,\r\n"
         "       A.NDETERMINACAO_BASE_ICMS, A.NDETERMINACAO_BASE_ICMS_ST\r\n"
         "  FROM TALIQUOTAS_ESTADUAIS_PRODUTOS A\r\n"
         "  JOIN TESTADOS E ON E.CHAVE = A.NCHESTADO\r\n"
         " WHERE A.NCHPRODUTO = :PRODUTO AND (:ESTADO = 0 OR A.NCHESTADO = :AUX_ESTADO)\r\n"
         " ORDER BY E.TSIGLA";
}

std::string TBD_AliquotasEstaduaisProdutos::SQLAliquotaEstadualExiste() {
  // UF is the state's abbreviation and stays text; only PRODUTO is converted. As in SQLNCMExiste,
  // one row comes back, null when the product has no rate for that state.
  RedefinirInteiros(ParametrosSql(), {"PRODUTO"});
  return "SELECT MAX(A.CHAVE) FROM TALIQUOTAS_ESTADUAIS_PRODUTOS A\r\n"
         "  JOIN TESTADOS E ON E.CHAVE = A.NCHESTADO\r\n"
         " WHERE A.NCHPRODUTO = :PRODUTO AND E.TSIGLA = :UF";
}

std::string TBD_AliquotasEstaduaisProdutos::SQLListaDeterminacoesBaseICMS() {
  return core::ConsultaTabelaFixa("TnfeDeterminacaoBaseIcms", "");
}
std::string TBD_AliquotasEstaduaisProdutos::SQLListaDeterminacoesBaseICMSST() {
  return core::ConsultaTabelaFixa("TnfeDeterminacaoBaseIcmsST", "");
}

// Ties each name to the method that builds its text, so a method missing here has no name to be
// asked by. SQLPesquisa and SQLCadastro override virtual methods of the base class and are not
// named.
void RegistrarTabelasFiscais(core::RegistroTabelas& registro) {
  registro.Registrar<TBD_NCM>().Sql("SQLListaNCM", &TBD_NCM::SQLListaNCM).Sql("SQLNCMExiste", &TBD_NCM::SQLNCMExiste);
  registro.Registrar<TBD_CFOP>()
      .Sql("SQLListaCFOP", &TBD_CFOP::SQLListaCFOP)
      .Sql("SQLLocalizaCFOP", &TBD_CFOP::SQLLocalizaCFOP);
  registro.Registrar<TBD_CNAES>().Sql("SQLListaCNAE", &TBD_CNAES::SQLListaCNAE);
  registro.Registrar<TBD_VinculoEmpresaCNAES>()
      .Sql("SQLListaCNAEsVinculadasEmpresa", &TBD_VinculoEmpresaCNAES::SQLListaCNAEsVinculadasEmpresa)
      .Sql("SQLListaCNAEsNaoVinculadasEmpresa", &TBD_VinculoEmpresaCNAES::SQLListaCNAEsNaoVinculadasEmpresa);
  registro.Registrar<TBD_UnidadesMedida>()
      .Sql("SQLListaUnidadesMedida", &TBD_UnidadesMedida::SQLListaUnidadesMedida)
      .Sql("SQLChaveUnidade", &TBD_UnidadesMedida::SQLChaveUnidade);
  // Has no SQL text of its own, but is registered as a table like the others.
  registro.Registrar<TBD_ConversaoUnidades>();
  using O = TBD_OperacoesFiscais;
  registro.Registrar<O>()
      .Sql("SQLListaOrigemMercadoria", &O::SQLListaOrigemMercadoria)
      .Sql("SQLListaCSTICMS", &O::SQLListaCSTICMS)
      .Sql("SQLListaCSOSNICMS", &O::SQLListaCSOSNICMS)
      .Sql("SQLLocalizaOperacaoFiscal", &O::SQLLocalizaOperacaoFiscal)
      .Sql("SQLOperacoesFiscaisProduto", &O::SQLOperacoesFiscaisProduto);
  registro.Registrar<TBD_VinculoProdutosOperacoesFiscais>().Sql(
      "SQLLocalizaOperacaoFiscalCompraProduto",
      &TBD_VinculoProdutosOperacoesFiscais::SQLLocalizaOperacaoFiscalCompraProduto);
  using A = TBD_AliquotasEstaduaisProdutos;
  registro.Registrar<A>()
      .Sql("SQLListaAliquotas", &A::SQLListaAliquotas)
      .Sql("SQLAliquotaEstadualExiste", &A::SQLAliquotaEstadualExiste)
      .Sql("SQLListaDeterminacoesBaseICMS", &A::SQLListaDeterminacoesBaseICMS)
      .Sql("SQLListaDeterminacoesBaseICMSST", &A::SQLListaDeterminacoesBaseICMSST);
}

}  // namespace kvt::commerce
