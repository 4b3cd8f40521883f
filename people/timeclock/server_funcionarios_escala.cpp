// The roster methods of TdmServerFuncionarios.

#include <vector>

#include <nlohmann/json.hpp>

#include "core/db/row_set.h"
#include "core/db/transaction_scope.h"
#include "core/db/trava_linha.h"
#include "core/errors/excecoes_web_service.h"
#include "core/json/dataset_json.h"
#include "core/tables/sql_nomeado.h"
#include "core/text/listas.h"
#include "core/types/regional.h"
#include "people/timeclock/elementos_json.h"
#include "people/timeclock/escalas.h"
#include "people/timeclock/leitura_folha.h"
#include "people/timeclock/server_funcionarios.h"

namespace kvt::people {
namespace {

using core::DateTime;
using core::Value;

struct Turno {
  Value inicio, fim, compensacao;
};

// Where a day's shift lies: on the day, or across midnight on the side that
// holds most of it.
Turno TurnoDoDia(const core::TKVTClientDataSet& tipo, DateTime dia, DateTime horaInicial, DateTime horaFinal) {
  const double hi = horaInicial.TimePart().Serial(), hf = horaFinal.TimePart().Serial();
  Turno turno;
  if (tipo.GetInt("LINFORMAR_HORARIO") != 1) {
    if (tipo.GetInt("LCOMPENSAR_HORAS") == 1) turno.compensacao = Value::Timestamp(DateTime(hi));
    return turno;
  }
  // The shift ends on the next day when less of it lies after midnight
  // than before; otherwise it started on the day before.
  const double inicio = hf >= hi || hf < 1 - hi ? hi : hi - 1;
  const double fim = hf >= hi || hf >= 1 - hi ? hf : hf + 1;
  turno.inicio = Value::Timestamp(dia + inicio);
  turno.fim = Value::Timestamp(dia + fim);
  return turno;
}

void Definir(core::TKVTClientDataSet& cds, std::string_view campo, const Value& valor) {
  cds.SetFieldValue(cds.FieldIndex(campo), valor);
}

// "hh:mm" of a time of day.
std::string HoraMinuto(DateTime momento) {
  const core::TimeParts t = momento.Time();
  char texto[8];
  std::snprintf(texto, sizeof texto, "%02d:%02d", t.hour, t.minute);
  return texto;
}

std::string HorarioEscala(const core::db::RowSet& r) {
  if (r.AsInteger("LINFORMAR_HORARIO") == 1) {
    return HoraMinuto(r.AsDateTime("DDATA_HORA_INICIAL")) + "-" + HoraMinuto(r.AsDateTime("DDATA_HORA_FINAL"));
  }
  if (r.AsInteger("LCOMPENSAR_HORAS") == 1)
    return HoraMinuto(r.AsDateTime("NQTD_HORAS_COMPENSACAO")) + " horas a compensar";
  return "(Sem horário)";
}

}  // namespace

bool TdmServerFuncionarios::UpdateInserirDiasEscala(int funcionario, int tipoRegistroEscala, const nlohmann::json& dias,
                                                    DateTime horaInicial, DateTime horaFinal) {
  core::RequestContext& ctx = Contexto();
  // The keys first: an empty list answers false only for an employee and a
  // type that are there.
  ponto::ExigirFuncionario(ctx, funcionario);
  const auto tipo = core::AbrirTabela<TBD_TiposRegistrosEscalasFuncionarios>(ctx, tipoRegistroEscala);
  if (tipo->Vazio() || tipo->Inserindo()) {
    throw core::TExcecoesWebService("Tipo de registro de escala %d não encontrado.", tipoRegistroEscala);
  }
  const std::vector<DateTime> listaDias = LerDiasJson(dias);
  if (listaDias.empty()) return false;
  core::db::TransactionScope transacao(ctx.Conexao());
  for (const DateTime dia : listaDias) {
    // The roster's own check refuses a day the employee is on already, the
    // rows written before included: a day listed twice is refused too.
    const Turno turno = TurnoDoDia(tipo->CDS(), dia, horaInicial, horaFinal);
    const auto escala = core::AbrirTabela<TBD_EscalasFuncionarios>(ctx, 0);
    core::TKVTClientDataSet& cds = escala->CDS();
    Definir(cds, "NCHFUNCIONARIO", Value(funcionario));
    Definir(cds, "NCHTIPO_REGISTRO_ESCALA", Value(tipoRegistroEscala));
    Definir(cds, "DDATA_ESCALA", Value::Timestamp(dia));
    Definir(cds, "DDATA_HORA_INICIAL", turno.inicio);
    Definir(cds, "DDATA_HORA_FINAL", turno.fim);
    Definir(cds, "NQTD_HORAS_COMPENSACAO", turno.compensacao);
    if (!escala->Gravar()) return false;
  }
  transacao.Commit();
  return true;
}

rest::ResultadoRest TdmServerFuncionarios::UpdateDiasEscalaFuncionarios(int funcionario, const nlohmann::json& dias) {
  const std::vector<DateTime> listaDias = LerDiasJson(dias);
  core::db::RowSet resultado;
  resultado.AddField({"CHAVE", core::DataType::Integer});
  resultado.AddField({"SELECIONADO", core::DataType::Boolean});
  resultado.AddField({"FUNCIONARIO", core::DataType::Text, 256});
  resultado.AddField({"DATA", core::DataType::Date});
  resultado.AddField({"HORARIO", core::DataType::Text, 50});
  resultado.AddField({"SIGLA", core::DataType::Text, 10});
  resultado.AddField({"COR", core::DataType::Text, 20});
  for (const DateTime dia : listaDias) {
    core::Parametros p;
    p.ParamByName("DATA_INICIAL").SetDateTime(dia);
    p.ParamByName("DATA_FINAL").SetDateTime(dia);
    p.ParamByName("FUNCIONARIO").SetInteger(funcionario);
    core::TKVTClientDataSet escala =
        core::ConsultarClasseMetodo(Contexto(), "TBD_EscalasFuncionarios.SQLEscalaPerido", &p);
    core::db::RowSet& r = escala.Linhas();
    for (r.First(); !r.Eof(); r.Next()) {
      resultado.AppendRow();
      resultado.SetValue(std::size_t{0}, r.GetValue("CHAVE"));
      resultado.SetValue(1, Value(false));
      resultado.SetValue(2, Value(r.AsText("NCHFUNCIONARIO") + " - " + r.AsText("NOME_FUNCIONARIO")));
      resultado.SetValue(3, Value::Date(r.AsDateTime("DDATA_ESCALA")));
      resultado.SetValue(4, Value(HorarioEscala(r)));
      resultado.SetValue(5, r.GetValue("TSIGLA"));
      resultado.SetValue(6, Value(r.AsText("TCOR").substr(0, 20)));
    }
  }
  return rest::ResultadoRest::Json(core::KVTClientDataSetToJson(resultado));
}

bool TdmServerFuncionarios::UpdateExcluirDiasEscala(const nlohmann::json& chavesDiasEscala) {
  const std::vector<int> chaves = LerChavesJson(chavesDiasEscala);
  if (chaves.empty()) return false;
  core::db::TransactionScope transacao(Contexto().Conexao());
  // Each deletion locks its employee, as a closing does: all of them first,
  // in key order, whatever the order of the client's keys.
  const core::db::RowSet funcionarios =
      Contexto().Conexao().Query("SELECT DISTINCT NCHFUNCIONARIO FROM TESCALAS_FUNCIONARIOS WHERE CHAVE IN (" +
                                 core::JuntarInteiros(chaves, ",", "0") + ") AND NCHFUNCIONARIO IS NOT NULL");
  std::vector<core::db::LinhaTravar> travar;
  for (std::size_t i = 0; i < funcionarios.RecordCount(); ++i) {
    travar.push_back({"TENTIDADES", funcionarios.AsInteger(i, 0)});
  }
  core::db::TravarLinhasEmOrdem(Contexto().Conexao(), std::move(travar));
  for (const int chave : chaves) {
    const auto escala = core::AbrirTabela<TBD_EscalasFuncionarios>(Contexto(), chave);
    // A key no row has deletes nothing, and says so.
    if (escala->Vazio() || escala->Inserindo() || !escala->Excluir(false)) return false;
  }
  transacao.Commit();
  return true;
}

}  // namespace kvt::people
