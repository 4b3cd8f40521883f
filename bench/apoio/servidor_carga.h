#pragma once
// The REST front as the service runs it, started on a free loopback port
// over a benchmark's database, without the cap of connections per address
// (the load's clients all come from loopback).

#include <cstdint>

#include "server/http/despachante_rest.h"
#include "server/http/servidor_http.h"

namespace kvt::bench {

class ServidorCarga {
 public:
  ServidorCarga(core::db::ConnectionPool& pool, core::db::CatalogueCache& catalogo,
                const rest::RegistroModulos& modulos);

  std::uint16_t Porta() const { return servidor_.Porta(); }
  const server::http::ServidorHttp& Servidor() const { return servidor_; }
  void Parar() { servidor_.Parar(); }

 private:
  server::http::DespachanteRest despachante_;
  server::http::ServidorHttp servidor_;
};

}  // namespace kvt::bench
