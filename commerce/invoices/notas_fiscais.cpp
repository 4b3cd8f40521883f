/*
 * Supplies the queries and write rules of fiscal invoices, their items, transmission batches and
 * correction letters. RegistrarNotasFiscais hands all of it to the table registry, which reaches
 * the queries by name and the rules through hooks. Before a write, the hooks check whether the
 * invoice is closed and add derived columns (place texts, item number, tax codes) to the client's
 * delta; after an invoice write, they make sure it has a batch. NotaEncerrada is the shared test
 * behind updates, deletions and item changes. Refusals are raised as exceptions, so the hooks'
 * true result only means that the write may go on.
 */
#include "commerce/invoices/notas_fiscais.h"

#include <array>
#include <initializer_list>
#include <optional>

#include <nlohmann/json.hpp>

#include "commerce/gravacao_comercio.h"
#include "commerce/linha_delta.h"
#include "core/context/request_context.h"
#include "core/db/trava_linha.h"
#include "core/enums/tipos.h"
#include "core/errors/excecoes_web_service.h"
#include "core/fixed_tables/tabela_fixa.h"
#include "core/json/parametros_json.h"
#include "core/params/parametros_sql.h"
#include "core/sql/montagem_sql.h"
#include "core/tables/colunas_estado.h"
#include "core/tables/documentos_fechados.h"
#include "core/tables/recusa_exclusao.h"
#include "core/tables/registro_tabelas.h"
#include "core/tables/sql_nomeado.h"
#include "core/tables/sql_nomeado_decisivo.h"

namespace kvt::commerce {

using core::RedefinirInteiros;

std::string TBD_NotaFiscal::SQLListaTipoNotaFiscal() { return core::ConsultaTabelaFixa("TnfeTipoNFe", ""); }
std::string TBD_NotaFiscal::SQLListaTipoEmissao() { return core::ConsultaTabelaFixa("TnfeTipoEmissao", ""); }
std::string TBD_NotaFiscal::SQLListaFinalidade() { return core::ConsultaTabelaFixa("TnfeFinalidadeNFe", ""); }

// Answers the highest number plus one: with 41 as the highest, 42. When no invoice matches, MAX is
// NULL and so is PROXIMO_NUMERO, so the reader must supply the first number itself. Gaps below the
// highest are not filled.
std::string TBD_NotaFiscal::SQLProximoNumeroNF() {
  core::Parametros& p = ParametrosSql();
  RedefinirInteiros(p, {"EMPRESA", "MODELO", "SERIE"});
  std::string sql =
      "SELECT MAX(NF.NNUMERO)+1 PROXIMO_NUMERO \r\n  FROM TNOTA_FISCAL NF \r\n WHERE NF.NCHEMPRESA = :EMPRESA";
  // Numbers run per model and series: a caller that names them gets the
  // next free number there.
  if (p.FindParam("MODELO")) sql += " AND NF.NMODELO = :MODELO";
  // The two filters are independent: a series without a model narrows by series alone, and with
  // neither the highest number of the whole company counts.
  if (p.FindParam("SERIE")) sql += " AND NF.NSERIE = :SERIE";
  return sql;
}

// The text stops after FROM because the search filter brings its own WHERE; a fixed condition
// added here would have to be merged with that filter.
std::string TBD_NotaFiscal::SQLPesquisa() {
  return "SELECT NF.CHAVE, NF.NMODELO, NF.NSERIE, NF.NNUMERO, NF.NCHENTIDADE_DEST, NF.TDEST_NOME, NF.NVALOR_TOTAL,\r\n"
         "       NF.TCHAVE_ACESSO\r\n"
         "  FROM TNOTA_FISCAL NF\r\n" +
         MontarFiltroPesquisa().ComWhere();
}

std::string TBD_NotaFiscal::SQLNotasFiscaisPeriodo() {
  core::Parametros& p = ParametrosSql();
  RedefinirInteiros(p, {"EMPRESA"});
  // Days: the final one counts whole, up to the midnight that ends it.
  core::RedefinirDatas(p, {"DATA_INICIAL", "DATA_FINAL"});
  // The half-open range keeps an invoice issued at any time of the last day: with a final date of
  // 31 March, 23:59:59 that day is in and midnight of 1 April is out. Cancelled invoices stay in
  // the list, told apart by LCANCELADA, whose NULL reads as 0.
  return "SELECT NF.CHAVE, NF.NMODELO, NF.NSERIE, NF.NNUMERO, NF.NVALOR_TOTAL, NF.TCHAVE_ACESSO,\r\n"
         "       COALESCE(NF.LCANCELADA, 0) LCANCELADA, NF.TPROTOCOLO_CANCELAMENTO, NF.DDATA_HORA_EMISSAO\r\n"
         "  FROM TNOTA_FISCAL NF\r\n"
         " WHERE NF.NCHEMPRESA = :EMPRESA\r\n"
         "   AND NF.DDATA_HORA_EMISSAO >= :DATA_INICIAL\r\n"
         "   AND NF.DDATA_HORA_EMISSAO < :DATA_FINAL + 1\r\n"
         " ORDER BY NF.DDATA_HORA_EMISSAO";
}

// Finds the receivables behind an invoice through the sales order: invoice item, link row, order
// item, order, then the receivables of origin type 12 that name that order. The invoice itself is
// not stored on the receivable.
std::string TBD_NotaFiscal::SQLFinanceiroNF() {
  RedefinirInteiros(ParametrosSql(), {"NOTA_FISCAL"});
  // One row comes out per payment, or a single row with the receivable's own type and total when
  // there is none: a receivable of 300 paid as 100 and 200 gives two rows, unpaid it gives one of
  // 300. EXISTS keeps several linked items from multiplying these rows. The tests on NTIPOCONTA
  // and NTIPO belong in the ON clauses; in WHERE they would drop unpaid receivables and payments
  // without a card.
  return "SELECT CR.CHAVE NCONTA,\r\n"
         "       COALESCE(TPR.CHAVE, TPC.CHAVE) CHAVE_TIPO_PAGAMENTO,\r\n"
         "       COALESCE(TPR.TDESCRICAO, TPC.TDESCRICAO) TIPO_PAGAMENTO,\r\n"
         "       COALESCE(TPR.NMODALIDADE, TPC.NMODALIDADE) NMODALIDADE,\r\n"
         "       COALESCE(PR.NVALOR, CR.NVALORTOTAL) NVALOR,\r\n"
         "       OC.NBANDEIRA BANDEIRA,\r\n"
         "       COALESCE(OC.LDEBITO, 0) LDEBITO,\r\n"
         "       E.TCPF_CNPJ CNPJ_OPERADORA_CARTAO,\r\n"
         "       PC.TAUTORIZACAO\r\n"
         "  FROM TCONTASRECEBER CR\r\n"
         " INNER JOIN TTIPOSPAGAMENTO TPC ON TPC.CHAVE = CR.NTIPOCOBRANCA\r\n"
         "  LEFT JOIN TPAGAMENTOSRECEBIDOS PR ON PR.NCONTA = CR.CHAVE AND PR.NTIPOCONTA = 1\r\n"
         "  LEFT JOIN TTIPOSPAGAMENTO TPR ON TPR.CHAVE = PR.NTIPOPAGAMENTO\r\n"
         "  LEFT JOIN TPAGAMENTOSCARTAO PC ON PC.NCHPAGAMENTO = PR.CHAVE AND PC.NTIPO = 1\r\n"
         "  LEFT JOIN TOPERADORAS_CARTAO OC ON OC.CHAVE = PC.NCHOPERADORA_CARTAO\r\n"
         "  LEFT JOIN TENTIDADES E ON E.CHAVE = OC.NCHFORNECEDOR\r\n"
         " WHERE CR.NTIPODOCORIGEM = 12\r\n"
         "   AND EXISTS (SELECT 1 FROM TITENS_PEDIDO_VENDA IPV\r\n"
         "                 JOIN TITENS_PEDIDO_NF IPN ON IPN.NCHITEM_PEDIDO = IPV.CHAVE\r\n"
         "                 JOIN TITENS_NOTA_FISCAL INF ON INF.CHAVE = IPN.NCHITEM_NOTA_FISCAL\r\n"
         "                WHERE IPV.NCHPEDIDO_VENDA = CR.NDOCORIGEM\r\n"
         "                  AND INF.NCHNOTA_FISCAL = :NOTA_FISCAL)";
}

std::string TBD_ItensNotaFiscal::SQLItensNotaFiscal() {
  RedefinirInteiros(ParametrosSql(), {"NOTA_FISCAL"});
  // Rows come in no guaranteed order; SQLListaItensNotaFiscal is the one that sorts by item
  // number.
  return "SELECT * FROM TITENS_NOTA_FISCAL WHERE NCHNOTA_FISCAL = :NOTA_FISCAL";
}

std::string TBD_ItensNotaFiscal::SQLListaItensNotaFiscal() {
  RedefinirInteiros(ParametrosSql(), {"NOTA_FISCAL"});
  // SUBTOTAL is worked out here as price times quantity, so 2 units at 10.50 give 21.00 before
  // discount, freight, insurance and other charges; NVALOR_TOTAL is the stored figure and is not
  // recomputed.
  return "SELECT 1 SELECIONADO, INF.CHAVE, INF.TCODIGO_PRODUTO, INF.NCHPRODUTO, INF.TDESCRICAO, "
         "INF.NVALOR_UNITARIO,\r\n"
         "       INF.NQUANTIDADE, INF.NCHUNIDADE_MEDIDA, (INF.NVALOR_UNITARIO * INF.NQUANTIDADE) SUBTOTAL,\r\n"
         "       INF.TUNIDADE_MEDIDA, INF.NVALOR_DESCONTO, INF.NVALOR_FRETE, INF.NVALOR_SEGURO, INF.NVALOR_OUTROS,\r\n"
         "       INF.NVALOR_TOTAL\r\n"
         "  FROM TITENS_NOTA_FISCAL INF\r\n"
         " WHERE INF.NCHNOTA_FISCAL = :NOTA_FISCAL\r\n"
         " ORDER BY INF.NITEM";
}

// NULL for an invoice without items, which CompletarItemNotaFiscal turns into 1. Removing the last
// item frees its number, while a gap in the middle stays: with items 1 and 3 the next is 4.
std::string TBD_ItensNotaFiscal::SQLProximoItem() {
  RedefinirInteiros(ParametrosSql(), {"NOTA_FISCAL"});
  return "SELECT MAX(I.NITEM)+1 PROXIMO_ITEM FROM TITENS_NOTA_FISCAL I WHERE I.NCHNOTA_FISCAL = :NOTA_FISCAL";
}

// Answers one row per fiscal operation linked to the product, with the product's rates in the
// given state. The rate table is an inner join, so a product without a rate for that state gives
// no row at all, even when it has operations. The descriptions from the fixed tables are left
// joins, so a missing one leaves only its text NULL.
std::string TBD_ItensNotaFiscal::SQLDadosFiscaisProduto() {
  RedefinirInteiros(ParametrosSql(), {"PRODUTO", "ESTADO"});
  return "SELECT VO.CHAVE, VO.NCHPRODUTO, VO.NCHOPERACAO_FISCAL, O.NORIGEM_MERCADORIA, O.NCHCFOP_ENTRADA,\r\n"
         "       CFOP_E.TCFOP CFOP_ENTRADA, O.NCHCFOP_SAIDA, CFOP_S.TCFOP CFOP_SAIDA, O.NCSOSN_ENTRADA,\r\n"
         "       O.NCSOSN_SAIDA, O.NCST_ICMS_ENTRADA, O.NCST_ICMS_SAIDA, CST_E.TDESCRICAO CST_ENTRADA,\r\n"
         "       CST_S.TDESCRICAO CST_SAIDA, AE.NCHESTADO, AE.NDETERMINACAO_BASE_ICMS, AE.NALIQUOTA_ICMS,\r\n"
         "       AE.NDETERMINACAO_BASE_ICMS_ST, AE.NMVA_ICMS\r\n"
         "  FROM TVINCULO_PRODUTOS_OP_FISCAIS VO\r\n"
         " INNER JOIN TOPERACOES_FISCAIS O ON O.CHAVE = VO.NCHOPERACAO_FISCAL\r\n"
         " INNER JOIN TCFOP CFOP_E ON CFOP_E.CHAVE = O.NCHCFOP_ENTRADA\r\n"
         " INNER JOIN TCFOP CFOP_S ON CFOP_S.CHAVE = O.NCHCFOP_SAIDA\r\n"
         " INNER JOIN TALIQUOTAS_ESTADUAIS_PRODUTOS AE ON AE.NCHPRODUTO = VO.NCHPRODUTO AND AE.NCHESTADO = :ESTADO\r\n"
         "  LEFT JOIN TTABELAS_FIXAS CST_E ON CST_E.TTABELA = 'TnfeCSTIcms' AND CST_E.IINDICE_ITEM = "
         "O.NCST_ICMS_ENTRADA\r\n"
         "  LEFT JOIN TTABELAS_FIXAS CST_S ON CST_S.TTABELA = 'TnfeCSTIcms' AND CST_S.IINDICE_ITEM = "
         "O.NCST_ICMS_SAIDA\r\n"
         "  LEFT JOIN TTABELAS_FIXAS CSOSN_E ON CSOSN_E.TTABELA = 'TnfeCSOSNIcms' AND CSOSN_E.IINDICE_ITEM = "
         "O.NCSOSN_ENTRADA\r\n"
         "  LEFT JOIN TTABELAS_FIXAS CSOSN_S ON CSOSN_S.TTABELA = 'TnfeCSOSNIcms' AND CSOSN_S.IINDICE_ITEM = "
         "O.NCSOSN_SAIDA\r\n"
         " WHERE VO.NCHPRODUTO = :PRODUTO";
}

// Answers no row for an invoice without a batch; NotaFiscalDepoisUpdate relies on that to decide
// whether to create one.
std::string TBD_VinculoLoteNFE::SQLLocalizaLoteNFE() {
  RedefinirInteiros(ParametrosSql(), {"NOTA_FISCAL"});
  return "SELECT VL.NCHLOTE_NFE FROM TVINCULO_LOTE_NFE VL WHERE VL.NCHNOTA_FISCAL = :NOTA_FISCAL";
}

std::string TBD_CartaCorrecaoNFE::SQLListaCartasCorrecaoNFE() {
  RedefinirInteiros(ParametrosSql(), {"NOTA_FISCAL"});
  // The parameter is tied to the invoice's key, and the second join condition carries it over to
  // the letters, so only that invoice's letters come out, newest first.
  return "SELECT CC.CHAVE, CC.DDATA_HORA_CORRECAO, CC.NSEQUENCIA, CC.MCORRECAO, NF.NNUMERO, NF.TCHAVE_ACESSO\r\n"
         "  FROM TCARTAS_CORRECAO_NFE CC\r\n"
         " INNER JOIN TNOTA_FISCAL NF ON NF.CHAVE = :NOTA_FISCAL AND NF.CHAVE = CC.NCHNOTA_FISCAL\r\n"
         " ORDER BY CC.DDATA_HORA_CORRECAO DESC";
}

// Goes from a letter's key back to its invoice, the reverse direction of
// SQLListaCartasCorrecaoNFE.
std::string TBD_CartaCorrecaoNFE::SQLNotaFiscalCartaCorrecao() {
  RedefinirInteiros(ParametrosSql(), {"CARTA_CORRECAO"});
  return "SELECT NF.CHAVE, NF.NNUMERO, NF.TCHAVE_ACESSO, CC.NSEQUENCIA\r\n"
         "  FROM TCARTAS_CORRECAO_NFE CC\r\n"
         " INNER JOIN TNOTA_FISCAL NF ON NF.CHAVE = CC.NCHNOTA_FISCAL\r\n"
         " WHERE CC.CHAVE = :CARTA_CORRECAO";
}

std::string TBD_CartaCorrecaoNFE::SQLPesquisa() {
  RedefinirInteiros(ParametrosSql(), {"NOTA_FISCAL"});
  // The invoice condition sits in the join, not in a WHERE, because the search filter appended at
  // the end supplies the WHERE.
  return "SELECT CC.CHAVE, CC.DDATA_HORA_CORRECAO, CC.NSEQUENCIA, NF.NNUMERO, NF.TCHAVE_ACESSO\r\n"
         "  FROM TCARTAS_CORRECAO_NFE CC\r\n"
         " INNER JOIN TNOTA_FISCAL NF ON NF.CHAVE = :NOTA_FISCAL AND NF.CHAVE = CC.NCHNOTA_FISCAL\r\n" +
         MontarFiltroPesquisa().ComWhere();
}

// COALESCE sits inside the sum, so the first letter of an invoice gets 1 instead of NULL. The
// query takes no lock: two callers may read the same sequence, and CartaCorrecaoSequenciaRepetida
// words the refusal when the unique key is violated.
std::string TBD_CartaCorrecaoNFE::SQLProximaSequencia() {
  RedefinirInteiros(ParametrosSql(), {"NOTA_FISCAL"});
  // The highest, not a count: a letter removed never hands its sequence
  // to the next one.
  return "SELECT COALESCE(MAX(NSEQUENCIA), 0) + 1 FROM TCARTAS_CORRECAO_NFE WHERE NCHNOTA_FISCAL = :NOTA_FISCAL";
}

// A type of its own lets a caller catch a repeated number apart from other refusals, while
// handlers of TExcecoesWebService still catch it.
NumeroNotaRepetido::NumeroNotaRepetido()
    : TExcecoesWebService(
          "Já existe uma nota fiscal com este número, modelo e série nesta empresa. Informe o próximo número.") {}

// Creates a batch and links the invoice to it, in that order because the link row needs the
// batch's key. A 0 from either insert raises, so the key returned is never 0.
int CriarLoteNFe(core::RequestContext& ctx, int chaveNFe) {
  const int lote = InserirRegistro<TBD_LoteNFE>(ctx, {{"DDATA_HORA_CRIACAO", core::Value::Timestamp(ctx.Agora())}});
  if (lote == 0) throw core::TExcecoesWebService("Ocorreu um erro ao criar o lote.");
  if (InserirRegistro<TBD_VinculoLoteNFE>(
          ctx, {{"NCHLOTE_NFE", core::Value(lote)}, {"NCHNOTA_FISCAL", core::Value(chaveNFe)}}) == 0) {
    // The batch row is already written at this point; only undoing the surrounding transaction
    // takes it away.
    throw core::TExcecoesWebService("Ocorreu um erro ao vincular a nota fiscal ao lote.");
  }
  return lote;
}

namespace {

// By ordinal. The special groups write the CST of their group; the
// simplified regime writes "SN".
constexpr std::array<const char*, 21> kTextosCST = {"00", "10", "20", "30", "40", "41", "45", "50", "51", "60", "70",
                                                    "80", "81", "90", "10", "90", "41", "90", "90", "SN", "60"};
// The position is the stored ordinal, so entries may not be reordered or inserted in the middle:
// ordinal 1 is "101" and ordinal 10 is "900".
constexpr std::array<const char*, 11> kTextosCSOSN = {"0",   "101", "102", "103", "201", "202",
                                                      "203", "300", "400", "500", "900"};

}  // namespace

// Turns a stored ordinal into the code's text, accepting 0 to 20. Ordinal 6 gives "45", not "06",
// so the number must not be printed directly. The way back is ambiguous: ordinals 1 and 14 both
// give "10".
std::string TextoCSTIcms(int ordinal) {
  if (ordinal < 0 || ordinal >= static_cast<int>(kTextosCST.size())) {
    throw core::TExcecoesWebService("A situação tributária do ICMS (CST) %d não existe.", ordinal);
  }
  // The range test above has already ruled out negatives, which this cast would turn into huge
  // indexes.
  return kTextosCST[static_cast<std::size_t>(ordinal)];
}

// Works as TextoCSTIcms does, over 0 to 10; ordinal 8 gives "400" and ordinal 11 raises.
std::string TextoCSOSN(int ordinal) {
  if (ordinal < 0 || ordinal >= static_cast<int>(kTextosCSOSN.size())) {
    throw core::TExcecoesWebService("A situação tributária do Simples Nacional (CSOSN) %d não existe.", ordinal);
  }
  return kTextosCSOSN[static_cast<std::size_t>(ordinal)];
}

namespace {

// The columns the transmission, cancellation and e-mail roads write on an
// invoice that has left, and its observations: all that may still change.
constexpr std::array<std::string_view, 11> kAlteraveisAposTransmissao = {"LASSINADA",
                                                                         "LTRANSMITIDA",
                                                                         "LCANCELADA",
                                                                         "MXML",
                                                                         "MXML_CANCELAMENTO",
                                                                         "DDATA_HORA_CANCELAMENTO",
                                                                         "TMOTIVO_CANCELAMENTO",
                                                                         "TPROTOCOLO_CANCELAMENTO",
                                                                         "MINFO_COMPLEMENTARES",
                                                                         "MINFO_ADICIONAIS_FISCO",
                                                                         "TDEST_EMAIL"};

// What may change on a pending invoice (its signed document may be at the
// authority and is sent again as stored) or a denied one (kept as the
// authority answered it): its flags and XML belong to the transmission
// road alone.
constexpr std::array<std::string_view, 3> kAlteraveisPendente = {"MINFO_COMPLEMENTARES", "MINFO_ADICIONAIS_FISCO",
                                                                 "TDEST_EMAIL"};

// An invoice no generic write may change: transmitted or cancelled, or
// pending (signed, its key stored, not transmitted: the authority may
// hold it).
struct Encerrada {
  int numero = 0;
  // True only when the invoice is none of transmitted, cancelled or denied, that is, when being
  // signed with a stored access key is the sole reason it is closed.
  bool pendente = false;
  bool denegada = false;  // its denied document is kept as the authority answered it
};

// Answers nothing when the invoice may still change freely: key 0, no such row, or a row in none
// of the closed states. A signed invoice without an access key also counts as open. Every guard in
// these rules goes through here, so a new closed state has to be added to the query below.
std::optional<Encerrada> NotaEncerrada(core::RequestContext& ctx, int nota) {
  if (nota == 0) return std::nullopt;
  core::Parametros p;
  p.ParamByName("NOTA").SetInteger(nota);
  // The WHERE lets in only closed invoices, and the CASE then tells why: its 1 can come only from
  // a row admitted by the last condition. COALESCE makes flags never written count as 0, since a
  // comparison with NULL would not be true.
  const core::db::RowSet linha = ctx.Conexao().Query(
      "SELECT NNUMERO, CASE WHEN COALESCE(LTRANSMITIDA, 0) = 1 OR COALESCE(LCANCELADA, 0) = 1\r\n"
      "                          OR COALESCE(LDENEGADA, 0) = 1 THEN 0 ELSE 1 END,\r\n"
      "       COALESCE(LDENEGADA, 0)\r\n"
      "  FROM TNOTA_FISCAL WHERE CHAVE = :NOTA\r\n"
      "   AND (COALESCE(LTRANSMITIDA, 0) = 1 OR COALESCE(LCANCELADA, 0) = 1 OR COALESCE(LDENEGADA, 0) = 1\r\n"
      "        OR (COALESCE(LASSINADA, 0) = 1 AND COALESCE(TCHAVE_ACESSO, '') <> ''))",
      &p);
  if (linha.IsEmpty()) return std::nullopt;
  return Encerrada{static_cast<int>(linha.AsInteger(0, 0)), linha.AsInteger(0, 1) == 1, linha.AsInteger(0, 2) == 1};
}

// Always raises, choosing the message by state. Denial is tested first, so a denied invoice that
// also carries the transmitted flag is still reported as denied.
[[noreturn]] void RecusarNotaEncerrada(const Encerrada& nota) {
  if (nota.denegada) {
    throw core::TExcecoesWebService("A nota fiscal nº %d teve o uso denegado pela SEFAZ e não pode ser alterada.",
                                    nota.numero);
  }
  if (nota.pendente) {
    throw core::TExcecoesWebService(
        "A nota fiscal nº %d ficou pendente na transmissão e não pode ser alterada; transmita-a de novo.", nota.numero);
  }
  throw core::TExcecoesWebService("A nota fiscal nº %d já foi transmitida ou cancelada e não pode ser alterada.",
                                  nota.numero);
}

// The texts of one place (country, district, city, state) read by key; a
// key of 0 or without a row gives empty texts.
struct Lugar {
  std::string descricao;
  std::string codigo;  // IBGE (city, state) or BACEN (country)
  std::string sigla;   // states only
};

// Reads columns 0, 1 and 2 by position, so each query passed in must answer description, code and
// abbreviation in that order.
Lugar LerLugar(core::RequestContext& ctx, const char* sql, std::int64_t chave) {
  Lugar lugar;
  if (chave == 0) return lugar;
  core::Parametros p;
  p.ParamByName("CHAVE").SetInteger(chave);
  const core::db::RowSet linha = ctx.Conexao().Query(sql, &p);
  if (linha.IsEmpty()) return lugar;
  lugar.descricao = linha.AsText(0, 0);
  lugar.codigo = linha.AsText(0, 1);
  lugar.sigla = linha.AsText(0, 2);
  return lugar;
}

// These four queries fill the columns a place lacks with '', to keep the three positions that
// LerLugar reads.
constexpr const char* kPais = "SELECT TDESCRICAO, TCODIGOBACEN, '' FROM TPAISES WHERE CHAVE = :CHAVE";
constexpr const char* kBairro = "SELECT TDESCRICAO, '', '' FROM TBAIRROS WHERE CHAVE = :CHAVE";
constexpr const char* kCidade = "SELECT TDESCRICAO, TCODIGOIBGE, '' FROM TCIDADES WHERE CHAVE = :CHAVE";
constexpr const char* kEstado = "SELECT TDESCRICAO, TCODIGOIBGE, TSIGLA FROM TESTADOS WHERE CHAVE = :CHAVE";

// The place texts of one side (EMIT or DEST) from its place keys.
void CompletarLugares(core::RequestContext& ctx, LinhaDelta& linha, const std::string& lado,
                      const char* codigoMunicipioOperacao, const char* ufOperacao) {
  // The side builds the column names: "EMIT" reads NCHPAIS_EMIT and writes TEMIT_PAIS. The keys
  // are the source, so names a client sends for these places are replaced.
  const Lugar pais = LerLugar(ctx, kPais, linha.Inteiro("NCHPAIS_" + lado));
  const Lugar bairro = LerLugar(ctx, kBairro, linha.Inteiro("NCHBAIRRO_" + lado));
  const Lugar cidade = LerLugar(ctx, kCidade, linha.Inteiro("NCHCIDADE_" + lado));
  const Lugar estado = LerLugar(ctx, kEstado, linha.Inteiro("NCHESTADO_" + lado));
  const std::string prefixo = "T" + lado + "_";
  linha.Definir(prefixo + "BAIRRO", core::Value(bairro.descricao));
  linha.Definir(prefixo + "CIDADE", core::Value(cidade.descricao));
  // The code is written only when the city has one, whereas the names are written even when empty.
  if (!cidade.codigo.empty()) {
    linha.Definir(prefixo + "CODIGO_MUNICIPIO", core::Value(cidade.codigo));
    if (codigoMunicipioOperacao) linha.Definir(codigoMunicipioOperacao, core::Value(cidade.codigo));
  }
  linha.Definir(prefixo + "UF", core::Value(estado.sigla));
  // Only the issuer's call names the operation columns, so the invoice's own TUF and
  // TCODIGO_MUNICIPIO follow the issuer; the recipient's call passes null pointers and leaves them
  // alone.
  if (ufOperacao) linha.Definir(ufOperacao, core::Value(estado.sigla));
  linha.Definir(prefixo + "PAIS", core::Value(pais.descricao));
  if (!pais.codigo.empty()) {
    // A code that is not a number is left out rather than stored as 0.
    try {
      // The column is numeric while the place table holds text: "1058" is stored as 1058, and a
      // text with no leading number, or one too large, makes stoll throw.
      linha.Definir(prefixo + "CODIGO_PAIS", core::Value(static_cast<std::int64_t>(std::stoll(pais.codigo))));
    } catch (const std::exception&) {
    }
  }
}

// Takes one of two roads. For a closed invoice it only checks the changed columns and passes them
// on; for an open or new one it fills in the derived columns. A key of 0 means an insert, which
// has no stored state to check.
bool CompletarNotaFiscal(core::RequestContext& ctx, int chave, nlohmann::ordered_json& delta) {
  if (chave != 0) {
    if (const std::optional<Encerrada> encerrada = NotaEncerrada(ctx, chave)) {
      LinhaDelta linha(ctx, TBD_NotaFiscal::kNome, chave, delta);
      // One forbidden column refuses the whole write; the permitted ones are not saved on their
      // own.
      for (const std::string& campo : linha.CamposAlterados()) {
        bool permitido = false;
        // The state picks the list. Setting LCANCELADA passes on a transmitted invoice but is
        // refused on a pending or denied one, where only the two observation texts and the
        // recipient's e-mail may change.
        if (encerrada->pendente || encerrada->denegada) {
          for (std::string_view livre : kAlteraveisPendente) permitido = permitido || campo == livre;
        } else {
          for (std::string_view livre : kAlteraveisAposTransmissao) permitido = permitido || campo == livre;
        }
        if (!permitido) RecusarNotaEncerrada(*encerrada);
      }
      linha.SubstituirDelta(delta);
      // Returns before the place texts are filled in: those columns are in neither list, and
      // recomputing them would alter an invoice that is already closed.
      return true;
    }
  }
  LinhaDelta linha(ctx, TBD_NotaFiscal::kNome, chave, delta);
  linha.Definir("TVERSAO_SISTEMA", core::Value("1.0.0"));
  CompletarLugares(ctx, linha, "EMIT", "TCODIGO_MUNICIPIO", "TUF");
  CompletarLugares(ctx, linha, "DEST", nullptr, nullptr);
  linha.SubstituirDelta(delta);
  return true;
}

bool NotaFiscalConsistirInsert(core::RequestContext& ctx, nlohmann::ordered_json& delta) {
  return CompletarNotaFiscal(ctx, 0, delta);
}

bool NotaFiscalConsistirUpdate(core::RequestContext& ctx, int chave, nlohmann::ordered_json& delta) {
  return CompletarNotaFiscal(ctx, chave, delta);
}

// CriarLoteNFe raises on failure, so this hook either answers true or throws.
bool NotaFiscalDepoisInsert(core::RequestContext& ctx, int chave) { return CriarLoteNFe(ctx, chave) != 0; }

// Creates a batch only when the invoice has no link to one (the lookup answers 0), so repeated
// updates do not pile up batches.
bool NotaFiscalDepoisUpdate(core::RequestContext& ctx, int chave) {
  core::Parametros p;
  p.ParamByName("NOTA_FISCAL").SetInteger(chave);
  if (core::ObterInteiroClasseMetodoDecisivo(ctx, "TBD_VinculoLoteNFE.SQLLocalizaLoteNFE", &p) == 0)
    CriarLoteNFe(ctx, chave);
  return true;
}

// Called when a write violates the table's unique key; it replaces the database's error with a
// message the user can act on.
void NotaFiscalNumeroRepetido(core::RequestContext&, int, const nlohmann::ordered_json&) { throw NumeroNotaRepetido(); }

void CartaCorrecaoSequenciaRepetida(core::RequestContext&, int, const nlohmann::ordered_json&) {
  throw core::TExcecoesWebService("Já existe uma carta de correção com esta sequência nesta nota fiscal.");
}

// A text of one row by key: the NCM code of TNCM, a unit of
// TUNIDADES_MEDIDA, a CFOP of TCFOP.
std::string TextoPorChave(core::RequestContext& ctx, const char* sql, std::int64_t chave) {
  // A key without a row gives an empty text and no error, so a caller that requires the value has
  // to check the key first, as the NCM and unit steps do for 0.
  core::Parametros p;
  p.ParamByName("CHAVE").SetInteger(chave);
  const core::db::RowSet linha = ctx.Conexao().Query(sql, &p);
  return linha.IsEmpty() ? std::string() : linha.AsText(0, 0);
}

// Prepares an item for writing: refuses closed invoices, numbers a new item, then derives the
// texts that go with the keys in the delta. Unlike the invoice header, an item has no columns that
// stay free once its invoice is closed.
bool CompletarItemNotaFiscal(core::RequestContext& ctx, int chave, nlohmann::ordered_json& delta) {
  LinhaDelta linha(ctx, TBD_ItensNotaFiscal::kNome, chave, delta);
  // An item of an invoice that left, or moved into one, changes nothing.
  if (chave != 0) {
    // Tests the invoice the item is stored under, the next check the one it will belong to. Moving
    // an item from closed invoice 7 to open invoice 9 is caught only here; the opposite move only
    // there.
    if (const std::optional<Encerrada> encerrada =
            NotaEncerrada(ctx, static_cast<int>(linha.Original("NCHNOTA_FISCAL")))) {
      RecusarNotaEncerrada(*encerrada);
    }
  }
  const int nota = static_cast<int>(linha.Inteiro("NCHNOTA_FISCAL"));
  if (const std::optional<Encerrada> encerrada = NotaEncerrada(ctx, nota)) RecusarNotaEncerrada(*encerrada);

  if (chave == 0) {
    // Under the invoice's lock: two items added at once never take one number.
    if (nota != 0) core::db::TravarLinhaSeEscrevendo(ctx.Conexao(), TBD_NotaFiscal::kTabela, "CHAVE", nota);
    core::Parametros p;
    p.ParamByName("NOTA_FISCAL").SetInteger(nota);
    // Must come after the lock, or two inserts could read the same maximum. Both an invoice
    // without items and an unreadable maximum arrive as 0 and become 1. A number sent by the
    // client is overwritten, and updates keep the stored one.
    const int item = core::ObterInteiroClasseMetodo(ctx, "TBD_ItensNotaFiscal.SQLProximoItem", &p);
    linha.Definir("NITEM", core::Value(item == 0 ? 1 : item));
  }

  // Read on each write, since the product supplies the fallback NCM and is named in the refusals
  // below; an unknown product shows there as 0 with an empty description.
  core::Parametros produtoP;
  produtoP.ParamByName("PRODUTO").SetInteger(linha.Inteiro("NCHPRODUTO"));
  const core::db::RowSet produto =
      ctx.Conexao().Query("SELECT CHAVE, TDESCRICAO, NCHNCM FROM TPRODUTOS WHERE CHAVE = :PRODUTO", &produtoP);
  const int chaveProduto = produto.IsEmpty() ? 0 : static_cast<int>(produto.AsInteger(0, 0));
  const std::string descricaoProduto = produto.IsEmpty() ? std::string() : produto.AsText(0, 1);

  // Runs only when the delta carries the column. An NCM of 0 falls back to the product's own, and
  // the item is refused if that is 0 too; key and code text are then written together so they
  // cannot disagree.
  if (linha.NoDelta("NCHNCM")) {
    std::int64_t ncm = linha.Inteiro("NCHNCM");
    if (ncm == 0 && !produto.IsEmpty()) ncm = produto.AsInteger(0, 2);
    if (ncm == 0) {
      throw core::TExcecoesWebService("Não foi informado o NCM do produto %d - %s.", chaveProduto, descricaoProduto);
    }
    linha.Definir("NCHNCM", core::Value(ncm));
    linha.Definir("TNCM", core::Value(TextoPorChave(ctx, "SELECT TNCM FROM TNCM WHERE CHAVE = :CHAVE", ncm)));
  }
  if (linha.NoDelta("NCHUNIDADE_MEDIDA")) {
    const std::int64_t unidade = linha.Inteiro("NCHUNIDADE_MEDIDA");
    // There is no fallback to the product here, unlike the NCM: a unit of 0 is refused.
    if (unidade == 0) {
      throw core::TExcecoesWebService("Não foi informada a unidade de medida do produto %d - %s.", chaveProduto,
                                      descricaoProduto);
    }
    const std::string texto = TextoPorChave(ctx, "SELECT TUNIDADE FROM TUNIDADES_MEDIDA WHERE CHAVE = :CHAVE", unidade);
    linha.Definir("TUNIDADE_MEDIDA", core::Value(texto));
    // Reached only when the delta carries both unit columns; the taxable unit the client sent is
    // then replaced by the commercial one.
    if (linha.NoDelta("NCHUNIDADE_TRIB")) {
      // The taxable unit follows the commercial one.
      linha.Definir("NCHUNIDADE_TRIB", core::Value(unidade));
      linha.Definir("TUNIDADE_TRIB", core::Value(texto));
      // Price and quantity are copied with the unit so the taxable figures describe the same sale:
      // 3 units at 10.00 give a taxable quantity of 3 at 10.00.
      linha.Definir("NVALOR_TRIB", linha.Valor("NVALOR_UNITARIO"));
      linha.Definir("NQUANTIDADE_TRIB", linha.Valor("NQUANTIDADE"));
      linha.Definir("NVALOR_TOTAL_TRIB", core::Value(0.0));
      linha.Definir("TCODIGO_BARRAS_TRIB", linha.Valor("TCODIGO_BARRAS"));
    }
  }
  if (linha.NoDelta("NCHCFOP")) {
    linha.Definir("TCFOP", core::Value(TextoPorChave(ctx, "SELECT TCFOP FROM TCFOP WHERE CHAVE = :CHAVE",
                                                     linha.Inteiro("NCHCFOP"))));
  }
  // The text always follows the ordinal, so ordinal 9 writes "60". An ordinal outside the table
  // raises here, before the item is saved.
  if (linha.NoDelta("NCST_ICMS")) {
    linha.Definir("TCST_ICMS", core::Value(TextoCSTIcms(static_cast<int>(linha.Inteiro("NCST_ICMS")))));
  }
  if (linha.NoDelta("NCSOSN")) {
    linha.Definir("TCSOSN", core::Value(TextoCSOSN(static_cast<int>(linha.Inteiro("NCSOSN")))));
  }
  // Hands the completed columns back to the caller's delta; it comes last so that every derived
  // value above is included.
  linha.SubstituirDelta(delta);
  return true;
}

bool ItemNotaFiscalConsistirInsert(core::RequestContext& ctx, nlohmann::ordered_json& delta) {
  return CompletarItemNotaFiscal(ctx, 0, delta);
}

bool ItemNotaFiscalConsistirUpdate(core::RequestContext& ctx, int chave, nlohmann::ordered_json& delta) {
  return CompletarItemNotaFiscal(ctx, chave, delta);
}

// Serves three uses: the deletion guard of invoices, the closed-document check registered for
// tdNotaFiscal, and the last step of RecusarExclusaoItem. A change here affects all of them.
void RecusarExclusaoNota(core::RequestContext& ctx, int chave) {
  if (const std::optional<Encerrada> encerrada = NotaEncerrada(ctx, chave)) RecusarNotaEncerrada(*encerrada);
}

void RecusarExclusaoItem(core::RequestContext& ctx, int chave) {
  core::Parametros p;
  p.ParamByName("ITEM").SetInteger(chave);
  // MAX with COALESCE always gives one value, so an item that does not exist yields invoice 0,
  // which counts as open and is not refused.
  RecusarExclusaoNota(ctx,
                      static_cast<int>(ctx.Conexao().ScalarInteger(
                          "SELECT COALESCE(MAX(NCHNOTA_FISCAL), 0) FROM TITENS_NOTA_FISCAL WHERE CHAVE = :ITEM", &p)));
}

// What the authority said of an invoice, its batch and its events is
// written only by the methods that speak to it (or store what a client
// obtained, once the authority confirms it).
void RegistrarRespostasAutoridade() {
  core::RegistrarColunasEstado(
      TBD_NotaFiscal::kTabela,
      {"LASSINADA", "LTRANSMITIDA", "DTRANSMISSAO_ATE", "MXML", "LDENEGADA", "NSTATUS_DENEGACAO", "TMOTIVO_DENEGACAO"},
      "TransmitirNotaFiscal");
  // All five columns also stand in kAlteraveisAposTransmissao; a column missing there would be
  // refused on a transmitted invoice by CompletarNotaFiscal.
  core::RegistrarColunasEstado(
      TBD_NotaFiscal::kTabela,
      {"LCANCELADA", "DDATA_HORA_CANCELAMENTO", "TPROTOCOLO_CANCELAMENTO", "MXML_CANCELAMENTO", "TMOTIVO_CANCELAMENTO"},
      "CancelarNotaFiscal");
  core::RegistrarColunasEstado(TBD_LoteNFE::kTabela, {"NSTATUS", "TRECIBO", "DDATA_HORA_TRANSMISSAO"},
                               "TransmitirNotaFiscal");
  core::RegistrarColunasEstado(TBD_InutilizacaoNumeracaoNFe::kTabela,
                               {"DDATA_HORA_INUTILIZACAO", "NSTATUS", "TPROTOCOLO"}, "InutilizarNumeracaoNFe");
  // Here the whole table is reserved, not chosen columns as in the calls above.
  core::RegistrarTabelaEstado(TBD_CartaCorrecaoNFE::kTabela, "CartaCorrecaoNotaFiscal");
}

}  // namespace

// Connects the rules above to the registry and the shared guards; until it has run, none of the
// hooks or refusals in this unit take effect.
void RegistrarNotasFiscais(core::RegistroTabelas& registro) {
  RegistrarRespostasAutoridade();
  core::RegistrarRecusaExclusao(TBD_NotaFiscal::kTabela, &RecusarExclusaoNota);
  // Items need their own guard because the key received is the item's, from which the invoice must
  // first be found.
  core::RegistrarRecusaExclusao(TBD_ItensNotaFiscal::kTabela, &RecusarExclusaoItem);
  core::RegistrarDocumentoFechavel(core::tdNotaFiscal, &RecusarExclusaoNota);
  using N = TBD_NotaFiscal;
  // The Consistir hooks run before the write and may change the delta; the Depois hooks receive
  // the key of the row already written.
  registro.Registrar<N>()
      .Ganchos({.ConsistirInsert = &NotaFiscalConsistirInsert,
                .ConsistirUpdate = &NotaFiscalConsistirUpdate,
                .DepoisInsert = &NotaFiscalDepoisInsert,
                .DepoisUpdate = &NotaFiscalDepoisUpdate,
                .ChaveUnicaViolada = &NotaFiscalNumeroRepetido})
      .Sql("SQLListaTipoNotaFiscal", &N::SQLListaTipoNotaFiscal)
      .Sql("SQLListaTipoEmissao", &N::SQLListaTipoEmissao)
      .Sql("SQLListaFinalidade", &N::SQLListaFinalidade)
      .Sql("SQLProximoNumeroNF", &N::SQLProximoNumeroNF)
      .Sql("SQLNotasFiscaisPeriodo", &N::SQLNotasFiscaisPeriodo)
      .Sql("SQLFinanceiroNF", &N::SQLFinanceiroNF);
  using I = TBD_ItensNotaFiscal;
  // The names are looked up as text at run time: CompletarItemNotaFiscal asks for
  // "TBD_ItensNotaFiscal.SQLProximoItem", so renaming an entry breaks its callers without a
  // compile error.
  registro.Registrar<I>()
      .Ganchos({.ConsistirInsert = &ItemNotaFiscalConsistirInsert, .ConsistirUpdate = &ItemNotaFiscalConsistirUpdate})
      .Sql("SQLItensNotaFiscal", &I::SQLItensNotaFiscal)
      .Sql("SQLListaItensNotaFiscal", &I::SQLListaItensNotaFiscal)
      .Sql("SQLProximoItem", &I::SQLProximoItem)
      .Sql("SQLDadosFiscaisProduto", &I::SQLDadosFiscaisProduto);
  registro.Registrar<TBD_ItensPedidoNotaFiscal>();
  registro.Registrar<TBD_LoteNFE>();
  // NotaFiscalDepoisUpdate finds this query by its registered name, so the text must match the one
  // used there.
  registro.Registrar<TBD_VinculoLoteNFE>().Sql("SQLLocalizaLoteNFE", &TBD_VinculoLoteNFE::SQLLocalizaLoteNFE);
  registro.Registrar<TBD_InutilizacaoNumeracaoNFe>();
  using C = TBD_CartaCorrecaoNFE;
  // Only the unique-key hook is set: a letter's sequence is not assigned on insert but has to
  // arrive with the row.
  registro.Registrar<C>()
      .Ganchos({.ChaveUnicaViolada = &CartaCorrecaoSequenciaRepetida})
      .Sql("SQLListaCartasCorrecaoNFE", &C::SQLListaCartasCorrecaoNFE)
      .Sql("SQLNotaFiscalCartaCorrecao", &C::SQLNotaFiscalCartaCorrecao)
      .Sql("SQLProximaSequencia", &C::SQLProximaSequencia);
}

}  // namespace kvt::commerce
