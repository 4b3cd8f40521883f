/*
 * Works out how a row will look after a generic write, before the write happens. The reader starts
 * with each asked column NULL, lays the stored row over that when there is a key, and lays the
 * delta on top last, so the delta wins. The accessors then read the merged fields.
 */
#include "fleet/registers/linha_gravada.h"

#include <string>

#include <nlohmann/json.hpp>

#include "core/context/request_context.h"
#include "core/json/campo_delta.h"

namespace kvt::fleet {

// NULL reads as 0 here and in Real; a check that must tell an empty field from a stored zero asks
// Nulo.
int LinhaGravada::Inteiro(std::string_view coluna) {
  const core::Value& v = campos.ParamByName(coluna).value;
  return v.IsNull() ? 0 : static_cast<int>(v.AsInteger());
}

double LinhaGravada::Real(std::string_view coluna) {
  const core::Value& v = campos.ParamByName(coluna).value;
  return v.IsNull() ? 0 : v.AsReal();
}

bool LinhaGravada::Nulo(std::string_view coluna) { return campos.ParamByName(coluna).IsNull(); }

LinhaGravada LerLinhaGravada(core::RequestContext& ctx, std::string_view tabela,
                             std::initializer_list<const char*> colunas, int chave,
                             const nlohmann::ordered_json& delta) {
  LinhaGravada linha;
  for (const char* coluna : colunas) linha.campos.ParamByName(coluna);
  if (chave != 0) {
    std::string lista;
    for (const char* coluna : colunas) lista += (lista.empty() ? "" : ", ") + std::string(coluna);
    core::Parametros p;
    p.ParamByName("CHAVE").SetInteger(chave);
    const core::db::RowSet gravada =
        ctx.Conexao().Query("SELECT " + lista + " FROM " + std::string(tabela) + " WHERE CHAVE = :CHAVE", &p);
    if (!gravada.IsEmpty()) {
      std::size_t i = 0;
      // Values are taken by position, so this loop must follow the same column order as the SELECT
      // list.
      for (const char* coluna : colunas) linha.campos.ParamByName(coluna) = gravada.GetValue(i++);
    }
  }
  const core::Parametros novos = core::ParametrosDoDelta(delta);
  for (const char* coluna : colunas) {
    // A column outside the asked list is ignored and does not set alterada.
    if (const core::Parametro* c = novos.FindParam(coluna)) {
      linha.campos.ParamByName(coluna) = c->value;
      linha.alterada = true;
    }
  }
  return linha;
}

}  // namespace kvt::fleet
