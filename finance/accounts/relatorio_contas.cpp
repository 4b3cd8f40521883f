// The accounts report of both ledgers: period ranges by the chosen dates,
// status by what the user asked to consider, person and group, and the
// grouping and ordering columns of the report screen.

#include "core/context/request_context.h"
#include "core/params/parametros_sql.h"
#include "core/sql/montagem_sql.h"
#include "core/text/format.h"
#include "finance/accounts/financeiro.h"

namespace kvt::finance {
namespace {

using core::AdicionarCondicaoSQL;
using core::Parametro;
using core::Parametros;

// Present parameters only; a missing one counts as 0, as the screen sends it.
std::int64_t Inteiro(Parametros& p, std::string_view nome) {
  const Parametro& parametro = p.ParamByName(nome);
  return parametro.IsNull() ? 0 : parametro.value.AsInteger();
}

// Picks the status condition. 0 looks at open and settled accounts together, 1 at settled ones
// (status 2 or 3), 2 at open ones (status 1) and 3 at status 3 alone; another number gives an
// empty text. The overdue forms test open accounts against DATA_ATUAL and settled ones by
// comparing settlement with due date, so only cases 0 and 2 need that parameter.
const char* CondicaoStatus(std::int64_t considerar, bool somenteVencidas) {
  switch (considerar) {
    case 0:
      return somenteVencidas ? "((C.NSTATUS = 1 AND C.DTVENCIMENTO < :DATA_ATUAL) OR "
                               "(C.NSTATUS IN (2, 3) AND C.DTQUITACAO > C.DTVENCIMENTO +1))"
                             : "";
    case 1: return somenteVencidas ? "(C.NSTATUS IN (2, 3) AND C.DTQUITACAO > C.DTVENCIMENTO)" : "C.NSTATUS IN (2, 3)";
    case 2: return somenteVencidas ? "(C.NSTATUS = 1 AND C.DTVENCIMENTO < :DATA_ATUAL)" : "C.NSTATUS = 1";
    case 3: return somenteVencidas ? "(C.NSTATUS = 3 AND C.DTQUITACAO > C.DTVENCIMENTO +1)" : "C.NSTATUS = 3";
    default: return "";
  }
}

// Both dates must be present, or neither the period nor the status condition is added. The
// parameters themselves are rewritten, so this must run once per parameter set: a second run would
// move DATA_ATE another day on.
void AdicionarPeriodo(Parametros& p, core::RequestContext& ctx, std::string& filtro) {
  Parametro* de = p.FindParam("DATA_DE");
  Parametro* ate = p.FindParam("DATA_ATE");
  if (!de || !ate) return;
  de->SetDateTime(de->value.AsDateTime().DatePart());
  // The end becomes the next midnight and is compared with "<", so the whole last day counts. With
  // DATA_ATE 31/01, the bound is 01/02 00:00 and a row of 31/01 18:00 is still inside.
  ate->SetDateTime(ate->value.AsDateTime().DatePart() + 1);
  static constexpr std::pair<const char*, const char*> kDatas[] = {
      {"DATA_LANCAMENTO", "C.DTCADASTRO"},
      {"DATA_COMPETENCIA", "C.DTCOMPETENCIA"},
      {"DATA_VENCIMENTO", "C.DTVENCIMENTO"},
      {"DATA_QUITACAO", "C.DTQUITACAO"},
  };
  // The flags are independent: each true one adds its own range, and all of them share the same
  // two date parameters.
  for (const auto& [flag, coluna] : kDatas) {
    if (core::ParametroVerdadeiro(p, flag)) {
      AdicionarCondicaoSQL(filtro, "%s >= :DATA_DE AND %s < :DATA_ATE", coluna, coluna);
    }
  }
  if (!p.FindParam("CONSIDERAR_CONTAS") || !p.FindParam("SOMENTE_VENCIDAS")) return;
  const char* status =
      CondicaoStatus(Inteiro(p, "CONSIDERAR_CONTAS"), core::ParametroVerdadeiro(p, "SOMENTE_VENCIDAS"));
  // DATA_ATUAL is bound only when the chosen text names it, so the other cases get no parameter
  // that the SQL does not use.
  if (std::string_view(status).find(":DATA_ATUAL") != std::string_view::npos) {
    p.ParamByName("DATA_ATUAL").SetDateTime(ctx.Agora().DatePart() + 1);
  }
  AdicionarCondicaoSQL(filtro, "%s", status);
}

// The report's column numbers that the grouping and the ordering choose.
std::string Ordenacao(Parametros& p) {
  // Without both parameters the report gets no ordering at all, not even by the one that was sent.
  if (!p.FindParam("AGRUPAR") || !p.FindParam("ORDENAR")) return "";
  // These are positions in the SELECT list of SQLRelatorioContas, counted from 1: 3 is the
  // description, 11 the due date, 15 the payment type. Inserting or moving a column there means
  // renumbering both tables. Entry 0 of kAgrupar is never read, since grouping starts at 1.
  static constexpr int kAgrupar[] = {0, 3, 15, 16, 17};
  static constexpr int kOrdenar[] = {1, 3, 4, 11, 12, 15, 16, 17, 18};
  const std::int64_t agrupar = Inteiro(p, "AGRUPAR"), ordenar = Inteiro(p, "ORDENAR");
  std::string lista;
  // The grouping column goes first so that the rows of one group stay together. AGRUPAR 2 with
  // ORDENAR 3 gives "15, 11": by payment type, then by due date.
  if (agrupar >= 1 && agrupar <= 4) lista = std::to_string(kAgrupar[agrupar]);
  if (ordenar >= 0 && ordenar <= 8) {
    if (!lista.empty()) lista += ", ";
    lista += std::to_string(kOrdenar[ordenar]);
  }
  return lista.empty() ? "" : core::MontarOrdenacaoSQL(lista, false);
}

}  // namespace

std::string TBD_Financeiro::SQLRelatorioContas() {
  const std::string contas = TabelaContas(TipoConta());
  Parametros& p = ParametrosSql();
  const bool captador = core::ParametroVerdadeiro(p, "EXIBIR_CAPTADOR");
  std::string filtro;
  AdicionarPeriodo(p, Contexto(), filtro);
  if (Inteiro(p, "ENTIDADE") != 0) AdicionarCondicaoSQL(filtro, "C.NCHENTIDADE = :ENTIDADE");
  if (Inteiro(p, "GRUPO_CONTA") != 0) AdicionarCondicaoSQL(filtro, "C.NGRUPOCONTA = :GRUPO_CONTA");
  // Format fills two places: the description column, with or without the CAPTADOR text, and the
  // ledger's table. The text ends after the joins, so that further joins and then the filter can
  // follow.
  std::string sql = core::Format(
      "SELECT C.CHAVE, C.NCHENTIDADE, %s, C.DTCADASTRO, C.NVALOR, C.NJUROS, C.NACRESCIMOS,\r\n"
      "       C.NDESCONTO, C.NVALORTOTAL, C.NVALORPAGO, C.DTVENCIMENTO, C.DTQUITACAO, C.NPARCELA, C.NQTDPARCELA,\r\n"
      "       TC.TDESCRICAO TIPO_COBRANCA, CB.TDESCRICAO CONTA_BANCARIA,\r\n"
      "       DESC_GC2.RETORNO || '/' || DESC_GC.RETORNO GRUPO_CONTA,\r\n"
      "       C.DTCOMPETENCIA, C.NRETENCAO_IMPOSTOS\r\n"
      "  FROM %s C\r\n"
      "  LEFT JOIN TTIPOSPAGAMENTO TC ON TC.CHAVE = C.NTIPOCOBRANCA\r\n"
      "  LEFT JOIN TCONTABANCARIA CB ON CB.CHAVE = C.NCONTABANCARIA\r\n"
      "  LEFT JOIN TGRUPOCONTA GC ON C.NGRUPOCONTA = GC.CHAVE\r\n"
      "  LEFT JOIN NULO_S(GC.TDESCRICAO) DESC_GC ON 0=0\r\n"
      "  LEFT JOIN TGRUPOCONTA GC2 ON GC2.CHAVE = GC.NCHGRUPOCONTAPAI\r\n"
      "  LEFT JOIN NULO_S(GC2.TDESCRICAO) DESC_GC2 ON 0=0\r\n",
      captador ? "C.TDESCRICAO || CAPTADOR.RETORNO TDESCRICAO" : "C.TDESCRICAO", contas);
  // CAPTADOR is named in the column list only when the flag is set, so these joins must be added
  // under the same flag. The origin type test stands in the ON clause, which keeps accounts of
  // other origins in the report.
  if (captador) {
    sql +=
        "  LEFT JOIN TENTIDADES CAP ON C.NTIPODOCORIGEM = 3 AND CAP.CHAVE = (SELECT L2.NCHFUNCIONARIO_CAPTACAO"
        " FROM TLANCAMENTO_FROTA L2 WHERE L2.CHAVE = C.NDOCORIGEM)\r\n"
        "  LEFT JOIN NULO_S('\rCapt.: ' || CAP.TDESCRICAO) CAPTADOR ON 0=0 \r\n";
  }
  return sql + filtro + Ordenacao(p);
}

}  // namespace kvt::finance
