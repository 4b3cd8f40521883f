// Repeats an upgrade finds: every way a step lists them (a listing step, a
// step writing the listing table itself, a released step that deletes them)
// is listed with its table and counted in one sentence for the operator; an
// upgrade without repeats says nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/db/connection.h"
#include "core/progress/progresso.h"
#include "core/schema/atualizador.h"
#include "testing/log_teste.h"
#include "testing/test_database.h"

namespace kvt::core {
namespace {

// Finds a released step by part of its file name and takes the first match, so the part given must
// be specific enough. A step that was renamed or removed throws, and the test fails instead of
// running without it. The reference points into the list that SchemaScripts() returns.
const SchemaScript& PassoReal(std::string_view nome) {
  const std::vector<SchemaScript>& todos = SchemaScripts();
  const auto passo = std::find_if(todos.begin(), todos.end(), [nome](const SchemaScript& s) {
    return s.fileName.find(nome) != std::string_view::npos;
  });
  if (passo == todos.end()) throw std::runtime_error(std::string(nome));
  return *passo;
}

// A small schema with the real listing table and the real step that
// deletes repeated payment types, before and after the rows are written.
std::vector<SchemaScript> PassosAntesDasLinhas() {
  return {
      SchemaScripts().front(),  // the version table
      PassoReal("_trepetidos_atualizacao.sql"),
      PassoReal("_repetidos_atualizacao_tabela.sql"),
      {"00004_tnomes.sql", "CREATE TABLE TNOMES (CHAVE INTEGER NOT NULL, TNOME VARCHAR(40), PRIMARY KEY (CHAVE))"},
      {"00005_ttipos_pagamento_condicoes.sql",
       "CREATE TABLE TTIPOS_PAGAMENTO_CONDICOES (CHAVE INTEGER NOT NULL, NCHPARCELA_CONDICAO_PAGAMENTO INTEGER, "
       "NCHTIPO_PAGAMENTO INTEGER, LPADRAO SMALLINT, PRIMARY KEY (CHAVE))"},
  };
}

// Begins with the same steps as the first upgrade, so a second run on the same database finds them
// done and goes on from 00006.
std::vector<SchemaScript> TodosOsPassos() {
  std::vector<SchemaScript> passos = PassosAntesDasLinhas();
  // The first line names the table and the index the listing is for, and the query gives a value
  // and a key for each row. Rows with the same VALOR are the repeats: UPPER makes one value of Ana
  // and ANA.
  passos.push_back({"00006_nomes_repetidos.sql",
                    "-- repetidos: TNOMES INOMES_NOME\n"
                    "SELECT UPPER(TNOME) VALOR, CHAVE FROM TNOMES"});
  // The index is made only when nothing is listed under its name, since a unique index cannot be
  // created over repeated values and the upgrade would stop there. The statement is run as text
  // because a block cannot hold CREATE INDEX directly.
  passos.push_back({"00007_inomes_nome.sql",
                    "EXECUTE BLOCK AS BEGIN IF (NOT EXISTS (SELECT 1 FROM TREPETIDOS_ATUALIZACAO WHERE TINDICE = "
                    "'INOMES_NOME')) THEN EXECUTE STATEMENT 'CREATE UNIQUE INDEX INOMES_NOME ON TNOMES COMPUTED BY "
                    "(UPPER(TNOME))'; END"});
  // A step of the older kind, which writes the listing itself.
  passos.push_back({"00008_nomes_longos.sql",
                    "INSERT INTO TREPETIDOS_ATUALIZACAO (TTABELA, TINDICE, TVALOR, TCHAVES) SELECT 'TNOMES', "
                    "'INOMES_LONGO', TNOME, CAST(CHAVE AS VARCHAR(10)) FROM TNOMES WHERE CHAR_LENGTH(TNOME) > 4"});
  passos.push_back(PassoReal("_tipos_pagamento_condicao_repetidos.sql"));
  return passos;
}

class RepetidosAtualizacaoTest : public teste::DatabaseTest {
 protected:
  // The database starts empty, so its tables come from the steps handed to the upgrade.
  teste::TestSchema Schema() const override {
    return {"vazio", [](db::Connection&) {}};
  }
  ResultadoAtualizacao Atualizar(db::Connection& conexao, const std::vector<SchemaScript>& passos) {
    Progresso progresso;
    return AtualizarBancoDados(conexao, "e", progresso, passos);
  }
};

TEST_F(RepetidosAtualizacaoTest, EveryRepeatIsKeptOrListedBeforeItGoesAndTheOperatorIsToldOnce) {
  auto conexao = pool().Acquire();
  ASSERT_TRUE(Atualizar(*conexao, PassosAntesDasLinhas()).sucesso);
  // The rows go in between two upgrades, as in a database already in use, and are committed before
  // the second one starts. The inserts give no CHAVE; the results below count on keys numbered
  // from 1 in the order of insertion.
  conexao->StartTransaction();
  for (const char* nome : {"Ana", "ANA", "Bruno", "Carla"}) {
    conexao->Execute(std::string("INSERT INTO TNOMES (TNOME) VALUES ('") + nome + "')");
  }
  // Two names left NULL are not repeats of each other: neither may appear in the listing.
  conexao->Execute("INSERT INTO TNOMES (TNOME) VALUES (NULL)");
  conexao->Execute("INSERT INTO TNOMES (TNOME) VALUES (NULL)");
  // With instalment 1 these become keys 1 to 4. Type 1 is on keys 1, 2 and 4, so key 1 stays, 2
  // and 4 are deleted, and key 3 with type 2 is not touched.
  for (const int tipo : {1, 1, 2, 1}) {
    conexao->Execute(
        "INSERT INTO TTIPOS_PAGAMENTO_CONDICOES (NCHPARCELA_CONDICAO_PAGAMENTO, NCHTIPO_PAGAMENTO, "
        "LPADRAO) VALUES (1, " +
        std::to_string(tipo) + ", 0)");
  }
  conexao->Commit();

  // Made just before the second upgrade, so that only the lines written from here on are counted.
  teste::LinhasNovasDoLog log;
  const ResultadoAtualizacao r = Atualizar(*conexao, TodosOsPassos());
  ASSERT_TRUE(r.sucesso) << r.erro;

  // Ordering by CHAVE shows the rows in the order the steps wrote them. Ana and ANA share one row
  // with keys 1 and 2, while Bruno and Carla have a row each. The payment row names all three
  // keys, including the two deleted, because the listing is the only trace left of them.
  EXPECT_EQ(conexao->ScalarText("SELECT LIST(TTABELA || '|' || TINDICE || '|' || TVALOR || '|' || TCHAVES, '; ') "
                                "FROM (SELECT * FROM TREPETIDOS_ATUALIZACAO ORDER BY CHAVE)"),
            "TNOMES|INOMES_NOME|ANA|1, 2; TNOMES|INOMES_LONGO|Bruno|3; TNOMES|INOMES_LONGO|Carla|4; "
            "TTIPOS_PAGAMENTO_CONDICOES|ITIPOSPAGCOND_TIPO|1/1 (ficou a linha 1; as outras foram apagadas)|1, 2, 4");
  // The names stay, without the index they break; the copies of a payment type went.
  EXPECT_EQ(conexao->ScalarInteger("SELECT COUNT(*) FROM TNOMES"), 6);
  EXPECT_EQ(conexao->ScalarInteger("SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'INOMES_NOME'"), 0);
  EXPECT_EQ(
      conexao->ScalarText("SELECT LIST(CHAVE) FROM (SELECT CHAVE FROM TTIPOS_PAGAMENTO_CONDICOES ORDER BY CHAVE)"),
      "1,3");

  // The notice counts listed values, not rows of the table: Ana and ANA are 1 value, the two long
  // names are 2. Only the index whose step deletes rows carries the remark about which line
  // stayed.
  const std::string aviso =
      "A atualização do banco de dados encontrou linhas repetidas que as regras novas recusam: 1 valor em "
      "INOMES_NOME; 2 valores em INOMES_LONGO; 1 valor em ITIPOSPAGCOND_TIPO (ficou a primeira linha de cada valor; "
      "as outras foram apagadas). Estão listadas na tabela TREPETIDOS_ATUALIZACAO";
  // Only the beginning is compared, as the text may go on after the table's name. The log must
  // hold the sentence once, not once for each step or index.
  EXPECT_TRUE(r.avisoRepetidos.starts_with(aviso)) << r.avisoRepetidos;
  EXPECT_EQ(log.Contar(aviso), 1) << log.Todas();
}

// Ana and Bia differ in upper case, have three letters each, and no payment types are written, so
// none of the three kinds of step finds a row to list. With the listing empty, step 00007 creates
// the index it left out in the other test.
TEST_F(RepetidosAtualizacaoTest, AnUpgradeWithoutRepeatsSaysNothingAndGetsItsIndex) {
  auto conexao = pool().Acquire();
  ASSERT_TRUE(Atualizar(*conexao, PassosAntesDasLinhas()).sucesso);
  conexao->StartTransaction();
  conexao->Execute("INSERT INTO TNOMES (TNOME) VALUES ('Ana')");
  conexao->Execute("INSERT INTO TNOMES (TNOME) VALUES ('Bia')");
  conexao->Commit();

  teste::LinhasNovasDoLog log;
  const ResultadoAtualizacao r = Atualizar(*conexao, TodosOsPassos());
  ASSERT_TRUE(r.sucesso) << r.erro;
  EXPECT_TRUE(r.repetidos.empty());
  EXPECT_EQ(r.avisoRepetidos, "");
  EXPECT_EQ(log.Contar("linhas repetidas"), 0) << log.Todas();
  EXPECT_EQ(conexao->ScalarInteger("SELECT COUNT(*) FROM TREPETIDOS_ATUALIZACAO"), 0);
  EXPECT_EQ(conexao->ScalarInteger("SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'INOMES_NOME'"), 1);
}

}  // namespace
}  // namespace kvt::core
