#pragma once
// A local stand-in for the route provider: on a free loopback port it
// answers the routing service (OSRM-compatible "/route/v1/driving/...",
// "/table/v1/driving/...") and the geocoder (Nominatim-compatible
// "/search?...&q=...") from recorded JSON answers, keyed by path and
// query: the path, then "?" and the query's own values (q, exclude) decoded,
// the fixed ones (format, limit, steps, key...) left out:
//
//   "/search?q=Avenida Paulista, 1000, São Paulo"
//   "/route/v1/driving/-46.6527000,-23.5645000;-47.0608000,-22.9056000?exclude=toll"
//
// The recorded answers come from a folder (mapa/ beside this file holds
// the index "indice.json", key -> file) and tests may add their own. A
// search it does not know answers [] (the geocoder finds nothing); a route
// it does not know answers 400 with code "NoRoute". Two prefixes stand for
// the provider misbehaving: "/lento" answers late (kAtrasoLento) and
// "/falha" answers 500. It counts the requests it saw.
//
//   ProvedorMapaLocal mapa;
//   ... "URLRotas" = mapa.Url(), "URLGeocodificador" = mapa.Url() ...

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "testing/rest/servidor_local.h"

namespace kvt::teste {

class ProvedorMapaLocal {
 public:
  static constexpr std::chrono::milliseconds kAtrasoLento{3000};

  // The recorded answers of the project (mapa/).
  static std::filesystem::path PastaGravada();

  explicit ProvedorMapaLocal(const std::filesystem::path& pasta = PastaGravada());
  ~ProvedorMapaLocal();

  // "http://127.0.0.1:<porta>"; with "/lento" or "/falha" after it, the
  // misbehaving provider.
  std::string Url() const;
  // Answers the key with this body (and status).
  void Gravar(const std::string& chave, std::string corpo, int status = 200);
  // How long "/lento" holds its answers (kAtrasoLento unless changed).
  void DefinirAtrasoLento(std::chrono::milliseconds atraso);
  // How many requests whose path begins with the prefix it saw.
  std::size_t Contar(const std::string& prefixo = "/") const;
  // The raw targets it received, in order.
  std::vector<std::string> Alvos() const;
  ServidorLocal& Servidor() { return *servidor_; }

  // The key of a request target (the path and query as sent).
  static std::string Chave(const std::string& alvo);

 private:
  ServidorLocal::Resposta Responder(const ServidorLocal::Requisicao& r);

  mutable std::mutex mutex_;
  std::map<std::string, std::pair<int, std::string>> respostas_;
  std::chrono::milliseconds atrasoLento_ = kAtrasoLento;
  std::unique_ptr<ServidorLocal> servidor_;
};

}  // namespace kvt::teste
