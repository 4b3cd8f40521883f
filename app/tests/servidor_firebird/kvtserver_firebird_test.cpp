// kvtserver run as users with more than one machine run it: the database on
// a Firebird server (a server process of the test's own, over loopback),
// reached as "host/port:path" with the database user and password of the
// settings; and several kvtserver processes on one database.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/db/connection.h"
#include "testing/espera.h"
#include "testing/processo_teste.h"
#include "testing/rede.h"
#include "testing/rest/cliente_rest.h"
#include "testing/servidor_firebird.h"
#include "testing/test_database.h"

namespace kvt::app {
namespace {

namespace fs = std::filesystem;
using nlohmann::ordered_json;
using teste::ClienteRest;
using teste::ProcessoTeste;
using teste::ServidorFirebird;

constexpr const char* kMestre = "Tolvin";
constexpr const char* kSenhaMestre = "senha do mestre";
constexpr const char* kServindo = "kvtserver: servindo na porta";
constexpr const char* kConfiguracoesVerificadas = "Verificação das configurações concluída com sucesso.";

// One kvtserver process with a settings file of its own.
struct Kvtserver {
  fs::path pasta;
  std::uint16_t porta = 0;
  std::unique_ptr<ProcessoTeste> processo;
};

class KvtserverFirebirdTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (ServidorFirebird::Instalado()) servidor_ = new ServidorFirebird();
  }
  static void TearDownTestSuite() {
    delete servidor_;
    servidor_ = nullptr;
  }
  void SetUp() override {
    if (!servidor_) GTEST_SKIP() << "firebird3.0-server não está instalado (scripts/setup.sh o instala)";
  }

  static ServidorFirebird& servidor() { return *servidor_; }

  // A settings file naming `banco` on the server, in a folder of its own, and
  // the process started on it.
  static Kvtserver Iniciar(const std::string& banco, const ServidorFirebird& onde = servidor()) {
    static int n = 0;
    Kvtserver k;
    k.pasta = teste::TestDatabases::Folder() / ("kvtserver-" + std::to_string(++n));
    fs::remove_all(k.pasta);
    fs::create_directories(k.pasta);
    k.porta = teste::PortaLivre();
    std::ofstream(k.pasta / "kvtserver.ini")
        << "[SERVIDOR]\nCaminhoBancoDados=" << banco << "\nUsuarioBanco=" << ServidorFirebird::kUsuario
        << "\nSenhaBanco=" << onde.Senha() << "\nPortaHTTP=" << k.porta
        << "\nPortaConsole=0\nSenhaInicialMestre=" << kSenhaMestre << "\nBackupAutomatico=0\n";
    k.processo = std::make_unique<ProcessoTeste>(
        std::vector<std::string>{KVT_SERVIDOR, "--config", (k.pasta / "kvtserver.ini").string()},
        k.pasta / "saida.txt");
    return k;
  }

  // The server's log lines so far (every day's file).
  static std::string Log(const Kvtserver& k) {
    std::string log;
    std::error_code ec;
    for (const auto& arquivo : fs::directory_iterator(k.pasta / "LogsWS", ec)) {
      std::ifstream in(arquivo.path());
      log.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return log;
  }

  static std::int64_t Contar(const std::string& banco, const std::string& sql) {
    core::db::Connection c(servidor().Config(banco));
    return c.ScalarInteger(sql);
  }

  static ServidorFirebird* servidor_;
};

ServidorFirebird* KvtserverFirebirdTest::servidor_ = nullptr;

// A new user, as the client programs' delta sends it.
constexpr const char* kNovoUsuario =
    R"([{"ClasseServidor":"TBD_Usuario"},{"CHAVE":[null,0,0],"TDESCRICAO":["remoto",1,20],"LATIVO":["T",1,1]}])";

TEST_F(KvtserverFirebirdTest, TheRestMainPathsServeFromADatabaseOnAServer) {
  const std::string banco = servidor().CriarBanco("principal.fdb");
  Kvtserver k = Iniciar(banco);
  ASSERT_TRUE(k.processo->EsperarNaSaida(kServindo)) << k.processo->Saida();

  ClienteRest rest(k.porta, kMestre, kSenhaMestre);
  const teste::RespostaRest versao = rest.Get("TServerMethods", "VersaoServidor");
  ASSERT_EQ(versao.status, 200) << versao.corpo;
  EXPECT_TRUE(versao.json[0].is_number_integer());

  ClienteRest intruso(k.porta, kMestre, "outra senha");
  EXPECT_EQ(intruso.Get("TServerMethods", "VersaoServidor").status, 401);

  // An audited write, then a read that finds it.
  const teste::RespostaRest inserido = rest.Put("TServerMethods", "InserirDados", {}, kNovoUsuario);
  ASSERT_EQ(inserido.status, 200) << inserido.corpo;
  const std::int64_t chave = inserido.json[0].get<std::int64_t>();
  const teste::RespostaRest lido =
      rest.Get("TServerMethods", "GetDados",
               {"TBD_Usuario.SQLCadastro", ordered_json::array({{{"CHAVE", {std::to_string(chave), 0, 0}}}}).dump(),
                "False", "0", "False"});
  ASSERT_EQ(lido.status, 200) << lido.corpo;
  ASSERT_EQ(lido.json[1].size(), 1u) << lido.corpo;
  const std::string auditoria =
      "FROM TAUDITORIAGERAL WHERE TTABELA = 'TUSUARIOS' AND NCHAVETABELA = " + std::to_string(chave);
  EXPECT_EQ(Contar(banco, "SELECT COUNT(*) " + auditoria), 1);
  EXPECT_GT(Contar(banco, "SELECT COUNT(*) FROM TDETALHES_AUDITORIA WHERE NCHAUDITORIAGERAL IN (SELECT CHAVE " +
                              auditoria + ")"),
            0);
}

TEST_F(KvtserverFirebirdTest, AStartWaitsForADatabaseServerThatIsDown) {
  ServidorFirebird proprio;
  const std::string banco = proprio.CriarBanco("espera.fdb");
  proprio.Parar();
  Kvtserver k = Iniciar(banco, proprio);
  ASSERT_TRUE(teste::EsperarAte([&] { return Log(k).find("não respondeu") != std::string::npos; }))
      << k.processo->Saida();
  EXPECT_EQ(k.processo->Saida().find(kServindo), std::string::npos);

  proprio.Iniciar();
  ASSERT_TRUE(k.processo->EsperarNaSaida(kServindo)) << k.processo->Saida() << Log(k);
  ClienteRest rest(k.porta, kMestre, kSenhaMestre);
  EXPECT_EQ(rest.Get("TServerMethods", "VersaoServidor").status, 200);
  // The password of the database user is no part of what was logged.
  EXPECT_EQ(Log(k).find(proprio.Senha()), std::string::npos);
}

TEST_F(KvtserverFirebirdTest, TwoServersStartingTogetherOnANewDatabaseUpgradeItOnce) {
  const std::string banco = servidor().CriarBanco("dois.fdb");
  Kvtserver a = Iniciar(banco);
  Kvtserver b = Iniciar(banco);
  ASSERT_TRUE(a.processo->EsperarNaSaida(kServindo)) << a.processo->Saida() << Log(a);
  ASSERT_TRUE(b.processo->EsperarNaSaida(kServindo)) << b.processo->Saida() << Log(b);

  // Every script once, each version recorded once.
  const std::int64_t versoes = Contar(banco, "SELECT COUNT(*) FROM TCONTROLE_ATUALIZACAO");
  EXPECT_EQ(Contar(banco, "SELECT COUNT(DISTINCT NVERSAOAPLICADA) FROM TCONTROLE_ATUALIZACAO"), versoes);
  EXPECT_EQ(Contar(banco, "SELECT MAX(NVERSAOAPLICADA) FROM TCONTROLE_ATUALIZACAO"), versoes);
  // The data scripts ran once: one configuration row per company.
  for (const char* tabela : {"TCONFIGFINANCEIRO", "TCONFIGCADASTROS", "TCONFIGFUNCIONARIOS", "TCONFIGFROTA",
                             "TCONFIGVENDAS", "TCONFIGCOMPRAS", "TCONFIGVIAGENS"}) {
    SCOPED_TRACE(tabela);
    // One statement: the timed configuration check may add a company's
    // rows at any moment, and two counts could see two states.
    EXPECT_EQ(Contar(banco, std::string("SELECT COUNT(*) - COUNT(DISTINCT NCHEMPRESA) FROM ") + tabela), 0);
  }
  for (Kvtserver* k : {&a, &b}) {
    ClienteRest rest(k->porta, kMestre, kSenhaMestre);
    EXPECT_EQ(rest.Get("TServerMethods", "VersaoServidor").status, 200);
  }

  // The timed configuration check runs once on the database: the day's
  // turns of the card deposit (the job before it) and of the check are
  // done; stopping the servers lets a tick in progress end, and a later
  // tick finds the day's check done.
  const auto concluida = [&](const char* rotina) {
    return Contar(banco, std::string("SELECT COUNT(*) FROM TROTINAS_AGENDADAS WHERE TROTINA = '") + rotina +
                             "' AND DCONCLUSAO IS NOT NULL") == 1;
  };
  ASSERT_TRUE(teste::EsperarAte([&] { return concluida("TdmServerCartoes") && concluida("TdmServerConfiguracoes"); }))
      << Log(a) << Log(b);
  a.processo->Parar();
  b.processo->Parar();
  const auto concluidas = [](const std::string& log) {
    int n = 0;
    for (std::size_t p = log.find(kConfiguracoesVerificadas); p != std::string::npos;
         p = log.find(kConfiguracoesVerificadas, p + 1)) {
      ++n;
    }
    return n;
  };
  EXPECT_EQ(concluidas(Log(a)) + concluidas(Log(b)), 1) << Log(a) << Log(b);
  for (const char* tabela : {"TCONFIGFINANCEIRO", "TCONFIGCADASTROS", "TCONFIGFUNCIONARIOS", "TCONFIGFROTA",
                             "TCONFIGIMPRESSORAS", "TCONFIGESTOQUE", "TCONFIGVENDAS", "TCONFIGCOMPRAS"}) {
    SCOPED_TRACE(tabela);
    EXPECT_EQ(Contar(banco, std::string("SELECT COUNT(*) FROM ") + tabela),
              Contar(banco, "SELECT COUNT(*) FROM TEMPRESAS"));
  }
}

TEST_F(KvtserverFirebirdTest, ABackupOfADatabaseOnAServerIsWrittenByTheDatabaseServer) {
  const std::string banco = servidor().CriarBanco("copia.fdb");
  // The folder beside the database, on the database server's machine (the
  // operator's to make there; here the same machine).
  const fs::path pasta = servidor().Raiz() / "bkp";
  fs::create_directories(pasta);
  Kvtserver k = Iniciar(banco);
  ASSERT_TRUE(k.processo->EsperarNaSaida(kServindo)) << k.processo->Saida();
  k.processo->Parar();

  ProcessoTeste backup({KVT_SERVIDOR, "--config", (k.pasta / "kvtserver.ini").string(), "--backup"},
                       k.pasta / "backup.txt");
  int estado = -1;
  ASSERT_TRUE(teste::EsperarAte([&] { return backup.Terminou(&estado); })) << backup.Saida();
  ASSERT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0) << backup.Saida() << Log(k);
  std::vector<fs::path> arquivos;
  for (const auto& a : fs::directory_iterator(pasta)) arquivos.push_back(a.path());
  ASSERT_EQ(arquivos.size(), 1u);
  EXPECT_EQ(arquivos[0].extension(), ".fbk");
  EXPECT_GT(fs::file_size(arquivos[0]), 0u);
}

}  // namespace
}  // namespace kvt::app
