#include "people/timeclock/consistencias_ponto.h"

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/context/request_context.h"
#include "core/db/leitura_decisiva.h"
#include "core/db/trava_linha.h"
#include "core/errors/excecoes_web_service.h"
#include "core/json/campo_delta.h"
#include "core/json/parametros_json.h"
#include "core/tables/recusa_exclusao.h"
#include "core/types/regional.h"
#include "core/types/tipos.h"
#include "people/timeclock/dia_turno.h"

namespace kvt::people {
namespace {

// The values a write leaves in the columns of a row: the delta's where it
// carries them, the stored row's (none for an insert) elsewhere. The table
// and column names are this file's own.
core::Parametros ValoresAposEscrita(core::RequestContext& ctx, const char* tabela, int chave,
                                    std::span<const std::string_view> colunas, const nlohmann::ordered_json& delta) {
  core::Parametros valores;
  std::string lista;
  for (const std::string_view coluna : colunas) {
    valores.ParamByName(coluna);
    lista += (lista.empty() ? "" : ", ") + std::string(coluna);
  }
  if (chave != 0) {
    core::Parametros p;
    p.ParamByName("CHAVE").SetInteger(chave);
    const core::db::RowSet linha =
        ctx.Conexao().Query("SELECT " + lista + " FROM " + tabela + " WHERE CHAVE = :CHAVE", &p);
    if (!linha.IsEmpty()) {
      for (std::size_t i = 0; i < valores.size(); ++i) valores[i].value = linha.GetValue(i);
    }
  }
  if (delta.is_array() && delta.size() >= 2 && delta[1].is_object()) {
    core::Parametros campos;
    core::CamposJSonToParametros(delta[1], campos);
    for (core::Parametro& v : valores) {
      if (const core::Parametro* campo = campos.FindParam(v.name)) v.value = campo->value;
    }
  }
  return valores;
}

bool AlgumNulo(const core::Parametros& valores) {
  for (const core::Parametro& v : valores) {
    if (v.IsNull()) return true;
  }
  return false;
}

// Points of the week: weekday + time of day; an event whose end weekday is
// lower than its start weekday runs over the week's end.
void ExigirEventoOrdenado(core::RequestContext& ctx, int chave, const nlohmann::ordered_json& delta) {
  const core::Parametros v = ValoresAposEscrita(
      ctx, "TEVENTOS_CICLOS_HORARIOS", chave,
      std::array<std::string_view, 4>{"NDIASEMANA_INICIO", "NHORARIO_INICIO", "NDIASEMANA_TERMINO", "NHORARIO_TERMINO"},
      delta);
  if (AlgumNulo(v)) return;
  const auto diaInicio = v[0].value.AsInteger(), diaTermino = v[2].value.AsInteger();
  const double inicio = static_cast<double>(diaInicio) + v[1].value.AsReal();
  const double termino = static_cast<double>(diaTermino + (diaTermino >= diaInicio ? 0 : 7)) + v[3].value.AsReal();
  if (termino < inicio) throw core::TExcecoesWebService("O término do evento deve ser posterior ao seu início.");
}

void ExigirEscalaUnica(core::RequestContext& ctx, int chave, const nlohmann::ordered_json& delta) {
  const core::Parametros v = ValoresAposEscrita(
      ctx, "TESCALAS_FUNCIONARIOS", chave, std::array<std::string_view, 2>{"NCHFUNCIONARIO", "DDATA_ESCALA"}, delta);
  if (AlgumNulo(v)) return;
  ExigirDiaDeEscalaLivre(ctx, static_cast<int>(v[0].value.AsInteger()), v[1].value.AsDateTime().DatePart(), chave);
}

// The days a row of the report's tables stands for: its employee and the
// first to the last of its date columns.
struct DiasDaLinha {
  int funcionario = 0;
  core::DateTime primeiro, ultimo;
  bool vazia = true;
};

DiasDaLinha LerDiasDaLinha(const core::Parametros& valores) {
  DiasDaLinha dias;
  if (valores[0].IsNull()) return dias;
  dias.funcionario = static_cast<int>(valores[0].value.AsInteger());
  for (std::size_t i = 1; i < valores.size(); ++i) {
    if (valores[i].IsNull()) continue;
    const core::DateTime dia = valores[i].value.AsDateTime().DatePart();
    if (dias.vazia || dia.Serial() < dias.primeiro.Serial()) dias.primeiro = dia;
    if (dias.vazia || dia.Serial() > dias.ultimo.Serial()) dias.ultimo = dia;
    dias.vazia = false;
  }
  return dias;
}

void ExigirDiasAbertos(core::RequestContext& ctx, const DiasDaLinha& dias) {
  if (!dias.vazia) ExigirPeriodoPontoAberto(ctx, dias.funcionario, dias.primeiro, dias.ultimo);
}

// The tables the time-clock report reads by employee and day, with the
// employee's column first and then the date columns that place the row.
struct TabelaDoRelatorio {
  const char* tabela;
  std::array<std::string_view, 3> colunas;
  std::size_t quantas;

  std::span<const std::string_view> Colunas() const { return {colunas.data(), quantas}; }
};

template <const TabelaDoRelatorio& T>
void ExigirLinhaEmPeriodoAberto(core::RequestContext& ctx, int chave, const nlohmann::ordered_json& delta) {
  // An update leaves its old days as much as it enters new ones. A row
  // moved to another employee locks both, in key order, as every writer of
  // several employees does.
  const DiasDaLinha antes =
      chave != 0 ? LerDiasDaLinha(ValoresAposEscrita(ctx, T.tabela, chave, T.Colunas(), {})) : DiasDaLinha{};
  const DiasDaLinha depois = LerDiasDaLinha(ValoresAposEscrita(ctx, T.tabela, chave, T.Colunas(), delta));
  core::db::TravarLinhasEmOrdem(ctx.Conexao(), {{"TENTIDADES", antes.funcionario}, {"TENTIDADES", depois.funcionario}});
  ExigirDiasAbertos(ctx, antes);
  ExigirDiasAbertos(ctx, depois);
}

template <const TabelaDoRelatorio& T>
void RecusarExclusaoEmPeriodoFechado(core::RequestContext& ctx, int chave) {
  ExigirDiasAbertos(ctx, LerDiasDaLinha(ValoresAposEscrita(ctx, T.tabela, chave, T.Colunas(), {})));
}

constexpr TabelaDoRelatorio kPontos{"TPONTOS_FUNCIONARIOS", {"NCHFUNCIONARIO", "DDATAHORAPONTO", "DDATA_EFETIVA"}, 3};
constexpr TabelaDoRelatorio kFaltas{
    "TFALTAS_FUNCIONARIOS", {"NCHFUNCIONARIO", "DDATAFALTA_INICIAL", "DDATAFALTA_FINAL"}, 3};
constexpr TabelaDoRelatorio kEscalas{"TESCALAS_FUNCIONARIOS", {"NCHFUNCIONARIO", "DDATA_ESCALA"}, 2};
constexpr TabelaDoRelatorio kAmamentacao{"TPERIODO_AMAMENTACAO", {"NCHFUNCIONARIO", "DDATA_INICIAL", "DDATA_FINAL"}, 3};

void ExigirEscalaUnicaEmPeriodoAberto(core::RequestContext& ctx, int chave, const nlohmann::ordered_json& delta) {
  ExigirLinhaEmPeriodoAberto<kEscalas>(ctx, chave, delta);
  ExigirEscalaUnica(ctx, chave, delta);
}

template <void (*Exigir)(core::RequestContext&, int, const nlohmann::ordered_json&)>
core::GanchosEscrita Ganchos() {
  core::GanchosEscrita ganchos;
  ganchos.ConsistirInsert = [](core::RequestContext& ctx, nlohmann::ordered_json& delta) {
    Exigir(ctx, 0, delta);
    return true;
  };
  ganchos.ConsistirUpdate = [](core::RequestContext& ctx, int chave, nlohmann::ordered_json& delta) {
    Exigir(ctx, chave, delta);
    return true;
  };
  return ganchos;
}

template <const TabelaDoRelatorio& T>
core::GanchosEscrita GanchosPeriodoFechado() {
  core::RegistrarRecusaExclusao(T.tabela, &RecusarExclusaoEmPeriodoFechado<T>);
  return Ganchos<&ExigirLinhaEmPeriodoAberto<T>>();
}

// The schedule a row of the schedule tables belongs to, before (an empty
// delta) or after the write; 0 for none.
using HorarioDaLinha = int (*)(core::RequestContext&, int chave, const nlohmann::ordered_json& delta);

int ChaveOuZero(const core::Parametros& valores) {
  return valores[0].IsNull() ? 0 : static_cast<int>(valores[0].value.AsInteger());
}

int HorarioDoHorario(core::RequestContext&, int chave, const nlohmann::ordered_json&) { return chave; }

int HorarioDoCiclo(core::RequestContext& ctx, int chave, const nlohmann::ordered_json& delta) {
  return ChaveOuZero(
      ValoresAposEscrita(ctx, "TCICLOS_HORARIOS", chave, std::array<std::string_view, 1>{"NCHHORARIOS"}, delta));
}

int HorarioDoEvento(core::RequestContext& ctx, int chave, const nlohmann::ordered_json& delta) {
  const int ciclo = ChaveOuZero(ValoresAposEscrita(ctx, "TEVENTOS_CICLOS_HORARIOS", chave,
                                                   std::array<std::string_view, 1>{"NCHCICLOS_HORARIOS"}, delta));
  return ciclo == 0 ? 0 : HorarioDoCiclo(ctx, ciclo, {});
}

// A write of a schedule's row, cycle or event locks the schedule (before
// and after the write, in key order), so that a closing reads the week it
// keeps either before the write or after it, never halfway.
template <HorarioDaLinha Horario>
void TravarHorarioDaLinha(core::RequestContext& ctx, int chave, const nlohmann::ordered_json& delta) {
  std::vector<core::db::LinhaTravar> horarios{{"THORARIOS", Horario(ctx, chave, delta)}};
  if (chave != 0) horarios.push_back({"THORARIOS", Horario(ctx, chave, {})});
  core::db::TravarLinhasEmOrdem(ctx.Conexao(), std::move(horarios));
}

template <HorarioDaLinha Horario>
void TravarHorarioDaExclusao(core::RequestContext& ctx, int chave) {
  TravarHorario(ctx, Horario(ctx, chave, {}));
}

void ExigirEventoOrdenadoComHorarioTravado(core::RequestContext& ctx, int chave, const nlohmann::ordered_json& delta) {
  TravarHorarioDaLinha<&HorarioDoEvento>(ctx, chave, delta);
  ExigirEventoOrdenado(ctx, chave, delta);
}

}  // namespace

void ExigirPeriodoPontoAberto(core::RequestContext& ctx, int funcionario, core::DateTime primeiro,
                              core::DateTime ultimo) {
  // Taken in turn with the closing, which locks the employee too.
  core::db::TravarLinha(ctx.Conexao(), "TENTIDADES", "CHAVE", funcionario);
  core::Parametros p;
  p.ParamByName("FUNCIONARIO").SetInteger(funcionario);
  p.ParamByName("PRIMEIRO").SetDateTime(primeiro.DatePart());
  p.ParamByName("DEPOIS_DO_ULTIMO").SetDateTime(ultimo.DatePart() + 1);
  const core::db::RowSet fechado = ctx.Conexao().Query(
      "SELECT MIN(MAXVALUE(CAST(F.DDATAINICIO AS DATE), CAST(:PRIMEIRO AS DATE))) FROM TFECHAMENTO_PONTO F\r\n"
      " WHERE F.NCHFUNCIONARIO = :FUNCIONARIO AND F.DDATAINICIO < :DEPOIS_DO_ULTIMO\r\n"
      "   AND DATEADD(1 DAY TO F.DDATATERMINO) > :PRIMEIRO",
      &p);
  if (!fechado.IsEmpty() && !fechado.IsNull(0, 0)) RecusarPeriodoFechado(funcionario, fechado.AsDateTime(0, 0));
}

void TravarHorario(core::RequestContext& ctx, int horario) {
  if (horario != 0) core::db::TravarLinhaSeEscrevendo(ctx.Conexao(), "THORARIOS", "CHAVE", horario);
}

void RecusarPeriodoFechado(int funcionario, core::DateTime dia) {
  throw core::TExcecoesWebService("O período do ponto de %s do funcionário %d está fechado.",
                                  core::Regional().FormatDate(dia), funcionario);
}

void ExigirDiaDeEscalaLivre(core::RequestContext& ctx, int funcionario, core::DateTime dia, int exceto) {
  core::Parametros p;
  p.ParamByName("FUNCIONARIO").SetInteger(funcionario);
  p.ParamByName("DIA").SetDateTime(dia);
  p.ParamByName("DIA_SEGUINTE").SetDateTime(dia + 1);
  p.ParamByName("EXCETO").SetInteger(exceto);
  if (core::db::InteiroDecisivo(ctx.Conexao(),
                                "SELECT COUNT(*) FROM TESCALAS_FUNCIONARIOS WHERE NCHFUNCIONARIO = :FUNCIONARIO\r\n"
                                "   AND DDATA_ESCALA >= :DIA AND DDATA_ESCALA < :DIA_SEGUINTE AND CHAVE <> :EXCETO",
                                &p) > 0) {
    throw core::TExcecoesWebService("O funcionário já está escalado no dia %s.", core::Regional().FormatDate(dia));
  }
}

core::GanchosEscrita GanchosHorarios() {
  core::RegistrarRecusaExclusao("THORARIOS", &TravarHorarioDaExclusao<&HorarioDoHorario>);
  return Ganchos<&TravarHorarioDaLinha<&HorarioDoHorario>>();
}
core::GanchosEscrita GanchosCiclos() {
  core::RegistrarRecusaExclusao("TCICLOS_HORARIOS", &TravarHorarioDaExclusao<&HorarioDoCiclo>);
  return Ganchos<&TravarHorarioDaLinha<&HorarioDoCiclo>>();
}
core::GanchosEscrita GanchosEventosCiclos() {
  core::RegistrarRecusaExclusao("TEVENTOS_CICLOS_HORARIOS", &TravarHorarioDaExclusao<&HorarioDoEvento>);
  return Ganchos<&ExigirEventoOrdenadoComHorarioTravado>();
}
core::GanchosEscrita GanchosEscalas() {
  core::RegistrarRecusaExclusao(kEscalas.tabela, &RecusarExclusaoEmPeriodoFechado<kEscalas>);
  return Ganchos<&ExigirEscalaUnicaEmPeriodoAberto>();
}
// A punch inserted without its working day gets the time clock's
// (dia_turno.h), as one typed in does, before its days are checked. The
// employee is locked first, so the punches read around it are those every
// writer before it left.
void DarDiaEfetivo(core::RequestContext& ctx, nlohmann::ordered_json& delta) {
  nlohmann::ordered_json* campos = core::CamposDoDelta(delta);
  if (campos == nullptr || core::CampoComValor(core::CampoDoDelta(delta, "DDATA_EFETIVA"))) return;
  const core::Parametros v = ValoresAposEscrita(
      ctx, kPontos.tabela, 0, std::array<std::string_view, 2>{"NCHFUNCIONARIO", "DDATAHORAPONTO"}, delta);
  if (AlgumNulo(v)) return;
  const int funcionario = static_cast<int>(v[0].value.AsInteger());
  core::db::TravarLinhasEmOrdem(ctx.Conexao(), {{"TENTIDADES", funcionario}});
  const core::DateTime dia = ponto::DiaDaMarcacao(ctx, funcionario, v[1].value.AsDateTime());
  nlohmann::ordered_json* campo = core::CampoDoDelta(delta, "DDATA_EFETIVA");
  if (campo == nullptr) campo = &(*campos)["DDATA_EFETIVA"];
  *campo = nlohmann::ordered_json::array({core::Regional().FormatDate(dia), core::tdpDate, 0});
}

core::GanchosEscrita GanchosPontos() {
  core::GanchosEscrita ganchos = GanchosPeriodoFechado<kPontos>();
  ganchos.ConsistirInsert = [](core::RequestContext& ctx, nlohmann::ordered_json& delta) {
    DarDiaEfetivo(ctx, delta);
    ExigirLinhaEmPeriodoAberto<kPontos>(ctx, 0, delta);
    return true;
  };
  return ganchos;
}
core::GanchosEscrita GanchosFaltas() { return GanchosPeriodoFechado<kFaltas>(); }
core::GanchosEscrita GanchosAmamentacao() { return GanchosPeriodoFechado<kAmamentacao>(); }

}  // namespace kvt::people
