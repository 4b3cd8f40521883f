/*
 * Turns place searches, route requests and distance matrices into HTTP calls and their JSON
 * answers into plain structs. Each provider method builds a URL, adds the key, fetches it through
 * Obter, judges the status and hands the body to one of the LerResposta readers, which never touch
 * the network. The current settings are shared by the whole process behind a mutex. A provider
 * works from the copy it was built with, so a later DefinirConfiguracaoMapa does not change an
 * existing one.
 */
#include "fleet/routes/provedor_rotas.h"

#include <charconv>
#include <mutex>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "core/text/format.h"
#include "fleet/routes/pool_mapa.h"
#include "people/addresses/download_cep.h"

namespace kvt::fleet {
namespace {

using nlohmann::json;

// A provider's answer is a few kilobytes; anything far larger is refused.
constexpr std::size_t kTamanhoMaximoResposta = 8 * 1024 * 1024;

// A function-local static is built on first use, thread-safely, so the lock works even when
// another static's initialiser needs it first.
std::mutex& MutexConfiguracao() {
  static std::mutex m;
  return m;
}
// Hands out a bare reference: the caller must hold MutexConfiguracao for as long as it uses it,
// and should copy the struct rather than keep the reference.
ConfiguracaoMapa& Configuracao() {
  static ConfiguracaoMapa c;
  return c;
}

json Analisar(const std::string& texto, const char* servico) {
  // The last argument turns exceptions off, so malformed text comes back as a discarded value and
  // is raised as a runtime_error naming the service.
  json j = json::parse(texto, nullptr, false);
  if (j.is_discarded()) throw std::runtime_error(core::Format("resposta do %s não é JSON", servico));
  return j;
}

// An absent, null or non-string field reads as empty, so callers need only one test for "nothing
// there".
std::string TextoDe(const json& objeto, const char* nome) {
  const auto it = objeto.find(nome);
  return it != objeto.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// An absent field counts as 0, while a present one that is null, of another type or unreadable
// raises.
double NumeroDe(const json& objeto, const char* nome) {
  const auto it = objeto.find(nome);
  if (it == objeto.end()) return 0;
  if (it->is_number()) return it->get<double>();
  if (it->is_string()) {
    // The geocoder sends coordinates as texts with a point, whatever the locale.
    const std::string t = it->get<std::string>();
    double v = 0;
    const auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    // Demanding that the parse reach the end refuses "12abc", which from_chars alone would accept
    // as 12.
    if (ec == std::errc() && p == t.data() + t.size()) return v;
  }
  throw std::runtime_error(core::Format("valor de %s inválido na resposta", nome));
}

// "lon,lat" with a point, whatever the locale.
std::string Lonlat(Coordenada c) {
  char texto[64];
  // Longitude goes first, the reverse of the order in Coordenada. Seven fixed decimals write
  // -46.6333 as "-46.6333000", and the limit of 30 keeps room in the buffer for the comma and the
  // latitude.
  char* fim = std::to_chars(texto, texto + 30, c.lng, std::chars_format::fixed, 7).ptr;
  *fim++ = ',';
  fim = std::to_chars(fim, texto + sizeof texto, c.lat, std::chars_format::fixed, 7).ptr;
  return std::string(texto, fim);
}

// Keeps the order of the points, which gives the answer its meaning: two points become
// "lon1,lat1;lon2,lat2", and an empty list an empty text.
std::string Coordenadas(const std::vector<Coordenada>& pontos) {
  std::string s;
  for (const Coordenada& c : pontos) {
    if (!s.empty()) s += ';';
    s += Lonlat(c);
  }
  return s;
}

// The callers append paths that begin with a slash, so a configured base may end in none, one or
// several and the result still has a single one.
std::string SemBarraFinal(std::string url) {
  while (!url.empty() && url.back() == '/') url.pop_back();
  return url;
}

// A step's instruction: its road name, its ref and its manoeuvre.
std::string Instrucao(const json& passo) {
  std::string texto;
  // Skips empty parts, so no double or leading space appears: name "Rua A", no ref, type "turn"
  // and modifier "left" give "Rua A turn left".
  const auto juntar = [&texto](const std::string& parte) {
    if (parte.empty()) return;
    if (!texto.empty()) texto += ' ';
    texto += parte;
  };
  juntar(TextoDe(passo, "name"));
  juntar(TextoDe(passo, "ref"));
  const auto manobra = passo.find("maneuver");
  if (manobra != passo.end() && manobra->is_object()) {
    juntar(TextoDe(*manobra, "type"));
    juntar(TextoDe(*manobra, "modifier"));
  }
  return texto;
}

// Tolls are marked on intersections, not on the step itself, so a single "toll" class at one of
// them marks the whole step. Missing or oddly typed fields count as no toll.
bool TemPedagio(const json& passo) {
  const auto cruzamentos = passo.find("intersections");
  if (cruzamentos == passo.end() || !cruzamentos->is_array()) return false;
  for (const json& c : *cruzamentos) {
    const auto classes = c.find("classes");
    if (classes == c.end() || !classes->is_array()) continue;
    for (const json& classe : *classes) {
      if (classe.is_string() && classe.get<std::string>() == "toll") return true;
    }
  }
  return false;
}

}  // namespace

void DefinirConfiguracaoMapa(ConfiguracaoMapa configuracao) {
  {
    // The inner block releases the lock before the pool is resized, so DefinirVagasMapa never runs
    // with the settings' mutex held.
    std::lock_guard lock(MutexConfiguracao());
    Configuracao() = configuracao;
  }
  DefinirVagasMapa(configuracao.poolMapa);
}

ConfiguracaoMapa ConfiguracaoMapaAtual() {
  // The returned copy is made before the lock is released, so a caller never sees half-replaced
  // settings.
  std::lock_guard lock(MutexConfiguracao());
  return Configuracao();
}

std::string CodificarParametroUrl(const std::string& texto) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string s;
  // Worst case: every byte becomes three characters.
  s.reserve(texto.size() * 3);
  for (const char ch : texto) {
    // Without the cast, a byte above 127 would be negative where char is signed, and the table
    // would be indexed before its start. "ã" in UTF-8 is C3 A3 and becomes "%C3%A3".
    const auto c = static_cast<unsigned char>(ch);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~') {
      s += ch;
    } else {
      s += '%';
      // The high four bits give the first digit and the low four the second: a space, 0x20,
      // becomes "%20", not "+".
      s += kHex[c >> 4];
      s += kHex[c & 15];
    }
  }
  return s;
}

// Keeps the geocoder's order. One entry that is not an object, or a coordinate that does not
// parse, fails the whole answer; an empty list gives an empty result.
std::vector<ResultadoGeocodificacao> LerRespostaGeocodificador(const std::string& texto) {
  const json j = Analisar(texto, "geocodificador");
  if (!j.is_array()) throw std::runtime_error("resposta do geocodificador não é uma lista");
  std::vector<ResultadoGeocodificacao> resultados;
  for (const json& lugar : j) {
    if (!lugar.is_object()) throw std::runtime_error("lugar inválido na resposta do geocodificador");
    ResultadoGeocodificacao r;
    r.enderecoFormatado = TextoDe(lugar, "display_name");
    r.lat = NumeroDe(lugar, "lat");
    r.lng = NumeroDe(lugar, "lon");
    const auto endereco = lugar.find("address");
    if (endereco != lugar.end() && endereco->is_object()) {
      const std::string iso = TextoDe(*endereco, "ISO3166-2-lvl4");
      const std::string estado = TextoDe(*endereco, "state");
      if (!iso.empty() || !estado.empty()) {
        // "BR-SP": the state's part is its short name.
        const std::size_t traco = iso.find('-');
        // State "São Paulo" with "BR-SP" gives the long name "São Paulo" and the short name "SP".
        // A code without a hyphen is used whole, and when only one of the two fields came the
        // other name stays empty.
        r.componentes.push_back(
            {estado, traco == std::string::npos ? iso : iso.substr(traco + 1), {"administrative_area_level_1"}});
      }
      // The first non-empty name in this order wins and the break stops there, so a place gets at
      // most one city component, with the same long and short name.
      for (const char* nome : {"city", "town", "municipality"}) {
        const std::string cidade = TextoDe(*endereco, nome);
        if (!cidade.empty()) {
          r.componentes.push_back({cidade, cidade, {"administrative_area_level_2"}});
          break;
        }
      }
      const std::string pais = TextoDe(*endereco, "country");
      if (!pais.empty()) r.componentes.push_back({pais, TextoDe(*endereco, "country_code"), {"country"}});
    }
    resultados.push_back(std::move(r));
  }
  return resultados;
}

// Raises on any malformed answer and returns an empty list only when the service says there is no
// road, or sends an empty "routes".
std::vector<Rota> LerRespostaRotas(const std::string& texto) {
  const json j = Analisar(texto, "serviço de rotas");
  if (!j.is_object()) throw std::runtime_error("resposta do serviço de rotas não é um objeto");
  const std::string codigo = TextoDe(j, "code");
  // No road between the points is an answer, not a failure.
  if (codigo == "NoRoute" || codigo == "NoSegment") return {};
  // A missing code reads as empty and so ends here too.
  if (codigo != "Ok") throw std::runtime_error(core::Format("serviço de rotas respondeu %s", codigo));
  std::vector<Rota> rotas;
  const auto lista = j.find("routes");
  if (lista == j.end() || !lista->is_array()) throw std::runtime_error("resposta do serviço de rotas sem routes");
  for (const json& r : *lista) {
    Rota rota;
    const auto trechos = r.find("legs");
    if (trechos == r.end() || !trechos->is_array()) throw std::runtime_error("rota sem legs na resposta");
    for (const json& t : *trechos) {
      TrechoRota trecho;
      trecho.metros = NumeroDe(t, "distance");
      trecho.segundos = NumeroDe(t, "duration");
      const std::string resumo = TextoDe(t, "summary");
      // Joins the legs' summaries: "BR-116" and "SP-070" give "BR-116, SP-070", and a leg without
      // one adds no stray comma.
      if (!resumo.empty()) rota.resumo += (rota.resumo.empty() ? "" : ", ") + resumo;
      // Steps are optional: a leg without them keeps its distance and duration with an empty list,
      // whereas a route without legs raises.
      const auto passos = t.find("steps");
      if (passos != t.end() && passos->is_array()) {
        for (const json& p : *passos) trecho.passos.push_back({Instrucao(p), TemPedagio(p)});
      }
      rota.trechos.push_back(std::move(trecho));
    }
    rotas.push_back(std::move(rota));
  }
  return rotas;
}

// Stricter than the route reader: any code but "Ok" raises, with no empty matrix for unreachable
// points.
MatrizDistancias LerRespostaMatriz(const std::string& texto) {
  const json j = Analisar(texto, "serviço de rotas");
  if (!j.is_object() || TextoDe(j, "code") != "Ok") throw std::runtime_error("serviço de rotas recusou a matriz");
  MatrizDistancias m;
  const auto ler = [&j](const char* nome, std::vector<std::vector<double>>& destino) {
    const auto it = j.find(nome);
    if (it == j.end() || !it->is_array()) throw std::runtime_error(core::Format("matriz sem %s", nome));
    for (const json& linha : *it) {
      std::vector<double> valores;
      // A cell that is not a number, such as the null of an unreachable pair, becomes -1 instead
      // of being dropped, so columns still line up with the points. A negative value means "no
      // figure" and must not be added up.
      for (const json& v : linha) valores.push_back(v.is_number() ? v.get<double>() : -1);
      destino.push_back(std::move(valores));
    }
  };
  ler("distances", m.metros);
  ler("durations", m.segundos);
  return m;
}

// Every request of the provider passes here and so gets the same authorities, time limit and size
// limit. The status is returned unjudged because the accepted ones differ: Rotas also takes 400.
ProvedorRotasHttp::Resposta ProvedorRotasHttp::Obter(const std::string& url) const {
  people::LimitesDownload limites;
  limites.arquivoCA = configuracao_.arquivoCA;
  limites.prazo = configuracao_.tempoLimite;
  limites.tamanhoMaximo = kTamanhoMaximoResposta;
  people::RespostaUrl r = people::ObterUrl(url, limites);
  return {r.status, std::move(r.corpo)};
}

// Appends with "&", so the URL must already have its "?" and a first parameter, as those of the
// three callers do.
std::string ProvedorRotasHttp::ComChave(std::string url) const {
  if (!configuracao_.chave.empty()) url += "&key=" + CodificarParametroUrl(configuracao_.chave);
  return url;
}

std::string ProvedorRotasHttp::UrlPesquisa(const std::string& texto, int limite) const {
  if (configuracao_.urlGeocodificador.empty()) throw std::runtime_error("URLGeocodificador não configurada");
  // addressdetails=1 asks for the "address" object from which LerRespostaGeocodificador takes
  // state, city and country.
  return ComChave(SemBarraFinal(configuracao_.urlGeocodificador) +
                  "/search?format=jsonv2&addressdetails=1&accept-language=pt-BR&limit=" + std::to_string(limite) +
                  "&q=" + CodificarParametroUrl(texto));
}

std::vector<ResultadoGeocodificacao> ProvedorRotasHttp::Geocodificar(const std::string& texto, int limite) {
  const Resposta r = Obter(UrlPesquisa(texto, limite));
  if (r.status != 200) throw std::runtime_error(core::Format("geocodificador respondeu HTTP %d", r.status));
  return LerRespostaGeocodificador(r.corpo);
}

std::vector<std::string> ProvedorRotasHttp::Sugestoes(const std::string& texto, int limite) {
  const Resposta r = Obter(UrlPesquisa(texto, limite));
  std::vector<std::string> nomes;
  // Only the status is forgiven: a 200 whose body does not parse still raises in the reader below.
  if (r.status != 200) return nomes;
  for (const ResultadoGeocodificacao& lugar : LerRespostaGeocodificador(r.corpo)) {
    nomes.push_back(lugar.enderecoFormatado);
  }
  return nomes;
}

std::vector<Rota> ProvedorRotasHttp::Rotas(Coordenada origem, Coordenada destino,
                                           const std::vector<Coordenada>& paradas, bool evitarRodovias,
                                           bool evitarPedagios) {
  if (configuracao_.urlRotas.empty()) throw std::runtime_error("URLRotas não configurada");
  // The order of travel: with two stops the request holds four points, origin first and
  // destination last.
  std::vector<Coordenada> pontos{origem};
  pontos.insert(pontos.end(), paradas.begin(), paradas.end());
  pontos.push_back(destino);
  // The reader takes instructions and tolls from the steps, so steps=true must stay;
  // overview=false leaves out the route geometry, which is not read.
  std::string url = SemBarraFinal(configuracao_.urlRotas) + "/route/v1/driving/" + Coordenadas(pontos) +
                    "?alternatives=true&steps=true&overview=false";
  // With both flags set this adds "&exclude=motorway%2Ctoll", the comma being percent-encoded.
  if (evitarRodovias || evitarPedagios) {
    url += "&exclude=";
    if (evitarRodovias) url += "motorway";
    if (evitarRodovias && evitarPedagios) url += "%2C";
    if (evitarPedagios) url += "toll";
  }
  const Resposta r = Obter(ComChave(std::move(url)));
  // The routing service answers "no road" with 400 and code NoRoute.
  if (r.status != 200 && r.status != 400) {
    throw std::runtime_error(core::Format("serviço de rotas respondeu HTTP %d", r.status));
  }
  // A 400 reaches the reader too, where the code in its body decides: NoRoute or NoSegment gives
  // an empty list, another code raises.
  return LerRespostaRotas(r.corpo);
}

MatrizDistancias ProvedorRotasHttp::Matriz(const std::vector<Coordenada>& pontos) {
  if (configuracao_.urlRotas.empty()) throw std::runtime_error("URLRotas não configurada");
  // The same list serves as origins and destinations, so row i, column j goes from point i to
  // point j. Both annotations are named because the service returns only durations by default and
  // the reader demands the two tables.
  const Resposta r = Obter(ComChave(SemBarraFinal(configuracao_.urlRotas) + "/table/v1/driving/" + Coordenadas(pontos) +
                                    "?annotations=distance,duration"));
  if (r.status != 200) throw std::runtime_error(core::Format("serviço de rotas respondeu HTTP %d", r.status));
  return LerRespostaMatriz(r.corpo);
}

}  // namespace kvt::fleet
