#pragma once
// Which tables a business cycle reads row by row, from the engine's own
// counters (the monitoring tables, the database's totals): a step whose cost
// grows with the data shows here as a table read (in sequence, or through an
// index under a common value) about as many times as it has rows, whatever
// the machine's load.

#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "core/db/connection_config.h"

namespace kvt::bench {

class LeiturasTabelas {
 public:
  explicit LeiturasTabelas(core::db::ConnectionConfig config) : config_(std::move(config)) {}

  // Counts from now until Parar, which adds what was read to the totals of
  // `ciclos` more cycles.
  void Iniciar();
  void Parar(long ciclos);
  // Prints, after `lado`, the rows of each table read per cycle over every
  // measured stretch: in sequence (one or more), and through an index (more
  // than kIndexadasNotaveis).
  void Mostrar(const std::string& lado) const;

 private:
  struct Leituras {
    std::int64_t sequenciais = 0;
    std::int64_t indexadas = 0;
  };
  static constexpr int kIndexadasNotaveis = 20;

  std::map<std::string, Leituras> Ler() const;

  core::db::ConnectionConfig config_;
  std::map<std::string, Leituras> marca_;
  std::map<std::string, Leituras> total_;
  long ciclos_ = 0;
};

}  // namespace kvt::bench
