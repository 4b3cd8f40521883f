/*
 * Builds the SQL behind the printer lists. Registered printers come from a table, while brands,
 * models and speeds come from arrays in the program: each entry becomes a SELECT on RDB$DATABASE,
 * Firebird's one-row table, and UNION ALL joins them into one result set.
 */
#include "core/system_tables/configuracoes_impressoras.h"

#include "core/enums/tipos_impressoras_nf.h"
#include "core/text/format.h"

namespace kvt::core {
namespace {

constexpr const char* kUniao = "\r\nUNION ALL\r\n";

int Marca(const Parametros& parametros) {
  const Parametro* marca = parametros.FindParam("MARCA");
  return marca ? static_cast<int>(marca->value.AsInteger()) : 0;
}

}  // namespace

std::string TBD_ConfiguracoesImpressoras::SQLListaImpressorasNF() {
  return "SELECT CHAVE, TDESCRICAO FROM TIMPRESSORASNF ORDER BY 2";
}

std::string TBD_ConfiguracoesImpressoras::SQLListaMarcasImpressorasNF() {
  std::string sql;
  for (std::size_t i = 0; i < DescricoesMarcasImpressorasNF.size(); ++i) {
    if (i > 0) sql += kUniao;
    // The array index is the key the caller gets, and it comes back as MARCA to be compared with
    // minfEpson, so the array must keep the order of the brand enum.
    sql += Format("SELECT %d CHAVE, '%s' MARCA FROM RDB$DATABASE", static_cast<int>(i),
                  DescricoesMarcasImpressorasNF[i]);
  }
  // Sorts the whole union by its second column, the name, not by key.
  return sql + "\r\nORDER BY 2 ASC";
}

std::string TBD_ConfiguracoesImpressoras::SQLListaModelosImpressorasNF() {
  std::string sql;
  if (Marca(ParametrosSql()) == minfEpson) {
    for (std::size_t i = 0; i < DescricoesModelosEpsonNF.size(); ++i) {
      if (i > 0) sql += kUniao;
      sql += Format("SELECT %d CHAVE, '%s' MODELO FROM RDB$DATABASE", static_cast<int>(i), DescricoesModelosEpsonNF[i]);
    }
  } else {
    sql = Format("SELECT %d CHAVE, '%s' MODELO FROM RDB$DATABASE", 0, DescricoesModelosEpsonNF[mepnfOutros]);
  }
  return sql + "\r\nORDER BY 2 ASC";
}

std::string TBD_ConfiguracoesImpressoras::SQLListaVelocidadeImpressorasNF() {
  std::string sql;
  if (Marca(ParametrosSql()) == minfEpson) {
    for (std::size_t i = 0; i < VelocidadesImpressorasNF.size(); ++i) {
      if (i > 0) sql += kUniao;
      sql += Format("SELECT %d VELOCIDADE FROM RDB$DATABASE", VelocidadesImpressorasNF[i]);
    }
  } else {
    // One row with 0, so that the list is not empty.
    sql = Format("SELECT %d VELOCIDADE FROM RDB$DATABASE", 0);
  }
  return sql + "\r\nORDER BY 1 ASC";
}

}  // namespace kvt::core
