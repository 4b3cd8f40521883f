#include "core/system_tables/configuracoes_impressoras.h"

#include <array>
#include <string_view>

#include "core/text/format.h"

namespace kvt::core {
namespace {

// Brand, Epson model and port-speed lists of the receipt printers, in the
// order of their stored ordinals.
constexpr std::array<std::string_view, 3> kMarcas = {"Outras", "Epson", "Bematech"};
constexpr std::array<std::string_view, 2> kModelosEpson = {"Outros", "TM-T20"};
constexpr std::array<int, 5> kVelocidades = {115200, 57600, 38400, 19200, 9600};
constexpr int kMarcaEpson = 1;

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
  for (std::size_t i = 0; i < kMarcas.size(); ++i) {
    if (i > 0) sql += kUniao;
    sql += Format("SELECT %d CHAVE, '%s' MARCA FROM RDB$DATABASE", static_cast<int>(i), kMarcas[i]);
  }
  return sql + "\r\nORDER BY 2 ASC";
}

std::string TBD_ConfiguracoesImpressoras::SQLListaModelosImpressorasNF() {
  std::string sql;
  if (Marca(ParametrosSql()) == kMarcaEpson) {
    for (std::size_t i = 0; i < kModelosEpson.size(); ++i) {
      if (i > 0) sql += kUniao;
      sql += Format("SELECT %d CHAVE, '%s' MODELO FROM RDB$DATABASE", static_cast<int>(i), kModelosEpson[i]);
    }
  } else {
    sql = Format("SELECT %d CHAVE, '%s' MODELO FROM RDB$DATABASE", 0, kModelosEpson[0]);
  }
  return sql + "\r\nORDER BY 2 ASC";
}

std::string TBD_ConfiguracoesImpressoras::SQLListaVelocidadeImpressorasNF() {
  std::string sql;
  if (Marca(ParametrosSql()) == kMarcaEpson) {
    for (std::size_t i = 0; i < kVelocidades.size(); ++i) {
      if (i > 0) sql += kUniao;
      sql += Format("SELECT %d VELOCIDADE FROM RDB$DATABASE", kVelocidades[i]);
    }
  } else {
    sql = Format("SELECT %d VELOCIDADE FROM RDB$DATABASE", 0);
  }
  return sql + "\r\nORDER BY 1 ASC";
}

}  // namespace kvt::core
