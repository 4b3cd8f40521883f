/*
 * Builds the SQL for searching, reporting on and printing passenger bookings, and for the
 * receivables that came from them. Each query method first prepares the shared named parameters,
 * then returns text whose placeholders refer to them, so parameter names and text must change
 * together. The marker, address and yes/no fragments are reused between queries and expect the
 * booking table under the alias A. The registration function at the end publishes the report and
 * print queries under text names.
 */
#include "fleet/bookings/agendamento_passageiro.h"

#include <vector>

#include "core/context/request_context.h"
#include "core/params/parametros_sql.h"
#include "core/sql/montagem_sql.h"
#include "core/tables/registro_tabelas.h"

namespace kvt::fleet {

using core::AdicionarCondicaoSQL;
using core::ParametroVerdadeiro;
using core::RedefinirDatas;
using core::RedefinirInteiros;

namespace {

// Gives three outcomes: an empty string when the flag is null or not 1, the marker text when it is
// set, and '-' when it is set but the text is null.
constexpr const char* kMarcador =
    "CASE WHEN COALESCE(A.LMARCADOR_MANUAL, 0) <> 1 THEN '' ELSE COALESCE(A.TTEXTO_MARCADOR_MANUAL, '-') END";

// The column name is spliced in twice, as the value tested and as the result's alias, so the
// printed form finds the text under the column's own name. A null flag prints as Não.
std::string SimNaoMarcado(const char* coluna) {
  return std::string("CASE WHEN COALESCE(A.") + coluna +
         ", 0) = 1 THEN '(X) Sim (  ) Não' ELSE '(  ) Sim (X) Não' END " + coluna;
}

// The suffix picks one set of address columns: "BUSCAR" reads A.TLOGRADOURO_BUSCAR and its
// siblings. As this is a scalar subquery, the procedure may return at most one row per booking.
std::string Endereco(const char* sufixo) {
  const std::string s = sufixo;
  return "(SELECT E.ENDERECO FROM PRC_ENDERECO(A.NTIPOENDERECO_" + s + ", A.TLOGRADOURO_" + s + ", A.TNUMERO_" + s +
         ", A.TCOMPLEMENTO_" + s + ", A.NCHBAIRRO_" + s + ") E)";
}

}  // namespace

std::string TBD_AgendamentoPassagerio::SQLPesquisa() {
  // This alias has to match the A used for the booking table in the text below.
  DefinirAliasTabela("A");
  core::Parametros& p = ParametrosSql();
  const core::FiltroPesquisa pesquisa = MontarFiltroPesquisa();
  const bool abertos = ParametroVerdadeiro(p, "ABERTOS");
  const bool naoLancados = ParametroVerdadeiro(p, "NAO_LANCADOS_FINANCEIRO");
  // Each parameter either restricts the query or switches its own condition off. STATUS = 2 makes
  // the OR true for every row, while -1 leaves only bookings whose status is not 2. LANCADO = -1
  // lifts the second condition; with 0, a booking stays if its entry is marked 'F' or if it has no
  // entry at all, because the left join then yields null.
  p.ParamByName("STATUS").SetInteger(abertos ? -1 : 2);
  p.ParamByName("LANCADO").SetInteger(naoLancados ? 0 : -1);
  return std::string(
             "SELECT A.CHAVE, CAST(A.DDATA_HORA AS DATE) DATA, A.DDATA_HORA, A.NSTATUS, A.NCHENTIDADE,\r\n"
             "       A.TDESCRICAO, ") +
         kMarcador +
         " MARCADOR\r\n"
         "  FROM TAGENDAMENTO_PASSAGEIRO A\r\n"
         "  LEFT JOIN TLANCAMENTO_FROTA L ON L.CHAVE = A.NCHLANCAMENTO_FROTA\r\n"
         " WHERE (COALESCE(A.NSTATUS, 0) <> 2 OR :STATUS = 2)\r\n"
         "   AND (COALESCE(L.LLANCADO_FINANCEIRO, 'F') = 'F' OR :LANCADO = -1)\r\n" +
         pesquisa.ComAnd() + core::MontarOrdenacaoSQL("A.DDATA_HORA", false);
}

std::string TBD_AgendamentoPassagerio::SQLRelatorioAgendamentoPeriodo() {
  core::Parametros& p = ParametrosSql();
  RedefinirInteiros(p, {"EMPRESA"});
  RedefinirDatas(p, {"DATA_INI", "DATA_FIM"});
  // An IN list of varying length cannot be bound to one placeholder, so the keys go into the text
  // itself. Bookings with a null status are compared as 0 and appear only if the list contains 0.
  const std::string status = core::ListaChavesSql(p.ParamByName("STATUS"));
  // The + 1 on the end date brings in bookings made for later hours of the last day. The status
  // table's name is tested in the join, not in WHERE, so a booking without a matching status row
  // is still listed. Without a vehicle the whole VEICULO text is null; the COALESCE covers only a
  // missing plate.
  return "SELECT A.CHAVE, A.DDATA_HORA, A.TDESCRICAO, A.TTELEFONE, " + Endereco("BUSCAR") +
         " ENDERECO_BUSCAR,\r\n"
         "       " +
         Endereco("DESTINO") +
         " ENDERECO_DESTINO, CAP.TDESCRICAO CAPTADOR,\r\n"
         "       F.TDESCRICAO || ' (Placa ' || COALESCE(F.TPLACA, '') || ')' VEICULO, MOT.TDESCRICAO MOTORISTA,\r\n"
         "       A.MOBSERVACOES, TF.TDESCRICAO STATUS, A.NVALOR,\r\n"
         "       DECODE(COALESCE(A.LRECEPTIVO, 0), 1, 'Sim', 'Não') RECEPTIVO,\r\n"
         "       DECODE(COALESCE(A.LMARCADOR_MANUAL, 0), 1, 'Sim', 'Não') MARCADOR_MANUAL, " +
         kMarcador +
         " TEXTO_MARCADOR\r\n"
         "  FROM TAGENDAMENTO_PASSAGEIRO A\r\n"
         "  LEFT JOIN TENTIDADES CAP ON CAP.CHAVE = A.NCHFUNCIONARIO_CAPTACAO\r\n"
         "  LEFT JOIN TENTIDADES MOT ON MOT.CHAVE = A.NCHMOTORISTA\r\n"
         "  LEFT JOIN TFROTA F ON F.CHAVE = A.NCHVEICULO\r\n"
         "  LEFT JOIN TTABELAS_FIXAS TF ON TF.TTABELA = 'TStatusAgendamentoPassageiro'\r\n"
         "   AND TF.IINDICE_ITEM = A.NSTATUS\r\n"
         " WHERE A.NCHEMPRESA = :EMPRESA AND A.DDATA_HORA BETWEEN :DATA_INI AND :DATA_FIM + 1\r\n"
         "   AND COALESCE(A.NSTATUS, 0) IN (" +
         status +
         ")\r\n"
         " ORDER BY A.DDATA_HORA";
}

// An account due today is not overdue; "settled late" means settled on a
// later day than its due day, in every form of the report.
std::string TBD_AgendamentoPassagerio::SQLRelatorioFinanceiroAgendamento() {
  core::Parametros& p = ParametrosSql();
  RedefinirInteiros(p, {"ENTIDADE", "AGRUPAR", "ORDENAR", "CONSIDERAR_CONTAS"});
  // The inner joins keep only receivables whose source entry is linked to a booking. The order of
  // the selected columns matters, since the sort at the end refers to them by position.
  std::string sql =
      std::string(
          "SELECT C.CHAVE, C.NCHENTIDADE, C.TDESCRICAO, C.DTCADASTRO, C.NRETENCAO_IMPOSTOS, C.NSTATUS, C.NVALOR,\r\n"
          "       C.NJUROS, C.NACRESCIMOS, C.NDESCONTO, C.NVALORTOTAL, C.NVALORPAGO, C.DTVENCIMENTO, C.DTQUITACAO,\r\n"
          "       C.NPARCELA, C.NQTDPARCELA, TP.TDESCRICAO TIPO_COBRANCA, CB.TDESCRICAO CONTA_BANCARIA,\r\n"
          "       COALESCE(GP.TDESCRICAO || ' / ', '') || COALESCE(G.TDESCRICAO, '') GRUPO_CONTA, C.DTCOMPETENCIA,\r\n"
          "       L.TORIGEM, L.TDESTINO, ") +
      kMarcador +
      " MARCADOR\r\n"
      "  FROM TCONTASRECEBER C\r\n"
      "  JOIN TLANCAMENTO_FROTA L ON L.CHAVE = C.NDOCORIGEM\r\n"
      "  JOIN TAGENDAMENTO_PASSAGEIRO A ON A.NCHLANCAMENTO_FROTA = L.CHAVE\r\n"
      "  LEFT JOIN TTIPOSPAGAMENTO TP ON TP.CHAVE = C.NTIPOCOBRANCA\r\n"
      "  LEFT JOIN TCONTABANCARIA CB ON CB.CHAVE = C.NCONTABANCARIA\r\n"
      "  LEFT JOIN TGRUPOCONTA G ON G.CHAVE = C.NGRUPOCONTA\r\n"
      "  LEFT JOIN TGRUPOCONTA GP ON GP.CHAVE = G.NCHGRUPOCONTAPAI\r\n"
      " WHERE C.NTIPODOCORIGEM = 3\r\n";
  // Both the date ranges and the account-status filter depend on these two parameters being
  // present.
  if (p.FindParam("DATA_DE") && p.FindParam("DATA_ATE")) {
    RedefinirDatas(p, {"DATA_DE"});
    // The 1 belongs with the strict < below: as an offset of one day, a period ending on 10 March
    // is compared with < 11 March and takes in all of the 10th.
    RedefinirDatas(p, {"DATA_ATE"}, 1);
    const std::pair<const char*, const char*> faixas[] = {{"DATA_LANCAMENTO", "C.DTCADASTRO"},
                                                          {"DATA_COMPETENCIA", "C.DTCOMPETENCIA"},
                                                          {"DATA_VENCIMENTO", "C.DTVENCIMENTO"},
                                                          {"DATA_QUITACAO", "C.DTQUITACAO"}};
    // Each flag that is true adds its own range over the same two dates; with none set, the dates
    // restrict nothing.
    for (const auto& [flag, coluna] : faixas) {
      if (ParametroVerdadeiro(p, flag)) AdicionarCondicaoSQL(sql, "%s >= :DATA_DE AND %s < :DATA_ATE", coluna, coluna);
    }
    if (p.FindParam("CONSIDERAR_CONTAS") && p.FindParam("SOMENTE_VENCIDAS")) {
      const bool vencidas = ParametroVerdadeiro(p, "SOMENTE_VENCIDAS");
      // Casting to DATE drops the hours, so an account due on 10 March and settled that day at
      // 15:00 does not count as late.
      const char* quitadaComAtraso =
          "C.NSTATUS IN (2, 3) AND CAST(C.DTQUITACAO AS DATE) > CAST(C.DTVENCIMENTO AS DATE)";
      const char* abertaVencida = "C.NSTATUS = 1 AND C.DTVENCIMENTO < :DATA_ATUAL";
      std::string condicao;
      // Choice 0 covers open and settled accounts together, so it needs a condition only when
      // overdue ones are asked for. A value outside 0 to 3 adds no filter.
      switch (core::InteiroOuPadrao(p, "CONSIDERAR_CONTAS")) {
        case 0:
          if (vencidas) condicao = std::string("(") + abertaVencida + ") OR (" + quitadaComAtraso + ")";
          break;
        case 1: condicao = vencidas ? quitadaComAtraso : "C.NSTATUS IN (2, 3)"; break;
        case 2: condicao = vencidas ? abertaVencida : "C.NSTATUS = 1"; break;
        case 3:
          condicao = vencidas ? "C.NSTATUS = 3 AND CAST(C.DTQUITACAO AS DATE) > CAST(C.DTVENCIMENTO AS DATE)"
                              : "C.NSTATUS = 3";
          break;
        default: break;
      }
      if (!condicao.empty()) AdicionarCondicaoSQL(sql, "%s", condicao);
      // Only the conditions on open overdue accounts use this placeholder, so it is set just for
      // them. The date part matters: compared with the current time, an account due today at
      // midnight would already be overdue.
      if (condicao.find(":DATA_ATUAL") != std::string::npos) {
        p.ParamByName("DATA_ATUAL").SetDate(Contexto().Agora().DatePart());
      }
    }
  }
  if (core::InteiroOuPadrao(p, "ENTIDADE") != 0) AdicionarCondicaoSQL(sql, "C.NCHENTIDADE = :ENTIDADE");
  // An absent or empty text means no filter. The doubled %% leaves a single % after formatting,
  // giving a case-insensitive search anywhere in the marker text.
  if (const core::Parametro* info = p.FindParam("INFO_ADICIONAL"); info && !info->value.AsText().empty()) {
    AdicionarCondicaoSQL(sql, "UPPER(A.TTEXTO_MARCADOR_MANUAL) LIKE UPPER('%%' || :INFO_ADICIONAL || '%%')");
  }
  if (p.FindParam("AGRUPAR") && p.FindParam("ORDENAR")) {
    // These are positions in the select list above, so inserting or moving a column there changes
    // the sort. AGRUPAR 1 with ORDENAR 2 gives ORDER BY 3, 4: description, then registration date.
    static const char* const kGrupos[] = {nullptr, "3", "15", "16", "17"};
    static const char* const kOrdens[] = {"1", "3", "4", "11", "12", "15", "16", "17", "18"};
    const int agrupar = core::InteiroOuPadrao(p, "AGRUPAR");
    const int ordenar = core::InteiroOuPadrao(p, "ORDENAR");
    std::vector<std::string> colunas;
    // Grouping goes first so that rows of a group stay together. Index 0 holds a null pointer and
    // means no grouping, hence the lower bound of 1.
    if (agrupar >= 1 && agrupar <= 4) colunas.emplace_back(kGrupos[agrupar]);
    if (ordenar >= 0 && ordenar <= 8) colunas.emplace_back(kOrdens[ordenar]);
    std::string lista;
    for (const std::string& c : colunas) lista += (lista.empty() ? "" : ", ") + c;
    if (!lista.empty()) sql += " ORDER BY " + lista;
  }
  return sql;
}

std::string TBD_AgendamentoPassagerio::SQLDestinosValorFixo() {
  RedefinirInteiros(ParametrosSql(), {"AGENDAMENTO"});
  return "SELECT CHAVE, NCHDESTINO_VALOR_FIXO, TDESCRICAO_DESTINO, NVALOR FROM TAGENDAMENTO_DESTINOS_FIXOS\r\n"
         " WHERE NCHAGENDAMENTO_PASSAGEIRO = :AGENDAMENTO ORDER BY CHAVE";
}

std::string TBD_AgendamentoPassagerio::SQLImpressaoAgendamento() {
  RedefinirInteiros(ParametrosSql(), {"AGENDAMENTO"});
  // The left joins keep the booking printable when no driver, vehicle or captador is assigned;
  // those columns then come back null.
  return "SELECT A.CHAVE, A.DDATA_HORA, A.TDESCRICAO, A.TTELEFONE, A.TEMAIL, " + Endereco("BUSCAR") +
         " ENDERECO_BUSCAR,\r\n"
         "       " +
         Endereco("DESTINO") + " ENDERECO_DESTINO, " + SimNaoMarcado("LTAXIMETRO") +
         ",\r\n"
         "       " +
         SimNaoMarcado("LPAGO") + ", " + SimNaoMarcado("LVALOR_FIXO") + ", " + SimNaoMarcado("LRECEPTIVO") +
         ",\r\n"
         "       " +
         SimNaoMarcado("LMARCADOR_MANUAL") + ", " + kMarcador +
         " TEXTO_MARCADOR, MOT.TDESCRICAO MOTORISTA,\r\n"
         "       CAP.TDESCRICAO CAPTADOR, F.TDESCRICAO || ' (Placa ' || COALESCE(F.TPLACA, '') || ')' VEICULO,\r\n"
         "       A.NVALOR, A.MOBSERVACOES, A.NSTATUS\r\n"
         "  FROM TAGENDAMENTO_PASSAGEIRO A\r\n"
         "  LEFT JOIN TENTIDADES CAP ON CAP.CHAVE = A.NCHFUNCIONARIO_CAPTACAO\r\n"
         "  LEFT JOIN TENTIDADES MOT ON MOT.CHAVE = A.NCHMOTORISTA\r\n"
         "  LEFT JOIN TFROTA F ON F.CHAVE = A.NCHVEICULO\r\n"
         " WHERE A.CHAVE = :AGENDAMENTO";
}

// The keys are plain strings, so renaming a method does not rename its key.
void RegistrarAgendamentos(core::RegistroTabelas& registro) {
  using A = TBD_AgendamentoPassagerio;
  registro.Registrar<A>()
      .Sql("SQLRelatorioAgendamentoPeriodo", &A::SQLRelatorioAgendamentoPeriodo)
      .Sql("SQLRelatorioFinanceiroAgendamento", &A::SQLRelatorioFinanceiroAgendamento)
      .Sql("SQLDestinosValorFixo", &A::SQLDestinosValorFixo)
      .Sql("SQLImpressaoAgendamento", &A::SQLImpressaoAgendamento);
}

}  // namespace kvt::fleet
