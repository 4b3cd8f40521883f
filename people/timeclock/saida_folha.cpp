/*
 * Builds the JSON text of a time sheet from two in-memory row sets, one with a row per day and one
 * with a single totals row. The day columns are declared first and their values are then written
 * purely by position, so CamposDias and EscreverDia have to change together. The totals take names
 * and values from one shared list instead. The sheet's qtdMaximaCiclos fixes how many punch-pair
 * columns the days get, and `escala` adds a compensation column to both sets.
 */
#include "people/timeclock/saida_folha.h"

#include "core/dates/datas_horas.h"
#include "core/db/row_set.h"
#include "core/json/dataset_json.h"
#include "core/types/regional.h"

namespace kvt::people::ponto {
namespace {

using core::DataType;
using core::Value;
using core::db::FieldDef;
using core::db::RowSet;

// Both the declared width of TMARCACOES and the cut applied to its text, so a day with many
// punches is shortened to fit.
constexpr std::size_t kTamanhoMarcacoes = 250;

// An absent duration becomes a null value, while a duration of zero is still written as text.
Value Horas(const std::optional<Ms>& valor) {
  return valor ? Value(core::FormatarHoras(ParaDias(*valor), false)) : Value();
}

Value Momento(const Marcacao* m) { return m ? Value::Timestamp(core::DateTime(ParaDias(m->momento))) : Value(); }

Value Chave(const Marcacao* m) { return m ? Value(static_cast<std::int32_t>(m->chave)) : Value(); }

RowSet CamposDias(int pares, bool escala) {
  RowSet dias;
  dias.AddField(FieldDef{"DDATA_EFETIVA", DataType::Date});
  dias.AddField(FieldDef{"TDIASEMANA", DataType::Text, 15});
  dias.AddField(FieldDef{"TMARCACOES", DataType::Text, static_cast<int>(kTamanhoMarcacoes)});
  // Two pairs give eight columns: E1 and S1, then E2 and S2, each a key followed by its time.
  for (int n = 1; n <= pares; ++n) {
    const std::string i = std::to_string(n);
    dias.AddField(FieldDef{"CHAVE_MARCACAO_E" + i, DataType::Integer});
    dias.AddField(FieldDef{"DDATAHORAPONTO_E" + i, DataType::DateTime});
    dias.AddField(FieldDef{"CHAVE_MARCACAO_S" + i, DataType::Integer});
    dias.AddField(FieldDef{"DDATAHORAPONTO_S" + i, DataType::DateTime});
  }
  dias.AddField(FieldDef{"TMOTIVO_FALTA", DataType::Text, 10});
  for (const char* campo : {"THORAS_NORMAIS", "THORAS_FALTAS", "THORAS_EXTRAS", "THORAS_EXTRAS_INTERVALO",
                            "THORAS_NOTURNAS", "THORAS_TOTAL", "THORAS_BANCO"}) {
    dias.AddField(FieldDef{campo, DataType::Text, 8});
  }
  if (escala) dias.AddField(FieldDef{"THORAS_COMPENSACAO", DataType::Text, 8});
  return dias;
}

void EscreverDia(RowSet& dias, const DiaFolha& dia, int pares, bool escala) {
  dias.AppendRow();
  std::size_t campo = 0;
  const core::DateTime data(static_cast<double>(dia.dia));
  dias.SetValue(campo++, Value::Date(data));
  dias.SetValue(campo++, Value(core::Regional().FormatDate(data) + " " + core::NomeDiaSemana(data, true)));
  dias.SetValue(campo++, Value(dia.marcacoes.substr(0, kTamanhoMarcacoes)));
  // Runs to the sheet's pair count, not the day's, so that short days fill their unused columns
  // with nulls. With three pairs in the sheet, `campo` goes from 3 to 15 for each day, whatever
  // the day holds.
  for (std::size_t n = 0; n < static_cast<std::size_t>(pares); ++n) {
    const Par par = n < dia.pares.size() ? dia.pares[n] : Par{};
    dias.SetValue(campo++, Chave(par.entrada));
    dias.SetValue(campo++, Momento(par.entrada));
    dias.SetValue(campo++, Chave(par.saida));
    dias.SetValue(campo++, Momento(par.saida));
  }
  dias.SetValue(campo++, dia.motivoFalta.empty() ? Value() : Value(dia.motivoFalta));
  if (dia.compensacao) {
    // An hourly employee's day off: the compensated hours count as normal
    // and are taken from the extra hours.
    const Value compensacao = Horas(dia.compensacao);
    // `campo` stands on THORAS_NORMAIS here, so +2 is THORAS_EXTRAS and +7 is THORAS_COMPENSACAO.
    // A column added among the hours in CamposDias shifts these offsets.
    dias.SetValue(campo, compensacao);
    dias.SetValue(campo + 2, Value("-" + compensacao.AsText()));
    if (escala) dias.SetValue(campo + 7, compensacao);
    return;
  }
  // Same order as the hour columns in CamposDias. THORAS_COMPENSACAO comes after these seven and
  // is left unwritten on a day without compensation.
  for (const std::optional<Ms>* valor :
       {&dia.normais, &dia.faltas, &dia.extras, &dia.extrasIntervalo, &dia.noturnas, &dia.total, &dia.banco}) {
    dias.SetValue(campo++, Horas(*valor));
  }
}

RowSet Totais(const TotaisFolha& t, double saldoBancoHoras, bool escala) {
  RowSet totais;
  totais.AddField(FieldDef{"QTDMAXIMACICLOS", DataType::Integer});
  std::vector<std::pair<const char*, double>> valores = {
      {"SALDOBANCOHORAS", saldoBancoHoras},
      {"QTDHORASNORMAIS", ParaDias(t.normais)},
      {"QTDHORASFALTANTES", ParaDias(t.faltantes)},
      {"QTDHORASEXTRAS", ParaDias(t.extras)},
      {"QTDHORASEXTRASINTERVALO", ParaDias(t.extrasIntervalo)},
      {"QTDHORASNOTURNAS", ParaDias(t.noturnas)},
      {"QTDHORASNOTURNASADICIONAIS", ParaDias(t.noturnasAdicionais)},
      {"QTDHORASTRABALHADAS", ParaDias(t.trabalhadas)},
      {"QTDHORASBANCO", ParaDias(t.banco)},
  };
  // Goes in before CARGAHORARIATOTAL, which therefore sits in column 11 on a roster sheet and in
  // column 10 otherwise.
  if (escala) valores.emplace_back("QTDHORASCOMPENSACAO", ParaDias(t.compensacao));
  valores.emplace_back("CARGAHORARIATOTAL", ParaDias(t.cargaHorariaTotal));
  for (const auto& [nome, valor] : valores) totais.AddField(FieldDef{nome, DataType::Real});
  totais.AppendRow();
  totais.SetValue(0, Value(static_cast<std::int32_t>(t.qtdMaximaCiclos)));
  // Column 0 holds the cycle count, so entry i of the list belongs in column i + 1.
  for (std::size_t i = 0; i < valores.size(); ++i) totais.SetValue(i + 1, Value(valores[i].second));
  return totais;
}

}  // namespace

std::string FolhaParaJson(const FolhaPonto& folha, double saldoBancoHoras, bool escala) {
  const int pares = folha.totais.qtdMaximaCiclos;
  RowSet dias = CamposDias(pares, escala);
  for (const DiaFolha& dia : folha.dias) EscreverDia(dias, dia, pares, escala);
  RowSet totais = Totais(folha.totais, saldoBancoHoras, escala);
  std::string json = "[";
  core::AppendDataSetJson(json, dias);
  json += ",";
  core::AppendDataSetJson(json, totais);
  json += "]";
  return json;
}

}  // namespace kvt::people::ponto
