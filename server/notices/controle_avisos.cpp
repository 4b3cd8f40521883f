/*
 * Builds the SQL text of the notice queries; nothing here runs them. Each query method first makes
 * sure the HOJE parameter exists, because its text refers to it through kHoje, then joins its own
 * columns and due rule with shared fragments: the workshop join, the ranking of documents and the
 * daily filter of NaoAvisadoHoje. The fragments rely on fixed table aliases, so an alias changed
 * in one place must change in all that use it. The filter works only if a sent notice is recorded
 * with the same origin, document and item keys that the query compares.
 */
#include "server/notices/controle_avisos.h"

#include <string>
#include <string_view>

#include "core/context/request_context.h"
#include "core/enums/tipos.h"
#include "core/tables/registro_tabelas.h"
#include "core/text/format.h"

namespace kvt::server {
namespace {

// "Today" as the database compares it: the day of the parameter, whatever
// time of day a client sent with it.
constexpr const char* kHoje = "CAST(:HOJE AS DATE)";

// The end every query shares: the item was not notified since midnight, so
// it goes out at most once a day and again the next day while it is due.
std::string NaoAvisadoHoje(core::TOrigemDocumento tipo, std::string_view documento, std::string_view item) {
  // `documento` and `item` are whole SQL conditions that tie CA to the outer row, not values, and
  // they go into the text as given. The comparison has no upper bound: when HOJE is an earlier
  // day, a notice sent on any later day also hides the item.
  std::string sql = core::Format(
      "   AND NOT EXISTS (SELECT 1 FROM TCONTROLE_AVISOS CA\r\n"
      "                    WHERE CA.NORIGEM_DOCUMENTO = %d\r\n"
      "                      AND %s\r\n",
      static_cast<int>(tipo), documento);
  // Without an item condition, one notice for the document is enough to hide it, whatever item was
  // recorded.
  if (!item.empty()) sql += core::Format("                      AND %s\r\n", item);
  return sql + core::Format("                      AND CA.DDATA_AVISO >= %s)\r\n", kHoje);
}

// The documents of `tabela` under watch, each ranked among those of its
// holder (`titular`: the columns that name it) with the same description,
// the latest due date first: rank 1 is a document that no later one of the
// same name renews (equal dates all rank 1). Descriptions compare without
// case; a document without one stands alone. One pass over the documents,
// instead of a look at all of the holder's others for each of them.
std::string DocumentosMaisRecentes(std::string_view tabela, std::string_view titular) {
  // For two documents of one holder called "Seguro" and "SEGURO", due in May 2024 and May 2025,
  // the second gets rank 1 and the first rank 2. The CASE is null for described documents, which
  // leaves their group whole, and is the row's own key for the others, which keeps each in a group
  // of one. NULLS LAST stops a document without a due date from outranking a dated one. The text
  // ends after the join of D, so the caller can add joins and must itself keep only X.ORDEM = 1.
  return core::Format(
      "  FROM (SELECT DV.CHAVE,\r\n"
      "               RANK() OVER (PARTITION BY %s, UPPER(DV.TDESCRICAO),\r\n"
      "                                         CASE WHEN DV.TDESCRICAO IS NULL THEN DV.CHAVE END\r\n"
      "                            ORDER BY DV.DDATA_VENCIMENTO DESC NULLS LAST) ORDEM\r\n"
      "          FROM %s DV\r\n"
      "         WHERE COALESCE(DV.LCONTROLAR_VENCIMENTO, 0) = 1) X\r\n"
      " INNER JOIN %s D ON D.CHAVE = X.CHAVE\r\n",
      titular, tabela, tabela);
}

// The workshop of a maintenance with its default address as one line of text.
constexpr const char* kOficina =
    "  LEFT JOIN TENTIDADES E ON E.CHAVE = MF.NCHFORNECEDOR\r\n"
    "  LEFT JOIN TENDERECOS_ENTIDADES ENDE ON ENDE.CHAVE = E.NCHENDERECO_PADRAO\r\n"
    "  LEFT JOIN PRC_ENDERECO(ENDE.NTIPO_LOGRADOURO, ENDE.TLOGRADOURO, ENDE.TNUMERO, ENDE.TCOMPLEMENTO,\r\n"
    "                         ENDE.NCHBAIRRO) EE ON 0 = 0\r\n";

// Needs the aliases E and EE that kOficina joins. It ends in a comma, so another column must
// follow it in the SELECT list.
constexpr const char* kColunasOficina =
    "       E.CHAVE CHAVE_OFICINA, E.TDESCRICAO OFICINA_MANUTENCAO, EE.ENDERECO ENDERECO_OFICINA,\r\n"
    "       E.TTELEFONE TELEFONE_OFICINA, E.TEMAIL EMAIL_OFICINA, E.TSITE SITE_OFICINA,\r\n";

}  // namespace

void TBD_ControleAvisos::GarantirHoje() {
  // A HOJE that is already there keeps its value, time of day included; the cast in kHoje drops
  // the time when the query compares.
  if (!ParametrosSql().FindParam("HOJE")) ParametrosSql().Add("HOJE").SetDate(Contexto().Agora().DatePart());
}

// The latest maintenance of each vehicle and part/service decides: an older
// one never surfaces again, whatever its distance.
std::string TBD_ControleAvisos::SQLManutencoesFrota() {
  // The inner SELECT numbers the items of each vehicle and part from the newest down, and the keys
  // at the end of its ORDER BY settle ties, so exactly one row gets number 1. Only items that set
  // a next distance or period take part: a newer maintenance that sets neither does not replace an
  // older one that does. The filter on number 1 stands outside, since a window function cannot be
  // used in the WHERE of its own SELECT.
  GarantirHoje();
  // Either limit alone makes an item due. By distance: done at 40000 km, next after 10000, warning
  // 500 before, gives 49500, so it is selected from 49501 km on. By time: a period of 2 with type
  // 3 is 2 * 30 = 60 days, so work done on 1 March is next due on 30 April; with a warning of 5
  // days the limit is 25 April and the item is selected from the 26th. A missing or zero interval
  // switches its own limit off and leaves its forecast column null. The test on E.CHAVE drops
  // maintenances without a workshop on record.
  return std::string(
             "SELECT MF.CHAVE, IM.CHAVE CHAVE_ITEM, MF.NCHEMPRESA, MF.NCHVEICULO, F.TDESCRICAO, F.TPLACA, F.NKM,\r\n") +
         kColunasOficina +
         "       IM.TDESCRICAO PECA_SERVICO, MF.NKM_MANUTENCAO, MF.DDATA_MANUTENCAO, MF.NTIPO_MANUTENCAO,\r\n"
         "       CASE WHEN COALESCE(IM.NKM_PROXIMA_MANUTENCAO, 0) > 0\r\n"
         "            THEN MF.NKM_MANUTENCAO + IM.NKM_PROXIMA_MANUTENCAO END KM_PROXIMA_MANUTENCAO,\r\n"
         "       CASE WHEN COALESCE(IM.NPERIODO_PROXIMA_MANUTENCAO, 0) > 0\r\n"
         "            THEN MF.DDATA_MANUTENCAO + IM.NPERIODO_PROXIMA_MANUTENCAO * X.DIAS_PERIODO\r\n"
         "       END DATA_PROXIMA_MANUTENCAO\r\n"
         "  FROM (SELECT I.CHAVE CHAVE_ITEM, M.CHAVE CHAVE_MANUTENCAO,\r\n"
         "               CASE I.NTIPO_PERIODO_PROXIMA_MANUT WHEN 1 THEN 7 WHEN 2 THEN 15 WHEN 3 THEN 30\r\n"
         "                                                  WHEN 4 THEN 365 ELSE 1 END DIAS_PERIODO,\r\n"
         "               ROW_NUMBER() OVER (PARTITION BY M.NCHVEICULO, I.NCHPECA_SERVICO_FROTA\r\n"
         "                                  ORDER BY M.DDATA_MANUTENCAO DESC, M.NKM_MANUTENCAO DESC,\r\n"
         "                                           M.CHAVE DESC, I.CHAVE DESC) ORDEM\r\n"
         "          FROM TITENS_MANUTENCAO I\r\n"
         "         INNER JOIN TMANUTENCOES_FROTA M ON M.CHAVE = I.NCHMANUTENCAO_FROTA\r\n"
         "         WHERE COALESCE(I.NKM_PROXIMA_MANUTENCAO, 0) > 0\r\n"
         "            OR COALESCE(I.NPERIODO_PROXIMA_MANUTENCAO, 0) > 0) X\r\n"
         "  INNER JOIN TITENS_MANUTENCAO IM ON IM.CHAVE = X.CHAVE_ITEM\r\n"
         "  INNER JOIN TMANUTENCOES_FROTA MF ON MF.CHAVE = X.CHAVE_MANUTENCAO\r\n"
         "  INNER JOIN TFROTA F ON F.CHAVE = MF.NCHVEICULO AND F.NSITUACAO_VEICULO IN (0, 2)\r\n"
         "  INNER JOIN TPECAS_SERVICOS_FROTA PS ON PS.CHAVE = IM.NCHPECA_SERVICO_FROTA\r\n"
         "                                     AND COALESCE(PS.LNAO_NOTIFICAR, 0) = 0\r\n" +
         kOficina +
         " WHERE X.ORDEM = 1\r\n"
         "   AND E.CHAVE IS NOT NULL\r\n"
         "   AND ((COALESCE(IM.NKM_PROXIMA_MANUTENCAO, 0) > 0\r\n"
         "         AND F.NKM > MF.NKM_MANUTENCAO + IM.NKM_PROXIMA_MANUTENCAO - COALESCE(PS.NAVISAR_X_KM_ANTES, 0))\r\n"
         "     OR (COALESCE(IM.NPERIODO_PROXIMA_MANUTENCAO, 0) > 0\r\n"
         "         AND " +
         kHoje +
         " > MF.DDATA_MANUTENCAO + IM.NPERIODO_PROXIMA_MANUTENCAO * X.DIAS_PERIODO\r\n"
         "                            - COALESCE(PS.NAVISAR_X_DIAS_ANTES, 0)))\r\n" +
         NaoAvisadoHoje(core::tdManutencaoFrota, "CA.NDOCUMENTO = MF.CHAVE", "CA.NITEM_DOCUMENTO = IM.CHAVE") +
         " ORDER BY MF.NCHVEICULO, IM.NCHPECA_SERVICO_FROTA";
}

// The latest revision of each vehicle decides, as for the maintenance items.
std::string TBD_ControleAvisos::SQLRevisoesFrota() {
  // The outer joins keep a vehicle that was never revised: its MF columns are null and the count
  // starts from 0 km. For that reason X.ORDEM = 1 belongs to the join condition; in the WHERE it
  // would remove those vehicles.
  GarantirHoje();
  // The warning starts when a tenth of the interval is left. Last revised at 30000 km with an
  // interval of 10000, a vehicle is next due at 40000 and selected above 39000. Multiplying by 10
  // before dividing by 100 matters where the column is an integer, as dividing first would cut the
  // fraction away. Revisions share their origin code with the maintenance items, so the notice is
  // told apart by an empty or zero document, with the vehicle as its item.
  return std::string("SELECT MF.CHAVE, F.NCHEMPRESA, F.CHAVE NCHVEICULO, F.TDESCRICAO, F.TPLACA, F.NKM,\r\n") +
         kColunasOficina +
         "       MF.NKM_MANUTENCAO, MF.DDATA_MANUTENCAO, MF.NTIPO_MANUTENCAO,\r\n"
         "       COALESCE(MF.NKM_MANUTENCAO, 0) + F.NKM_REVISAO KM_PROXIMA_MANUTENCAO\r\n"
         "  FROM TFROTA F\r\n"
         "  LEFT JOIN (SELECT R.CHAVE, R.NCHVEICULO,\r\n"
         "                    ROW_NUMBER() OVER (PARTITION BY R.NCHVEICULO\r\n"
         "                                       ORDER BY R.DDATA_MANUTENCAO DESC, R.NKM_MANUTENCAO DESC,\r\n"
         "                                                R.CHAVE DESC) ORDEM\r\n"
         "               FROM TMANUTENCOES_FROTA R\r\n"
         "              WHERE R.NTIPO_MANUTENCAO = 1) X ON X.NCHVEICULO = F.CHAVE AND X.ORDEM = 1\r\n"
         "  LEFT JOIN TMANUTENCOES_FROTA MF ON MF.CHAVE = X.CHAVE\r\n" +
         kOficina +
         " WHERE COALESCE(F.NKM_REVISAO, 0) > 0\r\n"
         "   AND F.NSITUACAO_VEICULO IN (0, 2)\r\n"
         "   AND F.NKM > COALESCE(MF.NKM_MANUTENCAO, 0) + F.NKM_REVISAO - F.NKM_REVISAO * 10 / 100\r\n" +
         NaoAvisadoHoje(core::tdManutencaoFrota, "COALESCE(CA.NDOCUMENTO, 0) = 0", "CA.NITEM_DOCUMENTO = F.CHAVE") +
         " ORDER BY F.CHAVE";
}

std::string TBD_ControleAvisos::SQLDocumentosFrota() {
  // A document due on 20 May is selected from 13 May on. There is no lower limit, so an expired
  // one comes back each day until a document of the same description with a later date takes rank
  // 1. One without a due date may hold rank 1, but the comparison with null then leaves it out.
  GarantirHoje();
  return std::string(
             "SELECT F.CHAVE CHAVE_VEICULO, F.NCHEMPRESA, F.TDESCRICAO NOME_VEICULO, F.TPLACA, D.CHAVE, "
             "D.TDESCRICAO,\r\n"
             "       D.DDATA_DOCUMENTO, D.DDATA_VENCIMENTO, D.TNUMERO_DOCUMENTO\r\n") +
         DocumentosMaisRecentes("TDOCS_VEICULO", "DV.NCHVEICULO") +
         " INNER JOIN TFROTA F ON F.CHAVE = D.NCHVEICULO\r\n"
         " WHERE X.ORDEM = 1\r\n"
         "   AND D.DDATA_VENCIMENTO - 7 <= " +
         kHoje +
         "\r\n"
         "   AND COALESCE(F.NSITUACAO_VEICULO, 0) IN (0, 2)\r\n" +
         NaoAvisadoHoje(core::tdDocsVeiculo, "COALESCE(CA.NDOCUMENTO, 0) = D.CHAVE",
                        "CA.NITEM_DOCUMENTO = D.NCHVEICULO") +
         " ORDER BY F.CHAVE, D.CHAVE";
}

std::string TBD_ControleAvisos::SQLDocsExamesVacinasFuncionarios() {
  // The type is part of the holder's columns here, so an exam does not count as the renewal of
  // another type of document with the same description; a null type is grouped with type 0. The
  // seven-day window is the one used for vehicle documents, and employees marked as dismissed are
  // left out.
  GarantirHoje();
  return std::string(
             "SELECT F.CHAVE COD_FUNCIONARIO, F.TDESCRICAO NOME_FUNCIONARIO, F.TEMAIL, F.TTELEFONE, D.CHAVE, "
             "D.NTIPO,\r\n"
             "       D.TDESCRICAO, D.DDATA_DOCUMENTO, D.DDATA_VENCIMENTO, D.TNUMERO_DOCUMENTO\r\n") +
         DocumentosMaisRecentes("TDOCS_EXAMES_FUNC", "DV.NCHFUNCIONARIO, COALESCE(DV.NTIPO, 0)") +
         " INNER JOIN TENTIDADES F ON F.CHAVE = D.NCHFUNCIONARIO\r\n"
         " WHERE X.ORDEM = 1\r\n"
         "   AND D.DDATA_VENCIMENTO - 7 <= " +
         kHoje +
         "\r\n"
         "   AND COALESCE(F.LFUNCIONARIO_DEMITIDO, 0) = 0\r\n" +
         NaoAvisadoHoje(core::tdDocsExamesFunc, "COALESCE(CA.NDOCUMENTO, 0) = D.CHAVE",
                        "CA.NITEM_DOCUMENTO = D.NCHFUNCIONARIO") +
         " ORDER BY F.CHAVE, D.CHAVE";
}

// Those born on 29 February are greeted on the 28th in the years without one.
std::string TBD_ControleAvisos::SQLAniversariantes() {
  GarantirHoje();
  // A std::string copy, because the text below is joined with +, which cannot add two character
  // pointers.
  const std::string hoje = kHoje;
  // The month must match in every case; the day matches directly or through the leap-day rule. On
  // 28 February 2023 the next day is 1 March, so its day number is 1 and those born on the 29th
  // are selected. On 28 February 2024 the next day is the 29th, the test fails, and they are
  // selected a day later by the direct match. The notice is keyed by the person alone, so no item
  // condition is passed.
  return "SELECT E.CHAVE, E.TDESCRICAO, E.DDATANASCIMENTO, E.NSEXO, E.TEMAIL\r\n"
         "  FROM TENTIDADES E\r\n"
         " WHERE E.NTIPOPESSOA = 0\r\n"
         "   AND EXTRACT(MONTH FROM E.DDATANASCIMENTO) = EXTRACT(MONTH FROM " +
         hoje +
         ")\r\n"
         "   AND (EXTRACT(DAY FROM E.DDATANASCIMENTO) = EXTRACT(DAY FROM " +
         hoje +
         ")\r\n"
         "        OR (EXTRACT(MONTH FROM E.DDATANASCIMENTO) = 2 AND EXTRACT(DAY FROM E.DDATANASCIMENTO) = 29\r\n"
         "            AND EXTRACT(DAY FROM " +
         hoje +
         ") = 28\r\n"
         "            AND EXTRACT(DAY FROM DATEADD(1 DAY TO " +
         hoje +
         ")) = 1))\r\n"
         "   AND EXISTS (SELECT 1 FROM TRELACOESENTIDADES R WHERE R.NCHENTIDADE = E.CHAVE AND R.NTIPOENTIDADE = "
         "0)\r\n" +
         NaoAvisadoHoje(core::tdAniversarioCliente, "COALESCE(CA.NDOCUMENTO, 0) = E.CHAVE", "") + " ORDER BY E.CHAVE";
}

// DATA_ANTECIPACAO_COMISSAO says whether the driver's commission was paid
// in advance (the page says so only then).
std::string TBD_ControleAvisos::SQLRecebimentoVouchersViagensFrota() {
  // The text compares with HOJE twice, in the due rule and in the daily filter, so the parameter
  // has to be there before the query runs.
  GarantirHoje();
  // A voucher is selected from the day before its expected receipt: delivered on 10 June with 30
  // days to pay, it is expected on 10 July and appears from 9 July. VALOR_TOTAL is the amount less
  // both fees, a null fee counting as 0. DATA_COMISSAO is the advance date when there is one and
  // the expected receipt otherwise, so it alone does not tell the two apart. The daily filter uses
  // instalment and trip together, so an instalment linked to two trips is notified for each. The
  // order keeps the rows of one driver together.
  return std::string(
             "SELECT PCP.CHAVE, PV.NCHEMPRESA, VPV.CHAVE CHAVE_VIAGEM, VPV.NCHFUNCIONARIO COD_MOTORISTA,\r\n"
             "       E.TDESCRICAO MOTORISTA, VPV.TDESTINO DESTINO, PV.DDATA_PLANILHA + VPV.NHORA_INICIAL DATA_HORA,\r\n"
             "       PCP.TNUMERO_VOUCHER, PCP.NVALORTOTAL VALOR,\r\n"
             "       PCP.NVALORTOTAL - COALESCE(PCP.NVALOR_TAXA_OP_CARTAO, 0) - COALESCE(PCP.NVALOR_TAXA_TIPO_PAG, "
             "0)\r\n"
             "         VALOR_TOTAL,\r\n"
             "       PCP.DDATA_VOUCHER_ENTREGUE DATA_VOUCHER_ENTREGUE,\r\n"
             "       PCP.DDATA_VOUCHER_ENTREGUE + COALESCE(TP.NQTD_DIAS_PAG_RECEB_VOUCHER, 0) PREVISAO_RECEBIMENTO,\r\n"
             "       COALESCE(LF.DDATA_ANTECIPACAO_COMISSAO,\r\n"
             "                PCP.DDATA_VOUCHER_ENTREGUE + COALESCE(TP.NQTD_DIAS_PAG_RECEB_VOUCHER, 0)) "
             "DATA_COMISSAO,\r\n"
             "       LF.DDATA_ANTECIPACAO_COMISSAO DATA_ANTECIPACAO_COMISSAO\r\n"
             "  FROM TVINCULO_DOC_COND_PAG_DOC VD\r\n"
             " INNER JOIN TPARCELAS_COND_PAGAMENTO_DOC PCP ON PCP.NCHCOND_PAGAMENTO_DOC = VD.NCHCOND_PAGAMENTO_DOC\r\n"
             " INNER JOIN TVIAGENS_PLANILHA_VIAGEM VPV ON VPV.CHAVE = VD.NDOCUMENTO\r\n"
             " INNER JOIN TLANCAMENTO_FROTA LF ON LF.CHAVE = VPV.NCHLANCAMENTO_FROTA\r\n"
             " INNER JOIN TPLANILHAS_VIAGENS PV ON PV.CHAVE = VPV.NCHPLANILHA_VIAGEM\r\n"
             " INNER JOIN TTIPOSPAGAMENTO TP ON TP.CHAVE = PCP.NCHTIPO_PAGAMENTO\r\n"
             " INNER JOIN TENTIDADES E ON E.CHAVE = VPV.NCHFUNCIONARIO\r\n"
             " WHERE VD.NORIGEM_DOCUMENTO = 16\r\n"
             "   AND COALESCE(TRIM(PCP.TNUMERO_VOUCHER), '') <> ''\r\n"
             "   AND PCP.DDATA_VOUCHER_ENTREGUE IS NOT NULL\r\n"
             "   AND PCP.DDATA_VOUCHER_ENTREGUE + COALESCE(TP.NQTD_DIAS_PAG_RECEB_VOUCHER, 0) - 1 <= ") +
         kHoje + "\r\n" +
         NaoAvisadoHoje(core::tdVoucherViagemFrota, "CA.NDOCUMENTO = PCP.CHAVE", "CA.NITEM_DOCUMENTO = VPV.CHAVE") +
         " ORDER BY VPV.NCHFUNCIONARIO, PCP.DDATA_VOUCHER_ENTREGUE, PCP.CHAVE";
}

void TBD_ControleAvisos::Registrar(core::RegistroTabelas& registro) {
  // The names are plain strings: renaming a method does not change the name its query is
  // registered under.
  registro.Registrar<TBD_ControleAvisos>()
      .Sql("SQLManutencoesFrota", &TBD_ControleAvisos::SQLManutencoesFrota)
      .Sql("SQLRevisoesFrota", &TBD_ControleAvisos::SQLRevisoesFrota)
      .Sql("SQLDocumentosFrota", &TBD_ControleAvisos::SQLDocumentosFrota)
      .Sql("SQLDocsExamesVacinasFuncionarios", &TBD_ControleAvisos::SQLDocsExamesVacinasFuncionarios)
      .Sql("SQLAniversariantes", &TBD_ControleAvisos::SQLAniversariantes)
      .Sql("SQLRecebimentoVouchersViagensFrota", &TBD_ControleAvisos::SQLRecebimentoVouchersViagensFrota);
}

void TBD_ControleAvisosDestEmail::Registrar(core::RegistroTabelas& registro) {
  // The recipient tables register just their class, with no named query.
  registro.Registrar<TBD_ControleAvisosDestEmail>();
}

void TBD_ControleAvisosDestUsuario::Registrar(core::RegistroTabelas& registro) {
  registro.Registrar<TBD_ControleAvisosDestUsuario>();
}

}  // namespace kvt::server
