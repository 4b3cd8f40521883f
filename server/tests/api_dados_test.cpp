// The generic data API read and write paths: GetDados, InserirDados,
// AtualizarDados and ExcluirDados as the dispatcher calls them.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/db/connection.h"
#include "core/db/connection_pool.h"
#include "core/errors/excecoes_web_service.h"
#include "core/log/server_log.h"
#include "core/tables/base_tabelas_bd.h"
#include "core/tables/registro_tabelas.h"
#include "server/tests/api_teste.h"
#include "testing/contexto.h"
#include "testing/usuarios_teste.h"

namespace kvt::server::testes {
namespace {

using nlohmann::ordered_json;

// SQL texts that write, to see what a read and an execution may do.
class TBD_TesteApi : public core::TBaseTabelasBD {
 public:
  // The name is the part before the dot in what the tests pass to GetDados, as in
  // "TBD_TesteApi.SQLUsuarios". The SQL texts below work on TUSUARIOS, not on kTabela.
  static constexpr const char* kNome = "TBD_TesteApi";
  static constexpr const char* kTabela = "TTESTE_API";
  explicit TBD_TesteApi(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela) {}
  std::string SQLDesativar() { return "UPDATE TUSUARIOS SET LATIVO = 'F' WHERE CHAVE = :CHAVE"; }
  // RETURNING makes the update yield a row, so it can be asked for as if it were a query; whether
  // it is refused then depends on the read being read-only, not on the missing result.
  std::string SQLDesativarLendo() {
    return "UPDATE TUSUARIOS SET LATIVO = 'F' WHERE CHAVE = :CHAVE RETURNING CHAVE";
  }
  // TCHAVEACESSO stands between the other two on purpose: once it is dropped from the answer, the
  // row is CHAVE at index 0 and TDESCRICAO at index 1, which NomeLido and Nomes count on.
  std::string SQLUsuarios() { return "SELECT U.CHAVE, U.TCHAVEACESSO, U.TDESCRICAO FROM TUSUARIOS U WHERE U.CHAVE > 0"; }
  std::string SQLQuebrado() { return "SELECT COLUNA_INEXISTENTE FROM TUSUARIOS WHERE CHAVE = :CHAVE"; }
};

// A view the engine cannot write: every generic write on it fails when its
// statement is prepared.
class TBD_TesteVisao : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_TesteVisao";
  static constexpr const char* kTabela = "VTESTE_VISAO";
  explicit TBD_TesteVisao(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela) {}
};

// SetUp calls this before each test, but the registry belongs to the process, so the initialiser
// of a static local does the work on the first call and later calls find it done. The string given
// to Sql is the part after the dot in a GetDados name.
void RegistrarTabelaApi() {
  static const bool feito = [] {
    core::Tabelas()
        .Registrar<TBD_TesteApi>()
        .Sql("SQLDesativar", &TBD_TesteApi::SQLDesativar)
        .Sql("SQLDesativarLendo", &TBD_TesteApi::SQLDesativarLendo)
        .Sql("SQLUsuarios", &TBD_TesteApi::SQLUsuarios)
        .Sql("SQLQuebrado", &TBD_TesteApi::SQLQuebrado);
    // Registered without SQL texts, since the tests reach this class through the generic insert,
    // update and delete.
    core::Tabelas().Registrar<TBD_TesteVisao>();
    return true;
  }();
  (void)feito;
}

// Builds the insert body: an array of a header object naming the server class and an object of
// fields, each field being [value, type code, size]. "ana" gives
// [{"ClasseServidor":"TBD_Usuario"},{"CHAVE":[null,0,0],"TDESCRICAO":["ana",1,20],"LATIVO":["T",1,1]}].
// CHAVE goes as null because the server picks the key and returns it.
std::string DeltaUsuario(const std::string& nome) {
  ordered_json campos = ordered_json::object();
  campos["CHAVE"] = {nullptr, 0, 0};
  campos["TDESCRICAO"] = {nome, 1, 20};
  campos["LATIVO"] = {"T", 1, 1};
  return ordered_json::array({{{"ClasseServidor", "TBD_Usuario"}}, campos}).dump();
}

// Query parameters use the field layout of a delta, but with no header object: Parametro("CHAVE",
// "1", 0) gives [{"CHAVE":["1",0,0]}]. The value travels as text even when the code stands for a
// number.
std::string Parametro(const std::string& nome, const std::string& valor, int codigo) {
  return ordered_json::array({{{nome, {valor, codigo, 0}}}}).dump();
}

class ApiDadosTest : public ApiTest {
 protected:
  void SetUp() override {
    ApiTest::SetUp();
    RegistrarTabelaApi();
  }
  // The answer is an array whose first element is the new key, so "[5]" gives 5. A refused insert
  // throws out of Chamar, and a test does not go on with a bad key.
  int Inserir(const std::string& nome) {
    return ordered_json::parse(Chamar(VerboHttp::Put, "InserirDados", {}, DeltaUsuario(nome)))[0].get<int>();
  }
  // A dataset is a pair: element 0 describes the columns, element 1 holds the rows as arrays of
  // values. The name is taken by position, so this fits queries whose second returned column is
  // the name.
  std::vector<std::string> Nomes(const std::string& dataset) {
    const ordered_json json = ordered_json::parse(dataset);
    std::vector<std::string> nomes;
    for (const auto& linha : json[1]) nomes.push_back(linha[1].get<std::string>());
    return nomes;
  }
};

TEST_F(ApiDadosTest, ReadsNeverCarryTheAccessKey) {
  const std::string chave = Parametro("CHAVE", "1", 0);
  const ordered_json cadastro = ordered_json::parse(GetDados("TBD_Usuario.SQLCadastro", chave));
  ASSERT_EQ(cadastro.size(), 2u);
  EXPECT_TRUE(cadastro[0].contains("TDESCRICAO"));
  // A column is described by its type code and size, the same 1 and 20 that DeltaUsuario sends for
  // this field.
  EXPECT_EQ(cadastro[0]["TDESCRICAO"], ordered_json::array({1, 20}));
  EXPECT_FALSE(cadastro[0].contains("TCHAVEACESSO"));
  ASSERT_EQ(cadastro[1].size(), 1u);
  // The row must have as many values as there are columns described; dropping the description
  // alone would leave the secret value in the row and shift the values after it.
  EXPECT_EQ(cadastro[1][0].size(), cadastro[0].size());

  // The login query of the same class names the column itself.
  Inserir("ana");
  const ordered_json login =
      ordered_json::parse(GetDados("TBD_Usuario.SQLGetChaveSenhaUsuario", Parametro("USUARIO", "ana", 1)));
  EXPECT_EQ(login[0].size(), 1u);
  EXPECT_TRUE(login[0].contains("CHAVE"));
  EXPECT_EQ(login[1].size(), 1u);

  // Another class's text reading the users' table does not show it either.
  const ordered_json junto = ordered_json::parse(GetDados("TBD_TesteApi.SQLUsuarios", "[{}]"));
  // The text selects three columns and two come out, so the column is withheld by what it is, not
  // by which class asks.
  EXPECT_EQ(junto[0].size(), 2u);
  EXPECT_FALSE(junto[0].contains("TCHAVEACESSO"));
  // Three users exist here, the two built-in ones and ana; the condition CHAVE > 0 leaves out one
  // built-in user.
  EXPECT_EQ(junto[1].size(), 2u);
}

TEST_F(ApiDadosTest, RowLimitTakesTheFirstOrTheLastRows) {
  // The zero before a single digit makes text order match number order: without it u10 would sort
  // before u2 and the expected lists would be wrong.
  for (int i = 1; i <= 12; ++i) Inserir((i < 10 ? "u0" : "u") + std::to_string(i));
  const std::string vazio = "[{}]";
  // Active users by name: the two built-in ones, then u01 to u12.
  EXPECT_EQ(Nomes(GetDados("TBD_Usuario.SQLListaUsuarios", vazio, false, 3, false)),
            (std::vector<std::string>{"Tolvin", "Volmar", "u01"}));
  // The last three rows come in the query's own order, u10 to u12, not reversed.
  EXPECT_EQ(Nomes(GetDados("TBD_Usuario.SQLListaUsuarios", vazio, false, 3, true)),
            (std::vector<std::string>{"u10", "u11", "u12"}));
  // A limit of 0 means no limit: 2 built-in users plus the 12 inserted make 14.
  EXPECT_EQ(Nomes(GetDados("TBD_Usuario.SQLListaUsuarios", vazio, false, 0, true)).size(), 14u);
  // A limit above the row count cuts nothing, and spaces around the dot of the name are accepted.
  EXPECT_EQ(Nomes(GetDados("TBD_Usuario . SQLListaUsuarios", vazio, false, 50, true)).size(), 14u);
}

TEST_F(ApiDadosTest, ReadsRunReadOnlyAndOnlyListedStatementsExecute) {
  const std::string usuario = std::to_string(Inserir("ana"));
  const std::string chave = Parametro("CHAVE", usuario, 0);
  // This call asks for a plain read, so the update inside it must fail even though the class
  // registers the text.
  EXPECT_ANY_THROW(GetDados("TBD_TesteApi.SQLDesativarLendo", chave));
  // An exception alone would not prove that nothing was written; the user must still be active.
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM TUSUARIOS WHERE CHAVE = " + usuario + " AND LATIVO = 'T'"), 1);
  // The failed read must also close its transaction, or the next use of this connection would
  // start inside it.
  EXPECT_FALSE(ctx().Conexao().InTransaction());

  // A write statement that is not among those clients execute never runs.
  EXPECT_ANY_THROW(GetDados("TBD_TesteApi.SQLDesativar", chave, true));
  // The check goes through a second context from the pool, so it shows what another session sees
  // rather than what the calling one may hold uncommitted.
  const auto outro = kvt::teste::ContextoDoPool(pool(), {1, "Tolvin", "ip", "s-2"});
  EXPECT_EQ(outro->Conexao().ScalarText("SELECT LATIVO FROM TUSUARIOS WHERE CHAVE = " + usuario), "T");
}

// A read sees, at each call, what other clients have committed by then and
// nothing they have not, whichever of the server's connections serves it
// and whatever failed on it before.
TEST_F(ApiDadosTest, EachReadSeesWhatOthersCommittedBeforeIt) {
  const std::string chave = std::to_string(Inserir("ana"));
  // Fetches the whole list anew at each call and looks the user up by key, since the name is what
  // changes. A missing row gives "(ausente)", so a failure tells a lost user from an old name.
  auto NomeLido = [&] {
    const ordered_json lido = ordered_json::parse(GetDados("TBD_TesteApi.SQLUsuarios", "[{}]"));
    for (const auto& linha : lido[1]) {
      if (std::to_string(linha[0].get<int>()) == chave) return linha[1].get<std::string>();
    }
    return std::string("(ausente)");
  };
  // Another client, on an attachment of its own.
  core::db::Connection outro(pool().config().connection);
  // Outside an explicit transaction the change is expected to be visible as soon as this returns;
  // after StartTransaction it stays pending until Commit.
  auto Renomear = [&](const std::string& nome) {
    outro.Execute("UPDATE TUSUARIOS SET " + teste::SqlNomeUsuario(nome) + " WHERE CHAVE = " + chave);
  };
  EXPECT_EQ(NomeLido(), "ana");
  // More rounds than the server has connections busy at once, so that
  // reads land on connections that have read before.
  for (const std::string nome : {"bia", "caio", "davi", "edu", "fabi", "gil"}) {
    Renomear(nome);
    EXPECT_EQ(NomeLido(), nome);
    // Nothing changes between the two reads, so they must agree even when different connections
    // serve them.
    EXPECT_EQ(NomeLido(), nome);
  }

  outro.StartTransaction();
  Renomear("pendente");
  // While the rename is pending, the read must still return the last committed name, and without
  // waiting for the other client to finish.
  EXPECT_EQ(NomeLido(), "gil");
  outro.Commit();
  EXPECT_EQ(NomeLido(), "pendente");

  // A read that fails leaves the next ones seeing fresh commits too.
  EXPECT_ANY_THROW(GetDados("TBD_TesteApi.SQLQuebrado", Parametro("CHAVE", chave, 0)));
  Renomear("helena");
  EXPECT_EQ(NomeLido(), "helena");
}

TEST_F(ApiDadosTest, RefusedReadsAnswerAnErrorAndChangeNothing) {
  struct Caso {
    const char* classeMetodo;
    std::string parametros;
  };
  // The cases go from parameters that are not an array holding an object, through a text given for
  // a numeric key and unknown class or method names, to SQL placed in a condition (PESQUISA) or a
  // column list (CAMPO). The last two groups matter because those values become part of the
  // statement's text and cannot be bound as parameters.
  const Caso casos[] = {
      {"TBD_Usuario.SQLCadastro", "não é JSON"},
      {"TBD_Usuario.SQLCadastro", "{}"},
      {"TBD_Usuario.SQLCadastro", "[]"},
      {"TBD_Usuario.SQLCadastro", "[1]"},
      {"TBD_Usuario.SQLCadastro", R"([{"CHAVE": ["x", 0, 0]}])"},
      {"TBD_Inexistente.SQLCadastro", "[{}]"},
      {"TBD_Usuario.SQLInexistente", "[{}]"},
      {"TBD_Usuario; DELETE FROM TUSUARIOS", "[{}]"},
      {"TBD_Usuario.SQLPesquisa", Parametro("PESQUISA", "1=1; DELETE FROM TUSUARIOS", 1)},
      {"TBD_Usuario.SQLPesquisa", Parametro("PESQUISA", "U.CHAVE IN (SELECT CHAVE FROM TUSUARIOS)", 1)},
      {"TBD_Usuario.SQLPesquisa", Parametro("PESQUISA", "U.CHAVE = 1 -- ", 1)},
      {"TBD_Usuario.SQLPesquisa", Parametro("PESQUISA", "U.TCHAVEACESSO STARTING WITH '$'", 1)},
      {"TBD_Usuario.SQLPesquisa", Parametro("PESQUISA", "\"TCHAVEACESSO\" > ''", 1)},
      {"TBD_Usuario.SQLValorCampoTabela", Parametro("CAMPO", "TCHAVEACESSO", 1)},
      {"TBD_Usuario.SQLValorCampoTabela", Parametro("CAMPO", "TDESCRICAO, TCHAVEACESSO AS T", 1)},
      {"TBD_Usuario.SQLValorCampoTabela", Parametro("CAMPO", "TCHAVEACESSO T", 1)},
      {"TBD_Usuario.SQLValorCampoTabela", Parametro("CAMPO", "RDB$RELATION_NAME", 1)},
      {"TBD_Usuario.SQLValorCampoTabela", Parametro("CAMPO", "CHAVE FROM TUSUARIOS UNION SELECT TCHAVEACESSO", 1)},
      {"TBD_Usuario.SQLValorCampoTabela", Parametro("CAMPO", "", 1)},
  };
  // Taken before the loop, because several cases carry a DELETE: had one run, the count afterwards
  // would differ.
  const std::int64_t usuarios = Contar("SELECT COUNT(*) FROM TUSUARIOS");
  // Run as a command the same names meet the same checks.
  for (const bool executar : {false, true}) {
    for (const Caso& c : casos) {
      EXPECT_ANY_THROW(GetDados(c.classeMetodo, c.parametros, executar))
          << c.classeMetodo << " " << c.parametros << " " << executar;
      // Checked inside the loop so that a transaction left open is blamed on the case that opened
      // it.
      EXPECT_FALSE(ctx().Conexao().InTransaction()) << c.parametros;
    }
  }
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM TUSUARIOS"), usuarios);
  // Plain conditions and column lists still pass.
  EXPECT_EQ(Nomes(GetDados("TBD_Usuario.SQLPesquisa", Parametro("PESQUISA", "U.TDESCRICAO = 'Tolvin'", 1))),
            std::vector<std::string>{"Tolvin"});
  const ordered_json campos =
      ordered_json::parse(GetDados("TBD_Usuario.SQLValorCampoTabela", Parametro("CAMPO", "TDESCRICAO, LATIVO", 1)));
  // Two columns asked for, two described: a comma is allowed in the list, so the refusals above
  // are about what is named, not about the comma.
  EXPECT_EQ(campos[0].size(), 2u);
}

TEST_F(ApiDadosTest, WritesGoThroughTheAuditedGenericWrites) {
  const int chave = Inserir("bia");
  ASSERT_GT(chave, 1);
  const std::string texto = std::to_string(chave);
  // The delta holds just the field to change. For an update the key goes in the path and the class
  // in the header; a delete has no body, so both go in the path.
  const std::string delta = ordered_json::array({{{"ClasseServidor", "TBD_Usuario"}},
                                                 {{"LATIVO", {"F", 1, 1}}}})
                                .dump();
  EXPECT_EQ(Chamar(VerboHttp::Post, "AtualizarDados", {texto}, delta), "[true]");
  EXPECT_EQ(Chamar(VerboHttp::Delete, "ExcluirDados", {"TBD_Usuario", texto}), "[true]");
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM TUSUARIOS WHERE CHAVE = " + texto), 0);
  // The record is already deleted here, so its history is found by the key it had, in the order it
  // was written.
  const core::db::RowSet audit = ctx().Conexao().Query(
      "SELECT NTIPOLOG, TESTACAO, NCHUSUARIO FROM TAUDITORIAGERAL WHERE NCHAVETABELA = " + texto + " ORDER BY CHAVE");
  ASSERT_EQ(audit.RecordCount(), 3u);
  for (std::size_t r = 0; r < 3; ++r) {
    // The insert, the update and the delete are logged as types 2, 3 and 4, hence row index plus
    // 2.
    EXPECT_EQ(audit.AsInteger(r, 0), static_cast<std::int64_t>(r) + 2);
    EXPECT_EQ(audit.AsText(r, 1), "127.0.0.1");  // the caller's address
    // User 1 is the one the fixture's requests are authenticated as.
    EXPECT_EQ(audit.AsInteger(r, 2), 1);
  }
  // An update or a delete of a record that is gone answers false.
  EXPECT_EQ(Chamar(VerboHttp::Post, "AtualizarDados", {texto}, delta), "[false]");
  EXPECT_EQ(Chamar(VerboHttp::Delete, "ExcluirDados", {"TBD_Usuario", texto}), "[false]");
}

TEST_F(ApiDadosTest, RefusedWritesLeaveNoTrace) {
  // Aims at the audit table through its own class: a client must not be able to add, change or
  // delete audit entries by the generic writes.
  const std::string auditoria =
      ordered_json::array({{{"ClasseServidor", "TBD_Auditoria"}}, {{"TDESCRICAO", {"forjada", 1, 80}}}}).dump();
  // Here the SQL is in a field's name, not in its value. Column names are part of the statement's
  // text, so the name has to be refused; binding the values would not help.
  const std::string campoEstranho = ordered_json::array({{{"ClasseServidor", "TBD_Usuario"}},
                                                         {{"TDESCRICAO", {"x", 1, 20}},
                                                          {"LATIVO) VALUES ('T'); --", {"T", 1, 1}}}})
                                        .dump();
  const std::string corpos[] = {"não é JSON", "{}", "[]", auditoria, campoEstranho, R"([{"ClasseServidor": 1}])"};
  for (const std::string& corpo : corpos) {
    EXPECT_ANY_THROW(Chamar(VerboHttp::Put, "InserirDados", {}, corpo)) << corpo;
    // Key 1 belongs to an existing user, so the exception comes from the body; a missing record
    // would answer false instead of throwing.
    EXPECT_ANY_THROW(Chamar(VerboHttp::Post, "AtualizarDados", {"1"}, corpo)) << corpo;
  }
  EXPECT_ANY_THROW(Chamar(VerboHttp::Delete, "ExcluirDados", {"TBD_Auditoria", "1"}));
  // TUSUARIOS is a table that exists, but the argument must name a registered class.
  EXPECT_ANY_THROW(Chamar(VerboHttp::Delete, "ExcluirDados", {"TUSUARIOS", "1"}));
  // The audit table starts empty in this test, so a single entry would mean that a refused write
  // got far enough to be logged.
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM TAUDITORIAGERAL"), 0);
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM TUSUARIOS"), 2);
  // Also catches an update that went through: the count of users alone would not show one being
  // deactivated.
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM TUSUARIOS WHERE LATIVO = 'T'"), 2);
}

TEST_F(ApiDadosTest, StatementsThatDoNotPrepareAnswerTheSystemsMessage) {
  // Grouping makes the view read-only for the engine, while its columns still look like those of
  // an ordinary table with a CHAVE.
  ctx().Conexao().Execute(
      "CREATE VIEW VTESTE_VISAO (CHAVE, TDESCRICAO) AS SELECT MIN(CHAVE), TDESCRICAO FROM TUSUARIOS GROUP BY "
      "TDESCRICAO");
  ctx().Conexao().Execute("CREATE SEQUENCE GNTESTE_VISAO");
  // Must follow the statements above, so that the catalogue knows the view; otherwise the writes
  // could fail on the class's columns before reaching the engine.
  catalogo().Refresh(ctx().Conexao());
  const std::string chave = Parametro("CHAVE", "1", 0);
  // TDESCRICAO is a real column of the view, so the delta passes the checks on fields and the
  // failure is left to the engine.
  const std::string delta = Delta("TBD_TesteVisao", {{"TDESCRICAO", {"x", 1, 20}}});
  struct Caso {
    VerboHttp verbo;
    const char* metodo;
    std::vector<std::string> segmentos;
    std::string corpo;
    const char* mensagem;
  };
  const Caso casos[] = {
      {VerboHttp::Get,
       "GetDados",
       {"TBD_TesteApi.SQLQuebrado", chave, "False", "0", "False"},
       "",
       "Ocorreu um erro ao preparar a query TBD_TesteApi.SQLQuebrado."},
      {VerboHttp::Put,
       "InserirDados",
       {},
       delta,
       "Ocorreu um erro ao preparar a query insert da classe TBD_TesteVisao."},
      {VerboHttp::Post,
       "AtualizarDados",
       {"1"},
       delta,
       "Ocorreu um erro ao preparar a query update da classe TBD_TesteVisao."},
      {VerboHttp::Delete,
       "ExcluirDados",
       {"TBD_TesteVisao", "1"},
       "",
       "Ocorreu um erro ao preparar a query DELETE da classe TBD_TesteVisao."},
  };
  for (const Caso& c : casos) {
    // Taken before the call so that LinesAfter gives the lines this case wrote, not those of an
    // earlier case with the same wording.
    const std::uint64_t antes = core::Log().LastSequence();
    EXPECT_EQ(Erro(c.verbo, c.metodo, c.segmentos, c.corpo), c.mensagem);
    // The engine's own words stay in the log, next to the message.
    bool registrado = false;
    for (const core::LogLine& linha : core::Log().LinesAfter(antes)) {
      // Both texts must be in one line: the message in one line and the engine's error in another
      // would not count.
      registrado = registrado || (linha.text.find(c.mensagem) != std::string::npos &&
                                  linha.text.find("Erro do banco de dados:") != std::string::npos);
    }
    EXPECT_TRUE(registrado) << c.mensagem;
  }
  // Run as a command, it is refused before its text is built.
  EXPECT_EQ(Erro(VerboHttp::Get, "GetDados", {"TBD_TesteApi.SQLQuebrado", chave, "True", "0", "False"}, ""),
            "A instrução TBD_TesteApi.SQLQuebrado não está entre as que os clientes executam.");
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM TAUDITORIAGERAL"), 0);
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM TUSUARIOS"), 2);
}

}  // namespace
}  // namespace kvt::server::testes

namespace kvt::server::testes {
namespace {

// A delta of a hundred thousand distinct names (about 2 MB): refused from
// its counts, before its fields are built or looked at.
TEST_F(ApiDadosTest, ADeltaWithMoreFieldsThanColumnsIsRefusedBeforeAnyWork) {
  std::string campos;
  // The text is joined by hand, giving "C0":[null,1,0],"C1":[null,1,0] and so on up to C99999.
  for (int i = 0; i < 100000; ++i) {
    if (i > 0) campos += ",";
    campos += "\"C" + std::to_string(i) + "\":[null,1,0]";
  }
  const std::string muitos = R"([{"ClasseServidor":"TBD_Usuario"},{)" + campos + "}]";
  // The same names are nested inside the value of TDESCRICAO, so the delta has one field and
  // passes the comparison with the columns; a separate limit on names outside the fields must stop
  // it.
  const std::string aninhados = R"([{"ClasseServidor":"TBD_Usuario"},{"TDESCRICAO":[{)" + campos + "},1,20]}]";
  struct Caso {
    VerboHttp verbo;
    const char* metodo;
    std::vector<std::string> segmentos;
    // A reference spares copying about 2 MB for each case; the two strings are declared before the
    // cases and outlive them.
    const std::string& corpo;
    const char* erro;
  };
  // The expected texts quote the 12 columns of TUSUARIOS, so a script that adds a column to that
  // table changes them.
  const Caso casos[] = {
      {VerboHttp::Put,
       "InserirDados",
       {},
       muitos,
       "O delta tem 100000 campos, mais do que as 12 colunas da tabela TUSUARIOS."},
      {VerboHttp::Post,
       "AtualizarDados",
       {"1"},
       muitos,
       "O delta tem 100000 campos, mais do que as 12 colunas da tabela TUSUARIOS."},
      {VerboHttp::Put, "InserirDados", {}, aninhados, "Delta inválido: objetos com nomes demais fora dos campos."},
  };
  for (const Caso& c : casos) {
    // Sent through the REST client rather than Chamar, to see the status along with the error
    // text.
    const kvt::teste::RespostaRest r =
        rest().Enviar(NomeVerbo(c.verbo), "TServerMethods", c.metodo, c.segmentos, c.corpo);
    EXPECT_EQ(r.status, 500) << c.metodo;
    EXPECT_EQ(r.Erro(), c.erro) << c.metodo;
  }
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM TUSUARIOS"), 2);
  EXPECT_GT(Inserir("depois"), 0);  // the server goes on serving
}

TEST_F(ApiDadosTest, ATypeCodeOutsideTheWireFormatIsRefused) {
  // The accepted codes are 0 to 8: -1 and 9 are the nearest values outside the range, and 99 is
  // well beyond it.
  for (const int codigo : {-1, 9, 99}) {
    const std::string delta =
        ordered_json::array({{{"ClasseServidor", "TBD_Usuario"}}, {{"TDESCRICAO", {"x", codigo, 20}}}}).dump();
    const std::string esperado =
        "O tipo " + std::to_string(codigo) + " do campo TDESCRICAO não é um tipo de dado conhecido (0 a 8).";
    for (const VerboHttp verbo : {VerboHttp::Put, VerboHttp::Post}) {
      const kvt::teste::RespostaRest r =
          rest().Enviar(NomeVerbo(verbo), "TServerMethods", verbo == VerboHttp::Put ? "InserirDados" : "AtualizarDados",
                        verbo == VerboHttp::Put ? std::vector<std::string>{} : std::vector<std::string>{"1"}, delta);
      EXPECT_EQ(r.Erro(), esperado) << codigo;
    }
    // Query parameters carry type codes too and must meet the same check, with the parameter named
    // in the message.
    const kvt::teste::RespostaRest consulta =
        rest().Get("TServerMethods", "GetDados",
                   {"TBD_Usuario.SQLCadastro", Parametro("CHAVE", "1", codigo), "False", "0", "False"});
    EXPECT_EQ(consulta.Erro(),
              "O tipo " + std::to_string(codigo) + " do campo CHAVE não é um tipo de dado conhecido (0 a 8).");
  }
  // The value "x" was sent in all six writes, so finding it would show that one of them got
  // through.
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM TUSUARIOS WHERE TDESCRICAO = 'x'"), 0);
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM TAUDITORIAGERAL"), 0);
}

}  // namespace
}  // namespace kvt::server::testes
