#pragma once
// Where executive-taxi fares get their roads from: geocoding of typed
// addresses, alternative routes between points and a distance matrix,
// behind one small interface. The server's provider speaks an
// OSRM-compatible routing API and a Nominatim-compatible search API over
// HTTP, at the URLs of the settings; the tests point them at recorded
// answers served on loopback.

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace kvt::fleet {

struct ComponenteEndereco {
  std::string nomeLongo;
  std::string nomeCurto;
  std::vector<std::string> tipos;  // "administrative_area_level_1" (state), "..._level_2" (city)
};

struct ResultadoGeocodificacao {
  std::string enderecoFormatado;
  double lat = 0;
  double lng = 0;
  std::vector<ComponenteEndereco> componentes;
};

struct Coordenada {
  double lat = 0;
  double lng = 0;
};

struct PassoRota {
  std::string instrucao;  // road name, ref and manoeuvre
  bool pedagio = false;   // the provider marks a toll on the step
};

struct TrechoRota {
  double metros = 0;
  double segundos = 0;
  std::vector<PassoRota> passos;
};

struct Rota {
  std::string resumo;
  std::vector<TrechoRota> trechos;
};

struct MatrizDistancias {
  std::vector<std::vector<double>> metros;
  std::vector<std::vector<double>> segundos;
};

class RouteProvider {
 public:
  virtual ~RouteProvider() = default;
  // Places matching the text, best first, at most `limite`.
  virtual std::vector<ResultadoGeocodificacao> Geocodificar(const std::string& texto, int limite) = 0;
  // Alternative routes from origem to destino through the paradas, in the
  // provider's order; none when there is no road.
  virtual std::vector<Rota> Rotas(Coordenada origem, Coordenada destino, const std::vector<Coordenada>& paradas,
                                  bool evitarRodovias, bool evitarPedagios) = 0;
  virtual MatrizDistancias Matriz(const std::vector<Coordenada>& pontos) = 0;
};

// The provider's settings ("URLRotas", "URLGeocodificador", "ChaveMapa",
// "TempoEsperaMapa", "TempoLimiteMapa", "PoolMapa"), set at start.
struct ConfiguracaoMapa {
  std::string urlRotas;                          // empty: no fares
  std::string urlGeocodificador;                 // empty: no fares, no suggestions
  std::string chave;                             // sent as key= when set; never logged
  int poolMapa = 0;                              // searches at once; 0: no fares
  std::chrono::milliseconds tempoEspera{30000};  // wait for a free slot
  std::chrono::milliseconds tempoLimite{10000};  // per provider call
  std::string arquivoCA;                         // PEM authorities; empty: the system's store
};

// Makes the settings current (and sizes the pool of searches anew).
void DefinirConfiguracaoMapa(ConfiguracaoMapa configuracao);
ConfiguracaoMapa ConfiguracaoMapaAtual();

// The provider over HTTP. Each call raises std::runtime_error with the
// cause (never the key) when the service is down, slow, refuses or answers
// what does not parse.
class ProvedorRotasHttp : public RouteProvider {
 public:
  explicit ProvedorRotasHttp(ConfiguracaoMapa configuracao) : configuracao_(std::move(configuracao)) {}

  std::vector<ResultadoGeocodificacao> Geocodificar(const std::string& texto, int limite) override;
  std::vector<Rota> Rotas(Coordenada origem, Coordenada destino, const std::vector<Coordenada>& paradas,
                          bool evitarRodovias, bool evitarPedagios) override;
  MatrizDistancias Matriz(const std::vector<Coordenada>& pontos) override;

  // The display names of the geocoder's places for a typed text, for the
  // place suggestions: nothing for a status other than 200; raises when the
  // call itself fails.
  std::vector<std::string> Sugestoes(const std::string& texto, int limite);

 private:
  struct Resposta {
    long status = 0;
    std::string corpo;
  };
  Resposta Obter(const std::string& url) const;
  std::string UrlPesquisa(const std::string& texto, int limite) const;
  std::string ComChave(std::string url) const;

  ConfiguracaoMapa configuracao_;
};

// The answers' readers, apart so that they are tried on their own.
std::vector<ResultadoGeocodificacao> LerRespostaGeocodificador(const std::string& json);
std::vector<Rota> LerRespostaRotas(const std::string& json);
MatrizDistancias LerRespostaMatriz(const std::string& json);

// A text as a URL query value: every byte but letters, digits and "-._~"
// percent-encoded ("/" as "%2F").
std::string CodificarParametroUrl(const std::string& texto);

}  // namespace kvt::fleet
