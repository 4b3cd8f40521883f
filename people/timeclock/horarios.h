/*
 * Declares one table class for each level of a working-hour schedule, plus one for the day's
 * periods. Each binds its class name and table to the common base for one request. Their query
 * methods return SQL text and work on the instance's parameters, so those must be set before a
 * call.
 */
#pragma once
// Working-hour schedules (THORARIOS), their cycles (TCICLOS_HORARIOS), of
// which one per schedule is current, the timed events of a cycle
// (TEVENTOS_CICLOS_HORARIOS) and the named periods of the day (TPERIODOS).
// Weekdays are 1 (Sunday) to 7; times and lengths are fractions of a day.

#include "core/tables/base_tabelas_bd.h"

namespace kvt::core {
// A forward declaration is enough here, since the registry is only taken by reference.
class RegistroTabelas;
}

namespace kvt::people {

// The schedule itself: its planned load, its first and last hours, and the employees with the
// schedule each one has.
class TBD_HorariosTrabalho : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_HorariosTrabalho";
  static constexpr const char* kTabela = "THORARIOS";

  explicit TBD_HorariosTrabalho(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela) {}

  std::string SQLListaHorarios();
  std::string SQLHorarioTrabalhoFuncionario();
  std::string SQLObterCargaHoraria();
  std::string SQLObterCargaHorariaCicloAtual();
  std::string SQLHoraInicioHoraFimMes();

  static void Registrar(core::RegistroTabelas& registro);
};

// SQLUpdateCicloAtual also locks the schedule when HORARIO has a value, so calling it has an
// effect beyond returning text.
class TBD_CiclosHorarios : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_CiclosHorarios";
  static constexpr const char* kTabela = "TCICLOS_HORARIOS";

  explicit TBD_CiclosHorarios(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela) {}

  std::string SQLListaCiclosHorarios();
  std::string SQLUpdateCicloAtual();

  static void Registrar(core::RegistroTabelas& registro);
};

// SQLIntervalosEventos pairs events by sequence number, odd with the next even one, so renumbering
// events changes the planned breaks.
class TBD_EventosCiclosHorarios : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_EventosCiclosHorarios";
  static constexpr const char* kTabela = "TEVENTOS_CICLOS_HORARIOS";

  explicit TBD_EventosCiclosHorarios(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela) {}

  std::string SQLListaEventosCiclosHorarios();
  std::string SQLultimaSequenciaEventoCiclo();
  std::string SQLUltimoDiaSemanaCiclo();
  std::string SQLTrocarSequencia();
  std::string SQLIntervalosEventos();
  std::string SQLTemEventosInterDia();
  std::string SQLFuncionariosComCargaInterDia();

  static void Registrar(core::RegistroTabelas& registro);
};

class TBD_Periodo : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_Periodo";
  static constexpr const char* kTabela = "TPERIODOS";

  explicit TBD_Periodo(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela) {}

  static void Registrar(core::RegistroTabelas& registro);
};

}  // namespace kvt::people
