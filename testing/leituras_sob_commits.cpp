/*
 * Measures two ways of reading a row while other connections keep locking, updating and committing
 * the same rows. LerSobCommits creates the table, starts two Travar threads with connections of
 * their own, and reads random keys both ways on a third connection. It counts the reads that come
 * back empty and adds up the time of each way, then stops and joins the threads before returning
 * the totals.
 */
#include "testing/leituras_sob_commits.h"

#include <atomic>
#include <random>
#include <thread>
#include <vector>

#include "core/db/connection.h"
#include "core/db/leitura_decisiva.h"
#include "core/params/parametros.h"

namespace kvt::teste {
namespace {

using core::db::Connection;

// The block in CriarLinhas repeats this 64 as a literal; change both together, or draws may name
// rows that do not exist.
constexpr int kLinhas = 64;
constexpr const char* kPorChave = "SELECT CHAVE FROM TLINHAS_SOB_COMMITS WHERE CHAVE = :CHAVE";

core::Parametros Chave(int chave) {
  core::Parametros p;
  p.ParamByName("CHAVE").SetInteger(chave);
  return p;
}

// A wide row, so that the engine keeps an older version as its differences
// from the new one: the version a reader rebuilds while the holder commits.
void CriarLinhas(Connection& c) {
  c.Execute(
      "CREATE TABLE TLINHAS_SOB_COMMITS (CHAVE INTEGER NOT NULL PRIMARY KEY, NVERSAO INTEGER, TTEXTO VARCHAR(400))");
  c.Execute(
      "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 64) DO BEGIN "
      "INSERT INTO TLINHAS_SOB_COMMITS VALUES (:I, 0, LPAD('', 400, 'x')); I = I + 1; END END");
}

// One of the clients that hold rows: locks a row, updates it every other
// time, commits.
void Travar(const core::db::ConnectionConfig& config, unsigned semente, const std::atomic<bool>& parar) {
  Connection c(config);
  // Fixed seeds give each thread the same sequence of keys on every run, though how the threads
  // interleave still varies.
  std::mt19937 sorteio(semente);
  std::uniform_int_distribution<int> linha(1, kLinhas);
  for (int volta = 0; !parar; ++volta) {
    c.StartTransaction();
    const core::Parametros p = Chave(linha(sorteio));
    c.Query("SELECT CHAVE FROM TLINHAS_SOB_COMMITS WHERE CHAVE = :CHAVE WITH LOCK", &p);
    // Even rounds commit a new row version, odd rounds only the lock, so readers meet both kinds
    // of commit.
    if (volta % 2 == 0) c.Execute("UPDATE TLINHAS_SOB_COMMITS SET NVERSAO = NVERSAO + 1 WHERE CHAVE = :CHAVE", &p);
    c.Commit();
  }
}

}  // namespace

LeiturasSobCommits LerSobCommits(const core::db::ConnectionConfig& config, std::int64_t leituras,
                                 std::chrono::seconds limite) {
  Connection leitor(config);
  CriarLinhas(leitor);
  std::atomic<bool> parar = false;
  std::vector<std::thread> travas;
  // std::thread copies its arguments, so the flag goes by reference wrapper for the threads to see
  // it change.
  travas.emplace_back(Travar, config, 1U, std::cref(parar));
  travas.emplace_back(Travar, config, 2U, std::cref(parar));

  LeiturasSobCommits r;
  std::mt19937 sorteio(3);
  std::uniform_int_distribution<int> linha(1, kLinhas);
  using Relogio = std::chrono::steady_clock;
  const auto fim = Relogio::now() + limite;
  // Stops at whichever bound comes first, so r.leituras may end below the number asked for and is
  // the base for judging the misses.
  for (; r.leituras < leituras && Relogio::now() < fim; ++r.leituras) {
    const core::Parametros p = Chave(linha(sorteio));
    leitor.StartTransaction(core::db::TransactionMode::ReadOnly);
    const auto inicio = Relogio::now();
    // Rows are never deleted and the key is always in 1 to 64, so an empty answer is a miss, not a
    // missing row.
    if (leitor.Query(kPorChave, &p).IsEmpty()) ++r.faltasSimples;
    const auto meio = Relogio::now();
    // Runs in the same transaction and on the same key as the plain read, so the two counts
    // compare like with like.
    if (core::db::ConsultaDecisiva(leitor, kPorChave, &p).IsEmpty()) ++r.faltasDecisivas;
    r.tempoSimples += meio - inicio;
    r.tempoDecisivo += Relogio::now() - meio;
    leitor.Commit();
  }
  // Must come before the joins: the threads leave their loop only on seeing this flag, after
  // finishing the round in progress.
  parar = true;
  for (std::thread& t : travas) t.join();
  return r;
}

}  // namespace kvt::teste
