// The decisive read against the engine, with several attachments to one
// database as several requests would have.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <thread>

#include "core/db/connection.h"
#include "core/db/leitura_decisiva.h"
#include "core/errors/excecao_conflito.h"
#include "core/tests/db_test_schema.h"
#include "testing/leituras_sob_commits.h"

namespace kvt::core::db {
namespace {

constexpr int kLinhas = 64;

class LeituraDecisivaTest : public kvt::teste::DatabaseTest {
 protected:
  kvt::teste::TestSchema Schema() const override { return DbTestSchema(); }

  void SetUp() override {
    kvt::teste::DatabaseTest::SetUp();
    auto c = pool().Acquire();
    // A wide row, so that the engine keeps an older version as its
    // differences from the new one.
    c->Execute(
        "CREATE TABLE TLINHAS_DECISIVAS (CHAVE INTEGER NOT NULL PRIMARY KEY, NVERSAO INTEGER, "
        "TTEXTO VARCHAR(400))");
    c->Execute(
        "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 64) DO BEGIN "
        "INSERT INTO TLINHAS_DECISIVAS VALUES (:I, 0, LPAD('', 400, 'x')); I = I + 1; END END");
  }

  Connection Outra(int lockTimeoutSeconds = 30) {
    ConnectionConfig config = kvt::teste::TestDatabases::ConfigFor(databaseFile());
    config.lockTimeoutSeconds = lockTimeoutSeconds;
    return Connection(config);
  }

  static Parametros Chave(int chave) {
    Parametros p;
    p.ParamByName("CHAVE").SetInteger(chave);
    return p;
  }
  static bool Existe(Connection& c, int chave);
};

constexpr const char* kPorChave = "SELECT CHAVE FROM TLINHAS_DECISIVAS WHERE CHAVE = :CHAVE";
constexpr const char* kContagem = "SELECT COUNT(*) FROM TLINHAS_DECISIVAS WHERE CHAVE = :CHAVE AND NVERSAO = 0";

bool LeituraDecisivaTest::Existe(Connection& c, int chave) {
  const Parametros p = Chave(chave);
  return ExisteDecisivo(c, kContagem, &p);
}

// Each shape answers a row that is there and no row for a key that names
// none, in the caller's read-write transaction, in a read-only one and in a
// statement of its own.
TEST_F(LeituraDecisivaTest, EachShapeAnswersWhatIsThere) {
  const struct {
    const char* nome;
    std::function<bool(Connection&, const Parametros&)> existe;
  } formas[] = {
      {"rows", [](Connection& c, const Parametros& p) { return !ConsultaDecisiva(c, kPorChave, &p).IsEmpty(); }},
      {"integer", [](Connection& c, const Parametros& p) { return InteiroDecisivo(c, kPorChave, &p) != 0; }},
      {"count", [](Connection& c, const Parametros& p) { return ExisteDecisivo(c, kContagem, &p); }},
      {"any read",
       [](Connection& c, const Parametros& p) {
         return LerDecisivo(c, [&] {
                  return c.ScalarText("SELECT TTEXTO FROM TLINHAS_DECISIVAS WHERE CHAVE = :CHAVE", &p);
                }).size() == 400;
       }},
  };
  const struct {
    const char* nome;
    std::optional<TransactionMode> modo;
  } transacoes[] = {
      {"read-write", TransactionMode::ReadWrite}, {"read-only", TransactionMode::ReadOnly}, {"none", std::nullopt}};
  Connection c = Outra();
  for (const auto& forma : formas) {
    for (const auto& transacao : transacoes) {
      SCOPED_TRACE(std::string(forma.nome) + ", transaction " + transacao.nome);
      if (transacao.modo) c.StartTransaction(*transacao.modo);
      EXPECT_TRUE(forma.existe(c, Chave(7)));
      EXPECT_FALSE(forma.existe(c, Chave(kLinhas + 1)));
      if (transacao.modo) c.Commit();
    }
  }
}

// Rows the caller's own transaction wrote and has not committed: inserted,
// deleted, or changed so that they no longer match. The side read cannot
// see them and must not wait for the caller itself: the answer is the
// caller's transaction's, at once.
TEST_F(LeituraDecisivaTest, TheCallersOwnRowsAreReadInItsTransaction) {
  Connection c = Outra(30);
  c.StartTransaction();
  c.Execute("INSERT INTO TLINHAS_DECISIVAS (CHAVE, NVERSAO) VALUES (100, 0)");
  c.Execute("DELETE FROM TLINHAS_DECISIVAS WHERE CHAVE = 1");
  c.Execute("UPDATE TLINHAS_DECISIVAS SET NVERSAO = 1 WHERE CHAVE = 2");
  const auto inicio = std::chrono::steady_clock::now();
  EXPECT_TRUE(Existe(c, 100));
  EXPECT_FALSE(Existe(c, 1));
  EXPECT_FALSE(Existe(c, 2));
  EXPECT_TRUE(Existe(c, 3));
  // Waiting for itself would have lasted the whole lock time-out; shown,
  // not asserted.
  std::printf(
      "own rows answered in %lld ms (lock time-out 30 s)\n",
      static_cast<long long>(
          std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - inicio).count()));
  c.Rollback();
}

// A row another transaction wrote and has not committed: the side read
// waits for it and reads what it committed; held past the lock time-out, it
// is a lock conflict, never "no row".
TEST_F(LeituraDecisivaTest, AnotherHoldersRowIsWaitedForOrAConflict) {
  Connection dono = Outra();
  dono.StartTransaction();
  dono.Execute("INSERT INTO TLINHAS_DECISIVAS (CHAVE, NVERSAO) VALUES (100, 0)");
  for (const bool escrevendo : {false, true}) {
    SCOPED_TRACE(escrevendo ? "caller in a read-write transaction" : "caller without a transaction");
    Connection apressada = Outra(1);
    if (escrevendo) apressada.StartTransaction();
    EXPECT_THROW(Existe(apressada, 100), TExcecaoConflito);
  }
  auto leitura = std::async(std::launch::async, [&] {
    Connection c = Outra(60);
    c.StartTransaction();
    return Existe(c, 100);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  dono.Commit();
  EXPECT_TRUE(leitura.get());
}

// Two clients lock and update rows and commit, over and over, while a third
// asks for them: the decisive read never answers "no row". The plain read
// of the server's kept read-only transaction, in the same run, is the
// control: its misses are printed, not asserted (they depend on timing).
TEST_F(LeituraDecisivaTest, UnderConcurrentCommitsADecisiveReadNeverMissesARow) {
  const kvt::teste::LeiturasSobCommits r =
      kvt::teste::LerSobCommits(kvt::teste::TestDatabases::ConfigFor(databaseFile()), 400000, std::chrono::seconds(25));
  std::printf("%lld reads of existing rows under concurrent commits: plain read missed %lld, decisive read %lld\n",
              static_cast<long long>(r.leituras), static_cast<long long>(r.faltasSimples),
              static_cast<long long>(r.faltasDecisivas));
  EXPECT_EQ(r.faltasDecisivas, 0);
}

}  // namespace
}  // namespace kvt::core::db
