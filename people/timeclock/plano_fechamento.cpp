/*
 * Writes the planned week of a closing as seven rows, one for each weekday, and reads such weeks
 * back for the closings that meet a period. Loads and tolerances are stored as day fractions and
 * breaks as a comma-separated text of milliseconds. Both directions must keep the same units and
 * column order, or a closed sheet would change its figures.
 */
#include "people/timeclock/plano_fechamento.h"

#include <cmath>
#include <map>

#include "core/context/request_context.h"
#include "core/text/listas.h"

namespace kvt::people::ponto {

void GuardarSemanaDoFechamento(core::RequestContext& ctx, int fechamento, const SemanaPlanejada& semana) {
  // Weekdays run from 1 to 7, so element 0 of the array is left out.
  for (std::size_t diaSemana = 1; diaSemana <= 7; ++diaSemana) {
    const PlanoDia& plano = semana.dias[diaSemana];
    // Breaks in whole milliseconds, as the sheet counts them, so that the
    // kept week gives back exactly the figures it gave.
    core::TMatrizInteiro intervalos;
    // The list holds 32-bit numbers, enough for breaks of up to about 24 days; one hour is
    // 3600000.
    for (const Ms intervalo : plano.intervalos) intervalos.push_back(static_cast<std::int32_t>(intervalo));
    core::Parametros p;
    p.ParamByName("FECHAMENTO").SetInteger(fechamento);
    p.ParamByName("DIA_SEMANA").SetInteger(static_cast<int>(diaSemana));
    // Eight hours become 0.3333 of a day; the reading turns them back with ParaMs.
    p.ParamByName("CARGA").SetReal(ParaDias(plano.carga));
    p.ParamByName("PARES").SetInteger(plano.pares);
    p.ParamByName("INTERVALOS").SetText(core::JuntarInteiros(intervalos, ",", ""));
    p.ParamByName("TOLERANCIA").SetReal(ParaDias(plano.tolerancia));
    // This figure belongs to the whole week, so it is repeated on each row and any row can give it
    // back.
    p.ParamByName("QTD_MAXIMA_CICLOS").SetInteger(semana.qtdMaximaCiclos);
    ctx.Conexao().Execute(
        "INSERT INTO TPLANOS_FECHAMENTO_PONTO (NCHFECHAMENTO_PONTO, NDIASEMANA, NCARGA, NPARES, TINTERVALOS,\r\n"
        "       NTOLERANCIA, NQTD_MAXIMA_CICLOS)\r\n"
        "VALUES (:FECHAMENTO, :DIA_SEMANA, :CARGA, :PARES, :INTERVALOS, :TOLERANCIA, :QTD_MAXIMA_CICLOS)",
        &p);
  }
}

std::vector<SemanaFechada> LerSemanasFechadas(core::RequestContext& ctx, const Periodo& periodo) {
  core::Parametros p;
  p.ParamByName("FUNCIONARIO").SetInteger(periodo.funcionario);
  p.ParamByName("EMPRESA").SetInteger(periodo.empresa);
  p.ParamByName("INICIO").SetDateTime(periodo.inicio);
  p.ParamByName("TERMINO").SetDateTime(periodo.termino);
  // Two periods meet when each starts no later than the other ends: a closing from 1 to 30 June
  // meets a sheet from 25 June to 10 July.
  const core::db::RowSet r = ctx.Conexao().Query(
      "SELECT F.CHAVE, F.DDATAINICIO, F.DDATATERMINO, P.NDIASEMANA, P.NCARGA, P.NPARES, P.TINTERVALOS,\r\n"
      "       P.NTOLERANCIA, P.NQTD_MAXIMA_CICLOS\r\n"
      "  FROM TFECHAMENTO_PONTO F\r\n"
      " INNER JOIN TPLANOS_FECHAMENTO_PONTO P ON P.NCHFECHAMENTO_PONTO = F.CHAVE\r\n"
      " WHERE F.NCHFUNCIONARIO = :FUNCIONARIO AND F.NCHEMPRESA = :EMPRESA\r\n"
      "   AND F.DDATAINICIO <= :TERMINO AND F.DDATATERMINO >= :INICIO\r\n"
      " ORDER BY F.CHAVE, P.NDIASEMANA",
      &p);
  // Gathers the rows of one closing into one entry; the result follows the closings' keys, not
  // their dates.
  std::map<std::int64_t, SemanaFechada> porFechamento;
  for (std::size_t i = 0; i < r.RecordCount(); ++i) {
    // The first row of a closing creates its entry and the others fill the same one.
    SemanaFechada& fechada = porFechamento[r.AsInteger(i, 0)];
    // Floor drops any time of day, leaving whole day numbers.
    fechada.primeiroDia = static_cast<std::int64_t>(std::floor(r.AsDateTime(i, 1).Serial()));
    fechada.ultimoDia = static_cast<std::int64_t>(std::floor(r.AsDateTime(i, 2).Serial()));
    fechada.semana.qtdMaximaCiclos = static_cast<int>(r.AsInteger(i, 8));
    const std::int64_t diaSemana = r.AsInteger(i, 3);
    // A weekday outside 1 to 7 would index past the array or fill the unused element; the closing
    // itself stays with its dates.
    if (diaSemana < 1 || diaSemana > 7) continue;
    PlanoDia& plano = fechada.semana.dias[static_cast<std::size_t>(diaSemana)];
    plano.carga = ParaMs(r.AsReal(i, 4));
    plano.pares = static_cast<int>(r.AsInteger(i, 5));
    const std::string intervalos = r.AsText(i, 6);
    // A day without breaks has no text to split, and its list stays empty.
    if (!intervalos.empty()) {
      for (const std::int32_t intervalo : core::SepararInteiros(intervalos, ",")) plano.intervalos.push_back(intervalo);
    }
    plano.tolerancia = ParaMs(r.AsReal(i, 7));
  }
  std::vector<SemanaFechada> fechadas;
  for (auto& [chave, fechada] : porFechamento) fechadas.push_back(std::move(fechada));
  return fechadas;
}

}  // namespace kvt::people::ponto
