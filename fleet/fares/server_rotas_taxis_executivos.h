#pragma once
// The executive-taxi fare module: prices a trip for a client while the
// dispatcher waits, on one of the "PoolMapa" search slots.

#include <nlohmann/json.hpp>

#include "core/types/date_time.h"
#include "rest/resultado_rest.h"
#include "rest/server_methods.h"

namespace kvt::rest {
struct Registros;
}

namespace kvt::fleet {

class RouteProvider;

class TdmServerRotasTaxisExecutivos : public rest::TServerMethods {
 public:
  static constexpr const char* kNome = "TdmServerRotasTaxisExecutivos";
  using rest::TServerMethods::TServerMethods;

  // The fare of the first listed route as 25 pairs, or {} when there is no
  // fare (no slot in time, no provider, a refused destination, no route, an
  // undefined tariff flag, a provider failure), the cause logged.
  rest::ResultadoRest UpdateCalculaRota(int AEmpresa, const std::string& AOrigem, const std::string& ADestino,
                                        int AChaveDestinoFixo, core::DateTime ADataHoraPrevista, int AHorasParadas,
                                        bool AEvitarRodovias, bool AEvitarPedagios, bool APriorizarMenorDistancia,
                                        const nlohmann::json& APontosParada);

  static void Registrar(rest::Registros& registros);
};

}  // namespace kvt::fleet
