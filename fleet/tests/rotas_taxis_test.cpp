// Executive-taxi fares over loopback HTTP with the client library, against
// the local route provider serving recorded answers: the reply's keys and
// formats, the company's address as origin, stops, refused destinations
// and missing routes, fixed destinations with their stored routes, the
// order of equal routes and the route exceptions, the pool of searches,
// the provider failing, the cities' toll readjustment and the place
// search and custom-route methods of the fleet module.

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/tables/alteracoes_tabelas.h"
#include "fleet/routes/pesquisa_rota.h"
#include "fleet/routes/provedor_rotas.h"
#include "fleet/tests/frota_teste.h"
#include "testing/espera.h"
#include "testing/log_teste.h"
#include "testing/rest/provedor_mapa_local.h"

namespace kvt::fleet::testes {
namespace {

using kvt::teste::RespostaRest;
using nlohmann::json;

// Prices trips through the server's own methods while a local map server, made anew for each test,
// answers the place and route requests. The fixture points the process-wide map configuration at
// that server, sets known fares and creates two cities, so that prices can be worked out by hand.
// Tests then check three things together: the reply, how many requests reached the map, and what
// was logged. Fares, cities and holidays are cached, so a change made by direct SQL needs
// NotificarAlteracao before the next search can be expected to see it.
constexpr const char* kPaulista = "Avenida Paulista, 1000, São Paulo";
constexpr const char* kCampinas = "Campinas, SP";
// Longitude comes first, with seven decimals, because these texts form the path of the route
// request. A recorded answer is found by that path, so another order or precision would not match.
constexpr const char* kCoordPaulista = "-46.6565000,-23.5613000";
constexpr const char* kCoordCampinas = "-47.0608000,-22.9056000";
// A Wednesday morning: tariff flag I.
constexpr const char* kQuartaAsDez = "06/03/2030 10:00:00";

// Points are joined by semicolons after this prefix, in travel order, with any waypoints between
// origin and destination.
std::string Rota(const std::string& pontos) { return std::string("/route/v1/driving/") + pontos; }

// A route answer: each route a summary and its legs, each leg its metres
// and the names of its steps.
json RotaGravada(
    const std::vector<std::pair<std::string, std::vector<std::pair<double, std::vector<std::string>>>>>& rotas) {
  json r = json::array();
  for (const auto& [resumo, trechos] : rotas) {
    json legs = json::array();
    double total = 0;
    for (const auto& [metros, passos] : trechos) {
      json steps = json::array();
      for (const std::string& nome : passos) steps.push_back({{"name", nome}, {"maneuver", {{"type", "turn"}}}});
      // The duration assumes 20 metres per second, which fixes the times in the route texts: 12000
      // m take 600 s and read as 0h10m.
      legs.push_back({{"summary", resumo}, {"distance", metros}, {"duration", metros / 20}, {"steps", steps}});
      total += metros;
    }
    // The route's own distance is the sum of its legs, so the recorded answer is consistent
    // whether the code reads the route or the legs.
    r.push_back({{"distance", total}, {"duration", total / 20}, {"legs", legs}});
  }
  // The code "Ok" marks a successful answer of the route service; the routes keep the order in
  // which they were given.
  return {{"code", "Ok"}, {"routes", r}};
}

class RotasTaxisTeste : public FrotaServidorTeste {
 protected:
  void SetUp() override {
    // The base set-up comes first, since the settings below are written to its database for its
    // company.
    FrotaServidorTeste::SetUp();
    mapa_ = std::make_unique<kvt::teste::ProvedorMapaLocal>();
    // Two search slots, up to 30 s waiting for one and 5 s for the provider: generous values, so
    // that just the tests that change them run into a limit.
    Configurar(mapa_->Url(), 2, std::chrono::seconds(30), std::chrono::seconds(5));
    const std::string e = std::to_string(empresa_);
    Executar(
        "UPDATE TCONFIGFROTA SET NTAXI_VALOR_BANDEIRADA = 5, NTAXI_VALOR_HORAPADA = 30,"
        " NTAXI_BI_SEGASEX_DAS = 6, NTAXI_BI_SEGASEX_ATE = 20, NTAXI_BII_SEGASEX_DAS = 20, NTAXI_BII_SEGASEX_ATE = 6,"
        " NTAXI_BI_SABADO_DAS = 6, NTAXI_BI_SABADO_ATE = 14, NTAXI_BII_SABADO_DAS = 14, NTAXI_BII_SABADO_ATE = 6,"
        " NTAXI_BI_VALOR = 3, NTAXI_BII_VALOR = 4, NPERC_DESCONTO_MAXIMO = 10, NPERC_DESCONTO_PADRAO_VIAGENS = 5,"
        " LCONSIDERAR_PEDAGIO_VIAGEM = 1 WHERE NCHEMPRESA = " +
        e);
    // This address stands in when a search comes with a blank origin.
    Executar(std::string("UPDATE TEMPRESAS SET TENDERECO_GOOGLE_MAPS = '") + kPaulista + "' WHERE CHAVE = " + e);
    estado_ = Inserir("TBD_Estados", {{"TDESCRICAO", "São Paulo"}, {"TSIGLA", "SP"}});
    saoPaulo_ = NovaCidade("São Paulo", 0);
    // Campinas alone has a toll, so the 8.50 in the fares must come from the destination city.
    campinas_ = NovaCidade("Campinas", 8.5);
    // Every test has a database of its own: the searches' caches learn it.
    for (const char* t : {"TCIDADES", "TESTADOS", "TEXCECOES_ROTA", "TFERIADOS", "TEMPRESAS", "TCONFIGFROTA"}) {
      // Direct SQL sends no change notice, and the caches outlive a test within the process.
      // Without this, a search could price with the previous test's rows.
      core::NotificarAlteracao(t);
    }
  }

  // The map configuration belongs to the process and not to the fixture. It is cleared here so
  // that nothing later goes on pointing at the address of this test's map server.
  void TearDown() override {
    DefinirConfiguracaoMapa({});
    FrotaServidorTeste::TearDown();
  }

  void Configurar(const std::string& url, int pool, std::chrono::milliseconds espera,
                  std::chrono::milliseconds limite) {
    // Starts from a default configuration and replaces the current one entirely, so nothing is
    // carried over from an earlier call.
    ConfiguracaoMapa c;
    c.urlRotas = url;
    c.urlGeocodificador = url;
    c.poolMapa = pool;
    c.tempoEspera = espera;
    c.tempoLimite = limite;
    DefinirConfiguracaoMapa(c);
  }

  // The toll is the parameter that matters to the tests: a city with 0 is left out of both the
  // readjustment and the toll list.
  int NovaCidade(const std::string& nome, double pedagio) {
    return Inserir(
        "TBD_Cidades",
        {{"TDESCRICAO", nome}, {"NCHESTADO", estado_}, {"NVALOR_PEDAGIO", pedagio}, {"LTAXI_ACEITA_BANDEIRAI", 1}});
  }

  RespostaRest CalcularRota(kvt::teste::ClienteRest& cliente, const std::string& origem, const std::string& destino,
                            int destinoFixo = 0, bool menorDistancia = false, const std::string& paradas = "null") {
    // The arguments go by position in the path, and the stops go in the body as JSON, where null
    // stands for no stops. The date is fixed, so the flag depends on the settings and holidays
    // alone and not on the day the tests run.
    return cliente.Chamar("TdmServerRotasTaxisExecutivos", "UpdateCalculaRota",
                          {"0", origem, destino, std::to_string(destinoFixo), kQuartaAsDez, "0", "false", "false",
                           menorDistancia ? "true" : "false"},
                          paradas);
  }
  // Uses the fixture's own client. Tests with two searches at the same time pass a second client
  // to the other overload.
  RespostaRest CalcularRota(const std::string& origem, const std::string& destino, int destinoFixo = 0,
                            bool menorDistancia = false, const std::string& paradas = "null") {
    return CalcularRota(rest(), origem, destino, destinoFixo, menorDistancia, paradas);
  }

  std::unique_ptr<kvt::teste::ProvedorMapaLocal> mapa_;
  // Keys filled in by SetUp, after the rows exist in the test's database.
  int estado_ = 0, saoPaulo_ = 0, campinas_ = 0;
};

TEST_F(RotasTaxisTeste, TarifaComAsChavesNaOrdemEFormatosEOrigemDaEmpresa) {
  // A blank origin is the company's map address.
  const RespostaRest r = CalcularRota(" ", kCampinas);
  ASSERT_EQ(r.status, 200) << r.corpo;
  // Trip: 5 + 95.3004 km x 3 + 8.50 of toll = 299.4012. The 5% discount is 14.9701, which leaves
  // 284.4311. DESTINO_FORMATADO ends in a space because a route warning would follow it, and this
  // route has none.
  const json esperado = json::parse(R"j({
    "BANDEIRADA": 5.0, "BANDEIRADA_FORMATADA": "R$ 5,00", "BANDEIRA": "Bandeira I (R$ 3,00 / Km)",
    "DISTANCIA": 95.3004, "DISTANCIA_FORMATADA": "95,30 Km",
    "VALOR_PEDAGIO": 8.5, "VALOR_PEDAGIO_FORMATADO": "R$ 8,50",
    "VALOR_HORAS_PARADAS": 0.0, "VALOR_HORAS_PARADAS_FORMATADO": "0,00",
    "VALOR_VIAGEM": 299.4012, "VALOR_VIAGEM_FORMATADO": "R$ 299,40",
    "CIDADE_PERMITE_DESCONTO": true, "VALOR_MINIMO_VIAGEM_DESCONTO": 0.0,
    "VALOR_DESCONTO": 14.9701, "VALOR_DESCONTO_FORMATADO": "R$ 14,97",
    "PERCENTUAL_DESCONTO": 5.0, "PERCENTUAL_DESCONTO_FORMATADO": "5,00%",
    "VALOR_TOTAL": 284.4311, "VALOR_TOTAL_FORMATADO": "R$ 284,43",
    "ORIGEM_FORMATADA": "Avenida Paulista, 1000, Bela Vista, São Paulo, Região Imediata de São Paulo, São Paulo, Região Sudeste, 01310-100, Brasil",
    "ORIGEM_LAT": -23.5613, "ORIGEM_LNG": -46.6565,
    "DESTINO_FORMATADO": "Campinas, Região Imediata de Campinas, São Paulo, Região Sudeste, Brasil ",
    "DESTINO_LAT": -22.9056, "DESTINO_LNG": -47.0608
})j");
  std::vector<std::string> chaves, chavesEsperadas;
for (const auto& [k, v] : r.json.items()) chaves.push_back(k);
// The reply keeps the order the server wrote; parse it in order.
const nlohmann::ordered_json ordenado = nlohmann::ordered_json::parse(r.corpo);
chaves.clear();
for (const auto& [k, v] : ordenado.items()) chaves.push_back(k);
chavesEsperadas = {"BANDEIRADA",
                   "BANDEIRADA_FORMATADA",
                   "BANDEIRA",
                   "DISTANCIA",
                   "DISTANCIA_FORMATADA",
                   "VALOR_PEDAGIO",
                   "VALOR_PEDAGIO_FORMATADO",
                   "VALOR_HORAS_PARADAS",
                   "VALOR_HORAS_PARADAS_FORMATADO",
                   "VALOR_VIAGEM",
                   "VALOR_VIAGEM_FORMATADO",
                   "CIDADE_PERMITE_DESCONTO",
                   "VALOR_MINIMO_VIAGEM_DESCONTO",
                   "VALOR_DESCONTO",
                   "VALOR_DESCONTO_FORMATADO",
                   "PERCENTUAL_DESCONTO",
                   "PERCENTUAL_DESCONTO_FORMATADO",
                   "VALOR_TOTAL",
                   "VALOR_TOTAL_FORMATADO",
                   "ORIGEM_FORMATADA",
                   "ORIGEM_LAT",
                   "ORIGEM_LNG",
                   "DESTINO_FORMATADO",
                   "DESTINO_LAT",
                   "DESTINO_LNG"};
// Comparing the sequences catches a key that is lacking, added or out of place. The loop below
// goes through the expected keys and would not notice an extra one.
EXPECT_EQ(chaves, chavesEsperadas);
for (const auto& [k, v] : esperado.items()) {
  if (v.is_number()) {
    // Numbers are compared within 0.0001, the precision they are written with here; texts and
    // booleans must be equal.
    EXPECT_NEAR(r.json.at(k).get<double>(), v.get<double>(), 0.0001) << k;
  } else {
    EXPECT_EQ(r.json.at(k), v) << k;
  }
}
// Two places and one route asked; the key of the company's address.
EXPECT_EQ(mapa_->Contar("/search"), 2u);
EXPECT_EQ(mapa_->Contar("/route/"), 1u);
}

TEST_F(RotasTaxisTeste, SemTarifaResponderObjetoVazioSemConsultarRotasAToa) {
  // The place must be found for the first case to get as far as asking for a route, which the
  // local server then has no answer for.
  mapa_->Gravar("/search?q=Manaus, AM", R"([{"lat":"-3.1","lon":"-60.02","display_name":"Manaus, Amazonas, Brasil",
      "address":{"city":"Manaus","state":"Amazonas","ISO3166-2-lvl4":"BR-AM"}}])");
  struct Caso {
    const char* nome;
    std::string destino;
    std::string paradas;
    // Tells the point where the search stopped: 1 when the route was asked for and refused, 0 when
    // a place could not be found and asking would have been pointless.
    std::size_t rotasPedidas;
  };
  const Caso casos[] = {
      {"destino sem estrada (NoRoute)", "Manaus, AM", "null", 1},
      {"destino que o geocodificador não acha", "Lugar Nenhum", "null", 0},
      {"parada que o geocodificador não acha", kCampinas, R"(["Lugar Nenhum"])", 0},
  };
  for (const Caso& c : casos) {
    // The map server counts from the start of the test, so each case measures the difference.
    const std::size_t antes = mapa_->Contar("/route/");
    // Created just before the call, so that it counts this case's lines and not those of the case
    // before.
    kvt::teste::LinhasNovasDoLog log;
    const RespostaRest r = CalcularRota(kPaulista, c.destino, 0, false, c.paradas);
    EXPECT_EQ(r.status, 200) << c.nome << ": " << r.corpo;
    // An impossible fare is not an error to the client: the status stays 200 with an empty object,
    // and the reason is left in the log.
    EXPECT_EQ(r.corpo, "{}") << c.nome;
    EXPECT_EQ(mapa_->Contar("/route/") - antes, c.rotasPedidas) << c.nome;
    EXPECT_EQ(log.Contar("CalculaRota sem tarifa"), 1) << c.nome;
  }
  // A city that takes fixed-value trips only refuses the destination.
  ASSERT_EQ(Atualizar("TBD_Cidades", campinas_, {{"LVIAGENS_APENAS_VALOR_FIXO", 1}}).status, 200);
  const std::size_t antes = mapa_->Contar("/route/");
  EXPECT_EQ(CalcularRota(kPaulista, kCampinas).corpo, "{}");
  // The refusal comes from the city's settings, before any route is requested.
  EXPECT_EQ(mapa_->Contar("/route/"), antes);
}

TEST_F(RotasTaxisTeste, EntradaInvalidaEhErroClaroEOServidorSegue) {
  struct Caso {
    const char* nome;
    std::vector<std::string> segmentos;
    std::string corpo;
    std::string trecho;
  };
  const std::vector<std::string> validos{"0", kPaulista, kCampinas, "0", kQuartaAsDez, "0", "false", "false", "false"};
  // Copies the valid arguments and replaces one, so a case differs from a good call in a single
  // position. Index 4 is the date.
  auto com = [&validos](std::size_t i, const std::string& v) {
    std::vector<std::string> s = validos;
    s[i] = v;
    return s;
  };
  // The first two cases fix the message word for word, including the offending value 12, since it
  // is what tells the user which stop is wrong.
  const Caso casos[] = {
      {"parada que não é texto", validos, R"(["Rua A", 12])",
       "A lista de pontos de parada deve conter apenas endereços em texto: 12 não é um."},
      {"paradas que não são lista", validos, R"({"a":1})",
       "A lista de pontos de parada deve ser uma lista de endereços em texto."},
      {"corpo que não é JSON", validos, "[\"Rua A\"", ""},
      {"data que não se lê", com(4, "31/02/2030 25:00"), "null", ""},
  };
  for (const Caso& c : casos) {
    // Calls the method directly because CalcularRota always sends the same date and could not
    // carry the bad one.
    const RespostaRest r = rest().Chamar("TdmServerRotasTaxisExecutivos", "UpdateCalculaRota", c.segmentos, c.corpo);
    EXPECT_EQ(r.status, 500) << c.nome << ": " << r.corpo;
    EXPECT_FALSE(r.Erro().empty()) << c.nome;
    EXPECT_NE(r.Erro().find(c.trecho), std::string::npos) << c.nome << ": " << r.Erro();
  }
  // Input is checked before any search, so no bad call may have reached the map.
  EXPECT_EQ(mapa_->Contar("/"), 0u);
  // The same connection then prices a valid trip, which shows that the errors left the session
  // usable.
  EXPECT_EQ(CalcularRota(kPaulista, kCampinas).status, 200);
}

TEST_F(RotasTaxisTeste, ProvedorFalhandoDaObjetoVazioELinhaNoLog) {
  // The answer is cut in the middle of an object, so it arrives in time and without an HTTP error
  // but cannot be parsed.
  mapa_->Gravar("/search?q=JSON quebrado", "[{\"lat\": ");
  // Far longer than the 500 ms limit set in the loop, so the slow case ends by time-out and not by
  // a late answer.
  mapa_->DefinirAtrasoLento(std::chrono::milliseconds(3000));
  struct Caso {
    const char* nome;
    std::string url;
    std::string destino;
  };
  // The path prefixes choose the local server's behaviour: /lento delays and /falha fails. The
  // last address is a loopback port where no server is expected, so the connection itself fails.
  const Caso casos[] = {
      {"lento além de TempoLimiteMapa", mapa_->Url() + "/lento", kCampinas},
      {"erro 500", mapa_->Url() + "/falha", kCampinas},
      {"JSON quebrado", mapa_->Url(), "JSON quebrado"},
      {"fora do ar", "http://127.0.0.1:9", kCampinas},
  };
  for (const Caso& c : casos) {
    // Configured anew for each case, as the address is part of the configuration.
    Configurar(c.url, 2, std::chrono::seconds(30), std::chrono::milliseconds(500));
    kvt::teste::LinhasNovasDoLog log;
    const RespostaRest r = CalcularRota(kPaulista, c.destino);
    EXPECT_EQ(r.corpo, "{}") << c.nome;
    // Whatever the provider's failure, exactly one line is logged for a search.
    EXPECT_EQ(log.Contar("CalculaRota sem tarifa"), 1) << c.nome;
  }
  // No search slot, or no provider configured: no fares.
  Configurar(mapa_->Url(), 0, std::chrono::seconds(30), std::chrono::seconds(5));
  const std::size_t pedidos = mapa_->Contar("/");
  kvt::teste::LinhasNovasDoLog log;
  EXPECT_EQ(CalcularRota(kPaulista, kCampinas).corpo, "{}");
  // The log names the setting at fault, so that a wrong configuration can be told from a provider
  // that is down.
  EXPECT_EQ(log.Contar("PoolMapa"), 1);
  DefinirConfiguracaoMapa({});
  EXPECT_EQ(CalcularRota(kPaulista, kCampinas).corpo, "{}");
  EXPECT_EQ(log.Contar("URLRotas"), 1);
  // Neither search sent anything: the slot and the address are checked before the first place
  // request.
  EXPECT_EQ(mapa_->Contar("/"), pedidos);
}

TEST_F(RotasTaxisTeste, DestinoFixoComDistanciaNaoCobraOPrimeiroTrechoEUsaOsPontosDaRotaGuardada) {
  const int destino = Inserir("TBD_DestinosValorFixo", {{"TDESCRICAO", "Aeroporto de Campinas"},
                                                        {"TENDERECO_MAPA", kCampinas},
                                                        {"NTIPO_VALOR", 2},
                                                        {"NVALOR_FIXO", 150.0},
                                                        {"NDISTANCIA", 20.0}});
  // The saved route gives its waypoint as latitude and then longitude, while the route request
  // needs the reverse. The recorded path below holds the swapped pair.
  ASSERT_EQ(rest()
                .Chamar("TdmServerFrota", "UpdateAlterarRotaModificada", {std::to_string(destino)},
                        json{{"XML",
                              "<DirectionsResult><route><leg><via_waypoints><lat>-23.1000</lat>"
                              "<lng>-46.9000</lng></via_waypoints></leg></route></DirectionsResult>"}}
                            .dump())
                .corpo,
            "[true]");
  // The path includes the waypoint, so this answer is served only if the stored route was read and
  // its point sent between origin and destination.
  mapa_->Gravar(Rota(std::string(kCoordPaulista) + ";-46.9000000,-23.1000000;" + kCoordCampinas),
                RotaGravada({{"Via Bandeirantes", {{30000, {"Rodovia dos Bandeirantes"}}, {80000, {"Rua Azul"}}}},
                             {"Via Anhanguera", {{10000, {"Via Anhanguera"}}, {70000, {"Rua Verde"}}}}})
                    .dump());
  // The blank destination makes the address come from the fixed destination's row. The shortest
  // route is asked for as well, to show that it does not reorder the routes here.
  const RespostaRest r = CalcularRota(kPaulista, " ", destino, true);
  ASSERT_EQ(r.status, 200) << r.corpo;
  // The listed 100 km less the fixed 20: 80 km at 3,00; the fixed value;
  // the toll; 5% off. The rows keep the provider's order.
  EXPECT_NEAR(r.json.value("DISTANCIA", 0.0), 80, 1e-9) << r.corpo;
  EXPECT_NEAR(r.json.value("VALOR_VIAGEM", 0.0), 240 + 150 + 8.5, 1e-9);
  // 240 + 150 + 8.50 = 398.50, and 95% of it is 378.575.
  EXPECT_NEAR(r.json.value("VALOR_TOTAL", 0.0), (240 + 150 + 8.5) * 0.95, 1e-4);
  // The flag-down is still reported in the reply although the trip's value above does not include
  // it.
  EXPECT_EQ(r.json.value("BANDEIRADA_FORMATADA", ""), "R$ 5,00");
}

TEST_F(RotasTaxisTeste, DistanciasIguaisMantemAOrdemEExcecoesMarcamARota) {
  for (const char* excecao : {"Rua Alfa", "Rua Beta", "Rua Gama", "Túnel Anhangabaú"}) {
    // Inserted through the table's own method and not by SQL, so the test sends no notice before
    // the search.
    Inserir("TBD_ExcecoesRota", {{"TDESCRICAO", excecao}});
  }
  // Replaces the answer for the direct route with three routes. B and C tie at 10 km, and B's step
  // names differ from the exceptions in case and accents, so matching has to ignore both.
  mapa_->Gravar(Rota(std::string(kCoordPaulista) + ";" + kCoordCampinas),
                RotaGravada({{"Rota A", {{12000, {"Rua Alfa"}}}},
                             {"Rota B", {{10000, {"RUA BETA", "Tunel Anhangabau", "Praça de pedágio"}}}},
                             {"Rota C", {{10000, {"Rua Gama"}}}}})
                    .dump());
  // Shortest first, equal ones in the provider's order: B is priced, with
  // the warning of its last exception.
  const RespostaRest r = CalcularRota(kPaulista, kCampinas, 0, true);
  ASSERT_EQ(r.status, 200) << r.corpo;
  // Both 10 km routes have this distance; the warning checked next is what shows that B was taken
  // and not C.
  EXPECT_NEAR(r.json.value("DISTANCIA", 0.0), 10, 1e-9);
  // B meets two exceptions and the later one is named, spelled as in the exceptions table and not
  // as in the provider's step.
  EXPECT_EQ(r.json.value("DESTINO_FORMATADO", ""),
            "Campinas, Região Imediata de Campinas, São Paulo, Região Sudeste, Brasil (ATENÇÃO: Evitar Túnel "
            "Anhangabaú)");

  // The listing itself: "*" for two exceptions or more, the toll named in
  // the text, the provider's order without the preference.
  ParametrosPesquisaRota p;
  // Calls the search itself, without the server method, because the fare reply carries one route
  // and the listing has to be seen whole. The shortest-route preference is left at its default.
  p.origem = kPaulista;
  p.destino = kCampinas;
  p.dataHoraPrevista = ctx().Agora();
  ProvedorRotasHttp provedor(ConfiguracaoMapaAtual());
  const ResultadoPesquisaRota pesquisa = PesquisarRota(ctx(), provedor, p);
  ASSERT_EQ(pesquisa.linhas.size(), 3u);
  // One exception puts no mark on the text: Rota A passes through Rua Alfa and shows no asterisk.
  EXPECT_EQ(pesquisa.linhas[0].legenda, "Rota A = 12 km em 0h10m");
  // 10000 m at 20 m/s take 500 s, which is 8 minutes and 20 seconds, and the seconds are dropped.
  EXPECT_EQ(pesquisa.linhas[1].legenda, "*Rota B = 10 km em 0h8m (tem pedágio)");
  EXPECT_EQ(pesquisa.linhas[2].legenda, "Rota C = 10 km em 0h8m");
  // The warning belongs to the first listed route. Here that is A, while the sorted search above
  // put B first.
  EXPECT_EQ(pesquisa.informacaoAdicionalRota, "(ATENÇÃO: Evitar Rua Alfa)");
}

TEST_F(RotasTaxisTeste, PoolDeUmaVagaFazASegundaEsperarOuDesistir) {
  mapa_->DefinirAtrasoLento(std::chrono::milliseconds(600));
  // A second client with its own connection, because the first is busy in another thread while its
  // search runs.
  kvt::teste::ClienteRest outro(Porta(), kUsuario, kSenha);
  // Waiting long enough: the second search starts after the first ended.
  Configurar(mapa_->Url() + "/lento", 1, std::chrono::seconds(60), std::chrono::seconds(10));
  // The search runs in its own thread so that this one can start the second while the first still
  // holds the only slot.
  auto primeira = std::async(std::launch::async, [this] { return CalcularRota(kPaulista, kCampinas); });
  // Once a request has reached the map, the first search has the slot. Starting the second any
  // sooner would leave the order to chance.
  ASSERT_TRUE(kvt::teste::EsperarAte([this] { return mapa_->Contar("/") >= 1; }));
  const RespostaRest segunda = CalcularRota(outro, kPaulista, kCampinas);
  const RespostaRest r1 = primeira.get();
  // Both searches must yield a fare: waiting for a slot delays the second but does not change its
  // result.
  EXPECT_NE(r1.corpo, "{}");
  EXPECT_EQ(segunda.corpo, r1.corpo);
  const std::vector<std::string> alvos = mapa_->Alvos();
  // Three requests per search, two places and one route. The size is asserted before the indexing
  // below.
  ASSERT_EQ(alvos.size(), 6u);
  EXPECT_TRUE(alvos[2].starts_with("/lento/route/")) << alvos[2];  // the first's route before the second's places

  // Waiting past "TempoEsperaMapa": no fare.
  Configurar(mapa_->Url() + "/lento", 1, std::chrono::milliseconds(100), std::chrono::seconds(10));
  auto ocupada = std::async(std::launch::async, [this] { return CalcularRota(kPaulista, kCampinas); });
  // Six requests came from the first part, so the seventh shows that the new search has taken the
  // slot.
  ASSERT_TRUE(kvt::teste::EsperarAte([this] { return mapa_->Contar("/") >= 7; }));
  kvt::teste::LinhasNovasDoLog log;
  // The busy search still has slow requests of 600 ms ahead of it, while this one waits 100 ms for
  // a slot and gives up.
  EXPECT_EQ(CalcularRota(outro, kPaulista, kCampinas).corpo, "{}");
  EXPECT_EQ(log.Contar("TempoEsperaMapa"), 1);
  // The search that held the slot must finish normally. Getting its result also ends the thread
  // before the fixture is torn down.
  EXPECT_NE(ocupada.get().corpo, "{}");
}

TEST_F(RotasTaxisTeste, FeriadoDaBandeiraIIEHorarioSemBandeiraNaoDaTarifa) {
  // Priced once before the holiday exists, so the change to flag II below can come from nothing
  // else.
  EXPECT_EQ(CalcularRota(kPaulista, kCampinas).json.value("BANDEIRA", ""), "Bandeira I (R$ 3,00 / Km)");
  // The holiday falls on 6 March, the day of the trip, and turns a weekday at 10:00 into flag II.
  Inserir("TBD_Feriados", {{"TDESCRICAO", "Feriado municipal"}, {"NDIAFERIADO", 6}, {"NMESFERIADO", 3}, {"LFIXO", 1}});
  EXPECT_EQ(CalcularRota(kPaulista, kCampinas).json.value("BANDEIRA", ""), "Bandeira II (R$ 4,00 / Km)");

  // Hour 10 outside both windows: "Bandeira indefinida" prices nothing.
  Executar("UPDATE TCONFIGFROTA SET NTAXI_BI_SEGASEX_DAS = 6, NTAXI_BI_SEGASEX_ATE = 9, NTAXI_BII_SEGASEX_DAS = 20,"
           " NTAXI_BII_SEGASEX_ATE = 23");
  // With the holiday still there the day would not be judged by the weekday windows, which are
  // what is tested now.
  Executar("DELETE FROM TFERIADOS");
  // Both tables were changed by direct SQL, so both notices are needed, or the search would price
  // with the old windows and the holiday.
  core::NotificarAlteracao("TCONFIGFROTA");
  core::NotificarAlteracao("TFERIADOS");
  kvt::teste::LinhasNovasDoLog log;
  EXPECT_EQ(CalcularRota(kPaulista, kCampinas).corpo, "{}");
  // The hour is outside 6 to 9 and 20 to 23. Instead of falling back on one of the flags, the
  // search gives no fare and logs why.
  EXPECT_EQ(log.Contar("bandeira indefinida"), 1);
}

// Fares not set (the settings row a fresh database gets holds them blank):
// no fare at all, never a trip at R$ 0,00, and no map asked in vain.
TEST_F(RotasTaxisTeste, TarifasNaoConfiguradasNaoDaoTarifaZero) {
  struct Caso {
    const char* nome;
    std::string atribuicoes;
    std::string causa;
  };
  // The first cause shows that flag I's price is reported when everything is blank. The other two
  // leave blank something that a Wednesday morning trip does not use, the flag II price and a
  // Saturday hour, and the fare is refused all the same.
  const Caso casos[] = {
      {"todas em branco, como numa base nova",
       "NTAXI_VALOR_BANDEIRADA = NULL, NTAXI_VALOR_HORAPADA = NULL, NTAXI_BI_SEGASEX_DAS = NULL,"
       " NTAXI_BI_SEGASEX_ATE = NULL, NTAXI_BI_SABADO_DAS = NULL, NTAXI_BI_SABADO_ATE = NULL, NTAXI_BI_VALOR = NULL,"
       " NTAXI_BII_SEGASEX_DAS = NULL, NTAXI_BII_SEGASEX_ATE = NULL, NTAXI_BII_SABADO_DAS = NULL,"
       " NTAXI_BII_SABADO_ATE = NULL, NTAXI_BII_VALOR = NULL",
       "(NTAXI_BI_VALOR vazio)"},
      {"só a tarifa da bandeira II em branco", "NTAXI_BII_VALOR = NULL", "(NTAXI_BII_VALOR vazio)"},
      {"só um horário em branco", "NTAXI_BII_SABADO_ATE = NULL", "(NTAXI_BII_SABADO_ATE vazio)"},
  };
  const std::string empresa = std::to_string(empresa_);
  const std::string configuradas =
      "UPDATE TCONFIGFROTA SET NTAXI_VALOR_BANDEIRADA = 5, NTAXI_VALOR_HORAPADA = 30,"
      " NTAXI_BI_SEGASEX_DAS = 6, NTAXI_BI_SEGASEX_ATE = 20, NTAXI_BII_SEGASEX_DAS = 20, NTAXI_BII_SEGASEX_ATE = 6,"
      " NTAXI_BI_SABADO_DAS = 6, NTAXI_BI_SABADO_ATE = 14, NTAXI_BII_SABADO_DAS = 14, NTAXI_BII_SABADO_ATE = 6,"
      " NTAXI_BI_VALOR = 3, NTAXI_BII_VALOR = 4 WHERE NCHEMPRESA = " + empresa;
  for (const Caso& c : casos) {
    // Restores the full settings before blanking, so that a case does not inherit the blanks of
    // the one before.
    Executar(configuradas);
    Executar("UPDATE TCONFIGFROTA SET " + c.atribuicoes + " WHERE NCHEMPRESA = " + empresa);
    // The settings are written by direct SQL, so the cached row has to be dropped before the
    // search.
    core::NotificarAlteracao("TCONFIGFROTA");
    const std::size_t pedidos = mapa_->Contar("/");
    kvt::teste::LinhasNovasDoLog log;
    const RespostaRest r = CalcularRota(kPaulista, kCampinas);
    EXPECT_EQ(r.status, 200) << c.nome << ": " << r.corpo;
    EXPECT_EQ(r.corpo, "{}") << c.nome;
    // The line names the company and the blank column, which is what whoever has to fill in the
    // settings needs.
    EXPECT_EQ(log.Contar("tarifas de táxi não configuradas na empresa " + empresa + " " + c.causa), 1) << c.nome;
    // The settings are checked before the places are looked up, so an unpriceable trip costs the
    // provider nothing.
    EXPECT_EQ(mapa_->Contar("/"), pedidos) << c.nome;
  }
  // Set again: the fare comes back.
  Executar(configuradas);
  // The refusal is not remembered: after the notice the next search prices again.
  core::NotificarAlteracao("TCONFIGFROTA");
  EXPECT_EQ(CalcularRota(kPaulista, kCampinas).json.value("BANDEIRA", ""), "Bandeira I (R$ 3,00 / Km)");
}

TEST_F(RotasTaxisTeste, ReajusteDoPedagioArredondaRegistraEChegaATarifa) {
  // Besides checking the starting toll, this first search puts the city in the cache. The later
  // fare then proves that the readjustment refreshed it.
  EXPECT_NEAR(CalcularRota(kPaulista, kCampinas).json.value("VALOR_PEDAGIO", 0.0), 8.5, 1e-9);
  const int dez = NovaCidade("Jundiaí", 10.0);
  // The percentage travels in the path and the list of city keys in the body as a JSON array.
  auto reajustar = [this](const std::string& cidades, const std::string& percentual) {
    return rest().Chamar("TdmServerEnderecos", "UpdateAtulizarPedagioCidades", {percentual}, cidades);
  };
  // Reads the toll straight from the table, so the stored value is checked apart from the cache
  // behind the fares.
  auto pedagio = [this](int cidade) {
    return ctx().Conexao().ScalarReal("SELECT NVALOR_PEDAGIO FROM TCIDADES WHERE CHAVE = " + std::to_string(cidade));
  };
  auto reajustes = [this] { return Inteiro("SELECT COUNT(*) FROM TATUALIZACOES_PEDAGIO"); };

  ASSERT_EQ(reajustar("[" + std::to_string(dez) + "]", "5").corpo, "[true]");
  // 10.00 raised by 5% is 10.50.
  EXPECT_DOUBLE_EQ(pedagio(dez), 10.5);
  // One history row is written for each raise, with the city and the percentage.
  EXPECT_EQ(reajustes(), 1);
  EXPECT_EQ(Inteiro("SELECT NCHCIDADE FROM TATUALIZACOES_PEDAGIO"), dez);
  EXPECT_DOUBLE_EQ(ctx().Conexao().ScalarReal("SELECT NPERCENTUAL_REAJUSTE FROM TATUALIZACOES_PEDAGIO"), 5);

  // A city without toll is skipped; the same city twice is raised twice,
  // each time to the cent.
  ASSERT_EQ(reajustar("[" + std::to_string(saoPaulo_) + "," + std::to_string(campinas_) + "," +
                          std::to_string(campinas_) + "]",
                      "10")
                .corpo,
            "[true]");
  EXPECT_DOUBLE_EQ(pedagio(saoPaulo_), 0);
  // The rounding happens after each raise: 8.50 becomes 9.35, then 10.285, stored as 10.29.
  EXPECT_DOUBLE_EQ(pedagio(campinas_), 10.29);  // 8,50 -> 9,35 -> 10,285
  // Two more rows for the two raises of Campinas and none for the city without toll.
  EXPECT_EQ(reajustes(), 3);
  // The fares see the new toll at once.
  EXPECT_NEAR(CalcularRota(kPaulista, kCampinas).json.value("VALOR_PEDAGIO", 0.0), 10.29, 1e-9);

  // Bad input writes nothing.
  for (const auto& [cidades, percentual] : std::vector<std::pair<std::string, std::string>>{
           {"[" + std::to_string(dez) + ", 1.5]", "5"}, {"[\"x\"]", "5"}, {"{}", "5"}, {"[1]", "cinco"}}) {
    const RespostaRest r = reajustar(cidades, percentual);
    EXPECT_EQ(r.status, 500) << cidades << " " << percentual;
    EXPECT_FALSE(r.Erro().empty());
  }
  // The first bad list begins with this city's valid key. Its toll staying at 10.50 shows that a
  // bad item stops the whole list and not just itself.
  EXPECT_DOUBLE_EQ(pedagio(dez), 10.5);
  EXPECT_EQ(reajustes(), 3);
}

// Another server on the same database changes a toll (written straight
// into the database: no change notice reaches this process); the fares
// here see it once their cached rows are older than the time to live.
TEST_F(RotasTaxisTeste, PedagioAlteradoPorOutroServidorChegaATarifaAposAValidadeDoCache) {
  // Fills the cache with the old toll; without it the later search would read the new one from the
  // table in any case.
  EXPECT_NEAR(CalcularRota(kPaulista, kCampinas).json.value("VALOR_PEDAGIO", 0.0), 8.5, 1e-9);
  Executar("UPDATE TCIDADES SET NVALOR_PEDAGIO = 9.75 WHERE CHAVE = " + std::to_string(campinas_));
  // The validity is shared by the process, so the current value is kept to be put back.
  const std::chrono::milliseconds validade = ValidadeCacheTarifas();
  // With a validity of 0 the cached rows count as expired at once, which spares the test a real
  // wait.
  DefinirValidadeCacheTarifas(std::chrono::milliseconds(0));
  EXPECT_NEAR(CalcularRota(kPaulista, kCampinas).json.value("VALOR_PEDAGIO", 0.0), 9.75, 1e-9);
  // Put back even if the fare above is wrong, because EXPECT does not leave the test.
  DefinirValidadeCacheTarifas(validade);
  // The value saved earlier also serves to check that the standing validity is 30 seconds.
  EXPECT_EQ(validade, std::chrono::seconds(30));
}

TEST_F(RotasTaxisTeste, PesquisaDeLugarPedeAoGeocodificador) {
  // Two places are recorded for one text, so both the reading of several results and their order
  // can be checked. The slash in the text tests how it travels in the address.
  mapa_->Gravar("/search?q=Rua 25/Centro", R"([{"lat":"-23.54","lon":"-46.63","display_name":"Rua 25 de Março, Centro"},
      {"lat":"-23.55","lon":"-46.64","display_name":"Rua 25 de Janeiro, Centro"}])");
  RespostaRest r = rest().Chamar("TdmServerFrota", "AutoCompletarPesquisaLugar", {"  "});
  // A blank text gives an empty list without asking the geocoder.
  EXPECT_EQ(r.corpo, "[]");
  EXPECT_EQ(mapa_->Contar("/"), 0u);

  r = rest().Chamar("TdmServerFrota", "AutoCompletarPesquisaLugar", {" Rua 25/Centro "});
  // The reply is a plain list of the display names, in the geocoder's order.
  EXPECT_EQ(r.json, json::parse(R"(["Rua 25 de Março, Centro", "Rua 25 de Janeiro, Centro"])")) << r.corpo;
  ASSERT_EQ(mapa_->Alvos().size(), 1u);
  // The text is trimmed and then encoded, the space as %20 and the slash as %2F. Left as it was,
  // the slash would not belong to the query value in that form.
  EXPECT_NE(mapa_->Alvos()[0].find("q=Rua%2025%2FCentro"), std::string::npos) << mapa_->Alvos()[0];

  Configurar(mapa_->Url() + "/falha", 2, std::chrono::seconds(30), std::chrono::seconds(5));
  // A provider that answers with an error yields an empty list, so the user simply sees no
  // suggestions.
  EXPECT_EQ(rest().Chamar("TdmServerFrota", "AutoCompletarPesquisaLugar", {"Centro"}).corpo, "[]");
  Configurar("http://127.0.0.1:9", 2, std::chrono::seconds(30), std::chrono::seconds(5));
  r = rest().Chamar("TdmServerFrota", "AutoCompletarPesquisaLugar", {"Centro"});
  // A provider that cannot be reached is different: the call fails with its own message instead of
  // looking like a search without results.
  EXPECT_EQ(r.status, 500);
  EXPECT_NE(r.Erro().find("Ocorreu um erro ao pesquisar o lugar"), std::string::npos) << r.corpo;
}

TEST_F(RotasTaxisTeste, RotaModificadaCriaEAlteraDestinoFixo) {
  const std::string xml = "<DirectionsResult><route/></DirectionsResult>";
  // Name and address carry outer blanks on purpose; the row read back below must have them
  // trimmed.
  RespostaRest r = rest().Chamar("TdmServerFrota", "UpdateInserirRotaModificada", {" Cliente X ", " Rua A, 10 "},
                                 json{{"XML", xml}}.dump());
  ASSERT_EQ(r.status, 200) << r.corpo;
  // The reply is an array whose first item is the new row's key, which the following calls use.
  const int chave = r.json[0].get<int>();
  ASSERT_GT(chave, 0);
  const std::vector<nlohmann::ordered_json> linhas = Linhas("TBD_DestinosValorFixo.SQLCadastro", {{"CHAVE", chave}});
  ASSERT_EQ(linhas.size(), 1u);
  EXPECT_EQ(linhas[0]["TDESCRICAO"], "Cliente X");
  EXPECT_EQ(linhas[0]["TENDERECO_MAPA"], "Rua A, 10");
  // A destination created from a drawn route is stored with value type 3, though the call does not
  // pass a type.
  EXPECT_EQ(linhas[0]["NTIPO_VALOR"], 3);
  // The XML is stored exactly as sent, even with a route that has no points.
  EXPECT_EQ(linhas[0]["MROTA_PERSONALIZADA"], xml);

  // The change replaces the stored route as a whole; it is not merged with the previous one.
  r = rest().Chamar("TdmServerFrota", "UpdateAlterarRotaModificada", {std::to_string(chave)},
                    json{{"XML", "<outra/>"}}.dump());
  EXPECT_EQ(r.corpo, "[true]");
  EXPECT_EQ(Linhas("TBD_DestinosValorFixo.SQLCadastro", {{"CHAVE", chave}})[0]["MROTA_PERSONALIZADA"], "<outra/>");

  r = rest().Chamar("TdmServerFrota", "UpdateAlterarRotaModificada", {"99999"}, json{{"XML", "<x/>"}}.dump());
  // A key with no row is an error that names it, and no row is created in its place.
  EXPECT_EQ(r.Erro(), "Destino fixo Nº99999 não localizado.");
  // The body's key is in lower case here and is not accepted as XML, so callers must keep its
  // case.
  r = rest().Chamar("TdmServerFrota", "UpdateInserirRotaModificada", {"Y", "Z"}, json{{"xml", "<x/>"}}.dump());
  EXPECT_EQ(r.status, 500);
  EXPECT_NE(r.Erro().find("XML"), std::string::npos);
  // One row after all the calls: neither the unknown key nor the refused insertion left anything
  // behind.
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TDESTINOS_VALOR_FIXO"), 1);
}

TEST_F(RotasTaxisTeste, ListasDosDestinosEPedagios) {
  // The two rows have the same prices and differ in type, so differences in the list come from how
  // the type is treated. Porto goes in first to show that the list is not in insertion order.
  Inserir("TBD_DestinosValorFixo", {{"TDESCRICAO", "Porto"},
                                    {"NTIPO_VALOR", 0},
                                    {"NVALOR_BANDEIRAI", 90.0},
                                    {"NVALOR_BANDEIRAII", 110.0},
                                    {"NVALOR_FIXO", 70.0},
                                    {"NDISTANCIA", 50.0}});
  Inserir("TBD_DestinosValorFixo", {{"TDESCRICAO", "Aeroporto"},
                                    {"NTIPO_VALOR", 2},
                                    {"NVALOR_BANDEIRAI", 90.0},
                                    {"NVALOR_BANDEIRAII", 110.0},
                                    {"NVALOR_FIXO", 70.0},
                                    {"NDISTANCIA", 30.0}});
  const auto destinos = Linhas("TBD_DestinosValorFixo.SQLPesquisa", json::object());
  ASSERT_EQ(destinos.size(), 2u);
  EXPECT_EQ(destinos[0]["TDESCRICAO"], "Aeroporto");
  // For type 2 the stored 90 is shown as 0, since the flag prices do not apply to it, and NVALOR
  // carries the fixed 70.
  EXPECT_DOUBLE_EQ(destinos[0]["NVALOR_BANDEIRAI"].get<double>(), 0);
  EXPECT_DOUBLE_EQ(destinos[0]["NVALOR"].get<double>(), 70);
  EXPECT_DOUBLE_EQ(destinos[1]["NVALOR_BANDEIRAI"].get<double>(), 90);
  // For type 0 the flag prices are shown, and NVALOR is the flag II price of 110, not the fixed 70
  // that the row also holds.
  EXPECT_DOUBLE_EQ(destinos[1]["NVALOR"].get<double>(), 110);

  const auto cidades = Linhas("TBD_AtualizacoesPedagio.SQLListaCidadesPedagio", json::object());
  // São Paulo was created with a toll of 0 and must not be offered for readjustment.
  ASSERT_EQ(cidades.size(), 1u);
  EXPECT_EQ(cidades[0]["TDESCRICAO"], "Campinas");
}

}  // namespace
}  // namespace kvt::fleet::testes
