// The service from its settings file: checks, schema, built-in users,
// listener, stop.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

#include "core/db/connection.h"
#include "core/db/engine.h"
#include "core/log/server_log.h"
#include "core/log/texto_log.h"
#include "core/progress/progresso.h"
#include "core/schema/atualizador.h"
#include "core/schema/indices_guarda.h"
#include "core/schema/schema_scripts.h"
#include "core/security/segredos_selados.h"
#include "server/service/servico.h"
#include "server/settings/configuracoes_globais.h"
#include "testing/esquema_real.h"
#include "testing/log_teste.h"
#include "testing/rede.h"
#include "testing/rest/cliente_http_teste.h"
#include "testing/usuarios_teste.h"

namespace kvt::server {
namespace {

namespace fs = std::filesystem;
using teste::Basic;
using teste::Cabecalhos;
using teste::ClienteTeste;

using teste::PortaLivre;

class ServicoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    teste::RegistrarTabelasParaTestes();
    banco_ = teste::CopiaEmPastaPropria("servico");
    pasta_ = banco_.parent_path();
    porta_ = PortaLivre();
  }

  void TearDown() override {
    servico_.reset();
    core::Log().Stop();
    DefinirINIWS(TINIWS{});
  }

  // Writes the settings file (the given keys over the usual ones) and loads it.
  void Configurar(std::map<std::string, std::string> chaves = {}) {
    chaves.try_emplace("PortaHTTP", std::to_string(porta_));
    chaves.try_emplace("EnderecoEscuta", "127.0.0.1");
    chaves.try_emplace("CaminhoBancoDados", banco_.string());
    std::ofstream arquivo(pasta_ / "kvtserver.ini");
    arquivo << "[SERVIDOR]\n";
    for (const auto& [chave, valor] : chaves) arquivo << chave << "=" << valor << "\n";
    arquivo.close();
    CarregarConfiguracoes(pasta_ / "kvtserver.ini");
    saida_.str("");
    servico_ = std::make_unique<ServicoKvt>(saida_);
  }

  // 404 for an unknown class once logged in, 401 otherwise.
  int Entrar(const std::string& usuario, const std::string& senha) {
    return ClienteTeste(porta_)
        .Enviar("GET", "/kvt/rest/TNaoExiste/Nada", {{"Authorization", Basic(usuario, senha)}})
        .status;
  }

  std::string Log() { return teste::LogEscritoHoje(); }

  fs::path pasta_;
  fs::path banco_;
  std::uint16_t porta_ = 0;
  std::ostringstream saida_;
  std::unique_ptr<ServicoKvt> servico_;
};

TEST_F(ServicoTest, FirstStartGivesTheMasterUserAPasswordShownOnce) {
  Configurar({{"UsuarioMestre", "Chefe"}});
  ASSERT_EQ(servico_->Iniciar(), std::nullopt);
  ASSERT_TRUE(servico_->Ativo());
  const std::string saida = saida_.str();
  const std::string prefixo = "Senha inicial do usuário mestre Chefe: ";
  ASSERT_EQ(saida.rfind(prefixo, 0), 0u) << saida;
  const std::string senha = saida.substr(prefixo.size(), saida.find('\n') - prefixo.size());
  EXPECT_EQ(senha.size(), 16u);

  EXPECT_EQ(Entrar("Chefe", senha), 404);
  EXPECT_EQ(Entrar("Chefe", senha + "x"), 401);
  EXPECT_EQ(Entrar("Tolvin", senha), 401);
  EXPECT_EQ(Entrar("Volmar", ""), 401);

  servico_->Parar();
  EXPECT_FALSE(servico_->Ativo());
  saida_.str("");
  ASSERT_EQ(servico_->Iniciar(), std::nullopt);
  EXPECT_EQ(saida_.str(), "");  // the key is set now: nothing more to show
  EXPECT_EQ(Entrar("Chefe", senha), 404);
  servico_->Parar();

  const std::string log = Log();
  EXPECT_NE(log.find("Senha inicial do usuário mestre gerada."), std::string::npos);
  EXPECT_EQ(log.find(senha), std::string::npos);
  const std::size_t iniciado = log.find("Servidor iniciado com sucesso.");
  ASSERT_NE(iniciado, std::string::npos);
  EXPECT_NE(log.find("Servidor parado.", iniciado), std::string::npos);
}

// The master's name from the settings is a user's name as any door writes
// it: stored as a person reads it, and refused when another user has it.
TEST_F(ServicoTest, TheMastersNameFromTheSettingsIsWrittenAsAnyUsersName) {
  const auto ler = [&](const std::string& sql) {
    core::db::Connection c(teste::TestDatabases::ConfigFor(banco_));
    return c.ScalarText(sql);
  };
  core::db::Connection(teste::TestDatabases::ConfigFor(banco_))
      .Execute(teste::SqlInserirUsuario("chefe", "LATIVO", "'T'"));
  Configurar({{"UsuarioMestre", "\"CHEFE \""}, {"SenhaInicialMestre", "abc123"}});
  const std::optional<std::string> erro = servico_->Iniciar();
  ASSERT_TRUE(erro.has_value());
  EXPECT_NE(erro->find("já é do usuário chefe"), std::string::npos) << *erro;
  EXPECT_EQ(ler("SELECT TDESCRICAO FROM TUSUARIOS WHERE CHAVE = 1"), "Tolvin");

  Configurar({{"UsuarioMestre", "\"Chefe\u00a0 Geral \""}, {"SenhaInicialMestre", "abc123"}});
  ASSERT_EQ(servico_->Iniciar(), std::nullopt);
  EXPECT_EQ(ler("SELECT TDESCRICAO || '/' || TNOME_NORMAL FROM TUSUARIOS WHERE CHAVE = 1"), "Chefe Geral/chefe geral");
  EXPECT_EQ(Entrar("CHEFE GERAL", "abc123"), 404);
}

TEST_F(ServicoTest, AConfiguredInitialPasswordIsUsedAndNotShown) {
  Configurar({{"SenhaInicialMestre", "abc123"}});
  ASSERT_EQ(servico_->Iniciar(), std::nullopt);
  EXPECT_EQ(saida_.str(), "");
  EXPECT_EQ(Entrar("Tolvin", "abc123"), 404);
}

TEST_F(ServicoTest, StartChecksKeepTheServiceStoppedWithTheirMessages) {
  struct Caso {
    std::map<std::string, std::string> chaves;
    std::string mensagem;  // a part of it
  };
  const std::string outro = (pasta_ / "outro.fdb").string();
  const std::string naoBanco = (pasta_ / "lixo.fdb").string();
  std::ofstream(naoBanco) << "isto não é um banco de dados";
  const Caso casos[] = {
      {{{"CaminhoBancoDados", outro}}, "O banco de dados '" + outro + "' não foi encontrado"},
      {{{"IndiceBancoDados", "0"}}, "não é compatível com o SGDB 'Interbase'."},
      {{{"CaminhoBancoDados", " "}}, "Favor informar o caminho do banco de dados."},
      {{{"CaminhoBancoDados", naoBanco}}, ""},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.mensagem);
    Configurar(caso.chaves);
    const std::optional<std::string> erro = servico_->Iniciar();
    ASSERT_TRUE(erro.has_value());
    EXPECT_NE(erro->find(caso.mensagem), std::string::npos) << *erro;
    EXPECT_FALSE(servico_->Ativo());
    // The log writes the message's line breaks as escapes.
    EXPECT_NE(Log().find(core::EscaparParaLog(*erro)), std::string::npos);
  }
  // A port or a kind the file gives out of form never reaches these checks:
  // the reading of the file refuses it, naming the key.
  for (const auto& [chave, valor] :
       std::map<std::string, std::string>{{"PortaHTTP", "0"}, {"PortaTCP", "abc"}, {"IndiceBancoDados", "Firebird"}}) {
    SCOPED_TRACE(chave);
    try {
      Configurar({{chave, valor}});
      ADD_FAILURE() << "read without error";
    } catch (const ErroConfiguracao& e) {
      EXPECT_NE(std::string(e.what()).find("chave " + chave + ": o valor '" + valor + "'"), std::string::npos)
          << e.what();
    }
  }
}

// The kind only names the file's extension: a database of the old ".gdb"
// kind opens with the same engine and is served.
TEST_F(ServicoTest, AnInterbaseKindDatabaseStartsAndServes) {
  const fs::path gdb = pasta_ / "antigo.gdb";
  fs::copy_file(banco_, gdb);
  Configurar({{"CaminhoBancoDados", gdb.string()}, {"IndiceBancoDados", "0"}, {"SenhaInicialMestre", "abc123"}});
  ASSERT_EQ(servico_->Iniciar(), std::nullopt);
  EXPECT_EQ(Entrar("Tolvin", "abc123"), 404);
}

TEST_F(ServicoTest, AFailedSchemaUpdateKeepsTheListenerClosed) {
  // A table in the way of the first scripts makes the update fail.
  const fs::path banco = pasta_ / "conflito.fdb";
  core::db::CreateDatabase(teste::TestDatabases::ConfigFor(banco), false);
  {
    core::db::Connection c(teste::TestDatabases::ConfigFor(banco));
    c.Execute("CREATE TABLE TUSUARIOS (OUTRA INTEGER)");
  }
  Configurar({{"CaminhoBancoDados", banco.string()}});
  const std::optional<std::string> erro = servico_->Iniciar();
  ASSERT_TRUE(erro.has_value());
  EXPECT_NE(erro->find("Ocorreu um erro ao atualizar o banco de dados"), std::string::npos) << *erro;
  EXPECT_FALSE(servico_->Ativo());
  EXPECT_ANY_THROW(ClienteTeste(porta_).Enviar("GET", "/", {}, {}, std::chrono::seconds(2)));
  EXPECT_EQ(Log().find("Servidor iniciado com sucesso."), std::string::npos);
}

TEST_F(ServicoTest, AStartWhileActiveOrOnABusyPortIsRefused) {
  Configurar();
  ASSERT_EQ(servico_->Iniciar(), std::nullopt);
  EXPECT_EQ(servico_->Iniciar(), "O servidor já está ativo.");
  EXPECT_TRUE(servico_->Ativo());

  std::ostringstream saida;
  ServicoKvt segundo(saida);
  const std::optional<std::string> erro = segundo.Iniciar();
  ASSERT_TRUE(erro.has_value());
  EXPECT_NE(erro->find("Não foi possível escutar"), std::string::npos) << *erro;
  EXPECT_FALSE(segundo.Ativo());
  EXPECT_TRUE(servico_->Ativo());
}

TEST_F(ServicoTest, TheListenersLimitsComeFromTheSettingsFile) {
  Configurar({{"PrazoCabecalhoSegundos", "1"}, {"ConexoesPorEndereco", "1"}, {"SenhaInicialMestre", "abc123"}});
  ASSERT_EQ(servico_->Iniciar(), std::nullopt);
  const Cabecalhos senhaErrada{{"Authorization", Basic("ninguem", "errada")}};
  const std::string alvo = "/kvt/rest/TServerMethods/VersaoServidor";

  // A keep-alive connection holds the address's only place...
  ClienteTeste mantida(porta_);
  ASSERT_EQ(mantida.Enviar("GET", alvo, senhaErrada).status, 401);
  // ...but for the master, whom his own address's clients never shut out...
  EXPECT_EQ(Entrar("Tolvin", "abc123"), 404);
  const teste::RespostaTeste recusada = ClienteTeste(porta_).Enviar("GET", alvo, senhaErrada);
  EXPECT_EQ(recusada.status, 503);
  EXPECT_EQ(recusada.Cabecalho("retry-after"), "1");
  // ...until it closes.
  mantida.Fechar();
  int status = 503;
  for (int tentativa = 0; tentativa < 1000 && status == 503; ++tentativa) {
    status = ClienteTeste(porta_).Enviar("GET", alvo, senhaErrada).status;
  }
  EXPECT_EQ(status, 401);

  // A silent connection is closed once its head is late.
  ClienteTeste silencioso(porta_);
  silencioso.Conectar();
  EXPECT_TRUE(silencioso.EsperarFechamento(std::chrono::seconds(60)));
}

// The secrets key: made at the first start, required once something is
// sealed with it, and clear values left in sealed columns sealed at start.
TEST_F(ServicoTest, TheSecretsKeyGuardsTheSealedColumnsFromTheFirstStart) {
  const auto executar = [&](const std::string& sql) {
    core::db::Connection c(teste::TestDatabases::ConfigFor(banco_));
    c.Execute(sql);
  };
  const auto senha = [&] {
    core::db::Connection c(teste::TestDatabases::ConfigFor(banco_));
    return c.ScalarText("SELECT TSENHA_USUARIO FROM TCONTAS_EMAIL WHERE CHAVE = 1");
  };
  executar("INSERT INTO TCONTAS_EMAIL (CHAVE, TDESCRICAO, TSENHA_USUARIO) VALUES (1, 'antiga', 'digitada')");
  const fs::path chave = pasta_ / "segredos" / "servidor.chave";
  fs::create_directories(chave.parent_path());
  Configurar({{"ArquivoChaveSegredos", "segredos/servidor.chave"}});
  ASSERT_EQ(servico_->Iniciar(), std::nullopt);
  ASSERT_TRUE(fs::exists(chave));
  EXPECT_EQ(fs::status(chave).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  const std::string selada = senha();
  EXPECT_EQ(selada.find("digitada"), std::string::npos);
  EXPECT_EQ(core::AbrirSegredo(selada), "digitada");
  EXPECT_NE(Log().find("Segredos guardados em claro que foram selados: 1."), std::string::npos);
  servico_->Parar();

  // A lost key, or another one, refuses the start and changes nothing.
  const fs::path guardada = pasta_ / "copia.chave";
  fs::copy_file(chave, guardada);
  fs::remove(chave);
  for (const bool outra : {false, true}) {
    if (outra) core::CriarArquivoChaveSegredos(chave.string());
    Configurar({{"ArquivoChaveSegredos", chave.string()}});
    const std::optional<std::string> erro = servico_->Iniciar();
    ASSERT_TRUE(erro.has_value());
    EXPECT_NE(erro->find("ArquivoChaveSegredos"), std::string::npos) << *erro;
    EXPECT_FALSE(servico_->Ativo());
    EXPECT_EQ(senha(), selada);
  }
  fs::copy_file(guardada, chave, fs::copy_options::overwrite_existing);
  ASSERT_EQ(servico_->Iniciar(), std::nullopt);
  EXPECT_EQ(senha(), selada);
}

TEST_F(ServicoTest, ASealedDatabasePasswordInTheSettingsOpensWithTheKey) {
  Configurar();
  const core::ChaveSegredos chave = core::CriarArquivoChaveSegredos((pasta_ / "kvtserver.chave").string());
  Configurar({{"SenhaBanco", core::SelarSegredo("senha do banco", chave)}});
  EXPECT_EQ(INIWS()->SenhaBanco, "senha do banco");
  fs::remove(pasta_ / "kvtserver.chave");
  try {
    Configurar({{"SenhaBanco", core::SelarSegredo("senha do banco", chave)}});
    ADD_FAILURE() << "a sealed setting was read without its key";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("SenhaBanco"), std::string::npos) << e.what();
  }
}

// An upgrade from the release before the guard indexes, on data that breaks
// each of their rules (700 persons sharing a placeholder CPF among them):
// no step stops the upgrade, each skipped index has its report row with a
// count and the first keys, the service starts and serves, and its log
// names every missing index with the query that lists its rows and the
// statement that creates it; run as they stand, they settle the database,
// and the next start names none.
TEST_F(ServicoTest, AnUpgradeOnRepeatedRowsSkipsEachGuardIndexWithItsReportAndTheStartNamesIt) {
  const fs::path banco = pasta_ / "antigo.fdb";
  const core::db::ConnectionConfig config = teste::TestDatabases::ConfigFor(banco);
  core::db::CreateDatabase(config, false);
  {
    core::db::Connection c(config);
    const std::vector<core::SchemaScript>& todos = core::SchemaScripts();
    const auto primeiraGuarda = std::find_if(todos.begin(), todos.end(), [](const core::SchemaScript& s) {
      return s.fileName.find("irecebimento_nota_fornecedor") != std::string_view::npos;
    });
    core::Progresso progresso;
    const core::ResultadoAtualizacao antes =
        core::AtualizarBancoDados(c, "e", progresso, {todos.begin(), primeiraGuarda});
    ASSERT_TRUE(antes.sucesso) << antes.erro;
    // Each typed differently (the typed text is unique), all the same digits.
    c.StartTransaction();
    c.Execute(
        "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 700) DO BEGIN "
        "INSERT INTO TENTIDADES (TDESCRICAO, TCPF_CNPJ) VALUES ('Pessoa ' || :I, "
        "'000.000.000-00 ' || ASCII_CHAR(65 + MOD(:I, 26)) || ASCII_CHAR(65 + :I / 26)); I = I + 1; "
        "END END");
    const std::string pessoa = std::to_string(c.ScalarInteger("SELECT MIN(CHAVE) FROM TENTIDADES"));
    for (int vez = 0; vez < 2; ++vez) {
      c.Execute("INSERT INTO TPONTOS_FUNCIONARIOS (NCHFUNCIONARIO, DDATAHORAPONTO, NTIPO_REGISTRO) VALUES (" + pessoa +
                ", '2025-03-10 08:00:00', 'O')");
      c.Execute(
          "INSERT INTO TRECEBIMENTO_PRODUTOS (NCHFORNECEDOR, TDESCRICAO, NNUMERO_NOTA_FISCAL, "
          "NMODELO_NOTA_FISCAL, NSERIE_NOTA_FISCAL) VALUES (" +
          pessoa + ", 'Fornecedor', 10, 55, 1)");
      c.Execute("INSERT INTO TFECHAMENTO_COMISSAO (NCHENTIDADE, NTIPOCOMISSAO) VALUES (" + pessoa + ", 1)");
      c.Execute(
          "INSERT INTO TDETALHES_COMISSAO (NCHFECHAMENTO_COMISSAO, NORIGEM_DOCUMENTO, NCHAVE_DOCUMENTO) "
          "SELECT MAX(CHAVE), 3, 10 FROM TFECHAMENTO_COMISSAO");
    }
    // One name typed twice, once in capitals with a trailing blank.
    c.Execute("INSERT INTO TUSUARIOS (TDESCRICAO, LATIVO) VALUES ('rita', 'T')");
    c.Execute("INSERT INTO TUSUARIOS (TDESCRICAO, LATIVO) VALUES ('RITA ', 'T')");
    c.Execute("INSERT INTO TPLANILHAS_VIAGENS (TDESCRICAO) VALUES ('Planilha')");
    c.Execute("INSERT INTO TFROTA (TDESCRICAO) VALUES ('Van')");
    for (int vez = 0; vez < 2; ++vez) {
      c.Execute(
          "INSERT INTO TVIAGENS_PLANILHA_VIAGEM (NCHPLANILHA_VIAGEM, NCHVEICULO, LTERMINOU_VIAGEM) "
          "SELECT (SELECT MAX(CHAVE) FROM TPLANILHAS_VIAGENS), (SELECT MAX(CHAVE) FROM TFROTA), 0 "
          "FROM RDB$DATABASE");
    }
    c.Commit();
  }

  Configurar({{"CaminhoBancoDados", banco.string()}, {"SenhaInicialMestre", "abc123"}});
  teste::LinhasNovasDoLog log;
  ASSERT_EQ(servico_->Iniciar(), std::nullopt) << Log();
  EXPECT_EQ(Entrar("Tolvin", "abc123"), 404);
  // The operator is told once, on the terminal and in the log, how many
  // values repeat under which rule, and where they are listed.
  const std::string aviso = "A atualização do banco de dados encontrou linhas repetidas que as regras novas recusam: ";
  EXPECT_EQ(log.Contar(aviso), 1) << log.Todas();
  EXPECT_EQ(saida_.str().find(aviso), saida_.str().rfind(aviso)) << saida_.str();
  for (const core::IndiceGuarda& indice : core::IndicesGuarda()) {
    EXPECT_NE(saida_.str().find(std::string("1 valor em ") + indice.nome), std::string::npos) << saida_.str();
  }
  EXPECT_NE(saida_.str().find("Estão listadas na tabela TREPETIDOS_ATUALIZACAO"), std::string::npos) << saida_.str();
  servico_->Parar();
  servico_.reset();

  core::db::Connection c(config);
  EXPECT_EQ(c.ScalarInteger("SELECT COUNT(*) FROM TENTIDADES"), 700);
  const std::string primeiro = std::to_string(c.ScalarInteger("SELECT MIN(CHAVE) FROM TENTIDADES"));
  const std::string centesimo = std::to_string(c.ScalarInteger("SELECT MIN(CHAVE) + 99 FROM TENTIDADES"));
  const std::string cpf = c.ScalarText(
      "SELECT TCHAVES FROM TREPETIDOS_ATUALIZACAO WHERE TINDICE = 'IENTIDADE_CPF_CNPJ_DIGITOS' AND TVALOR = "
      "'00000000000'");
  EXPECT_NE(cpf.find(primeiro), std::string::npos) << cpf;
  EXPECT_NE(cpf.find(centesimo), std::string::npos) << cpf;
  EXPECT_EQ(std::count(cpf.begin(), cpf.end(), ','), 99) << cpf;
  EXPECT_TRUE(cpf.ends_with(" e mais 600 (700 no total)")) << cpf;
  for (const core::IndiceGuarda& indice : core::IndicesGuarda()) {
    SCOPED_TRACE(indice.nome);
    const std::string nome = indice.nome;
    EXPECT_EQ(c.ScalarInteger("SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME = '" + nome + "'"), 0);
    EXPECT_EQ(c.ScalarInteger("SELECT COUNT(*) FROM TREPETIDOS_ATUALIZACAO WHERE TINDICE = '" + nome + "'"), 1);
    EXPECT_EQ(c.ScalarInteger("SELECT COUNT(*) FROM TREPETIDOS_ATUALIZACAO WHERE TINDICE = '" + nome +
                              "' AND TTABELA IS NOT NULL"),
              1);
    EXPECT_EQ(c.ScalarInteger("SELECT COUNT(*) FROM (" + std::string(indice.repetidos) + ")"), 1);
    EXPECT_EQ(log.Contar("O índice " + nome + " não existe"), 1);
    EXPECT_EQ(log.Contar(std::string("Liste-as com: ") + indice.repetidos +
                         "; depois de corrigi-las, crie o índice com: " + indice.criacao),
              1);
  }

  // Settled as an operator would, and each index created by its statement.
  c.StartTransaction();
  c.Execute("UPDATE TENTIDADES SET TCPF_CNPJ = NULL WHERE CHAVE > " + primeiro);
  c.Execute("DELETE FROM TPONTOS_FUNCIONARIOS WHERE CHAVE > (SELECT MIN(CHAVE) FROM TPONTOS_FUNCIONARIOS)");
  c.Execute(
      "UPDATE TRECEBIMENTO_PRODUTOS SET NNUMERO_NOTA_FISCAL = 11 WHERE CHAVE > "
      "(SELECT MIN(CHAVE) FROM TRECEBIMENTO_PRODUTOS)");
  c.Execute("DELETE FROM TDETALHES_COMISSAO WHERE CHAVE > (SELECT MIN(CHAVE) FROM TDETALHES_COMISSAO)");
  c.Execute(
      "UPDATE TVIAGENS_PLANILHA_VIAGEM SET LTERMINOU_VIAGEM = 1 WHERE CHAVE > "
      "(SELECT MIN(CHAVE) FROM TVIAGENS_PLANILHA_VIAGEM)");
  c.Execute("UPDATE TUSUARIOS SET " + teste::SqlNomeUsuario("Rita Souza") + " WHERE TDESCRICAO = 'RITA '");
  c.Commit();
  for (const core::IndiceGuarda& indice : core::IndicesGuarda()) c.Execute(indice.criacao);
  Configurar({{"CaminhoBancoDados", banco.string()}, {"SenhaInicialMestre", "abc123"}});
  teste::LinhasNovasDoLog depois;
  ASSERT_EQ(servico_->Iniciar(), std::nullopt);
  EXPECT_EQ(depois.Contar("não existe: o banco de dados tem linhas repetidas"), 0);
  // Nothing was upgraded this time: nothing to tell.
  EXPECT_EQ(depois.Contar(aviso), 0);
  EXPECT_EQ(saida_.str().find(aviso), std::string::npos) << saida_.str();
}

}  // namespace
}  // namespace kvt::server
