/*
 * Checks the generic insert, update and delete of table rows, and the audit trail they leave,
 * against a real database. A write arrives as a JSON delta that names a server class and its
 * fields; it is checked, executed and audited under the context's user. Row objects opened with
 * AbrirTabela are held to the same rules when they save. The tests compare row counts and audit
 * entries before and after, because a refused or undone write must leave neither. Several expect
 * exact audit counts, so they rely on starting with an empty trail.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <tuple>
#include <vector>

#include "core/db/transaction_scope.h"
#include "core/enums/tipos_cadastro.h"
#include "core/errors/excecoes_web_service.h"
#include "core/security/criptografia.h"
#include "core/system_tables/usuario.h"
#include "core/tables/escrita_generica.h"
#include "core/tables/registro_tabelas.h"
#include "testing/banco_real.h"
#include "testing/contexto.h"

namespace kvt::core {
namespace {

using nlohmann::ordered_json;

// Builds the delta for a user: a two-element array with the class in the first and the fields in
// the second, each field an array whose first item is the value. The ordered JSON type matters,
// because the audit test expects the details in the order in which the fields are added here.
ordered_json DeltaUsuario(const std::string& nome, int chave = 0) {
  ordered_json campos = ordered_json::object();
  // Key 0 becomes a JSON null, which asks the server to take a key from the generator. Any other
  // key is sent as text, so 50 travels as "50".
  campos["CHAVE"] = ordered_json::array({chave == 0 ? ordered_json(nullptr) : ordered_json(std::to_string(chave)), 0, 0});
  campos["TDESCRICAO"] = ordered_json::array({nome, 1, 20});
  campos["LATIVO"] = ordered_json::array({"T", 1, 1});
  return ordered_json::array({ordered_json{{"ClasseServidor", "TBD_Usuario"}}, campos});
}

class EscritaGenericaTest : public teste::TesteBancoReal {
 protected:
  // The caller for the writes made through ctx(). Being the master it may write the users' table,
  // and its key and address are what the audit checks expect.
  UsuarioServidor Usuario() const override { return {TBD_Usuario::kChaveMestre, "Tolvin", "10.0.0.7", "sessao-1"}; }
  std::int64_t Contar(const std::string& sql) { return ctx().Conexao().ScalarInteger(sql); }
};

TEST_F(EscritaGenericaTest, InsertTakesTheGeneratorKeyAndAuditsWithoutSecrets) {
  const int chave = InserirDados(ctx(), DeltaUsuario("ana"));
  // Key 1 or below would mean that the generator had not moved past the rows already there.
  ASSERT_GT(chave, 1);
  db::Connection& c = ctx().Conexao();
  // The access key is never written this way (the password method sets it).
  ordered_json comChave = DeltaUsuario("ana2");
  comChave[1]["TCHAVEACESSO"] = ordered_json::array({TCriptografia().Criptografar("senha-ana"), 1, 255});
  EXPECT_THROW(InserirDados(ctx(), comChave), TExcecoesWebService);
  // The refusal covers the whole delta: the valid name and active flag sent along with the access
  // key are not written either.
  EXPECT_EQ(c.ScalarInteger("SELECT COUNT(*) FROM TUSUARIOS WHERE TDESCRICAO = 'ana2'"), 0);

  const db::RowSet audit = c.Query(
      "SELECT NCHUSUARIO, TESTACAO, NTIPOLOG, TDESCRICAO, TTABELA, NCHAVETABELA, CHAVE FROM TAUDITORIAGERAL");
  // One entry for two attempts, so the refused insert left no audit behind.
  ASSERT_EQ(audit.RecordCount(), 1u);
  EXPECT_EQ(audit.AsInteger(0, 0), TBD_Usuario::kChaveMestre);
  EXPECT_EQ(audit.AsText(0, 1), "10.0.0.7");
  EXPECT_EQ(audit.AsInteger(0, 2), laInsercao);
  EXPECT_EQ(audit.AsText(0, 3), "Inserção na tabela - TUSUARIOS");
  EXPECT_EQ(audit.AsInteger(0, 5), chave);
  // Sorted by the details' own key, which gives the order in which they were written.
  const std::string detalhes = "SELECT TDESCRICAO FROM TDETALHES_AUDITORIA ORDER BY CHAVE";
  const db::RowSet campos = c.Query(detalhes);
  std::vector<std::string> nomes;
  for (std::size_t r = 0; r < campos.RecordCount(); ++r) nomes.push_back(campos.AsText(r, 0));
  // The name is written with the forms it is compared by, and the name they come from.
  EXPECT_EQ(nomes, (std::vector<std::string>{"CHAVE", "TDESCRICAO", "LATIVO", "TNOME_NORMAL", "TNOME_ESQUELETO",
                                             "TNOME_NORMAL_DE"}));
}

TEST_F(EscritaGenericaTest, AClientKeyIsKeptAndTheGeneratorMovesPastIt) {
  // The second insert is the real check: if the generator had not followed the client's key, it
  // could later hand out 50 again and collide.
  EXPECT_EQ(InserirDados(ctx(), DeltaUsuario("bia", 50)), 50);
  EXPECT_EQ(InserirDados(ctx(), DeltaUsuario("caio")), 51);
}

TEST_F(EscritaGenericaTest, UpdatesAnswerWhetherARowChanged) {
  const int chave = InserirDados(ctx(), DeltaUsuario("dani"));
  ordered_json delta = ordered_json::array(
      {ordered_json{{"ClasseServidor", "TBD_Usuario"}}, ordered_json{{"LATIVO", ordered_json::array({"F", 1, 1})}}});
  // True because the row exists and was changed; the caller tells a missing row apart by the
  // return value and not by an exception.
  EXPECT_TRUE(AtualizarDados(ctx(), chave, delta));
  EXPECT_EQ(ctx().Conexao().ScalarText("SELECT LATIVO FROM TUSUARIOS WHERE CHAVE = " + std::to_string(chave)), "F");
  const auto auditorias = Contar("SELECT COUNT(*) FROM TAUDITORIAGERAL");
  EXPECT_FALSE(AtualizarDados(ctx(), 9999, delta));  // no such row
  // An update that matched no row has nothing to record, so the trail must not grow.
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM TAUDITORIAGERAL"), auditorias);
  // With no fields there is nothing to write, and that counts as success, not as a missing row.
  EXPECT_TRUE(AtualizarDados(ctx(), chave, ordered_json::array({ordered_json{{"ClasseServidor", "TBD_Usuario"}},
                                                                 ordered_json::object()})));

  // An empty access key keeps the stored one.
  const std::string antes = ctx().Conexao().ScalarText("SELECT TCHAVEACESSO FROM TUSUARIOS WHERE CHAVE = " + std::to_string(chave));
  // Unlike the encrypted key refused on insert, an empty value is accepted and ignored, so a
  // client may send the field back blank.
  ordered_json vazio = ordered_json::array({ordered_json{{"ClasseServidor", "TBD_Usuario"}},
                                            ordered_json{{"TCHAVEACESSO", ordered_json::array({"", 1, 255})}}});
  EXPECT_TRUE(AtualizarDados(ctx(), chave, vazio));
  EXPECT_EQ(ctx().Conexao().ScalarText("SELECT TCHAVEACESSO FROM TUSUARIOS WHERE CHAVE = " + std::to_string(chave)), antes);
}

TEST_F(EscritaGenericaTest, BadDeltasWriteNothing) {
  const auto usuarios = Contar("SELECT COUNT(*) FROM TUSUARIOS");
  ordered_json desconhecido = DeltaUsuario("eva");
  // A single unknown column refuses the delta, although its other fields are valid.
  desconhecido[1]["TNAO_EXISTE"] = ordered_json::array({"x", 1, 10});
  EXPECT_THROW(InserirDados(ctx(), desconhecido), TExcecoesWebService);
  ordered_json injecao = DeltaUsuario("eva");
  // Column names become part of the SQL text and cannot be bound as parameters the way values are.
  // A name that is not a column of the table must be refused before any statement is built from
  // it.
  injecao[1]["TDESCRICAO) VALUES ('x'); --"] = ordered_json::array({"x", 1, 10});
  EXPECT_THROW(InserirDados(ctx(), injecao), TExcecoesWebService);
  // The audit tables are closed to generic writes: the header refuses an insert and, below, the
  // details refuse a delete, both by an exception and not by a false result.
  ordered_json auditoria = ordered_json::array({ordered_json{{"ClasseServidor", "TBD_Auditoria"}},
                                                ordered_json{{"NTIPOLOG", ordered_json::array({"2", 0, 0})}}});
  EXPECT_THROW(InserirDados(ctx(), auditoria), TExcecoesWebService);
  EXPECT_THROW(ExcluirDados(ctx(), "TBD_DetalhesAuditoria", 1, false), TExcecoesWebService);
  // Without a class the server cannot tell which table is meant, so it throws even though there
  // are no fields to write.
  ordered_json semClasse = ordered_json::array({ordered_json::object(), ordered_json::object()});
  EXPECT_THROW(InserirDados(ctx(), semClasse), TExcecoesWebService);
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM TUSUARIOS"), usuarios);
  // Covers all the refusals above at once: none of them may leave an audit entry for a write that
  // did not happen.
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM TAUDITORIAGERAL"), 0);
}

TEST_F(EscritaGenericaTest, AWriteAndItsAuditRollBackTogether) {
  {
    // The insert has to join this outer transaction. If it or its audit committed separately, one
    // of the two rows would survive the rollback.
    db::TransactionScope externa(ctx().Conexao());
    // A key is returned although the row is later undone, so a caller may rely on it only after
    // the outer transaction has committed.
    EXPECT_GT(InserirDados(ctx(), DeltaUsuario("fabi")), 0);
    externa.Rollback();
  }
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM TUSUARIOS WHERE TDESCRICAO = 'fabi'"), 0);
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM TAUDITORIAGERAL"), 0);
}

TEST_F(EscritaGenericaTest, DeletesCheckTheRowsThatReferToTheRecord) {
  const int chave = InserirDados(ctx(), DeltaUsuario("gabi"));
  // The audit header of gabi's own entry refers to gabi.
  GravarAuditoriaGeral(ctx(), chave, "10.0.0.8", laAcessoSistema, "", 0, "entrou", nullptr);
  // The last argument is the key that dependent rows should be moved to; 0 names none, so a single
  // referring row is enough to answer false.
  EXPECT_FALSE(ControlarExclusaoRelacionados(ctx(), "TUSUARIOS", chave, false, 0));
  EXPECT_FALSE(ExcluirDados(ctx(), "TBD_Usuario", chave, true));
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM TUSUARIOS WHERE CHAVE = " + std::to_string(chave)), 1);

  // The audit trail is never moved to another user.
  EXPECT_THROW(ControlarExclusaoRelacionados(ctx(), "TUSUARIOS", chave, false, TBD_Usuario::kChaveMestre),
               TExcecoesWebService);
  // The refused move left the entry with its own user.
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM TAUDITORIAGERAL WHERE NCHUSUARIO = " + std::to_string(chave)), 1);

  // The insert of hugo is audited too, but under the master as caller. No audit header refers to
  // hugo as its user, so the delete is allowed.
  const int semAuditoria = InserirDados(ctx(), DeltaUsuario("hugo"));
  EXPECT_TRUE(ControlarExclusaoRelacionados(ctx(), "TUSUARIOS", semAuditoria, false, 0));
  EXPECT_TRUE(ExcluirDados(ctx(), "TBD_Usuario", semAuditoria, false));
  // Exactly one deletion entry: hugo's. The blocked delete of gabi recorded nothing.
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM TAUDITORIAGERAL WHERE NTIPOLOG = 4"), 1);
  EXPECT_FALSE(ExcluirDados(ctx(), "TBD_Usuario", semAuditoria, false));  // already gone
}

// However many fields a write has and however long their values, the audit
// holds every one of them, in order, under its one header.
TEST_F(EscritaGenericaTest, AuditsOfManyOrLongValuesKeepEveryDetailInOrder) {
  struct Caso {
    int campos;
    std::size_t bytesPorValor;
  };
  // No fields gives a header without details. The second case has many short values, the third 5 x
  // 20000 = 100000 bytes of values because field 1 is NULL, and the last has single values of
  // 40000 bytes. Together they cover both the number of details and the size of each one.
  const Caso casos[] = {{0, 0}, {95, 3}, {6, 20000}, {3, 40000}};
  int tabela = 0;
  for (const Caso& caso : casos) {
    Parametros p;
    for (int i = 0; i < caso.campos; ++i) {
      const std::string nome = "C" + std::to_string(i);
      if (i == 1) {
        // Gives the parameter a text type first and then clears it, so the audit receives a NULL
        // and not an empty text.
        p.ParamByName(nome).SetText("").Clear();  // NULL
      } else {
        // Neighbouring fields get different letters, so two values that changed places would not
        // compare equal.
        p.ParamByName(nome).SetText(std::string(caso.bytesPorValor, static_cast<char>('a' + i % 26)));
      }
    }
    // The header's own text grows with the case as well, up to 80000 bytes in the last one.
    const std::string detalhes(caso.bytesPorValor * 2, 'S');
    // The counter gives each case its own record key, which is what the query below uses to find
    // this header and no other.
    GravarAuditoriaGeral(ctx(), TBD_Usuario::kChaveMestre, "10.0.0.9", laInsercao, "TCASO", ++tabela, detalhes, &p);
    const std::string onde =
        " FROM TAUDITORIAGERAL WHERE TTABELA = 'TCASO' AND NCHAVETABELA = " + std::to_string(tabela);
    ASSERT_EQ(Contar("SELECT COUNT(*)" + onde), 1) << caso.campos;
    const db::RowSet cabecalho = ctx().Conexao().Query("SELECT CHAVE, MDETALHES" + onde);
    EXPECT_EQ(cabecalho.AsText(0, 1), detalhes);
    const db::RowSet linhas = ctx().Conexao().Query(
        "SELECT TDESCRICAO, MVALOR FROM TDETALHES_AUDITORIA WHERE NCHAUDITORIAGERAL = " +
        std::to_string(cabecalho.AsInteger(0, 0)) + " ORDER BY CHAVE");
    // A lost or doubled detail shows here, and the assertion protects the indexing in the loop.
    ASSERT_EQ(linhas.RecordCount(), static_cast<std::size_t>(caso.campos));
    for (int i = 0; i < caso.campos; ++i) {
      const auto r = static_cast<std::size_t>(i);
      EXPECT_EQ(linhas.AsText(r, 0), p[r].name);
      // True for field 1 alone, so a NULL must not come back as empty text, nor an ordinary value
      // as NULL.
      EXPECT_EQ(linhas.IsNull(r, 1), i == 1);
      if (i != 1) {
        EXPECT_EQ(linhas.AsText(r, 1), p[r].value.Text()) << caso.campos << " " << i;
      }
    }
  }
}

TEST_F(EscritaGenericaTest, NoCallerNoAudit) {
  // A second context from the same pool with no user set, to stand for server work that runs on
  // nobody's behalf.
  auto anonimo = teste::ContextoDoPool(pool());
  // (A business table: stored report scripts are reserved like the rights.)
  const ordered_json conta = ordered_json::array({ordered_json{{"ClasseServidor", "TBD_ContasEMail"}},
                                                  ordered_json{{"TDESCRICAO", ordered_json::array({"ivo", 1, 40})}}});
  // The write itself succeeds; with no caller to name, it is simply not audited, as the count at
  // the end shows.
  EXPECT_GT(InserirDados(*anonimo, conta), 0);
  // A write without a caller is no master's: reserved tables refuse it.
  const ordered_json script = ordered_json::array({ordered_json{{"ClasseServidor", "TBD_ScriptSQL"}},
                                                   ordered_json{{"TDESCRICAO", ordered_json::array({"ivo", 1, 80})}}});
  EXPECT_THROW(InserirDados(*anonimo, script), TExcecoesWebService);
  // Nor may a write without a caller touch the users' table.
  EXPECT_THROW(InserirDados(*anonimo, DeltaUsuario("ivo")), TExcecoesWebService);
  // Ends the context without a caller before the results are read through the fixture's own
  // connection.
  anonimo.reset();
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM TAUDITORIAGERAL"), 0);
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM TUSUARIOS WHERE TDESCRICAO = 'ivo'"), 0);
}

// A new row object reads nothing yet has the fields a read row has; the
// rows it saves take their keys from the generator, and each insert and
// update is audited with its own row's key, in the values and in the text.
TEST_F(EscritaGenericaTest, RowObjectsWriteEachRowUnderItsOwnKey) {
  // Key 0 opens an object for a new row. Its fields must match those of a loaded row, so that code
  // can fill it without first reading anything.
  const auto novo = AbrirTabela<TBD_Usuario>(ctx(), 0);
  const auto lido = AbrirTabela<TBD_Usuario>(ctx(), TBD_Usuario::kChaveMestre);
  EXPECT_TRUE(novo->Inserindo());
  ASSERT_EQ(novo->CDS().FieldCount(), lido->CDS().FieldCount());
  for (std::size_t f = 0; f < lido->CDS().FieldCount(); ++f) {
    const db::FieldDef& a = lido->CDS().Field(f);
    const db::FieldDef& b = novo->CDS().Field(f);
    // Compares name, type, size and scale as one tuple, so the fields must also come in the same
    // order.
    EXPECT_EQ(std::tie(a.name, a.type, a.size, a.scale), std::tie(b.name, b.type, b.size, b.scale)) << a.name;
  }

  const std::vector<std::string> nomes = {"kai", "lia", "mel"};
  std::vector<int> chaves;
  for (const std::string& nome : nomes) {
    // A new object for each row, because a saved one switches to editing and a second save would
    // update the row it has just inserted.
    auto obj = AbrirTabela<TBD_Usuario>(ctx(), 0);
    obj->SetDescricao(nome);
    obj->SetAtivo(true);
    ASSERT_TRUE(obj->Gravar()) << nome;
    // All three ways of asking for the key agree after an insert, so a caller can go on with the
    // object without reopening it.
    EXPECT_EQ(obj->NovaChave(), obj->UltimaChaveInserida());
    EXPECT_EQ(obj->Chave(), obj->UltimaChaveInserida());
    chaves.push_back(obj->UltimaChaveInserida());
  }
  // Rising keys show that each save drew its own value from the generator.
  EXPECT_LT(chaves[0], chaves[1]);
  EXPECT_LT(chaves[1], chaves[2]);
  for (std::size_t i = 0; i < nomes.size(); ++i) {
    auto obj = AbrirTabela<TBD_Usuario>(ctx(), chaves[i]);
    obj->SetDescricao(nomes[i] + "2");
    ASSERT_TRUE(obj->Gravar()) << nomes[i];
  }
  db::Connection& c = ctx().Conexao();
  for (std::size_t i = 0; i < nomes.size(); ++i) {
    const std::string chave = std::to_string(chaves[i]);
    EXPECT_EQ(AbrirTabela<TBD_Usuario>(ctx(), chaves[i])->Descricao(), nomes[i] + "2");
    const std::string auditoria = " FROM TAUDITORIAGERAL A WHERE A.NCHAVETABELA = " + chave + " AND A.NTIPOLOG = ";
    // No key was set on the object, yet the audited CHAVE detail holds the generated one. The
    // inner query yields a single header because each of these rows was inserted once.
    EXPECT_EQ(c.ScalarText("SELECT D.MVALOR FROM TDETALHES_AUDITORIA D WHERE D.TDESCRICAO = 'CHAVE' AND "
                           "D.NCHAUDITORIAGERAL = (SELECT A.CHAVE" +
                           auditoria + std::to_string(laInsercao) + ")"),
              chave);
    // The statement names just the changed description and the three forms derived from it; LATIVO
    // was loaded but not touched and is left out. Values appear as parameter names while the key
    // is written out, so the text must be made anew for each row: reusing one would audit it under
    // another row's key.
    EXPECT_EQ(c.ScalarText("SELECT A.MDETALHES" + auditoria + std::to_string(laAlteracao)),
              "UPDATE TUSUARIOS SET TDESCRICAO = :TDESCRICAO,TNOME_NORMAL = :TNOME_NORMAL,TNOME_ESQUELETO = "
              ":TNOME_ESQUELETO,TNOME_NORMAL_DE = :TNOME_NORMAL_DE WHERE CHAVE = " +
                  chave);
  }
}

TEST_F(EscritaGenericaTest, RowObjectSavesThroughTheGenericWrites) {
  auto novo = AbrirTabela<TBD_Usuario>(ctx(), 0);
  novo->SetDescricao("julia");
  novo->SetAtivo(true);
  novo->SetPodeOperarCaixa(true);
  ASSERT_TRUE(novo->Gravar());
  const int chave = novo->UltimaChaveInserida();
  // A successful insert turns the object from inserting to editing, so a further save would update
  // this row.
  EXPECT_TRUE(novo->Editando());
  EXPECT_EQ(novo->Chave(), chave);
  EXPECT_TRUE(novo->PodeOperarCaixa());

  // Reopened by key, so that the change starts from what the database holds and not from the first
  // object's memory.
  auto existente = AbrirTabela<TBD_Usuario>(ctx(), chave);
  existente->SetDescricao("julia2");
  EXPECT_TRUE(existente->Gravar());
  EXPECT_EQ(AbrirTabela<TBD_Usuario>(ctx(), chave)->Descricao(), "julia2");

  // The service account is never listed, so it cannot be loaded for editing.
  EXPECT_TRUE(AbrirTabela<TBD_Usuario>(ctx(), TBD_Usuario::kChaveServico)->Inserindo());

  // Server code saving an access key meets the same refusal as a client.
  auto comChave = AbrirTabela<TBD_Usuario>(ctx(), chave);
  comChave->SetChaveAcesso(TCriptografia().Criptografar("x"));
  // The refusal comes on saving; setting the value on the object raises nothing.
  EXPECT_THROW(comChave->Gravar(), TExcecoesWebService);
  EXPECT_EQ(
      Contar("SELECT COUNT(*) FROM TUSUARIOS WHERE TCHAVEACESSO IS NOT NULL AND CHAVE = " + std::to_string(chave)), 0);

  // Opened anew because comChave still carries the refused access key.
  auto apagar = AbrirTabela<TBD_Usuario>(ctx(), chave);
  EXPECT_TRUE(apagar->Excluir());
  // The object remembers which key it deleted, for use after the row itself is gone.
  EXPECT_EQ(apagar->UltimaChaveExcluida(), chave);
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM TUSUARIOS WHERE CHAVE = " + std::to_string(chave)), 0);
}

}  // namespace
}  // namespace kvt::core
