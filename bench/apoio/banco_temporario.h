#pragma once
// A throw-away embedded database for a benchmark: a new file in a temporary
// folder of its own, which goes away with the object after the engine has
// shut down. A benchmark declares it before the pools and connections that
// use it, so that they are gone first.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/db/connection_config.h"

namespace kvt::bench {

class BancoTemporario {
 public:
  // Creates the folder "<prefixo>-XXXXXX" and an empty database in it.
  explicit BancoTemporario(std::string_view prefixo);
  // An empty database made elsewhere (on a Firebird server, say), reached
  // with `config`; its owner removes it.
  explicit BancoTemporario(core::db::ConnectionConfig config);
  ~BancoTemporario();
  BancoTemporario(const BancoTemporario&) = delete;
  BancoTemporario& operator=(const BancoTemporario&) = delete;

  const core::db::ConnectionConfig& Config() const { return config_; }

  // Brings the database to the server's schema, as the server does at
  // start, and gives the master user the password `senhaMestre`. With
  // `passos`, only the first that many schema steps: a database of an
  // earlier build, which this build's server brings up to date at start.
  void AplicarEsquemaReal(const std::string& senhaMestre, std::size_t passos = SIZE_MAX);
  // Adds users without a password until the users' register (the master
  // user included, the service identity not) holds `linhas` rows.
  void CompletarUsuarios(int linhas);

 private:
  std::filesystem::path pasta_;
  core::db::ConnectionConfig config_;
};

}  // namespace kvt::bench
