/*
 * Builds the SQL for the cash movements of trip sheets and for the lists of cash justifications. A
 * method first sets the types and defaults of the parameters its text names, then returns the
 * text; no statement is run here. Extrato is the centre: the statement, the current balance and
 * the list of entities all wrap the same rows, so a change to it reaches all three. The other
 * queries stand alone. At the end, RegistrarCaixa ties query names to the methods that build them.
 */
#include "fleet/cash/movimentacoes_caixa.h"

#include "core/params/parametros_sql.h"
#include "core/sql/montagem_sql.h"
#include "core/tables/registro_tabelas.h"

namespace kvt::fleet {

using core::RedefinirDatas;
using core::RedefinirInteiros;

namespace {

// The justification's text, followed by its reference date when it asks
// for one.
constexpr const char* kTextoJustificativa =
    "CAST(COALESCE(J.TDESCRICAO, '') || CASE WHEN COALESCE(J.LINFORMAR_DATA_REFERENCIA, 0) = 1\r\n"
    "       AND MC.DDATA_REFERENCIA IS NOT NULL THEN ' (Referente a ' || EXTRACT(DAY FROM MC.DDATA_REFERENCIA) || "
    "'/'\r\n"
    "       || EXTRACT(MONTH FROM MC.DDATA_REFERENCIA) || '/' || EXTRACT(YEAR FROM MC.DDATA_REFERENCIA) || ')'\r\n"
    "       ELSE '' END AS VARCHAR(250))";

// The statement of a sheet (AUXILIAR_PLANILHA -1) or of one box. A stored
// movement always counts, whoever it names; the sheet's opening cash
// counts even before the employee who counted it is set.
std::string Extrato(core::Parametros& p) {
  // Both names occur several times in the text below, in filters of different branches, so one
  // value decides consistently which rows each branch gives.
  RedefinirInteiros(p, {"PLANILHA", "AUXILIAR_PLANILHA"});
  // A caller that names no box gets the whole sheet. The default is -1 and not null because the
  // SQL tests it with an equals sign, and a comparison with null would let no row through.
  if (!p.FindParam("AUXILIAR_PLANILHA")) p.ParamByName("AUXILIAR_PLANILHA").SetInteger(-1);
  // Seven SELECTs share fourteen columns in the same order. UNION ALL keeps equal rows, which the
  // balance needs. Stored movements get their sign from NTIPO: type 2 with 50 gives -50.
  // Divergences are already signed, so NTIPO follows the sign. A sheet takes its own opening cash
  // plus each box's opening divergence: 100 and -5 start it at 95. A single box takes its own
  // opening cash instead. An exit hour below the entry hour adds a day: in at 0.75, out at 0.25
  // means 06:00 the next day.
  return std::string(
             "SELECT CAST(MC.CHAVE AS INTEGER) CHAVE, CAST(MC.DDATA_HORA_MOVIMENTACAO AS TIMESTAMP)\r\n"
             "         DDATA_HORA_MOVIMENTACAO,\r\n"
             "       CAST(MC.NTIPODOCORIGEM AS INTEGER) NTIPODOCORIGEM, CAST(MC.NDOCORIGEM AS INTEGER) NDOCORIGEM,\r\n"
             "       CAST(TF.TDESCRICAO AS VARCHAR(100)) TIPO_DOCUMENTO, CAST(MC.NTIPO AS INTEGER) NTIPO,\r\n"
             "       CAST(MC.NVALOR * DECODE(MC.NTIPO, 1, 1, -1) AS DOUBLE PRECISION) NVALOR,\r\n"
             "       CAST(MC.NCHENTIDADE AS INTEGER) CHAVE_ENTIDADE, CAST(E.TDESCRICAO AS VARCHAR(250)) "
             "NOME_ENTIDADE,\r\n"
             "       CAST(MC.NCHJUSTIFICATIVA_CAIXA AS INTEGER) NCHJUSTIFICATIVA_CAIXA, ") +
         kTextoJustificativa +
         " TDESCRICAO,\r\n"
         "       CAST(MC.NCHAUXILIAR_PLANILHA_VIAGEM AS INTEGER) NCHAUXILIAR_PLANILHA_VIAGEM,\r\n"
         "       CAST(APV.NCHFUNCIONARIO AS INTEGER) NCHFUNCIONARIO, CAST(APV.TDESCRICAO AS VARCHAR(250))\r\n"
         "         FUNCIONARIO_CAIXA\r\n"
         "  FROM TMOV_CAIXA_PLANILHA_VIAGEM MC\r\n"
         "  LEFT JOIN TTABELAS_FIXAS TF ON TF.TTABELA = 'TOrigemDocumento' AND TF.IINDICE_ITEM = MC.NTIPODOCORIGEM\r\n"
         "  LEFT JOIN TENTIDADES E ON E.CHAVE = MC.NCHENTIDADE\r\n"
         "  LEFT JOIN TJUSTIFICATIVAS_CAIXA J ON J.CHAVE = MC.NCHJUSTIFICATIVA_CAIXA\r\n"
         "  LEFT JOIN TAUXILIARES_PLANILHA_VIAGEM APV ON APV.CHAVE = MC.NCHAUXILIAR_PLANILHA_VIAGEM\r\n"
         " WHERE MC.NCHPLANILHA_VIAGEM = :PLANILHA\r\n"
         "   AND (:AUXILIAR_PLANILHA = -1 OR MC.NCHAUXILIAR_PLANILHA_VIAGEM = :AUXILIAR_PLANILHA)\r\n"
         "UNION ALL\r\n"
         "SELECT NULL, PV.DDATA_PLANILHA + COALESCE(V.NHORA_INICIAL, 0), 16, V.CHAVE, TF.TDESCRICAO, 1,\r\n"
         "       V.NVALOR_RECEBIDO_CAIXA, V.NCHFUNCIONARIO, M.TDESCRICAO, NULL, V.TDESTINO,\r\n"
         "       V.NCHAUXILIAR_PLANILHA_VIAGEM, APV.NCHFUNCIONARIO, APV.TDESCRICAO\r\n"
         "  FROM TVIAGENS_PLANILHA_VIAGEM V\r\n"
         "  JOIN TPLANILHAS_VIAGENS PV ON PV.CHAVE = V.NCHPLANILHA_VIAGEM\r\n"
         "  JOIN TENTIDADES M ON M.CHAVE = V.NCHFUNCIONARIO\r\n"
         "  JOIN TAUXILIARES_PLANILHA_VIAGEM APV ON APV.CHAVE = V.NCHAUXILIAR_PLANILHA_VIAGEM\r\n"
         "  LEFT JOIN TTABELAS_FIXAS TF ON TF.TTABELA = 'TOrigemDocumento' AND TF.IINDICE_ITEM = 16\r\n"
         " WHERE V.NCHPLANILHA_VIAGEM = :PLANILHA AND COALESCE(PV.LCAIXA_FECHADO, 0) = 0\r\n"
         "   AND COALESCE(V.NVALOR_RECEBIDO_CAIXA, 0) <> 0\r\n"
         "   AND (:AUXILIAR_PLANILHA = -1 OR V.NCHAUXILIAR_PLANILHA_VIAGEM = :AUXILIAR_PLANILHA)\r\n"
         "UNION ALL\r\n"
         "SELECT NULL, PV.DDATA_PLANILHA, NULL, NULL, 'Abertura da Planilha', 1, COALESCE(PV.NVALOR_CAIXA_INICIAL, "
         "0),\r\n"
         "       PV.NCHFUNCIONARIO_CONF_INICIAL, FI.TDESCRICAO, NULL, PV.TJUST_DIVERGENCIA_ABERTURA, NULL,\r\n"
         "       PV.NCHFUNCIONARIO_CONF_INICIAL, FI.TDESCRICAO\r\n"
         "  FROM TPLANILHAS_VIAGENS PV\r\n"
         "  LEFT JOIN TENTIDADES FI ON FI.CHAVE = PV.NCHFUNCIONARIO_CONF_INICIAL\r\n"
         " WHERE PV.CHAVE = :PLANILHA AND :AUXILIAR_PLANILHA = -1\r\n"
         "UNION ALL\r\n"
         "SELECT NULL, PV.DDATA_PLANILHA + COALESCE(APV.NHORA_ENTRADA, 0), NULL, NULL, 'Abertura do Caixa', 1,\r\n"
         "       COALESCE(APV.NVALOR_CAIXA_INICIAL, 0), APV.NCHFUNCIONARIO, APV.TDESCRICAO, NULL,\r\n"
         "       COALESCE(APV.TJUST_DIVERGENCIA_ABERTURA, 'Saldo inicial do caixa'), APV.CHAVE, APV.NCHFUNCIONARIO,\r\n"
         "       APV.TDESCRICAO\r\n"
         "  FROM TAUXILIARES_PLANILHA_VIAGEM APV\r\n"
         "  JOIN TPLANILHAS_VIAGENS PV ON PV.CHAVE = APV.NCHPLANILHA_VIAGEM\r\n"
         " WHERE APV.NCHPLANILHA_VIAGEM = :PLANILHA AND APV.CHAVE = :AUXILIAR_PLANILHA\r\n"
         "UNION ALL\r\n"
         "SELECT NULL, PV.DDATA_PLANILHA + COALESCE(APV.NHORA_ENTRADA, 0), NULL, NULL, 'Abertura do Caixa',\r\n"
         "       CASE WHEN APV.NVALOR_DIVERGENCIA_ABERTURA < 0 THEN 2 ELSE 1 END, APV.NVALOR_DIVERGENCIA_ABERTURA,\r\n"
         "       APV.NCHFUNCIONARIO, APV.TDESCRICAO, NULL, APV.TJUST_DIVERGENCIA_ABERTURA, APV.CHAVE,\r\n"
         "       APV.NCHFUNCIONARIO, APV.TDESCRICAO\r\n"
         "  FROM TAUXILIARES_PLANILHA_VIAGEM APV\r\n"
         "  JOIN TPLANILHAS_VIAGENS PV ON PV.CHAVE = APV.NCHPLANILHA_VIAGEM\r\n"
         " WHERE APV.NCHPLANILHA_VIAGEM = :PLANILHA AND :AUXILIAR_PLANILHA = -1\r\n"
         "   AND COALESCE(APV.NVALOR_DIVERGENCIA_ABERTURA, 0) <> 0\r\n"
         "UNION ALL\r\n"
         "SELECT NULL, PV.DDATA_PLANILHA + CASE WHEN APV.NHORA_SAIDA < APV.NHORA_ENTRADA THEN 1 ELSE 0 END\r\n"
         "         + COALESCE(APV.NHORA_SAIDA, 0), NULL, NULL, 'Fechamento do Caixa',\r\n"
         "       CASE WHEN APV.NVALOR_DIVERGENCIA_FECHAMENTO < 0 THEN 2 ELSE 1 END,\r\n"
         "       COALESCE(APV.NVALOR_DIVERGENCIA_FECHAMENTO, 0), APV.NCHFUNCIONARIO, APV.TDESCRICAO, NULL,\r\n"
         "       APV.TJUST_DIVERGENCIA_FECHAMENTO, APV.CHAVE, APV.NCHFUNCIONARIO, APV.TDESCRICAO\r\n"
         "  FROM TAUXILIARES_PLANILHA_VIAGEM APV\r\n"
         "  JOIN TPLANILHAS_VIAGENS PV ON PV.CHAVE = APV.NCHPLANILHA_VIAGEM\r\n"
         " WHERE APV.NCHPLANILHA_VIAGEM = :PLANILHA AND COALESCE(APV.LCAIXA_FECHADO, 0) = 1\r\n"
         "   AND (:AUXILIAR_PLANILHA = -1 OR APV.CHAVE = :AUXILIAR_PLANILHA)\r\n"
         "UNION ALL\r\n"
         "SELECT NULL, COALESCE(DATEADD(1 SECOND TO (SELECT MAX(PV.DDATA_PLANILHA\r\n"
         "         + CASE WHEN A.NHORA_SAIDA < A.NHORA_ENTRADA THEN 1 ELSE 0 END + COALESCE(A.NHORA_SAIDA, 0))\r\n"
         "         FROM TAUXILIARES_PLANILHA_VIAGEM A WHERE A.NCHPLANILHA_VIAGEM = PV.CHAVE)),\r\n"
         "         PV.DDATA_HORA_FECHAMENTO, PV.DDATA_PLANILHA),\r\n"
         "       NULL, NULL, 'Fechamento da Planilha',\r\n"
         "       CASE WHEN PV.NVALOR_DIVERGENCIA_FECHAMENTO < 0 THEN 2 ELSE 1 END,\r\n"
         "       COALESCE(PV.NVALOR_DIVERGENCIA_FECHAMENTO, 0), PV.NCHFUNCIONARIO_CONF_FINAL, FF.TDESCRICAO, NULL,\r\n"
         "       PV.TJUST_DIVERGENCIA_FECHAMENTO, NULL, PV.NCHFUNCIONARIO_CONF_FINAL, FF.TDESCRICAO\r\n"
         "  FROM TPLANILHAS_VIAGENS PV\r\n"
         "  LEFT JOIN TENTIDADES FF ON FF.CHAVE = PV.NCHFUNCIONARIO_CONF_FINAL\r\n"
         " WHERE PV.CHAVE = :PLANILHA AND :AUXILIAR_PLANILHA = -1 AND COALESCE(PV.LCAIXA_FECHADO, 0) = 1";
}

}  // namespace

std::string TBD_MovimentacoesCaixaPlanilhaViagem::SQLGetMovimentacoesCaixa() {
  // Sorts by position, and the second column of every branch is the date and time. The sheet's
  // closing is dated one second after the latest box exit, so it follows the box closings; with no
  // exit to go by, the stored closing time or the sheet's date stands in.
  return Extrato(ParametrosSql()) + "\r\n ORDER BY 2";
}

std::string TBD_MovimentacoesCaixaPlanilhaViagem::SQLGetSaldoCaixaAtual() {
  // A plain sum is enough because Extrato already signs the amounts: opening 100, trip cash 40 and
  // an outgoing 30 give 110. Trip cash is read from the trips only while the sheet is open. If no
  // row matches, SUM yields null and not zero.
  return "SELECT SUM(X.NVALOR) NVALOR FROM (" + Extrato(ParametrosSql()) + ") X";
}

std::string TBD_MovimentacoesCaixaPlanilhaViagem::SQLEntidadesMovimentacoesCaixa() {
  core::Parametros& p = ParametrosSql();
  RedefinirInteiros(p, {"TODOS"});
  // Without this parameter the list holds just real entities; the extra row for all of them has to
  // be asked for with 1.
  if (!p.FindParam("TODOS")) p.ParamByName("TODOS").SetInteger(0);
  // UNION without ALL merges repeated entities, so someone with ten movements under one name
  // appears once. The row for all takes its key from NULO(0). Rows without an entity are dropped,
  // such as a sheet opening whose employee is not yet set. Extrato works on the same parameter
  // set, so PLANILHA and AUXILIAR_PLANILHA apply here too.
  return "SELECT CAST(A.RETORNO AS INTEGER) CHAVE_ENTIDADE, CAST('(todos)' AS VARCHAR(250)) NOME_ENTIDADE\r\n"
         "  FROM NULO(0) A WHERE :TODOS = 1\r\n"
         "UNION\r\n"
         "SELECT DISTINCT X.CHAVE_ENTIDADE, X.NOME_ENTIDADE FROM (" +
         Extrato(p) + ") X WHERE X.CHAVE_ENTIDADE IS NOT NULL";
}

std::string TBD_MovimentacoesCaixaPlanilhaViagem::SQLGetMovimentacoesByTipoDocumentoAndDocumento() {
  // Document numbers are only meaningful within their type, so both values are needed. Several
  // movements may share the pair, and the query returns them all.
  RedefinirInteiros(ParametrosSql(), {"TIPO_DOCUMENTO", "DOCUMENTO"});
  return "SELECT MCPV.CHAVE, MCPV.NCHPLANILHA_VIAGEM FROM TMOV_CAIXA_PLANILHA_VIAGEM MCPV\r\n"
         " WHERE MCPV.NTIPODOCORIGEM = :TIPO_DOCUMENTO AND MCPV.NDOCORIGEM = :DOCUMENTO";
}

// The closing cash of the company's latest closed sheet before this one,
// by date and then period.
std::string TBD_MovimentacoesCaixaPlanilhaViagem::SQLGetSaldoUltimoCaixa() {
  RedefinirInteiros(ParametrosSql(), {"PLANILHA"});
  // For a sheet of period 2, a closed sheet of period 1 on the same date wins over any from the
  // day before. A null period counts as 0 in the comparison. IS NOT DISTINCT FROM lets two sheets
  // without a company match, which an equals sign would not. The first sheet of a company gets no
  // row at all.
  return "SELECT FIRST 1 PV.NVALOR_CAIXA_FINAL FROM TPLANILHAS_VIAGENS PV, TPLANILHAS_VIAGENS A\r\n"
         " WHERE A.CHAVE = :PLANILHA AND PV.CHAVE <> A.CHAVE AND COALESCE(PV.LCAIXA_FECHADO, 0) = 1\r\n"
         "   AND PV.NCHEMPRESA IS NOT DISTINCT FROM A.NCHEMPRESA\r\n"
         "   AND (PV.DDATA_PLANILHA < A.DDATA_PLANILHA OR (PV.DDATA_PLANILHA = A.DDATA_PLANILHA\r\n"
         "        AND COALESCE(PV.NTIPO_PERIODO_VIAGEM, 0) < COALESCE(A.NTIPO_PERIODO_VIAGEM, 0)))\r\n"
         " ORDER BY PV.DDATA_PLANILHA DESC, PV.NTIPO_PERIODO_VIAGEM DESC, PV.CHAVE DESC";
}

std::string TBD_MovimentacoesCaixaPlanilhaViagem::SQLRecebidoMotorista() {
  core::Parametros& p = ParametrosSql();
  RedefinirInteiros(p, {"ENTIDADE"});
  // These must be dates because the SQL adds 1 to DATA_FIM to mean one day. Testing below that
  // next day keeps the whole last day in range, whatever its time part.
  RedefinirDatas(p, {"DATA_INI", "DATA_FIM"});
  // The inner query finds the cash received and the parcels of modality 0 for each trip; the outer
  // one can then subtract them by name. The COALESCE around the sum matters: a trip with 50
  // received and no such parcel shows a difference of 50 and not null. Only closed sheets count.
  // Origin 16 is the same document type that Extrato gives to trips.
  return "SELECT X.*, X.NVALOR_RECEBIDO_CAIXA - X.NVALOR_PAGO_DINHEIRO NVALOR_DIFERENCA\r\n"
         "  FROM (SELECT V.CHAVE, PV.DDATA_PLANILHA + COALESCE(V.NHORA_INICIAL, 0) DDATA_HORA_MOVIMENTACAO,\r\n"
         "               V.NVALOR_RECEBIDO_CAIXA,\r\n"
         "               COALESCE((SELECT SUM(PARC.NVALORTOTAL) FROM TVINCULO_DOC_COND_PAG_DOC VD\r\n"
         "                   JOIN TPARCELAS_COND_PAGAMENTO_DOC PARC ON PARC.NCHCOND_PAGAMENTO_DOC = "
         "VD.NCHCOND_PAGAMENTO_DOC\r\n"
         "                   JOIN TTIPOSPAGAMENTO TP ON TP.CHAVE = PARC.NCHTIPO_PAGAMENTO\r\n"
         "                  WHERE VD.NORIGEM_DOCUMENTO = 16 AND VD.NDOCUMENTO = V.CHAVE AND TP.NMODALIDADE = 0), 0)\r\n"
         "                 NVALOR_PAGO_DINHEIRO,\r\n"
         "               V.TDESTINO TDESCRICAO\r\n"
         "          FROM TVIAGENS_PLANILHA_VIAGEM V\r\n"
         "          JOIN TPLANILHAS_VIAGENS PV ON PV.CHAVE = V.NCHPLANILHA_VIAGEM\r\n"
         "         WHERE V.NCHFUNCIONARIO = :ENTIDADE AND COALESCE(PV.LCAIXA_FECHADO, 0) = 1\r\n"
         "           AND PV.DDATA_PLANILHA >= :DATA_INI AND PV.DDATA_PLANILHA < :DATA_FIM + 1\r\n"
         "           AND COALESCE(V.NVALOR_RECEBIDO_CAIXA, 0) <> 0) X\r\n"
         " ORDER BY X.DDATA_HORA_MOVIMENTACAO";
}

std::string TBD_MovimentacoesCaixaPlanilhaViagem::SQLSangriasSuprimentosMotoristas() {
  core::Parametros& p = ParametrosSql();
  RedefinirInteiros(p, {"ENTIDADE"});
  RedefinirDatas(p, {"DATA_INI", "DATA_FIM"});
  // The shared justification text refers to the aliases MC and J, so this query must keep both.
  // The period is tested on the reference date, not on the date of the movement: one made on the
  // 2nd but referring to the 30th belongs to the earlier month. Movements with no reference date,
  // justification or box are left out.
  return std::string(
             "SELECT MC.CHAVE, MC.NCHPLANILHA_VIAGEM, MC.DDATA_HORA_MOVIMENTACAO, MC.NTIPODOCORIGEM,\r\n"
             "       MC.NVALOR * DECODE(MC.NTIPO, 1, 1, -1) NVALOR, ") +
         kTextoJustificativa +
         " TDESCRICAO, APV.TDESCRICAO CAIXA\r\n"
         "  FROM TMOV_CAIXA_PLANILHA_VIAGEM MC\r\n"
         "  JOIN TJUSTIFICATIVAS_CAIXA J ON J.CHAVE = MC.NCHJUSTIFICATIVA_CAIXA\r\n"
         "  JOIN TAUXILIARES_PLANILHA_VIAGEM APV ON APV.CHAVE = MC.NCHAUXILIAR_PLANILHA_VIAGEM\r\n"
         " WHERE MC.NTIPODOCORIGEM IN (28, 29) AND MC.NCHENTIDADE = :ENTIDADE\r\n"
         "   AND MC.DDATA_REFERENCIA >= :DATA_INI AND MC.DDATA_REFERENCIA < :DATA_FIM + 1\r\n"
         " ORDER BY MC.DDATA_HORA_MOVIMENTACAO";
}

std::string TBD_MovimentacoesCaixaPlanilhaViagem::SQLTaxasSeguroMotorista() {
  core::Parametros& p = ParametrosSql();
  RedefinirInteiros(p, {"ENTIDADE"});
  RedefinirDatas(p, {"DATA_INI", "DATA_FIM"});
  // Gives one row per closed sheet on which the employee has a trip. The rate is taken with MAX,
  // so it counts once per sheet: three trips at a rate of 5 give 5 and 3, not 15. DISTINCT keeps
  // the trip count right even if the configuration join repeats rows, and a company without
  // configuration gets a rate of 0.
  return "SELECT PV.CHAVE, PV.DDATA_PLANILHA, MAX(COALESCE(CF.NTAXA_SEGURO_MOTORISTA, 0)) NTAXA_SEGURO_MOTORISTA,\r\n"
         "       COUNT(DISTINCT V.CHAVE) QTD_VIAGENS\r\n"
         "  FROM TPLANILHAS_VIAGENS PV\r\n"
         "  JOIN TVIAGENS_PLANILHA_VIAGEM V ON V.NCHPLANILHA_VIAGEM = PV.CHAVE AND V.NCHFUNCIONARIO = :ENTIDADE\r\n"
         "  LEFT JOIN TCONFIGFROTA CF ON CF.NCHEMPRESA = PV.NCHEMPRESA\r\n"
         " WHERE COALESCE(PV.LCAIXA_FECHADO, 0) = 1\r\n"
         "   AND PV.DDATA_PLANILHA >= :DATA_INI AND PV.DDATA_PLANILHA < :DATA_FIM + 1\r\n"
         " GROUP BY PV.CHAVE, PV.DDATA_PLANILHA\r\n"
         " ORDER BY PV.DDATA_PLANILHA";
}

// ----------------------------------------------------- TBD_JustificativasCaixa

std::string TBD_JustificativasCaixa::SQLPesquisa() {
  // The filter brings its own WHERE, so the fixed text must end before one. Unlike the lists
  // below, this text does not itself exclude inactive justifications.
  return "SELECT CHAVE, TDESCRICAO FROM TJUSTIFICATIVAS_CAIXA\r\n" + MontarFiltroPesquisa().ComWhere();
}

namespace {

// The flag is pasted into the text because a column name cannot be a bound parameter; pass only
// fixed column names, as the callers below do. A null flag counts as off and a null LINATIVO as
// active, so a justification shows up only where its flag is explicitly 1.
std::string ListaJustificativas(const char* flag) {
  return std::string(
             "SELECT CHAVE, TDESCRICAO, LINFORMAR_DATA_REFERENCIA FROM TJUSTIFICATIVAS_CAIXA\r\n WHERE COALESCE(") +
         flag + ", 0) = 1 AND COALESCE(LINATIVO, 0) = 0\r\n ORDER BY TDESCRICAO";
}

}  // namespace

std::string TBD_JustificativasCaixa::SQLListaJustificativasAberturaCaixa() { return ListaJustificativas("LABERTURA"); }
std::string TBD_JustificativasCaixa::SQLListaJustificativasFechamentoCaixa() {
  return ListaJustificativas("LFECHAMENTO");
}
std::string TBD_JustificativasCaixa::SQLListaJustificativasSangria() { return ListaJustificativas("LSANGRIA"); }
std::string TBD_JustificativasCaixa::SQLListaJustificativasSuprimento() { return ListaJustificativas("LSUPRIMENTO"); }

// The strings are the names under which the queries are registered, so renaming a method does not
// require changing its string, but changing a string affects whoever asks for it. A new query
// needs its own entry here to be registered.
void RegistrarCaixa(core::RegistroTabelas& registro) {
  using M = TBD_MovimentacoesCaixaPlanilhaViagem;
  registro.Registrar<M>()
      .Sql("SQLGetMovimentacoesCaixa", &M::SQLGetMovimentacoesCaixa)
      .Sql("SQLGetSaldoCaixaAtual", &M::SQLGetSaldoCaixaAtual)
      .Sql("SQLEntidadesMovimentacoesCaixa", &M::SQLEntidadesMovimentacoesCaixa)
      .Sql("SQLGetMovimentacoesByTipoDocumentoAndDocumento", &M::SQLGetMovimentacoesByTipoDocumentoAndDocumento)
      .Sql("SQLGetSaldoUltimoCaixa", &M::SQLGetSaldoUltimoCaixa)
      .Sql("SQLRecebidoMotorista", &M::SQLRecebidoMotorista)
      .Sql("SQLSangriasSuprimentosMotoristas", &M::SQLSangriasSuprimentosMotoristas)
      .Sql("SQLTaxasSeguroMotorista", &M::SQLTaxasSeguroMotorista);
  using J = TBD_JustificativasCaixa;
  // Only the four lists are registered by name for this class; SQLPesquisa is not among them.
  registro.Registrar<J>()
      .Sql("SQLListaJustificativasAberturaCaixa", &J::SQLListaJustificativasAberturaCaixa)
      .Sql("SQLListaJustificativasFechamentoCaixa", &J::SQLListaJustificativasFechamentoCaixa)
      .Sql("SQLListaJustificativasSangria", &J::SQLListaJustificativasSangria)
      .Sql("SQLListaJustificativasSuprimento", &J::SQLListaJustificativasSuprimento);
}

}  // namespace kvt::fleet
