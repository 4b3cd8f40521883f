/*
 * Gathers from the database what one employee's time sheet for a period needs and returns it as a
 * FolhaLida: settings, punches, hour-bank balance, and functions that give a day's absence and
 * plan. One entry point plans from a work schedule, the other from a roster. Both run LerComum
 * before reading the plan, because the plan depends on the nursing flag it fills. Rows are queried
 * up front and looked up by day number, the whole part of a date's serial. The returned functions
 * share ownership of those rows, so the sheet stays usable after its reader returns.
 */
#include "people/timeclock/leitura_folha.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <optional>

#include "core/context/request_context.h"
#include "core/db/leitura_decisiva.h"
#include "core/errors/excecoes_web_service.h"
#include "core/log/server_log.h"
#include "core/tables/sql_nomeado.h"
#include "people/persons/cadastro_entidade.h"
#include "people/timeclock/cargos.h"
#include "people/timeclock/dia_turno.h"
#include "people/timeclock/plano_fechamento.h"

namespace kvt::people::ponto {
namespace {

// Drops the time of day: a serial of 45000.75 gives day 45000. Punches, absences, closings and
// roster entries are matched by this number.
std::int64_t NumeroDia(core::DateTime data) { return static_cast<std::int64_t>(std::floor(data.Serial())); }

core::Parametros ParametrosFuncionario(const Periodo& p) {
  core::Parametros parametros;
  parametros.ParamByName("FUNCIONARIO").SetInteger(p.funcionario);
  parametros.ParamByName("EMPRESA").SetInteger(p.empresa);
  return parametros;
}

// The period's absences, read once: each day takes the first row (by key)
// that covers it while the employee was not yet dismissed.
class Ausencias {
 public:
  // The range is half-open: DATA_FIM is the day after the last one. With a period ending on 45030
  // the limit is 45031, so an absence starting at 45030.5 is still read.
  Ausencias(core::RequestContext& ctx, const Periodo& p) {
    core::Parametros parametros;
    parametros.ParamByName("FUNCIONARIO").SetInteger(p.funcionario);
    parametros.ParamByName("DATA_INICIO").SetDateTime(p.inicio);
    parametros.ParamByName("DATA_FIM").SetDateTime(p.termino + 1);
    linhas_ = ctx.Conexao().Query(
        "SELECT COALESCE(F.LPOR_PERIDO_HORAS, 0) POR_HORAS, F.DDATAFALTA_INICIAL, F.DDATAFALTA_FINAL,\r\n"
        "       M.TDESCRICAO_PONTO, M.NTIPOFALTA, COALESCE(M.LFOLGA, 0) LFOLGA,\r\n"
        "       F.NHORA_FINAL - F.NHORA_INICIAL QTD_HORAS_AUSENTES,\r\n"
        "       COALESCE(E.LFUNCIONARIO_DEMITIDO, 0) DEMITIDO, E.DDATA_DEMISSAO_FUNCIONARIO\r\n"
        "  FROM TFALTAS_FUNCIONARIOS F\r\n"
        " INNER JOIN TMOTIVOS_FALTA M ON M.CHAVE = F.NCHMOTIVO_FALTA\r\n"
        " INNER JOIN TENTIDADES E ON E.CHAVE = F.NCHFUNCIONARIO\r\n"
        " WHERE F.NCHFUNCIONARIO = :FUNCIONARIO\r\n"
        "   AND F.DDATAFALTA_INICIAL < :DATA_FIM AND F.DDATAFALTA_FINAL >= :DATA_INICIO\r\n"
        " ORDER BY F.CHAVE",
        &parametros);
  }

  // Looks at whole-day absences, leaving rows by hours to HorasJustificadas. A day without one
  // returns AusenciaDia as constructed.
  AusenciaDia DoDia(std::int64_t dia) const {
    AusenciaDia ausencia;
    if (const std::optional<std::size_t> linha = Encontrar(dia, false)) {
      ausencia.texto = linhas_.AsText(*linha, kTexto);
      ausencia.justificada = linhas_.AsInteger(*linha, kTipo) == 1;
      ausencia.folga = linhas_.AsInteger(*linha, kFolga) == 1;
    }
    return ausencia;
  }

  // Hours count when the first by-hours row covering the day is of type 1. If that row has another
  // type the answer is 0, and later rows are not tried.
  Ms HorasJustificadas(std::int64_t dia) const {
    const std::optional<std::size_t> linha = Encontrar(dia, true);
    if (!linha || linhas_.AsInteger(*linha, kTipo) != 1) return 0;
    return ParaMs(linhas_.AsReal(*linha, kHoras));
  }

 private:
  // Column positions in the constructor's SELECT, in the same order. Adding or moving a column
  // there means changing this list too, or the reads below take the wrong field.
  enum Campo : std::size_t { kPorHoras, kInicial, kFinal, kTexto, kTipo, kFolga, kHoras, kDemitido, kDemissao };

  // Returns the first row of the wanted kind that covers the day, relying on the query's ORDER BY
  // key. The scan is linear and runs again for each call.
  std::optional<std::size_t> Encontrar(std::int64_t dia, bool porHoras) const {
    const double serial = static_cast<double>(dia);
    for (std::size_t i = 0; i < linhas_.RecordCount(); ++i) {
      if ((linhas_.AsInteger(i, kPorHoras) == 1) != porHoras) continue;
      // Both ends are inclusive: an absence from 45000 to 45002 covers days 45000, 45001 and
      // 45002.
      if (serial < linhas_.AsDateTime(i, kInicial).Serial() || serial > linhas_.AsDateTime(i, kFinal).Serial())
        continue;
      // The dismissal day itself still counts as employed. For an employee marked as dismissed
      // without a date, no row is accepted.
      const bool ativo = linhas_.AsInteger(i, kDemitido) == 0 ||
                         (!linhas_.IsNull(i, kDemissao) && linhas_.AsDateTime(i, kDemissao).Serial() >= serial);
      if (ativo) return i;
    }
    return std::nullopt;
  }

  core::db::RowSet linhas_;
};

// The company's settings the sheets read.
void LerConfiguracao(core::RequestContext& ctx, int empresa, ConfiguracaoFolha& c) {
  core::Parametros parametros;
  parametros.ParamByName("EMPRESA").SetInteger(empresa);
  core::TKVTClientDataSet config =
      core::ConsultarClasseMetodo(ctx, "TBD_ConfiguracoesFuncionarios.SQLCadastro", &parametros);
  // A company without a settings row keeps the values ConfiguracaoFolha was constructed with.
  if (config.IsEmpty()) return;
  config.First();
  c.controlarHoraExtraIntervalo = config.GetInt("LCONTROLAR_HORAEXTRA_INTERVALO") == 1;
  const double equivalente = config.GetExt("NHORA_NOTURNA_EQUIVALENTE");
  // Zero or a negative number counts as not configured and leaves the existing equivalent in
  // place.
  if (equivalente > 0) c.horaNoturnaEquivalente = equivalente;
}

// The balance is asked for with the period's first day as reference date.
double LerSaldoBancoHoras(core::RequestContext& ctx, const Periodo& p) {
  core::Parametros parametros = ParametrosFuncionario(p);
  parametros.ParamByName("DATA_REFERENCIA").SetDateTime(p.inicio);
  return core::ObterRealClasseMetodo(ctx, "TBD_RegistroPonto.SQLSaldoHoras", &parametros);
}

bool LerAmamentando(core::RequestContext& ctx, const Periodo& p) {
  core::Parametros parametros;
  parametros.ParamByName("FUNCIONARIO").SetInteger(p.funcionario);
  parametros.ParamByName("DATA_INICIAL").SetDateTime(p.inicio);
  // The whole last day counts.
  parametros.ParamByName("DATA_FINAL").SetDateTime(p.termino + 1);
  return core::ObterInteiroClasseMetodo(ctx, "TBD_PeriodoAmamentacao.SQLFuncionarioAmamentando", &parametros) == 1;
}

std::vector<Marcacao> LerMarcacoes(core::RequestContext& ctx, const Periodo& p) {
  core::Parametros parametros = ParametrosFuncionario(p);
  parametros.ParamByName("FECHAMENTO").SetInteger(0);
  parametros.ParamByName("DATA_INICIO").SetDateTime(p.inicio);
  parametros.ParamByName("DATA_FIM").SetDateTime(p.termino);
  core::TKVTClientDataSet linhas =
      core::ConsultarClasseMetodo(ctx, "TBD_RegistroPonto.SQLRegistroPontoFuncionario", &parametros);
  const core::db::RowSet& r = linhas.Linhas();
  std::vector<Marcacao> marcacoes;
  marcacoes.reserve(r.RecordCount());
  for (std::size_t i = 0; i < r.RecordCount(); ++i) {
    // Columns are taken by position, so the order of the query's select list matters: an integer,
    // the punch time, the day it is assigned to, and a text. The day comes from its own column and
    // is not derived from the punch time.
    marcacoes.push_back({static_cast<int>(r.AsInteger(i, 0)), ParaMs(r.AsDateTime(i, 1).Serial()),
                         NumeroDia(r.AsDateTime(i, 2)), r.AsText(i, 3)});
  }
  return marcacoes;
}

// What every sheet reads the same way.
FolhaLida LerComum(core::RequestContext& ctx, const Periodo& p, std::shared_ptr<const Ausencias>& ausencias) {
  // The configuration is filled in place through a reference into the sheet. Callers finish it
  // afterwards with the fields that differ between schedule and roster.
  FolhaLida folha;
  ConfiguracaoFolha& c = folha.entrada.configuracao;
  c.primeiroDia = NumeroDia(p.inicio);
  c.ultimoDia = NumeroDia(p.termino);
  LerConfiguracao(ctx, p.empresa, c);
  c.amamentando = LerAmamentando(ctx, p);
  folha.entrada.marcacoes = LerMarcacoes(ctx, p);
  ausencias = std::make_shared<const Ausencias>(ctx, p);
  // The lambdas capture the shared pointer by value, which keeps the absence rows alive as long as
  // the sheet holds the functions.
  folha.entrada.ausencia = [ausencias](std::int64_t dia) { return ausencias->DoDia(dia); };
  folha.entrada.horasAusentesJustificadas = [ausencias](std::int64_t dia) { return ausencias->HorasJustificadas(dia); };
  return folha;
}

// The part of a shift that starts on the next weekday is expected on the
// shift's own day, where the one rule of the working day puts its punches.
void MoverParaODiaDoTurno(SemanaPlanejada& semana, const std::vector<EventoDeOutroDia>& movidos) {
  // Load and pair count move together. If weekday 3 holds a 3-hour event of weekday 2's shift and
  // both have one pair, day 3 ends with 3 hours less and no pair, and day 2 with 3 hours more and
  // two pairs.
  for (const EventoDeOutroDia& e : movidos) {
    PlanoDia& de = semana.dias[static_cast<std::size_t>(e.diaSemanaEvento)];
    PlanoDia& para = semana.dias[static_cast<std::size_t>(e.diaSemanaTurno)];
    de.carga -= e.duracao;
    para.carga += e.duracao;
    --de.pares;
    ++para.pares;
    // The maximum can grow here but is not lowered for the day that lost a pair.
    semana.qtdMaximaCiclos = std::max(semana.qtdMaximaCiclos, para.pares);
    // The break before the moved event goes with it. It is found by its length, and one match is
    // removed, so other breaks of equal length stay on the old day.
    const auto intervalo = std::find(de.intervalos.begin(), de.intervalos.end(), e.intervaloAntes);
    if (intervalo != de.intervalos.end()) {
      de.intervalos.erase(intervalo);
      para.intervalos.push_back(e.intervaloAntes);
    }
  }
}

// The plan of the schedule's current cycle, for a period with or without
// nursing breaks; none when no cycle is current.
std::optional<SemanaPlanejada> LerSemanaHorario(core::RequestContext& ctx, int horario, bool amamentando) {
  core::Parametros parametrosHorario;
  parametrosHorario.ParamByName("HORARIO").SetInteger(horario);
  core::TKVTClientDataSet cargas =
      core::ConsultarClasseMetodo(ctx, "TBD_HorariosTrabalho.SQLObterCargaHorariaCicloAtual", &parametrosHorario);
  if (cargas.IsEmpty()) return std::nullopt;
  core::TKVTClientDataSet intervalos =
      core::ConsultarClasseMetodo(ctx, "TBD_EventosCiclosHorarios.SQLIntervalosEventos", &parametrosHorario);
  const core::db::RowSet& linhasCarga = cargas.Linhas();
  // The first row's tolerance serves the whole week, including weekdays without a row. It is in
  // minutes, while ParaMs is given fractions of a day: 10 minutes becomes 10 / 1440.
  const Ms tolerancia = ParaMs(linhasCarga.AsReal(0, linhasCarga.FieldIndex("TOLERANCIA")) / 1440.0);

  // Weekdays without events expect nothing.
  SemanaPlanejada semana;
  for (PlanoDia& plano : semana.dias) plano.tolerancia = tolerancia;
  const core::db::RowSet& linhasIntervalo = intervalos.Linhas();
  for (std::size_t i = 0; i < linhasCarga.RecordCount(); ++i) {
    const std::int64_t diaSemana = linhasCarga.AsInteger(i, linhasCarga.FieldIndex("DIA_SEMANA"));
    // Two nursing breaks split the day into two more pairs: 2 cycles become 4 pairs. The two
    // matching breaks are added to the day's intervals below.
    const int pares =
        static_cast<int>(linhasCarga.AsInteger(i, linhasCarga.FieldIndex("QTD_CICLOS"))) + (amamentando ? 2 : 0);
    semana.qtdMaximaCiclos = std::max(semana.qtdMaximaCiclos, pares);
    // Weekdays run from 1 to 7 and index the array directly, so a row outside that range must not
    // reach it. Its pairs have already counted towards the maximum.
    if (diaSemana < 1 || diaSemana > 7) continue;
    PlanoDia& plano = semana.dias[static_cast<std::size_t>(diaSemana)];
    plano.carga = ParaMs(linhasCarga.AsReal(i, linhasCarga.FieldIndex("CARGA")));
    plano.pares = pares;
    for (std::size_t j = 0; j < linhasIntervalo.RecordCount(); ++j) {
      if (linhasIntervalo.AsInteger(j, linhasIntervalo.FieldIndex("DIA_SEMANA")) != diaSemana) continue;
      plano.intervalos.push_back(ParaMs(linhasIntervalo.AsReal(j, linhasIntervalo.FieldIndex("INTERVALO"))));
    }
    if (amamentando) plano.intervalos.insert(plano.intervalos.end(), 2, kPausaAmamentacao);
  }
  // Runs after the weekdays are filled, since the loop assigns load and pairs and would overwrite
  // what was moved.
  MoverParaODiaDoTurno(semana, ponto::EventosDeOutroDia(ctx, horario));
  return semana;
}

// The plan of each day of the period: the days of a closing as the closing
// kept them, the others as the schedule is now.
class PlanoDoPeriodo {
 public:
  PlanoDoPeriodo(core::RequestContext& ctx, const Periodo& p, int horario, const ConfiguracaoFolha& c)
      : fechadas_(LerSemanasFechadas(ctx, p)) {
    // The current week is read once, at the first day no closing covers, and serves the other open
    // days too. A fully closed period skips the read, so it does not need a current cycle.
    for (std::int64_t dia = c.primeiroDia; dia <= c.ultimoDia; ++dia) {
      if (Fechada(dia) != nullptr) continue;
      atual_ = LerSemanaHorario(ctx, horario, c.amamentando);
      if (!atual_) throw core::TExcecoesWebService("Nenhum ciclo está marcado como \"Atual\" no cadastro de horário.");
      break;
    }
  }

  // The most pairs a day of the weeks in use plans.
  int QtdMaximaCiclos() const {
    int qtd = atual_ ? atual_->qtdMaximaCiclos : 0;
    for (const SemanaFechada& f : fechadas_) qtd = std::max(qtd, f.semana.qtdMaximaCiclos);
    return qtd;
  }

  // Ask for days of the period: the constructor guarantees a current week when one of them is
  // open, and an open day dereferences it unchecked. DayOfWeek must number weekdays as the
  // queries' DIA_SEMANA does, because both index the same array.
  PlanoDia DoDia(std::int64_t dia) const {
    const SemanaFechada* fechada = Fechada(dia);
    const SemanaPlanejada& semana = fechada ? fechada->semana : *atual_;
    return semana.dias[static_cast<std::size_t>(core::DateTime(static_cast<double>(dia)).DayOfWeek())];
  }

 private:
  const SemanaFechada* Fechada(std::int64_t dia) const {
    for (const SemanaFechada& f : fechadas_) {
      if (dia >= f.primeiroDia && dia <= f.ultimoDia) return &f;
    }
    return nullptr;
  }

  std::vector<SemanaFechada> fechadas_;
  std::optional<SemanaPlanejada> atual_;
};

}  // namespace

void ExigirFuncionario(core::RequestContext& ctx, int funcionario) {
  core::Parametros parametros;
  parametros.ParamByName("CHAVE").SetInteger(funcionario);
  if (!core::db::ExisteDecisivo(ctx.Conexao(), "SELECT COUNT(*) FROM TENTIDADES WHERE CHAVE = :CHAVE", &parametros)) {
    throw core::TExcecoesWebService("Funcionário %d não encontrado.", funcionario);
  }
}

// Gives the schedule as it is now, without looking at closings. Having no current cycle yields an
// empty result here, where PlanoDoPeriodo raises.
std::optional<SemanaPlanejada> LerSemanaDoPeriodo(core::RequestContext& ctx, const Periodo& p, int horario) {
  return LerSemanaHorario(ctx, horario, LerAmamentando(ctx, p));
}

FolhaLida LerFolhaHorario(core::RequestContext& ctx, const Periodo& p, int horario) {
  if (horario == 0) throw core::TExcecoesWebService("O funcionário não está vinculado a um horário de trabalho.");
  ExigirFuncionario(ctx, p.funcionario);
  core::Parametros chave;
  chave.ParamByName("CHAVE").SetInteger(p.funcionario);
  const bool mulher = core::ObterInteiroClasseMetodo(ctx, "TBD_CadastroEntidade.SQLEMulher", &chave) == 1;
  const double saldo = LerSaldoBancoHoras(ctx, p);
  std::shared_ptr<const Ausencias> ausencias;
  FolhaLida folha = LerComum(ctx, p, ausencias);
  folha.saldoBancoHoras = saldo;
  ConfiguracaoFolha& c = folha.entrada.configuracao;
  c.mulher = mulher;
  // Built after LerComum because it reads the first day, last day and nursing flag from the
  // configuration.
  const auto plano = std::make_shared<const PlanoDoPeriodo>(ctx, p, horario, c);
  c.qtdMaximaCiclos = plano->QtdMaximaCiclos();
  folha.entrada.plano = [plano](std::int64_t dia) { return plano->DoDia(dia); };
  return folha;
}

namespace {

// The roster entries of the period by day; a day stored twice keeps its
// lowest key, and says so in the log.
std::map<std::int64_t, PlanoDia> LerEscala(core::RequestContext& ctx, const Periodo& p, bool amamentando) {
  core::Parametros parametros;
  parametros.ParamByName("FUNCIONARIO").SetInteger(p.funcionario);
  parametros.ParamByName("DATA_INICIAL").SetDateTime(p.inicio);
  parametros.ParamByName("DATA_FINAL").SetDateTime(p.termino);
  core::TKVTClientDataSet escala =
      core::ConsultarClasseMetodo(ctx, "TBD_EscalasFuncionarios.SQLCargaHoraria", &parametros);
  if (escala.IsEmpty()) throw core::TExcecoesWebService("O funcionário não está escalado no período.");
  const core::db::RowSet& r = escala.Linhas();
  std::map<std::int64_t, PlanoDia> dias;
  for (std::size_t i = 0; i < r.RecordCount(); ++i) {
    const std::int64_t dia = NumeroDia(r.AsDateTime(i, r.FieldIndex("DDATA_ESCALA")));
    // The first row read for a day wins, so keeping the lowest key depends on the query returning
    // rows in key order.
    if (dias.contains(dia)) {
      core::AddLog("Escala repetida do funcionário %d no dia %s: vale a de menor chave, a %d é ignorada.",
                   p.funcionario, core::Regional().FormatDate(core::DateTime(static_cast<double>(dia))),
                   r.AsInteger(i, r.FieldIndex("CHAVE")));
      continue;
    }
    PlanoDia& plano = dias[dia];
    const bool comIntervalo = r.AsInteger(i, r.FieldIndex("LINTERVALO")) == 1;
    plano.carga = ParaMs(r.AsReal(i, r.FieldIndex("CARGA_DIA")));
    // A break splits the day into two pairs; without one, a single pair is expected.
    plano.pares = comIntervalo ? 2 : 1;
    plano.intervaloBase = ParaMs(r.AsReal(i, r.FieldIndex("TEMPO_INTERVALO")));
    // Nursing lengthens the one break here, whereas a schedule gains two extra breaks and pairs.
    // The length without the allowance stays in intervaloBase.
    plano.intervalos = {plano.intervaloBase + (amamentando ? kAbonoAmamentacao : 0)};
    plano.intervaloApos = ParaMs(r.AsReal(i, r.FieldIndex("TEMPO_INTERVALO_APOS")));
    plano.horasParaIntervaloApos = ParaMs(r.AsReal(i, r.FieldIndex("INTERVALO_APOS_HORAS")));
    const std::size_t compensacao = r.FieldIndex("QTD_HORAS_COMPENSACAO");
    if (!r.IsNull(i, compensacao)) plano.compensacao = ParaMs(r.AsDateTime(i, compensacao).Serial());
  }
  return dias;
}

}  // namespace

FolhaLida LerFolhaEscala(core::RequestContext& ctx, const Periodo& p) {
  ExigirFuncionario(ctx, p.funcionario);
  const auto funcionario = core::AbrirTabela<TBD_CadastroEntidade>(ctx, p.funcionario);
  bool horista = false;
  if (funcionario->ChaveCargo() != 0) {
    const auto cargo = core::AbrirTabela<TBD_CargosFuncionarios>(ctx, funcionario->ChaveCargo());
    // An employee with no position, or whose position record is empty, is treated as not hourly.
    horista = !cargo->Vazio() && cargo->CDS().GetInt("LHORISTA") == 1;
  }
  // Hourly employees get a zero balance without a query.
  const double saldo = horista ? 0 : LerSaldoBancoHoras(ctx, p);
  std::shared_ptr<const Ausencias> ausencias;
  FolhaLida folha = LerComum(ctx, p, ausencias);
  folha.saldoBancoHoras = saldo;
  ConfiguracaoFolha& c = folha.entrada.configuracao;
  auto escala = std::make_shared<const std::map<std::int64_t, PlanoDia>>(LerEscala(ctx, p, c.amamentando));
  c.mulher = funcionario->Sexo() == 1;
  c.horista = horista;
  // Matches LerEscala, which plans one or two pairs a day.
  c.qtdMaximaCiclos = 2;
  folha.entrada.plano = [escala](std::int64_t dia) {
    const auto plano = escala->find(dia);
    if (plano != escala->end()) return plano->second;
    // A day missing from the roster is not an error: it comes back marked as not scheduled, with
    // one pair.
    PlanoDia semEscala;
    semEscala.escalado = false;
    semEscala.pares = 1;
    return semEscala;
  };
  return folha;
}

}  // namespace kvt::people::ponto
