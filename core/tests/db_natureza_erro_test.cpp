#include <gtest/gtest.h>
#include <ibase.h>

#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "core/db/connection.h"
#include "core/db/database_error.h"
#include "core/db/servico_banco.h"
#include "core/tests/db_test_schema.h"
#include "testing/espera.h"

namespace kvt::core::db {
namespace {

using Natureza = DatabaseError::Natureza;

// Which of the predicates answer true, as the kind they name.
std::vector<Natureza> Respostas(const DatabaseError& e) {
  std::vector<Natureza> sim;
  if (e.ViolacaoChaveUnica()) sim.push_back(Natureza::ChaveUnica);
  if (e.ViolacaoChaveEstrangeira()) sim.push_back(Natureza::ChaveEstrangeira);
  if (e.ConflitoBloqueio()) sim.push_back(Natureza::ConflitoBloqueio);
  if (e.NomeIndefinido()) sim.push_back(Natureza::NomeIndefinido);
  if (e.ConnectionLost()) sim.push_back(Natureza::ConexaoPerdida);
  if (e.TextoLongo()) sim.push_back(Natureza::TextoLongo);
  if (e.ValorForaDaFaixa()) sim.push_back(Natureza::ValorForaDaFaixa);
  if (e.Cancelada()) sim.push_back(Natureza::Cancelada);
  if (e.BancoEmUso()) sim.push_back(Natureza::BancoEmUso);
  return sim;
}

std::vector<Natureza> Apenas(Natureza n) { return n == Natureza::Outra ? std::vector<Natureza>{} : std::vector{n}; }

class NaturezaErroTest : public kvt::teste::DatabaseTest {
 protected:
  kvt::teste::TestSchema Schema() const override { return DbTestSchema(); }

  // A second attachment to the same database, whose transactions wait for a
  // locked row as the setting says (zero: not at all).
  Connection Outra(int lockTimeoutSeconds) {
    ConnectionConfig config = kvt::teste::TestDatabases::ConfigFor(databaseFile());
    config.lockTimeoutSeconds = lockTimeoutSeconds;
    return Connection(config);
  }
};

// Each statement fails on the engine; exactly the predicate of its kind
// answers true, whatever the message says.
TEST_F(NaturezaErroTest, EachFaultOfTheEngineAnswersOnePredicate) {
  struct Caso {
    const char* what;
    const char* sql;
    Natureza natureza;
  };
  const Caso casos[] = {
      {"duplicate primary key", "INSERT INTO TEMPRESAS (NCHAVE, CNOME) VALUES (1, 'Outra')", Natureza::ChaveUnica},
      {"duplicate in a unique index", "INSERT INTO TEMPRESAS (NCHAVE, CNOME) VALUES (3, 'Matriz')",
       Natureza::ChaveUnica},
      {"insert of a child without parent", "INSERT INTO TFILIAIS (NEMPRESA, NFILIAL, CNOME) VALUES (99, 1, 'x')",
       Natureza::ChaveEstrangeira},
      {"two-column key without parent", "INSERT INTO TVENDAS (NCHAVE, NEMPRESA, NFILIAL) VALUES (1, 1, 9)",
       Natureza::ChaveEstrangeira},
      {"delete of a parent with children", "DELETE FROM TEMPRESAS WHERE NCHAVE = 1", Natureza::ChaveEstrangeira},
      {"update of a parent's key with children", "UPDATE TEMPRESAS SET NCHAVE = 5 WHERE NCHAVE = 1",
       Natureza::ChaveEstrangeira},
      {"unknown table", "SELECT * FROM TNAOEXISTE", Natureza::NomeIndefinido},
      {"unknown column", "SELECT CNAOEXISTE FROM TEMPRESAS", Natureza::NomeIndefinido},
      {"unknown column in an insert", "INSERT INTO TEMPRESAS (NCHAVE, CNAOEXISTE) VALUES (3, 'x')",
       Natureza::NomeIndefinido},
      {"unknown procedure", "EXECUTE PROCEDURE PNAOEXISTE", Natureza::NomeIndefinido},
      {"unknown generator", "SELECT GEN_ID(GNAOEXISTE, 1) FROM RDB$DATABASE", Natureza::NomeIndefinido},
      {"drop of an unknown table", "DROP TABLE TNAOEXISTE", Natureza::NomeIndefinido},
      {"syntax", "SELEC 1 FROM RDB$DATABASE", Natureza::Outra},
      {"not null column", "INSERT INTO TEMPRESAS (NCHAVE) VALUES (6)", Natureza::Outra},
      {"text longer than the column", "UPDATE TEMPRESAS SET CNOME = LPAD('', 61, 'x') WHERE NCHAVE = 2",
       Natureza::TextoLongo},
      {"number beyond its column", "UPDATE TEMPRESAS SET NCHAVE = 1e300 WHERE NCHAVE = 2", Natureza::ValorForaDaFaixa},
  };
  auto c = pool().Acquire();
  c->Execute("CREATE UNIQUE INDEX UX_TEMPRESAS_NOME ON TEMPRESAS (CNOME)");
  c->Execute("INSERT INTO TFILIAIS (NEMPRESA, NFILIAL, CNOME) VALUES (1, 1, 'Centro')");
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.what);
    try {
      c->Execute(k.sql);
      ADD_FAILURE() << "no error";
    } catch (const DatabaseError& e) {
      EXPECT_EQ(Respostas(e), Apenas(k.natureza)) << e.what();
    }
  }
}

// A row another transaction changed and has not committed: a connection
// that does not wait fails at once, one that waits fails when its lock
// timeout runs out; either way a lock conflict, for updates and deletes.
TEST_F(NaturezaErroTest, ARowHeldByAnotherTransactionIsALockConflict) {
  struct Caso {
    const char* what;
    int lockTimeoutSeconds;
    const char* sql;
  };
  const Caso casos[] = {
      {"update without waiting", 0, "UPDATE TEMPRESAS SET CNOME = 'B' WHERE NCHAVE = 1"},
      {"delete without waiting", 0, "DELETE FROM TEMPRESAS WHERE NCHAVE = 1"},
      {"update after the lock timeout", 1, "UPDATE TEMPRESAS SET CNOME = 'B' WHERE NCHAVE = 1"},
  };
  auto dono = pool().Acquire();
  dono->StartTransaction();
  dono->Execute("UPDATE TEMPRESAS SET CNOME = 'A' WHERE NCHAVE = 1");
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.what);
    Connection outra = Outra(k.lockTimeoutSeconds);
    outra.StartTransaction();
    try {
      outra.Execute(k.sql);
      ADD_FAILURE() << "no error";
    } catch (const DatabaseError& e) {
      EXPECT_EQ(Respostas(e), Apenas(Natureza::ConflitoBloqueio)) << e.what();
    }
    outra.Rollback();
  }
  dono->Rollback();
}

// The kind of what a statement met, or Outra when it ran. A query reads
// its rows: a locked read takes its locks as it fetches.
std::vector<Natureza> Executar(Connection& c, const std::string& sql) {
  try {
    if (sql.starts_with("SELECT")) {
      c.Query(sql);
    } else {
      c.Execute(sql);
    }
  } catch (const DatabaseError& e) {
    return Respostas(e);
  }
  return {Natureza::Outra};
}

// Two attachments as two requests. The other transaction changed a row and
// keeps it; this one's statement waits for it and ends within its lock
// time-out: held past it, or changed, deleted or taken under a unique key
// by the other's commit meanwhile. What the engine answers is a conflict
// (to run again or answer 409) whatever fault it came as, and a value the
// other committed first under a unique key is a duplicate; a locked read
// of a row the other changed and committed reads it as committed, which is
// what a document's lock relies on.
TEST_F(NaturezaErroTest, WhatTheOtherTransactionDidDecidesTheKind) {
  struct Caso {
    const char* what;
    const char* outra;  // the other's statement, not yet committed
    const char* sql;    // this one's, which waits for the other's row
    int lockTimeoutSeconds;
    bool outraConfirma;  // the other commits while this one waits (else it keeps its row)
    std::vector<Natureza> resultado;
  };
  const std::vector<Natureza> conflito{Natureza::ConflitoBloqueio};
  const std::vector<Natureza> duplicado{Natureza::ChaveUnica};
  const std::vector<Natureza> executou{Natureza::Outra};
  const Caso casos[] = {
      {"locked read held past the lock time-out", "UPDATE TEMPRESAS SET CNOME = 'A' WHERE NCHAVE = 3",
       "SELECT CNOME FROM TEMPRESAS WHERE NCHAVE = 3 WITH LOCK", 1, false, conflito},
      {"locked read of a row changed meanwhile", "UPDATE TEMPRESAS SET CNOME = 'A' WHERE NCHAVE = 3",
       "SELECT CNOME FROM TEMPRESAS WHERE NCHAVE = 3 WITH LOCK", 60, true, executou},
      {"update of a row changed meanwhile", "UPDATE TEMPRESAS SET CNOME = 'A' WHERE NCHAVE = 3",
       "UPDATE TEMPRESAS SET CNOME = 'B' WHERE NCHAVE = 3", 60, true, conflito},
      {"update of a row deleted meanwhile", "DELETE FROM TEMPRESAS WHERE NCHAVE = 3",
       "UPDATE TEMPRESAS SET CNOME = 'B' WHERE NCHAVE = 3", 60, true, conflito},
      {"delete of a row deleted meanwhile", "DELETE FROM TEMPRESAS WHERE NCHAVE = 3",
       "DELETE FROM TEMPRESAS WHERE NCHAVE = 3", 60, true, conflito},
      {"insert of a key inserted meanwhile", "INSERT INTO TEMPRESAS (NCHAVE, CNOME) VALUES (9, 'Nova')",
       "INSERT INTO TEMPRESAS (NCHAVE, CNOME) VALUES (9, 'Outra')", 60, true, duplicado},
  };
  auto monitor = pool().Acquire();
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.what);
    monitor->Execute("UPDATE OR INSERT INTO TEMPRESAS (NCHAVE, CNOME) VALUES (3, 'Norte') MATCHING (NCHAVE)");
    monitor->Execute("DELETE FROM TEMPRESAS WHERE NCHAVE = 9");
    Connection outra = Outra(-1);
    outra.StartTransaction();
    outra.Execute(k.outra);
    auto esta = std::async(std::launch::async, [&] {
      Connection c = Outra(k.lockTimeoutSeconds);
      c.StartTransaction();
      std::vector<Natureza> natureza = Executar(c, k.sql);
      c.Rollback();
      return natureza;
    });
    if (k.outraConfirma) {
      // This one waits for the row before the other commits.
      ASSERT_TRUE(kvt::teste::EsperarAte([&] {
        return monitor->ScalarInteger(
                   "SELECT COUNT(*) FROM MON$STATEMENTS WHERE MON$STATE = 1 AND MON$SQL_TEXT CONTAINING 'TEMPRESAS' "
                   "AND MON$ATTACHMENT_ID <> CURRENT_CONNECTION") > 0;
      }));
      outra.Commit();
    }
    EXPECT_EQ(esta.get(), k.resultado);
    outra.Rollback();
  }
}

// Each of two transactions holds a row the other then asks for. With lock
// time-outs, the one whose time runs out first ends with a conflict; with
// none, the engine finds the deadlock and ends one of them so. Either way
// exactly one ends in a conflict, and once it is rolled back the other goes
// on.
TEST_F(NaturezaErroTest, TwoTransactionsWaitingForEachOtherEndOneInAConflict) {
  struct Caso {
    const char* what;
    int lockTimeoutA, lockTimeoutB;
  };
  const Caso casos[] = {
      {"lock time-outs", 2, 60},
      {"no lock time-out: a deadlock", -1, -1},
  };
  const std::vector<Natureza> executou{Natureza::Outra};
  const std::vector<Natureza> conflito{Natureza::ConflitoBloqueio};
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.what);
    Connection a = Outra(k.lockTimeoutA);
    Connection b = Outra(k.lockTimeoutB);
    a.StartTransaction();
    b.StartTransaction();
    a.Execute("UPDATE TEMPRESAS SET CNOME = 'A' WHERE NCHAVE = 1");
    b.Execute("UPDATE TEMPRESAS SET CNOME = 'B' WHERE NCHAVE = 2");
    // The one that ends in a conflict lets go at once, as the dispatcher does.
    const auto pedir = [](Connection& c, const char* sql) {
      std::vector<Natureza> r = Executar(c, sql);
      if (r != std::vector<Natureza>{Natureza::Outra}) c.Rollback();
      return r;
    };
    auto deA =
        std::async(std::launch::async, [&] { return pedir(a, "UPDATE TEMPRESAS SET CNOME = 'A' WHERE NCHAVE = 2"); });
    auto deB =
        std::async(std::launch::async, [&] { return pedir(b, "UPDATE TEMPRESAS SET CNOME = 'B' WHERE NCHAVE = 1"); });
    const std::vector<Natureza> ra = deA.get();
    const std::vector<Natureza> rb = deB.get();
    EXPECT_TRUE((ra == conflito && rb == executou) || (ra == executou && rb == conflito));
    a.Rollback();
    b.Rollback();
  }
}

// Errors found by this layer before the engine is asked carry the engine's
// codes for the same fault, and so its kind.
TEST(NaturezaErroCodigosTest, ErrorsMadeHereTakeTheKindOfTheirCodes) {
  EXPECT_TRUE(DatabaseError("Tabela desconhecida.", -204).NomeIndefinido());
  EXPECT_TRUE(DatabaseError("Coluna desconhecida.", -206).NomeIndefinido());
  EXPECT_TRUE(Respostas(DatabaseError("Já existe uma transação aberta nesta conexão.")).empty());
}

// The embedded engine's refusal of a file another process holds comes as an
// I/O error of the "lock" operation followed by the code that says why;
// only that code makes the database in use (kvtserver's command line tells
// it apart from a file that is missing or damaged). A second process that
// meets it is run by the command-line tests.
TEST(NaturezaErroCodigosTest, OnlyTheCodeOfAFileHeldByAnotherEngineIsADatabaseInUse) {
  struct Caso {
    const char* what;
    long codigo;
    std::vector<Natureza> respostas;
  };
  const Caso casos[] = {
      {"held by another engine instance", isc_already_opened, {Natureza::BancoEmUso}},
      {"I/O error alone", isc_io_error, {}},
      {"file that does not open", isc_io_open_err, {}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.what);
    EXPECT_EQ(Respostas(DatabaseError("I/O error", -902, k.codigo)), k.respostas);
  }
}

class ServicoBancoTest : public kvt::teste::DatabaseTest {
 protected:
  kvt::teste::TestSchema Schema() const override { return DbTestSchema(); }
  bool WritesData() const override { return false; }
};

// The backup service writes the file and reports its work line by line.
TEST_F(ServicoBancoTest, BackupReportsItsLines) {
  const std::filesystem::path arquivo = kvt::teste::TestDatabases::Folder() / "servico_banco.fbk";
  std::vector<std::string> linhas;
  BackupPeloServico(kvt::teste::TestDatabases::ConfigFor(databaseFile()), arquivo.string(),
                    [&](std::string_view linha) { linhas.emplace_back(linha); });
  EXPECT_GT(std::filesystem::file_size(arquivo), 0u);
  ASSERT_FALSE(linhas.empty());
  bool nomeiaTabela = false;
  for (const std::string& l : linhas) nomeiaTabela = nomeiaTabela || l.find("TEMPRESAS") != std::string::npos;
  EXPECT_TRUE(nomeiaTabela) << linhas.front();
  std::filesystem::remove(arquivo);
}

TEST_F(ServicoBancoTest, BackupOfAMissingDatabaseRaisesTheEnginesError) {
  const std::filesystem::path pasta = kvt::teste::TestDatabases::Folder();
  ConnectionConfig inexistente = kvt::teste::TestDatabases::ConfigFor(pasta / "nao_existe.fdb");
  EXPECT_THROW(BackupPeloServico(inexistente, (pasta / "nao_existe.fbk").string()), DatabaseError);
  EXPECT_FALSE(std::filesystem::exists(pasta / "nao_existe.fbk"));
}

}  // namespace
}  // namespace kvt::core::db
