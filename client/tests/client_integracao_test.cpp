// The client library against the real server over loopback: logging in,
// reading, inserting, updating and deleting with audit rows, and every
// kind of refused request answered with the error shape, writing nothing,
// with the server still serving afterwards.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "client/dataset/conjunto_dados_remoto.h"
#include "client/tests/servidor_loopback.h"
#include "core/errors/excecoes_web_service.h"
#include "core/tables/base_tabelas_bd.h"
#include "core/tables/registro_tabelas.h"
#include "core/text/ascii.h"
#include "testing/usuarios_teste.h"

namespace kvt::client::testes {
namespace {

using nlohmann::json;

// A table whose class refuses the description "recusar" on insert and on
// update, as business classes refuse writes.
class TBD_TesteCliente : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_TesteCliente";
  static constexpr const char* kTabela = "TTESTE_CLIENTE";
  explicit TBD_TesteCliente(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela) {}
};

// A delta is an array whose first element names the class and whose second maps each field to an
// array starting with its value. For
// [{"ClasseServidor":"TBD_TesteCliente"},{"TDESCRICAO":["recusar",1,20]}] this answers true. The
// size and the field are checked first because indexing a const JSON value by a missing key is
// undefined; a delta without the description is not refused.
bool Recusada(const nlohmann::ordered_json& delta) {
  if (delta.size() < 2 || !delta[1].contains("TDESCRICAO")) return false;
  const auto& valor = delta[1]["TDESCRICAO"][0];
  return valor.is_string() && valor.get<std::string>() == "recusar";
}

// The static initialiser runs its lambda once per process, so the class is registered a single
// time although each test's preparation calls this function.
void RegistrarClasseTeste() {
  static const bool feito = [] {
    core::GanchosEscrita ganchos;
    // A hook that returns false refuses the write. The update hook also receives the record's key,
    // which the rule does not need.
    ganchos.ConsistirInsert = [](core::RequestContext&, nlohmann::ordered_json& d) { return !Recusada(d); };
    ganchos.ConsistirUpdate = [](core::RequestContext&, int, nlohmann::ordered_json& d) { return !Recusada(d); };
    core::Tabelas().Registrar<TBD_TesteCliente>().Ganchos(std::move(ganchos));
    return true;
  }();
  (void)feito;
}

class ClienteIntegracaoTest : public ServidorLoopbackTest {
 protected:
  // The tests rely on this schema: the generator supplies the keys that the row limit test expects
  // to run from 1, and the 20-character description is what the 40-character value later
  // overflows.
  void PrepararBanco() override {
    RegistrarClasseTeste();
    ctx().Conexao().Execute(
        "CREATE TABLE TTESTE_CLIENTE (CHAVE INTEGER NOT NULL PRIMARY KEY, TDESCRICAO VARCHAR(20), NVALOR INTEGER)");
    ctx().Conexao().Execute("CREATE GENERATOR GNTESTE_CLIENTE");
  }

  // Does not open the row set, so that a test can still set parameters or row limits, which go
  // into the GetDados address.
  void Vincular(ConjuntoDadosRemoto& cds, const std::string& classeMetodo) {
    cds.SetIdHTTP(configuracao_);
    cds.SetClasseMetodoServidor(classeMetodo);
  }
  void Escrever(ConjuntoDadosRemoto& cds, const char* campo, core::Value valor) {
    cds.SetFieldValue(cds.FieldIndex(campo), valor);
  }
};

TEST_F(ClienteIntegracaoTest, ReadsInsertsUpdatesAndDeletesWithAudit) {
  ConjuntoDadosRemoto cds;
  Vincular(cds, "TUsuario.SQLCadastro");
  // Key 0 matches no user, so the row set opens empty but still has the field list that Append and
  // the writes by name need.
  cds.Parametros().ParamByName("CHAVE").SetInteger(0);
  cds.Open();
  EXPECT_TRUE(cds.IsEmpty());
  // FindField answers a negative index for a field that is absent, which lets the next line check
  // that the column is missing without raising.
  EXPECT_GE(cds.FindField("TDESCRICAO"), 0);
  EXPECT_LT(cds.FindField("TCHAVEACESSO"), 0);  // never sent

  int depoisDoPost = 0;
  cds.AfterPost = [&depoisDoPost](ConjuntoDadosRemoto&) { ++depoisDoPost; };
  cds.Append();
  Escrever(cds, "TDESCRICAO", core::Value("ana"));
  Escrever(cds, "LATIVO", core::Value("T"));
  const int chave = cds.Post();
  // Key 1 belongs to the user who is logged in, as the audit check below shows, so a new record
  // must get a higher one.
  ASSERT_GT(chave, 1);
  EXPECT_EQ(depoisDoPost, 1);
  EXPECT_EQ(cds.AlteracoesPendentes(), 0u);
  // The row set now shows the record the server wrote.
  ASSERT_EQ(cds.RecordCount(), 1u);
  EXPECT_EQ(cds.GetInt("CHAVE"), chave);
  EXPECT_EQ(cds.GetStr("TDESCRICAO"), "ana");
  EXPECT_TRUE(cds.GetBln("LATIVO"));

  cds.Edit();
  Escrever(cds, "LATIVO", core::Value("F"));
  EXPECT_EQ(cds.Post(), chave);
  EXPECT_FALSE(cds.GetBln("LATIVO"));
  const std::string onde = " WHERE CHAVE = " + std::to_string(chave);
  // Counted in the database itself, since the row set alone would also show a change that never
  // reached the server.
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM TUSUARIOS" + onde + " AND LATIVO = 'F'"), 1);

  cds.Delete();
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM TUSUARIOS" + onde), 0);
  const core::db::RowSet audit = ctx().Conexao().Query(
      "SELECT NTIPOLOG, TESTACAO, NCHUSUARIO FROM TAUDITORIAGERAL WHERE NCHAVETABELA = " + std::to_string(chave) +
      " AND TTABELA = 'TUSUARIOS' ORDER BY CHAVE");
  // One audit row each for the insert, the update and the delete. Ordered by key, their NTIPOLOG
  // values are 2, 3 and 4, which is the loop index plus 2. Each names the loopback address and
  // user 1.
  ASSERT_EQ(audit.RecordCount(), 3u);
  for (std::size_t r = 0; r < 3; ++r) {
    EXPECT_EQ(audit.AsInteger(r, 0), static_cast<std::int64_t>(r) + 2);
    EXPECT_EQ(audit.AsText(r, 1), "127.0.0.1");
    EXPECT_EQ(audit.AsInteger(r, 2), 1);
  }
}

TEST_F(ClienteIntegracaoTest, RowLimitAsksForTheLastRows) {
  ConjuntoDadosRemoto escrita;
  Vincular(escrita, "TBD_TesteCliente.SQLCadastro");
  escrita.Open();
  for (int i = 1; i <= 25; ++i) {
    escrita.Append();
    Escrever(escrita, "TDESCRICAO", core::Value("linha " + std::to_string(i)));
    Escrever(escrita, "NVALOR", core::Value(i));
    // Keys start at 1 in the new table and rise by one, so the loop index is also the expected
    // key. The row set is not reopened between inserts; each Append works on the state left by the
    // previous Post.
    ASSERT_EQ(escrita.Post(), i);
  }
  EXPECT_EQ(escrita.RecordCount(), 25u);
  EXPECT_EQ(escrita.GetInt("CHAVE"), 25);  // positioned on the last insert

  ConjuntoDadosRemoto cds;
  Vincular(cds, "TBD_TesteCliente.SQLCadastro");
  cds.SetQuantidadeRegistrosURL(10);
  // With the flag set, a limit of 10 takes the end of the 25 rows and still returns them in
  // ascending order: the first is 25 - 10 + 1 = 16 and the last is 25.
  cds.SetInverterOrdemRegistrosURL(true);
  cds.Open();
  const std::string url = cds.URL();
  // The suffix "/False/10/True" has 6 + 3 + 5 = 14 characters.
  EXPECT_EQ(url.substr(url.size() - 14), "/False/10/True");
  ASSERT_EQ(cds.RecordCount(), 10u);
  cds.First();
  EXPECT_EQ(cds.GetInt("NVALOR"), 16);
  cds.Last();
  EXPECT_EQ(cds.GetInt("NVALOR"), 25);

  // The same rows from the address alone, as an outside source.
  ConjuntoDadosRemoto externo;
  // An outside address still goes through the row set's own HTTP client, so the credentials have
  // to be set even though no class is bound.
  externo.SetIdHTTP(configuracao_);
  externo.SetURL(url);
  externo.Open();
  EXPECT_FALSE(externo.Vinculado());
  EXPECT_EQ(externo.RecordCount(), 10u);
  // A named read is not among the statements clients run as commands: it
  // is refused and changes nothing.
  EXPECT_THROW(cds.Execute(), ErroProtocoloHttp);
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM TTESTE_CLIENTE"), 25);
}

// Insert and update are refused in different ways: a refused insert makes Post answer 0 and leaves
// the row being inserted, while a refused update raises and counts as a pending change.
TEST_F(ClienteIntegracaoTest, RefusedWritesKeepTheUsersInput) {
  ConjuntoDadosRemoto cds;
  Vincular(cds, "TBD_TesteCliente.SQLCadastro");
  cds.Open();
  int depoisDoPost = 0;
  cds.AfterPost = [&depoisDoPost](ConjuntoDadosRemoto&) { ++depoisDoPost; };

  cds.Append();
  Escrever(cds, "TDESCRICAO", core::Value("recusar"));
  Escrever(cds, "NVALOR", core::Value(7));
  EXPECT_EQ(cds.Post(), 0);
  EXPECT_TRUE(cds.Inserindo());
  EXPECT_EQ(cds.GetStr("TDESCRICAO"), "recusar");
  EXPECT_EQ(cds.GetInt("NVALOR"), 7);
  EXPECT_EQ(depoisDoPost, 0);
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM TTESTE_CLIENTE"), 0);

  // No new Append is needed, because the row is still in insert state. Only the description is
  // replaced; the 7 typed before goes along with it.
  Escrever(cds, "TDESCRICAO", core::Value("aceitar"));
  const int chave = cds.Post();
  ASSERT_GT(chave, 0);
  cds.Edit();
  Escrever(cds, "TDESCRICAO", core::Value("recusar"));
  // The server's refusal of an update is turned into an exception whose text names the method, the
  // class and the SQL, with CRLF between the lines, so the whole message is compared.
  try {
    cds.Post();
    FAIL() << "a refused update must raise";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()),
              "Ocorreu um erro ao executar o método externo 'UpdateDadosCds'.\r\nClasse: TBD_TesteCliente\r\n"
              "Método: SQLCadastro");
  }
  EXPECT_EQ(cds.AlteracoesPendentes(), 1u);
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM TTESTE_CLIENTE WHERE TDESCRICAO = 'aceitar'"), 1);

  // A server error reaches the client with the server's message; the
  // change stays pending.
  cds.Edit();
  // Forty characters do not fit VARCHAR(20). The hook lets this value pass, so the failure comes
  // from the database and arrives as an HTTP error status instead of a refusal.
  Escrever(cds, "TDESCRICAO", core::Value(std::string(40, 'x')));
  EXPECT_THROW(cds.Post(), ErroProtocoloHttp);
  // The refused update above was never accepted either, so the two failed posts add up.
  EXPECT_EQ(cds.AlteracoesPendentes(), 2u);
  // Fetching again discards the local values and sets the pending count back to 0, which is why
  // the description accepted earlier reappears.
  cds.Refresh();
  EXPECT_EQ(cds.AlteracoesPendentes(), 0u);
  EXPECT_EQ(cds.GetStr("TDESCRICAO"), "aceitar");
}

TEST_F(ClienteIntegracaoTest, ARefusedDeleteRaisesAndStaysPending) {
  // A user's audit rows keep it from being deleted.
  ctx().Conexao().Execute(teste::SqlInserirUsuario("auditado", "CHAVE, LATIVO", "30, 'T'"));
  ctx().LiberarConexao();
  // User 30 needs a password because the test logs in as that user.
  DefinirSenha(30, "senha-auditado");
  ConfiguracaoHttp auditado = configuracao_;
  auditado.usuario = "auditado";
  auditado.senha = "senha-auditado";
  ClienteHttp http(auditado);
  // Sent with user 30's own credentials, so that the audit row belongs to that user. The delete
  // below is made by the fixture's usual user.
  http.Requisitar(Verbo::Get, http.Base() + "/kvt/rest/TServerMethods/GravarAuditoria/teste/0/1/entrada");
  ConjuntoDadosRemoto cds;
  Vincular(cds, "TBD_Usuario.SQLCadastro");
  cds.Parametros().ParamByName("CHAVE").SetInteger(30);
  cds.Open();
  ASSERT_EQ(cds.RecordCount(), 1u);
  try {
    cds.Delete();
    FAIL() << "a refused delete must raise";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()),
              "Ocorreu um erro ao executar o método externo 'CancelDadosCds'.\r\nClasse: TBD_Usuario\r\n"
              "Método: SQLCadastro");
  }
  // The delete counts as pending although the record still exists on the server; the Refresh below
  // clears up the difference by reading the row back.
  EXPECT_EQ(cds.AlteracoesPendentes(), 1u);
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM TUSUARIOS WHERE CHAVE = 30"), 1);
  cds.Refresh();
  EXPECT_EQ(cds.RecordCount(), 1u);
}

// One raw request, sent without the row set, because the row set would not produce such addresses
// and bodies. The path must already be percent-encoded where it needs to be.
struct Pedido {
  Verbo verbo;
  std::string caminho;  // after /kvt/rest/
  std::string corpo;
};

TEST_F(ClienteIntegracaoTest, RefusedRequestsAnswerTheErrorShapeAndWriteNothing) {
  const std::string auditoria =
      R"([{"ClasseServidor":"TBD_Auditoria"},{"TDESCRICAO":["forjada",1,80]}])";
  // The second field name carries SQL text where a plain column name belongs; the valid field
  // beside it must not be written either.
  const std::string campoEstranho =
      R"([{"ClasseServidor":"TBD_Usuario"},{"TDESCRICAO":["x",1,20],"LATIVO) VALUES ('T'); --":["T",1,1]}])";
  const std::string pesquisa =
      CodificarValorUrl(R"([{"PESQUISA":["1=1) OR (SELECT COUNT(*) FROM TUSUARIOS) > 0 --",1,0]}])");
  const std::string campos = CodificarValorUrl(R"([{"CAMPO":["TCHAVEACESSO AS X",1,0]}])");
  // The groups run from unknown methods and classes, through parameters of the wrong form
  // ("talvez" for a flag, "dez" for a number), to SQL text in values and table names, and end with
  // writes whose body, class or key is not acceptable, such as the key "um" or "1.5".
  const std::vector<Pedido> pedidos = {
      {Verbo::Get, "TServerMethods/MetodoInexistente", ""},
      {Verbo::Get, "TClasseInexistente/GetDados", ""},
      {Verbo::Get, "TServerMethods", ""},
      {Verbo::Get, "TServerMethods/GetDados/TBD_Usuario.SQLCadastro/nao-json/False/0/False", ""},
      {Verbo::Get, "TServerMethods/GetDados/TBD_Usuario.SQLCadastro/%5B%7B%7D%5D/talvez/0/False", ""},
      {Verbo::Get, "TServerMethods/GetDados/TBD_Usuario.SQLCadastro/%5B%7B%7D%5D/False/dez/False", ""},
      {Verbo::Get, "TServerMethods/GetDados/TBD_Inexistente.SQLCadastro/%5B%7B%7D%5D/False/0/False", ""},
      {Verbo::Get, "TServerMethods/GetDados/TBD_Usuario.SQLPesquisa/" + pesquisa + "/False/0/False", ""},
      {Verbo::Get, "TServerMethods/GetDados/TBD_Usuario.SQLValorCampoTabela/" + campos + "/False/0/False", ""},
      {Verbo::Get, "TServerMethods/ObterChave/TUSUARIOS%3B%20DELETE%20FROM%20TUSUARIOS", ""},
      {Verbo::Get, "TServerMethods/ValidarDescricaoRepetida/TUSUARIOS%20WHERE%201%3D1%20--/0/x/TDESCRICAO", ""},
      {Verbo::Get, "TServerMethods/ControlarExclusao/TUSUARIOS/1/true/0", ""},
      {Verbo::Put, "TServerMethods/InserirDados", "não é JSON"},
      {Verbo::Put, "TServerMethods/InserirDados", auditoria},
      {Verbo::Put, "TServerMethods/InserirDados", campoEstranho},
      {Verbo::Post, "TServerMethods/AtualizarDados/1", "[1,2"},
      {Verbo::Post, "TServerMethods/AtualizarDados/um", R"([{"ClasseServidor":"TBD_Usuario"},{}])"},
      {Verbo::Delete, "TServerMethods/ExcluirDados/TBD_Auditoria/1", ""},
      {Verbo::Delete, "TServerMethods/ExcluirDados/TBD_Usuario/1.5", ""},
      {Verbo::Delete, "TServerMethods/ExcluirDados/TBD_Usuario%20WHERE%201%3D1/1", ""},
  };
  // Something in the audit trail, so that a forged delete would show.
  ClienteHttp http(configuracao_);
  const std::string base = http.Base() + "/kvt/rest/";
  http.Requisitar(Verbo::Get, base + "TServerMethods/GravarAuditoria/teste/0/1/antes");
  // Packs two counts into one number: 2 users and 5 audit rows give 2005, so a row added to or
  // removed from either table changes the result. RDB$DATABASE is Firebird's one-row system table,
  // used here to select an expression.
  const std::string contagem =
      "SELECT (SELECT COUNT(*) FROM TUSUARIOS) * 1000 + (SELECT COUNT(*) FROM TAUDITORIAGERAL) FROM RDB$DATABASE";
  // Read after the audit call above, which itself adds a row.
  const std::int64_t antes = Contar(contagem);

  for (const Pedido& p : pedidos) {
    try {
      http.Requisitar(p.verbo, base + p.caminho, p.corpo);
      // Unlike FAIL, this records the failure and goes on, so one accepted request does not hide
      // the rest of the list.
      ADD_FAILURE() << p.caminho << " was accepted";
    } catch (const ErroProtocoloHttp& e) {
      EXPECT_TRUE(e.Status() == 404 || e.Status() == 500) << p.caminho << " " << e.Status();
      const json corpo = json::parse(e.Corpo(), nullptr, false);
      // Must stop the test, since the checks below look up a key and need an object. A body that
      // is not JSON parses to a discarded value and fails here.
      ASSERT_TRUE(corpo.is_object()) << p.caminho << " " << e.Corpo();
      EXPECT_EQ(corpo.size(), 1u) << e.Corpo();
      EXPECT_TRUE(corpo["erro"].is_string()) << e.Corpo();
      EXPECT_FALSE(corpo["erro"].get<std::string>().empty()) << p.caminho;
    }
  }
  EXPECT_EQ(Contar(contagem), antes);
  // The same client is used after the whole series, which shows that the refusals left the server
  // answering.
  EXPECT_EQ(http.Requisitar(Verbo::Get, base + "TServerMethods/VersaoServidor").status, 200);

  // A wrong password is answered with 401, apart from the 404 and 500 of the requests above, and
  // must not affect the correct credentials tried last.
  ConfiguracaoHttp errada = configuracao_;
  errada.senha = "outra";
  ClienteHttp intruso(errada);
  try {
    intruso.Requisitar(Verbo::Post, base + "TServerMethods/Auth");
    ADD_FAILURE() << "a wrong password was accepted";
  } catch (const ErroProtocoloHttp& e) {
    EXPECT_EQ(e.Status(), 401);
  }
  EXPECT_EQ(http.Requisitar(Verbo::Post, base + "TServerMethods/Auth").corpo, "[true]");
}

TEST_F(ClienteIntegracaoTest, ExecutionAndScalarsTravelAsOneElementArrays) {
  ClienteHttp http(configuracao_);
  const std::string base = http.Base() + "/kvt/rest/TServerMethods/";
  // Two method names give the same answer, the key of the user logged in. The value comes inside
  // an array even though it is a single number.
  EXPECT_EQ(http.Requisitar(Verbo::Get, base + "GetIdUsuarioAutenticado").corpo, "[1]");
  EXPECT_EQ(http.Requisitar(Verbo::Get, base + "IdUsuarioAutenticado").corpo, "[1]");
  EXPECT_EQ(http.Requisitar(Verbo::Get, base + "ObterNomeTabelaClasse/TBD_Usuario").corpo, "[\"TUSUARIOS\"]");
  // Only the shape is checked, an array of one element, and not the value in it.
  const json versao = json::parse(http.Requisitar(Verbo::Get, base + "ScriptVersao/3").corpo);
  ASSERT_TRUE(versao.is_array());
  EXPECT_EQ(versao.size(), 1u);
  // A date travels with its "/" encoded, and comes back whole.
  EXPECT_EQ(http.Requisitar(Verbo::Get, base + "ValidarDescricaoRepetida/TUSUARIOS/0/a%2Fb/TDESCRICAO").corpo,
            "[true]");
}

}  // namespace
}  // namespace kvt::client::testes
