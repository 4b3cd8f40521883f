/*
 * Answers the time-sheet requests and the hours report, and registers the module's methods by
 * name. A sheet request reads the period's data, has CalcularFolha compute it and passes the
 * result, with the hour-bank balance that came with the reading, to FolhaParaJson. The report
 * repeats the reading and computing for one employee after another but keeps only the totals,
 * which it writes by position into the columns CamposRelatorio declares.
 */
#include "people/timeclock/server_funcionarios.h"

#include <nlohmann/json.hpp>

#include "core/dates/datas_horas.h"
#include "core/db/row_set.h"
#include "core/errors/excecoes_web_service.h"
#include "core/errors/mensagem_excecao.h"
#include "core/json/dataset_json.h"
#include "core/tables/sql_nomeado.h"
#include "people/timeclock/leitura_folha.h"
#include "people/timeclock/limites_ponto.h"
#include "people/timeclock/saida_folha.h"
#include "rest/registro_modulos.h"
#include "rest/registros.h"

namespace kvt::people {
namespace {

using core::DataType;
using core::Value;

// The limits are checked on the dates as sent, before their times are cut off.
ponto::Periodo Periodo(int funcionario, int empresa, core::DateTime inicio, core::DateTime termino) {
  ExigirPeriodoPonto(inicio, termino);
  // Whole days: a time sent with a date is ignored.
  return {funcionario, empresa, inicio.DatePart(), termino.DatePart()};
}

Value Horas(ponto::Ms valor) { return Value(core::FormatarHoras(ponto::ParaDias(valor), false)); }

// EscreverTotais and the report loop fill these columns by index, so their order is fixed: key and
// name in 0 and 1, hours from 2 to 12. Missing and extra hours appear twice, as text for display
// and as a day fraction in the NHORAS column.
core::db::RowSet CamposRelatorio() {
  core::db::RowSet relatorio;
  relatorio.AddField({"COD_FUNCIONARIO", DataType::Integer});
  relatorio.AddField({"FUNCIONARIO", DataType::Text, 250});
  relatorio.AddField({"HORAS_NORMAIS", DataType::Text, 10});
  relatorio.AddField({"HORAS_FALTANTES", DataType::Text, 10});
  relatorio.AddField({"NHORAS_FALTANTES", DataType::Real});
  relatorio.AddField({"HORAS_EXTRAS", DataType::Text, 10});
  relatorio.AddField({"NHORAS_EXTRAS", DataType::Real});
  for (const char* campo : {"HORAS_EXTRAS_INTERVALO", "HORAS_NOTURNAS", "HORAS_NOTURNAS_ADICIONAIS", "TOTAL_HORAS",
                            "HORAS_BANCO", "CARGA_HORARIA"}) {
    relatorio.AddField({campo, DataType::Text, 10});
  }
  return relatorio;
}

void EscreverTotais(core::db::RowSet& relatorio, const ponto::TotaisFolha& t) {
  // Column 2 is written on its own, so the running index starts at 3.
  std::size_t campo = 3;
  relatorio.SetValue(2, Horas(t.normais));
  relatorio.SetValue(campo++, Horas(t.faltantes));
  relatorio.SetValue(campo++, Value(ponto::ParaDias(t.faltantes)));
  relatorio.SetValue(campo++, Horas(t.extras));
  relatorio.SetValue(campo++, Value(ponto::ParaDias(t.extras)));
  // Fills columns 7 to 12, in the order of the name list that ends CamposRelatorio.
  for (const ponto::Ms valor :
       {t.extrasIntervalo, t.noturnas, t.noturnasAdicionais, t.trabalhadas, t.banco, t.cargaHorariaTotal}) {
    relatorio.SetValue(campo++, Horas(valor));
  }
}

}  // namespace

rest::ResultadoRest TdmServerFuncionarios::GetRegistrosPonto(int funcionario, int horarioTrabalho, int empresa,
                                                             core::DateTime dataInicio, core::DateTime dataTermino) {
  const ponto::FolhaLida lida =
      ponto::LerFolhaHorario(Contexto(), Periodo(funcionario, empresa, dataInicio, dataTermino), horarioTrabalho);
  return rest::ResultadoRest::Json(
      ponto::FolhaParaJson(ponto::CalcularFolha(lida.entrada), lida.saldoBancoHoras, false));
}

rest::ResultadoRest TdmServerFuncionarios::GetRegistrosPontoEscala(int funcionario, int empresa,
                                                                   core::DateTime dataInicio,
                                                                   core::DateTime dataTermino) {
  // No schedule key is needed, since the reading goes by the employee's roster. The `true` below
  // adds the compensation columns to the days and the totals.
  const ponto::FolhaLida lida =
      ponto::LerFolhaEscala(Contexto(), Periodo(funcionario, empresa, dataInicio, dataTermino));
  return rest::ResultadoRest::Json(
      ponto::FolhaParaJson(ponto::CalcularFolha(lida.entrada), lida.saldoBancoHoras, true));
}

rest::ResultadoRest TdmServerFuncionarios::RelatorioTotaisHorasTrabalhadas(int empresa, core::DateTime dataInicio,
                                                                           core::DateTime dataTermino) {
  // Checked here as well as in Periodo, so that a bad period is refused even when there is no
  // employee to report, and without an employee's key in front of the message.
  ExigirPeriodoPonto(dataInicio, dataTermino);
  core::Parametros p;
  // Dismissed employees are asked for because one who left during the period still has hours in
  // it; the loop drops those who left earlier.
  p.ParamByName("EXIBIR_DEMITIDOS").SetInteger(1);
  core::TKVTClientDataSet funcionarios =
      core::ConsultarClasseMetodo(Contexto(), "TBD_HorariosTrabalho.SQLHorarioTrabalhoFuncionario", &p);
  core::db::RowSet relatorio = CamposRelatorio();
  // Cut to midnight for the dismissal test. With a period sent as starting on the 10th at 15:00,
  // someone dismissed on the 10th at 00:00 would otherwise count as gone before it.
  const core::DateTime inicio = dataInicio.DatePart();
  core::db::RowSet& f = funcionarios.Linhas();
  for (f.First(); !f.Eof(); f.Next()) {
    const int chave = static_cast<int>(f.AsInteger("CHAVE"));
    const int horario = static_cast<int>(f.AsInteger("NCHHORARIO_TRABALHO"));
    // A dismissed employee without a dismissal date stays in the report, as nothing shows that
    // they left before the period.
    const bool demitidoAntes = f.AsInteger("LFUNCIONARIO_DEMITIDO") == 1 && !f.IsNull("DDATA_DEMISSAO_FUNCIONARIO") &&
                               f.AsDateTime("DDATA_DEMISSAO_FUNCIONARIO").Serial() < inicio.Serial();
    if (demitidoAntes || horario == 0) continue;
    ponto::TotaisFolha totais;
    // One employee's failure ends the whole report, with the key put in the message, so that no
    // total goes missing unnoticed. The row is appended only after the totals are computed.
    try {
      const ponto::FolhaLida lida =
          ponto::LerFolhaHorario(Contexto(), Periodo(chave, empresa, dataInicio, dataTermino), horario);
      totais = ponto::CalcularFolha(lida.entrada).totais;
    } catch (const std::exception& erro) {
      throw core::TExcecoesWebService("Funcionário %d: %s", chave, core::MensagemDaExcecao(erro));
    }
    relatorio.AppendRow();
    relatorio.SetValue(std::size_t{0}, Value(chave));
    relatorio.SetValue(1, f.GetValue("TDESCRICAO"));
    EscreverTotais(relatorio, totais);
  }
  return rest::ResultadoRest::Json(core::KVTClientDataSetToJson(relatorio));
}

void TdmServerFuncionarios::Registrar(rest::Registros& registros) {
  using M = TdmServerFuncionarios;
  // The text is the registered name and is separate from the method pointer, so renaming a method
  // in C++ does not change it. A new public method has to be added to this chain to be registered
  // here.
  registros.modulos.Registrar<M>()
      .Metodo<&M::GetRegistrosPonto>("GetRegistrosPonto")
      .Metodo<&M::GetRegistrosPontoEscala>("GetRegistrosPontoEscala")
      .Metodo<&M::FecharPontoFuncionario>("FecharPontoFuncionario")
      .Metodo<&M::UpdateImportarArquivoPortaria1510>("UpdateImportarArquivoPortaria1510")
      .Metodo<&M::UpdateInserirRegistrosPonto>("UpdateInserirRegistrosPonto")
      .Metodo<&M::UpdateLancarFaltaFuncionario>("UpdateLancarFaltaFuncionario")
      .Metodo<&M::UpdateInserirDiasEscala>("UpdateInserirDiasEscala")
      .Metodo<&M::UpdateDiasEscalaFuncionarios>("UpdateDiasEscalaFuncionarios")
      .Metodo<&M::UpdateExcluirDiasEscala>("UpdateExcluirDiasEscala")
      .Metodo<&M::RelatorioTotaisHorasTrabalhadas>("RelatorioTotaisHorasTrabalhadas")
      .Metodo<&M::UpdateRelacionarTiposDocFuncionarioCargoObrigatorio>(
          "UpdateRelacionarTiposDocFuncionarioCargoObrigatorio");
}

}  // namespace kvt::people
