/*
 * Measures table reads as the difference between two readings of the Firebird monitoring counters.
 * Iniciar stores the first as a mark, Parar takes the second and adds the growth to running
 * totals, and Mostrar divides those totals by the cycles counted. Each Parar needs its own Iniciar
 * before it, or reads already added are counted again.
 */
#include "bench/apoio/leituras_tabelas.h"

#include <cstdio>

#include "core/db/connection.h"

namespace kvt::bench {

std::map<std::string, LeiturasTabelas::Leituras> LeiturasTabelas::Ler() const {
  core::db::Connection c(config_);
  // The monitoring tables are a snapshot taken at the transaction's start.
  c.StartTransaction();
  // Statistics group 0 is the whole database, so reads by other connections count too; the name
  // filters drop the engine's own MON$ and RDB$ tables.
  core::db::RowSet linhas = c.Query(
      "SELECT TRIM(T.MON$TABLE_NAME), SUM(R.MON$RECORD_SEQ_READS), SUM(R.MON$RECORD_IDX_READS) FROM MON$TABLE_STATS T"
      " JOIN MON$RECORD_STATS R ON R.MON$STAT_ID = T.MON$RECORD_STAT_ID"
      " WHERE T.MON$STAT_GROUP = 0 AND T.MON$TABLE_NAME NOT STARTING WITH 'MON$'"
      " AND T.MON$TABLE_NAME NOT STARTING WITH 'RDB$' GROUP BY 1");
  c.Commit();
  std::map<std::string, Leituras> leituras;
  for (linhas.First(); !linhas.Eof(); linhas.Next()) {
    leituras[linhas.AsText(0)] = {linhas.AsInteger(1), linhas.AsInteger(2)};
  }
  return leituras;
}

void LeiturasTabelas::Iniciar() { marca_ = Ler(); }

void LeiturasTabelas::Parar(long ciclos) {
  for (const auto& [tabela, leituras] : Ler()) {
    const auto antes = marca_.find(tabela);
    // A table missing from the mark starts from zero, so its whole counter goes to this stretch.
    const Leituras marca = antes == marca_.end() ? Leituras{} : antes->second;
    total_[tabela].sequenciais += leituras.sequenciais - marca.sequenciais;
    total_[tabela].indexadas += leituras.indexadas - marca.indexadas;
  }
  ciclos_ += ciclos;
}

void LeiturasTabelas::Mostrar(const std::string& lado) const {
  const auto porCiclo = [this](std::int64_t leituras) {
    return ciclos_ > 0 ? static_cast<double>(leituras) / static_cast<double>(ciclos_) : 0.0;
  };
  std::printf("  %-16s rows read per cycle, in sequence:", lado.c_str());
  bool alguma = false;
  for (const auto& [tabela, leituras] : total_) {
    // 50 reads over 100 cycles make 0.5 per cycle, so that table is left out.
    if (porCiclo(leituras.sequenciais) < 1) continue;
    std::printf(" %s %.0f", tabela.c_str(), porCiclo(leituras.sequenciais));
    alguma = true;
  }
  // A step reading a row by its key reads a handful; one walking every
  // row under a common value of an index reads as many as the data holds.
  std::printf("%s; through an index, over %d:", alguma ? "" : " none", kIndexadasNotaveis);
  alguma = false;
  for (const auto& [tabela, leituras] : total_) {
    if (porCiclo(leituras.indexadas) <= kIndexadasNotaveis) continue;
    std::printf(" %s %.0f", tabela.c_str(), porCiclo(leituras.indexadas));
    alguma = true;
  }
  std::printf("%s\n", alguma ? "" : " none");
}

}  // namespace kvt::bench
