#include "people/timeclock/consistencias_ponto.h"

#include <initializer_list>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/context/request_context.h"
#include "core/errors/excecoes_web_service.h"
#include "core/json/parametros_json.h"
#include "core/types/regional.h"

namespace kvt::people {
namespace {

// The values a write leaves in the columns of a row: the delta's where it
// carries them, the stored row's (none for an insert) elsewhere. The table
// and column names are this file's own.
core::Parametros ValoresAposEscrita(core::RequestContext& ctx, const char* tabela, int chave,
                                    std::initializer_list<std::string_view> colunas,
                                    const nlohmann::ordered_json& delta) {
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
  const core::Parametros v =
      ValoresAposEscrita(ctx, "TEVENTOS_CICLOS_HORARIOS", chave,
                         {"NDIASEMANA_INICIO", "NHORARIO_INICIO", "NDIASEMANA_TERMINO", "NHORARIO_TERMINO"}, delta);
  if (AlgumNulo(v)) return;
  const auto diaInicio = v[0].value.AsInteger(), diaTermino = v[2].value.AsInteger();
  const double inicio = static_cast<double>(diaInicio) + v[1].value.AsReal();
  const double termino = static_cast<double>(diaTermino + (diaTermino >= diaInicio ? 0 : 7)) + v[3].value.AsReal();
  if (termino < inicio) throw core::TExcecoesWebService("O término do evento deve ser posterior ao seu início.");
}

void ExigirEscalaUnica(core::RequestContext& ctx, int chave, const nlohmann::ordered_json& delta) {
  const core::Parametros v =
      ValoresAposEscrita(ctx, "TESCALAS_FUNCIONARIOS", chave, {"NCHFUNCIONARIO", "DDATA_ESCALA"}, delta);
  if (AlgumNulo(v)) return;
  ExigirDiaDeEscalaLivre(ctx, static_cast<int>(v[0].value.AsInteger()), v[1].value.AsDateTime().DatePart(), chave);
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

}  // namespace

void ExigirDiaDeEscalaLivre(core::RequestContext& ctx, int funcionario, core::DateTime dia, int exceto) {
  core::Parametros p;
  p.ParamByName("FUNCIONARIO").SetInteger(funcionario);
  p.ParamByName("DIA").SetDateTime(dia);
  p.ParamByName("DIA_SEGUINTE").SetDateTime(dia + 1);
  p.ParamByName("EXCETO").SetInteger(exceto);
  if (ctx.Conexao().ScalarInteger("SELECT COUNT(*) FROM TESCALAS_FUNCIONARIOS WHERE NCHFUNCIONARIO = :FUNCIONARIO\r\n"
                                  "   AND DDATA_ESCALA >= :DIA AND DDATA_ESCALA < :DIA_SEGUINTE AND CHAVE <> :EXCETO",
                                  &p) > 0) {
    throw core::TExcecoesWebService("O funcionário já está escalado no dia %s.", core::Regional().FormatDate(dia));
  }
}

core::GanchosEscrita GanchosEventosCiclos() { return Ganchos<&ExigirEventoOrdenado>(); }
core::GanchosEscrita GanchosEscalas() { return Ganchos<&ExigirEscalaUnica>(); }

}  // namespace kvt::people
