/*
 * Runs AtualizarBancoDados against a database with no tables and checks the version reached, the
 * rows it records, the error text and what a failed run leaves behind. A script's place in the
 * list is its version, so a test picks its target by passing the first scripts of SchemaScripts(),
 * with its own added after them. The version lives in the rows of TCONTROLE_ATUALIZACAO, so a
 * second run on the same connection starts where the first one stopped. The last test checks, with
 * no database, the text helpers that find a created table's name and write its key trigger.
 */
#include <gtest/gtest.h>

#include "core/db/connection.h"
#include "core/progress/progresso.h"
#include "core/schema/atualizador.h"
#include "testing/espera.h"
#include "testing/linhas_teste.h"
#include "testing/log_teste.h"
#include "testing/test_database.h"

namespace kvt::core {
namespace {

class AtualizadorTest : public teste::DatabaseTest {
 protected:
  teste::TestSchema Schema() const override {
    // The setup creates nothing, so the first upgrade in a test starts from version 0.
    return {"vazio", [](db::Connection&) {}};
  }
};

TEST_F(AtualizadorTest, EmptyDatabaseIsBuiltAndAnUpToDateOneLeftAlone) {
  auto conexao = pool().Acquire();
  Progresso progresso;
  const ResultadoAtualizacao r = AtualizarBancoDados(*conexao, "estacao-teste", progresso);
  ASSERT_TRUE(r.sucesso) << r.erro;
  EXPECT_EQ(r.versaoInicial, 0);
  EXPECT_EQ(r.versaoFinal, static_cast<int>(SchemaScripts().size()));
  EXPECT_EQ(progresso.Estado().texto, "Atualização concluída.");
  EXPECT_EQ(progresso.Estado().posicao, r.versaoFinal);

  // The first version row records 0 to 1; generator and trigger exist.
  const db::RowSet primeira = conexao->Query(
      "SELECT NVERSAOANTERIOR, NVERSAOAPLICADA, TESTACAO FROM TCONTROLE_ATUALIZACAO WHERE NVERSAOAPLICADA = 1");
  ASSERT_EQ(primeira.RecordCount(), 1u);
  EXPECT_EQ(primeira.AsInteger(0, 0), 0);
  EXPECT_EQ(primeira.AsText(0, 2), "estacao-teste");
  EXPECT_EQ(
      conexao->ScalarInteger("SELECT COUNT(*) FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = 'GNCONTROLE_ATUALIZACAO'"),
      1);
  EXPECT_EQ(conexao->ScalarInteger("SELECT COUNT(*) FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = 'TGUSUARIOS'"), 1);
  // The built-in users: the master user keyed by the generator, the service account -1.
  EXPECT_EQ(conexao->ScalarText("SELECT TDESCRICAO FROM TUSUARIOS WHERE CHAVE = 1"), "Tolvin");
  EXPECT_EQ(conexao->ScalarText("SELECT TDESCRICAO FROM TUSUARIOS WHERE CHAVE = -1"), "Volmar");

  // A fresh Progresso, so an untouched versao of 0 can be told from what the first run left.
  Progresso segunda;
  const ResultadoAtualizacao r2 = AtualizarBancoDados(*conexao, "outra", segunda);
  EXPECT_TRUE(r2.sucesso);
  EXPECT_EQ(r2.versaoInicial, r.versaoFinal);
  EXPECT_FALSE(segunda.Estado().ativo);
  EXPECT_EQ(segunda.Estado().versao, 0u);  // no progress was shown
  // One row stands for one applied script, so a count equal to the final version shows that the
  // second run added none.
  EXPECT_EQ(conexao->ScalarInteger("SELECT COUNT(*) FROM TCONTROLE_ATUALIZACAO"), r.versaoFinal);
}

TEST_F(AtualizadorTest, AFailedScriptLeavesTheLastWholeOneAndIsRetriedFirst) {
  auto conexao = pool().Acquire();
  // Two real scripts come first, so the broken one is number 3 and a failure must leave version 2.
  std::vector<SchemaScript> scripts(SchemaScripts().begin(), SchemaScripts().begin() + 2);
  // The column's type does not exist, so the engine refuses the whole statement.
  scripts.push_back({"00003_quebrado.sql", "CREATE TABLE TQUEBRADA (CHAVE INTEGER NOT NULL, X TIPO_QUE_NAO_EXISTE)"});
  Progresso progresso;
  const ResultadoAtualizacao r = AtualizarBancoDados(*conexao, "e", progresso, scripts);
  EXPECT_FALSE(r.sucesso);
  EXPECT_EQ(r.versaoFinal, 2);
  EXPECT_NE(r.erro.find("Ocorreu um erro ao atualizar o banco de dados (3): "), std::string::npos);
  EXPECT_NE(r.erro.find("\r\n\r\nQuery executada:\r\nCREATE TABLE TQUEBRADA"), std::string::npos);
  EXPECT_EQ(VersaoBancoDados(*conexao), 2);
  // The generator that goes with a new table must not outlive the table's failure, or the retry
  // would find its name taken.
  EXPECT_EQ(conexao->ScalarInteger("SELECT COUNT(*) FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = 'GNQUEBRADA'"), 0);
  EXPECT_FALSE(AtualizandoBD());

  // Index 2 is script 3: the retry starts from version 2 and runs just this one.
  scripts[2].sql = "CREATE TABLE TQUEBRADA (CHAVE INTEGER NOT NULL, PRIMARY KEY (CHAVE))";
  const ResultadoAtualizacao r2 = AtualizarBancoDados(*conexao, "e", progresso, scripts);
  EXPECT_TRUE(r2.sucesso) << r2.erro;
  EXPECT_EQ(r2.versaoInicial, 2);
  // The NULL key is accepted because the trigger made with the table fills it before the insert; a
  // new generator gives 1.
  conexao->Execute("INSERT INTO TQUEBRADA (CHAVE) VALUES (NULL)");
  EXPECT_EQ(conexao->ScalarInteger("SELECT CHAVE FROM TQUEBRADA"), 1);
}

// A seed step's records go in with its version row, all or none: a record
// the statement refuses leaves no record and no version, and the step runs
// whole once mended.
TEST_F(AtualizadorTest, ASeedStepCommitsEveryRecordWithItsVersionOrNone) {
  auto conexao = pool().Acquire();
  std::vector<SchemaScript> scripts(SchemaScripts().begin(), SchemaScripts().begin() + 2);
  scripts.push_back({"00003_tsementes.sql",
                     "CREATE TABLE TSEMENTES (CHAVE INTEGER NOT NULL, TCODIGO VARCHAR(4) NOT NULL, "
                     "TDESCRICAO VARCHAR(20), PRIMARY KEY (CHAVE))"});
  // The cast to 10 characters is wider than the 4 of TCODIGO, so a long code gets past the
  // parameter and is refused by the column itself.
  const std::string sql =
      "INSERT INTO TSEMENTES (TCODIGO, TDESCRICAO) VALUES (CAST(:CODIGO AS VARCHAR(10)), UPPER(CAST(:DESCRICAO AS "
      "VARCHAR(20))))";
  // The first record is valid and the second has a code of 5 characters, so a count of 0 proves
  // that the record already inserted was undone too.
  const std::string ruim = "codigo;descricao\n1;um\n12345;longo demais\n";
  scripts.push_back({"00004_semente_tsementes.sql", sql, ruim});
  Progresso progresso;
  const ResultadoAtualizacao r = AtualizarBancoDados(*conexao, "e", progresso, scripts);
  EXPECT_FALSE(r.sucesso);
  // Script 3, which creates the table, stays applied; the failed seed step takes back its own work
  // alone.
  EXPECT_EQ(VersaoBancoDados(*conexao), 3);
  EXPECT_EQ(conexao->ScalarInteger("SELECT COUNT(*) FROM TSEMENTES"), 0);

  // The quoted field holds the separator and must stay one value; the accent checks that UPPER
  // works on the text as characters.
  const std::string bom = "codigo;descricao\n1;\"um; dois\"\n2;três\n";
  scripts[3].csv = bom;
  const ResultadoAtualizacao r2 = AtualizarBancoDados(*conexao, "e", progresso, scripts);
  ASSERT_TRUE(r2.sucesso) << r2.erro;
  EXPECT_EQ(VersaoBancoDados(*conexao), 4);
  EXPECT_EQ(conexao->ScalarText("SELECT TDESCRICAO FROM TSEMENTES WHERE TCODIGO = '1'"), "UM; DOIS");
  EXPECT_EQ(conexao->ScalarText("SELECT TDESCRICAO FROM TSEMENTES WHERE TCODIGO = '2'"), "TRÊS");
}

TEST_F(AtualizadorTest, ADatabaseWithScriptsThisBinaryDoesNotKnowIsRefused) {
  auto conexao = pool().Acquire();
  Progresso progresso;
  const std::vector<SchemaScript> tres(SchemaScripts().begin(), SchemaScripts().begin() + 3);
  ASSERT_TRUE(AtualizarBancoDados(*conexao, "nova", progresso, tres).sucesso);

  // Stands for an older binary: it knows 2 scripts while the database is at 3.
  const std::vector<SchemaScript> dois(tres.begin(), tres.begin() + 2);
  const ResultadoAtualizacao r = AtualizarBancoDados(*conexao, "antiga", progresso, dois);
  EXPECT_FALSE(r.sucesso);
  EXPECT_EQ(r.erro,
            "O banco de dados está na versão 3, mais nova que a deste servidor (2): atualize o servidor antes de "
            "iniciá-lo.");
  EXPECT_EQ(VersaoBancoDados(*conexao), 3);
}

TEST_F(AtualizadorTest, AnUpgradeWaitsForAnotherServerUpgradingAndDoesNotRepeatItsScripts) {
  const std::vector<SchemaScript> todos(SchemaScripts().begin(), SchemaScripts().begin() + 3);
  const std::vector<SchemaScript> dois(todos.begin(), todos.begin() + 2);
  auto conexao = pool().Acquire();
  Progresso progresso;
  ASSERT_TRUE(AtualizarBancoDados(*conexao, "primeira", progresso, dois).sucesso);

  // Another server holds the upgrade's lock and applies script 3 meanwhile.
  auto outro = pool().Acquire();
  outro->StartTransaction();
  // WITH LOCK keeps the row locked until this transaction ends, which holds the upgrade below at
  // its wait.
  outro->Query("SELECT CHAVE FROM TTRAVA_ATUALIZACAO WHERE CHAVE = 1 WITH LOCK");

  const teste::LinhasNovasDoLog log;
  ResultadoAtualizacao r;
  // Left early, the test lets the lock go before it waits for the upgrade.
  teste::LinhasTeste esta([&] { outro->Rollback(); });
  esta.Iniciar([&] {
    Progresso p;
    r = AtualizarBancoDados(*conexao, "segunda", p, todos);
  });
  // The result is kept and asserted after the join, so that a timeout still releases the lock and
  // ends the thread first.
  const bool esperou =
      teste::EsperarAte([&] { return log.Contar("Outro servidor está atualizando o banco de dados") > 0; });
  {
    auto terceira = pool().Acquire();
    // The lock is the other server's: only the lines it would write are written here.
    terceira->Execute(std::string(todos[2].sql));
    // The script and its version row must be in place before the rollback frees the waiting
    // upgrade.
    terceira->Execute(
        "INSERT INTO TCONTROLE_ATUALIZACAO (CHAVE, TESTACAO, NVERSAOANTERIOR, NVERSAOAPLICADA) VALUES (100, 'outro', "
        "2, "
        "3)");
  }
  outro->Rollback();
  // The thread writes r, so it may be read only after this join.
  esta.Juntar();
  ASSERT_TRUE(esperou) << log.Todas();
  EXPECT_TRUE(r.sucesso) << r.erro;
  // Starting at 3 and not 2 shows that the version was read after the wait for the lock.
  EXPECT_EQ(r.versaoInicial, 3);
  EXPECT_EQ(outro->ScalarInteger("SELECT COUNT(*) FROM TCONTROLE_ATUALIZACAO WHERE NVERSAOAPLICADA = 3"), 1);
}

TEST(TabelaCriadaPorTest, OnlyAStatementThatStartsWithCreateTable) {
  EXPECT_EQ(TabelaCriadaPor("CREATE TABLE TBAIRROS (CHAVE INTEGER)"), "TBAIRROS");
  EXPECT_EQ(TabelaCriadaPor("  create table tbairros(CHAVE INTEGER)"), "TBAIRROS");
  // The words inside a literal do not count, as the statement starts with ALTER.
  EXPECT_EQ(TabelaCriadaPor("ALTER TABLE X ADD Y VARCHAR(10) DEFAULT 'CREATE TABLE Z ('"), "");
  EXPECT_EQ(TabelaCriadaPor("CREATE TABLE"), "");
  // The trigger fills a key only when it is null, so a row inserted with its own key, such as -1,
  // keeps it.
  EXPECT_EQ(SQLCriarTrigger("TGBAIRROS", "GNBAIRROS", "TBAIRROS"),
            "CREATE TRIGGER TGBAIRROS FOR TBAIRROS ACTIVE BEFORE INSERT POSITION 0 AS BEGIN  If (New.Chave Is Null) "
            "Then NEW.CHAVE = GEN_ID(GNBAIRROS, 1); END");
}

}  // namespace
}  // namespace kvt::core
