#pragma once
// The server module of the time clock: employees' time sheets, closings,
// roster days, the hours report and the documents a job requires.

#include <string>

#include <nlohmann/json_fwd.hpp>

#include "core/types/date_time.h"
#include "rest/resultado_rest.h"
#include "rest/server_methods.h"

namespace kvt::rest {
struct Registros;
}

namespace kvt::people {

class TdmServerFuncionarios : public rest::TServerMethods {
 public:
  static constexpr const char* kNome = "TdmServerFuncionarios";
  using rest::TServerMethods::TServerMethods;

  // The time sheet of a period under the weekly schedule `horarioTrabalho`:
  // [day rows, totals row] as dataset JSON. Reads only.
  rest::ResultadoRest GetRegistrosPonto(int funcionario, int horarioTrabalho, int empresa, core::DateTime dataInicio,
                                        core::DateTime dataTermino);
  // The same under the employee's roster.
  rest::ResultadoRest GetRegistrosPontoEscala(int funcionario, int empresa, core::DateTime dataInicio,
                                              core::DateTime dataTermino);

  // Closes the employee's punches of the company from the first day to the
  // end of the last one, with the client's totals (day fractions), which
  // feed the hour bank. A period that overlaps another closing of the
  // employee in the company is refused.
  bool FecharPontoFuncionario(int empresa, int funcionario, core::DateTime dataInicial, core::DateTime dataFinal,
                              double horasExtras, double horasFaltantes);

  // Imports the punches of a time clock's AFD or AFDT file (the text of the
  // first pair of `arquivo`; its kind from `nomeArquivo`) of the company
  // from the first day to midnight after the last (and an AFD's punches of
  // the next day that close the last day's nights), all or none, as recorded
  // by the caller. The punches an earlier import left for the employees the
  // file names are replaced; punches typed in and closed periods stay as
  // they are. Answers true, or, when punches of closed days were left out,
  // a text naming the employees and days; a file whose every punch falls on
  // closed days is refused naming them.
  rest::ResultadoRest UpdateImportarArquivoPortaria1510(int empresa, core::DateTime dataInicial,
                                                        core::DateTime dataFinal, const std::string& nomeArquivo,
                                                        const nlohmann::ordered_json& arquivo);
  // Stores the punches of a dataset JSON (TPONTOS_FUNCIONARIOS's columns in
  // order), all or none, as recorded by the caller, each with a new key; a
  // punch inside a closed period is refused.
  bool UpdateInserirRegistrosPonto(const nlohmann::ordered_json& registrosPonto);
  // One whole-day absence per date, all or none.
  bool UpdateLancarFaltaFuncionario(int empresa, int funcionario, int motivoFalta, const nlohmann::json& datasFalta);

  // Writes one roster row per day of `dias`, all or none; a day the
  // employee is already on the roster is refused. The times of
  // `horaInicial` and `horaFinal` give the shift (which may cross midnight)
  // or, for a type that compensates hours, the hours to compensate.
  bool UpdateInserirDiasEscala(int funcionario, int tipoRegistroEscala, const nlohmann::json& dias,
                               core::DateTime horaInicial, core::DateTime horaFinal);
  // The roster rows of the days (of every employee for 0), as dataset JSON.
  rest::ResultadoRest UpdateDiasEscalaFuncionarios(int funcionario, const nlohmann::json& dias);
  // Deletes the roster rows of the keys, all or none.
  bool UpdateExcluirDiasEscala(const nlohmann::json& chavesDiasEscala);

  // Every employee's period totals under their schedule, as dataset JSON.
  rest::ResultadoRest RelatorioTotaisHorasTrabalhadas(int empresa, core::DateTime dataInicio,
                                                      core::DateTime dataTermino);

  // The job requires exactly the listed person-document types.
  bool UpdateRelacionarTiposDocFuncionarioCargoObrigatorio(int chaveCargo, const nlohmann::json& tiposDocPessoa);

  static void Registrar(rest::Registros& registros);
};

}  // namespace kvt::people
