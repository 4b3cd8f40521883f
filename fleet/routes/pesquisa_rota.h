#pragma once
// One route search of an executive-taxi fare, from the request's inputs to
// the priced route: the places geocoded, the destination checked against
// the cities that take fixed-value trips only, the alternative routes
// listed (charged distance, route exceptions, toll, caption) and ordered,
// the cities' route settings (toll, tariff flag I, discount bar and
// minimum) applied, and the fare of the first row computed. Each search
// has its own state; cities, states, exceptions and the companies' taxi
// settings are read from caches that the generic writes' change notices
// drop.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "core/types/date_time.h"
#include "fleet/fares/calculo_valores_viagem.h"
#include "fleet/routes/provedor_rotas.h"

namespace kvt::core {
class RequestContext;
}

namespace kvt::fleet {

struct ParametrosPesquisaRota {
  int empresa = 0;     // 0 or a company that does not exist: company 1
  std::string origem;  // blank: the company's map address
  std::string destino;
  int chaveDestinoFixo = 0;
  core::DateTime dataHoraPrevista;
  int horasParadas = 0;
  bool evitarRodovias = false;
  bool evitarPedagios = false;
  bool priorizarMenorDistancia = false;
  std::vector<std::string> paradas;
  bool parcelado = false;
};

struct LinhaRota {
  std::string legenda;
  double distancia = 0;  // charged km
  int indice = 0;        // the route's place in the provider's answer
  std::string aviso;     // "(ATENÇÃO: Evitar ...)" of its last route exception
};

struct ResultadoPesquisaRota {
  // Why there is no fare (empty when there is one).
  std::string semTarifa;
  std::vector<LinhaRota> linhas;
  std::string origemFormatada, destinoFormatado;
  double latOrigem = 0, lngOrigem = 0, latDestino = 0, lngDestino = 0;
  std::string informacaoAdicionalRota;
  core::Currency valorBandeirada;
  EntradaValoresViagem entrada;
  ValoresViagem valores;
};

// Raises only for what the request itself got wrong; a provider that fails
// raises std::runtime_error with the cause.
ResultadoPesquisaRota PesquisarRota(core::RequestContext& ctx, RouteProvider& provedor,
                                    const ParametrosPesquisaRota& parametros);

// How long the fares' cached rows serve before they are read again, so
// that a change another server made on the same database is seen: 30
// seconds. Tests may shorten it.
std::chrono::milliseconds ValidadeCacheTarifas();
void DefinirValidadeCacheTarifas(std::chrono::milliseconds validade);

// The via points of a stored custom route: every via_waypoints with lat
// and lng of every leg of every route, in order. XML from a client: no
// DTD, no entities, a size limit; numbers with a point whatever the locale.
std::vector<Coordenada> LerPontosRotaPersonalizada(const std::string& xml);

// "1h25m" of a duration in seconds.
std::string TextoDuracao(double segundos);

}  // namespace kvt::fleet
