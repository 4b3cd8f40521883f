// The operator console's API with a real console listener and a real REST
// service on loopback: status, start and stop with the operator's messages,
// the maintenance buttons, and what the console refuses.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <fstream>
#include <future>
#include <iterator>
#include <optional>
#include <sstream>
#include <utility>

#include "core/files/arquivos.h"
#include "core/log/server_log.h"
#include "core/progress/progresso.h"
#include "rest/registro_modulos.h"
#include "server/console/console_operador.h"
#include "server/console/painel_servidor.h"
#include "server/jobs/agendador.h"
#include "server/service/servico.h"
#include "server/settings/configuracoes_globais.h"
#include "server/tests/requisicao_trailer_grande.h"
#include "testing/esquema_real.h"
#include "testing/linhas_teste.h"
#include "testing/log_teste.h"
#include "testing/rede.h"
#include "testing/rest/cliente_http_teste.h"

namespace kvt::server {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using teste::ClienteTeste;
using teste::RespostaTeste;

// A port nobody listens on (taken and given back).
using teste::PortaLivre;

// Runs a PainelServidor behind a ConsoleOperador on loopback and checks each request by its
// effects: the JSON reply, the state read back, the settings file on disk and the log. The fixture
// gives every test its own database copy, settings file and executable, builds the panel, builds
// the console on that panel, and connects the client once the console has a port. Obter and Postar
// expect HTTP 200 even when an operation is refused, because a refusal travels in the body as
// sucesso false with a mensagem. Settings, log and module registry belong to the whole process, so
// TearDown puts them back for the next test.
class ConsoleApiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    teste::RegistrarTabelasParaTestes();
    // Capitals: the kind's extension is compared in lower case.
    banco_ = teste::CopiaEmPastaPropria("console", "KVT.FDB");
    pasta_ = banco_.parent_path();
    executavel_ = pasta_ / "bin" / "kvtserver";
    // An ofstream does not create folders, so without this the executable would silently not be
    // written.
    fs::create_directories(executavel_.parent_path());
    std::ofstream(executavel_) << "um executável";
    // Only a number so far: nothing listens on it until a test posts "ativar".
    portaHTTP_ = PortaLivre();
    std::ofstream(pasta_ / "kvtserver.ini") << "[SERVIDOR]\nEnderecoEscuta=127.0.0.1\nSenhaInicialMestre=segredo\n";
    CarregarConfiguracoes(pasta_ / "kvtserver.ini");
    painel_ = std::make_unique<PainelServidor>(pasta_ / "kvtserver.ini", executavel_, saida_);
    // Port 0 lets the system choose, so tests do not clash with a running console; the real number
    // is known from Porta() after Iniciar().
    console_ = std::make_unique<ConsoleOperador>(*painel_, 0);
    console_->Iniciar();
    cliente_ = std::make_unique<ClienteTeste>(console_->Porta());
  }

  // Undone in the reverse order of SetUp: the console was built on *painel_, so it has to go
  // before the panel.
  void TearDown() override {
    cliente_.reset();
    console_.reset();
    painel_.reset();
    core::Log().Stop();
    DefinirINIWS(TINIWS{});
    // Set only when the test called SemModulosNoPrograma; otherwise the registry was never
    // touched.
    if (modulosGuardados_) rest::Modulos() = std::move(*modulosGuardados_);
  }

  // The process's module registry is shared by every suite of this program,
  // and some fill it: a test that needs a program serving no module empties
  // it until its end.
  void SemModulosNoPrograma() { modulosGuardados_ = std::exchange(rest::Modulos(), rest::RegistroModulos{}); }

  teste::Cabecalhos ComToken() const { return {{"Authorization", "Token " + console_->Token()}}; }

  // The path may carry a query, as in "log?depois=0". A status other than 200 does not stop the
  // test by itself, but a body that is not JSON makes the parse throw, which ends the test as
  // failed.
  json Obter(const std::string& caminho) {
    const RespostaTeste r = cliente_->Enviar("GET", "/console/api/" + caminho, ComToken());
    EXPECT_EQ(r.status, 200) << r.corpo;
    return json::parse(r.corpo);
  }

  // Operations that take no form still send "{}", so the body is valid JSON in every call made
  // through here.
  json Postar(const std::string& operacao, const json& corpo = json::object()) {
    teste::Cabecalhos cabecalhos = ComToken();
    cabecalhos.emplace_back("Content-Type", "application/json");
    const RespostaTeste r = cliente_->Enviar("POST", "/console/api/" + operacao, cabecalhos, corpo.dump());
    EXPECT_EQ(r.status, 200) << r.corpo;
    return json::parse(r.corpo);
  }

  // The ports are text because the form sends what was typed, which lets a test send "abc" or
  // nothing. The index is a position in the list of database kinds, with -1 for no choice.
  json Formulario(const std::string& porta, const std::string& portaHTTP, int indice, const std::string& caminho) {
    return {{"porta", porta}, {"portaHTTP", portaHTTP}, {"indiceBancoDados", indice}, {"caminhoBancoDados", caminho}};
  }
  json FormularioValido() { return Formulario("211", std::to_string(portaHTTP_), 2, banco_.string()); }

  std::string LogEscrito() { return teste::LogEscritoHoje(); }

  fs::path pasta_;
  fs::path banco_;
  fs::path executavel_;
  std::uint16_t portaHTTP_ = 0;
  // Declared before painel_, which receives it, so it is destroyed after the panel.
  std::ostringstream saida_;
  std::unique_ptr<PainelServidor> painel_;
  std::unique_ptr<ConsoleOperador> console_;
  std::unique_ptr<ClienteTeste> cliente_;
  // Holds the registry while a test runs with an empty one. SemModulosNoPrograma may be called
  // once per test: a second call would store the empty registry over the saved one.
  std::optional<rest::RegistroModulos> modulosGuardados_;
};

TEST_F(ConsoleApiTest, StartAndStopShowTheStatusAndSaveTheSettings) {
  json estado = Obter("estado");
  EXPECT_EQ(estado["status"], "PARADA");
  EXPECT_EQ(estado["rodape"], "Status da conexão: PARADA");
  // The position in this list is the number the form sends back, which is why the valid form uses
  // 2.
  EXPECT_EQ(estado["tipos"][2]["nome"], "Firebird");

  json r = Postar("ativar", FormularioValido());
  ASSERT_EQ(r["sucesso"], true) << r.dump();
  estado = Obter("estado");
  EXPECT_EQ(estado["status"], "ATIVA");
  EXPECT_EQ(estado["rodape"], "Status da conexão: ATIVA");
  EXPECT_EQ(estado["portaHTTP"], portaHTTP_);
  // The REST service answers (a login is asked for), and its open
  // connection is listed.
  ClienteTeste rest(portaHTTP_);
  EXPECT_EQ(rest.Enviar("GET", "/kvt/rest/TServerMethods/VersaoServidor").status, 401);
  estado = Obter("estado");
  // Exactly one: the console's own connection, which carries this very request, is not counted.
  ASSERT_EQ(estado["conexoes"].size(), 1u) << estado.dump();
  EXPECT_EQ(estado["conexoes"][0]["IP"], "127.0.0.1");
  EXPECT_EQ(estado["conexoes"][0]["DataHoraConexao"].get<std::string>().size(), 19u);  // dd/mm/yyyy hh:mm:ss
  rest.Fechar();
  // Read back from the file, not from the settings in memory, so this proves that the start wrote
  // them.
  const TINIWS salvo = LerConfiguracoes(pasta_ / "kvtserver.ini");
  EXPECT_EQ(salvo.PortaHTTP, portaHTTP_);
  EXPECT_EQ(salvo.CaminhoBancoDados, banco_.string());

  // A second start while active still saves, then refuses.
  r = Postar("ativar", Formulario("212", std::to_string(portaHTTP_), 2, banco_.string()));
  EXPECT_EQ(r["sucesso"], false);
  EXPECT_EQ(r["mensagem"], "O servidor já está ativo.");
  // The first start saved 211, so 212 can only come from the refused one.
  EXPECT_EQ(LerConfiguracoes(pasta_ / "kvtserver.ini").PortaTCP, 212);

  // The forced end is only for a stop past its deadline: none waits here,
  // and it ends nothing, the program's own included.
  bool encerrou = false;
  // The handler only sets a flag, so a wrong call would show up in the checks below and not end
  // the test program.
  painel_->DefinirEncerramentoForcado(6, [&](const http::AtendimentosEmCurso*) { encerrou = true; });
  EXPECT_EQ(Obter("estado")["paradaPendente"], false);
  r = Postar("encerrar");
  EXPECT_EQ(r["sucesso"], false);
  EXPECT_EQ(r["mensagem"],
            "Nenhuma parada do servidor espera por chamadas em curso: para parar o serviço, use \"Parar servidor\".");
  EXPECT_FALSE(encerrou);

  EXPECT_EQ(Postar("parar")["sucesso"], true);
  EXPECT_EQ(Obter("estado")["status"], "PARADA");
  EXPECT_EQ(Postar("parar")["sucesso"], true);  // nothing happens when already stopped
  EXPECT_EQ(Postar("encerrar")["sucesso"], false);
  EXPECT_FALSE(encerrou);
  // With the listener gone, the connection attempt or the request throws; the two seconds bound
  // the wait.
  EXPECT_ANY_THROW(ClienteTeste(portaHTTP_).Enviar("GET", "/", {}, {}, std::chrono::seconds(2)));

  const std::string log = LogEscrito();
  const std::size_t iniciado = log.find("Servidor iniciado com sucesso.");
  ASSERT_NE(iniciado, std::string::npos) << log;
  // The search starts at the start message, so a stop logged earlier does not count and the order
  // of the two is proved.
  EXPECT_NE(log.find("Servidor parado.", iniciado), std::string::npos);
}

TEST_F(ConsoleApiTest, AFailedCheckIsShownAndLoggedAndTheServiceStaysStopped) {
  const std::string ausente = (pasta_ / "ausente.fdb").string();
  const std::string interbase = (pasta_ / "antigo.gdb").string();
  // The file has to exist: otherwise the refusal would be for a missing database and not for its
  // extension.
  std::ofstream(interbase) << "x";
  // A port someone else listens on.
  const int ocupante = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_ANY);
  ASSERT_EQ(::bind(ocupante, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(::listen(ocupante, 1), 0);
  socklen_t n = sizeof a;
  ::getsockname(ocupante, reinterpret_cast<sockaddr*>(&a), &n);
  // getsockname filled in the chosen port in network byte order, hence ntohs before it becomes
  // form text.
  const std::string ocupada = std::to_string(ntohs(a.sin_port));

  const std::string http = std::to_string(portaHTTP_);
  const std::string banco = banco_.string();
  struct Caso {
    json formulario;
    std::string mensagem;  // a part of it
  };
  // Each case spoils one field of a form that is otherwise valid, so the message can be traced to
  // that field. The last one passes the form's checks and fails only when the service tries to
  // listen.
  const Caso casos[] = {
      {Formulario("abc", http, 2, banco), "Favor informar a porta de conexão."},
      {Formulario("211", "", 2, banco), "Favor informar a porta HTTP."},
      {Formulario("211", "http", 2, banco), "Favor informar a porta HTTP."},
      {Formulario("211", http, -1, banco), "Favor informar qual será SGDB."},
      {Formulario("211", http, 2, "   "), "Favor informar o caminho do banco de dados."},
      {Formulario("211", http, 2, ausente), "O banco de dados '" + ausente + "' não foi encontrado"},
      {Formulario("211", http, 2, interbase), "O banco de dados '" + interbase + "' não é compatível com o SGDB 'Firebird'."},
      {Formulario("211", ocupada, 2, banco), "Não foi possível escutar"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.formulario.dump());
    const json r = Postar("ativar", caso.formulario);
    EXPECT_EQ(r["sucesso"], false);
    const std::string mensagem = r["mensagem"];
    EXPECT_NE(mensagem.find(caso.mensagem), std::string::npos) << mensagem;
    EXPECT_EQ(Obter("estado")["status"], "PARADA");
    // The whole reply is looked for in the log, not just the part in the table, so the operator
    // and the log get the same sentence.
    EXPECT_NE(LogEscrito().find(mensagem), std::string::npos);
  }
  ::close(ocupante);
  // A port text that is not a number is saved as 8080 before the check.
  EXPECT_EQ(LerConfiguracoes(pasta_ / "kvtserver.ini").PortaTCP, 211);
  // This form is refused, yet its settings are saved: the file goes from 211, left by the last
  // case, to 8080.
  Postar("ativar", Formulario("abc", http, 2, banco));
  EXPECT_EQ(LerConfiguracoes(pasta_ / "kvtserver.ini").PortaTCP, 8080);
}

// What "Ativar servidor" saves is what the next start reads: an HTTP port
// the console has too (here its default, 8079, as the file names none), or
// a path with a line break, is refused with its sentence and nothing is
// saved. A relative path is saved as typed, read from the settings file's
// folder, and shown as typed.
TEST_F(ConsoleApiTest, WhatTheConsoleSavesReadsBackAsTheNextStartReadsIt) {
  // Opens the file anew on each call and reads it as raw bytes, so any rewrite that changes it is
  // noticed, even one that keeps the same values.
  const auto lerIni = [&] {
    std::ifstream in(pasta_ / "kvtserver.ini", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  const std::string antes = lerIni();
  const std::string http = std::to_string(portaHTTP_);
  const struct {
    json formulario;
    std::string mensagem;
  } casos[] = {
      {Formulario("211", "8079", 2, banco_.string()), "A porta HTTP 8079 é a do console do operador (PortaConsole)"},
      {Formulario("211", http, 2, pasta_.string() + "/a\nb/KVT.FDB"),
       "da chave CaminhoBancoDados tem uma quebra de linha"},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.formulario.dump());
    const json r = Postar("ativar", caso.formulario);
    EXPECT_EQ(r["sucesso"], false);
    EXPECT_NE(r["mensagem"].get<std::string>().find(caso.mensagem), std::string::npos) << r["mensagem"];
    EXPECT_EQ(lerIni(), antes);
    EXPECT_EQ(Obter("estado")["status"], "PARADA");
  }

  // Only "KVT.FDB" is sent. The state gives back that text, while LerConfiguracoes gives the full
  // path inside pasta_, equal to banco_.
  const json r = Postar("ativar", Formulario("211", http, 2, banco_.filename().string()));
  EXPECT_EQ(r["sucesso"], true) << r.dump();
  EXPECT_EQ(Obter("estado")["formulario"]["caminhoBancoDados"], banco_.filename().string());
  EXPECT_EQ(LerConfiguracoes(pasta_ / "kvtserver.ini").CaminhoBancoDados, banco_.string());
  EXPECT_EQ(Postar("parar")["sucesso"], true);
}

TEST_F(ConsoleApiTest, TheMaintenanceButtonsRunTheirOperations) {
  Postar("ativar", FormularioValido());

  const json backup = Postar("backup");
  EXPECT_EQ(backup["sucesso"], true);
  // The reply carries what the operation logged.
  EXPECT_NE(backup["linhas"].dump().find("Backup do banco de dados foi realizado com sucesso!"), std::string::npos)
      << backup.dump();
  // Must stop the test here: is_empty throws when the folder does not exist.
  ASSERT_TRUE(fs::is_directory(pasta_ / "bkp"));
  EXPECT_FALSE(fs::is_empty(pasta_ / "bkp"));
  EXPECT_NE(LogEscrito().find("Backup do banco de dados foi realizado com sucesso!"), std::string::npos);

  EXPECT_EQ(Postar("md5")["sucesso"], true);
  std::ifstream ini(executavel_.parent_path() / "MD5.ini");
  std::stringstream md5;
  md5 << ini.rdbuf();
  // MD5.ini is written beside the executable, not beside the settings file, and its WS entry holds
  // the hash of the executable's contents.
  EXPECT_NE(md5.str().find("WS=" + core::MD5Arquivo(executavel_.string())), std::string::npos) << md5.str();

  // No filler is registered in this program: the reload refuses and says why.
  json r = Postar("tabelas-fixas");
  EXPECT_EQ(r["sucesso"], false);
  EXPECT_NE(r["mensagem"].get<std::string>().find("não foi registrada"), std::string::npos) << r.dump();

  // No trigger has been set on the panel yet, so the button has nothing to run and is refused.
  r = Postar("avisos");
  EXPECT_EQ(r["sucesso"], false);
  int disparos = 0;
  // The trigger returns nothing when the notices went out and the reason when they did not. The
  // counter makes the first press succeed and the second be refused.
  painel_->DefinirDisparoAvisos([&]() -> std::optional<std::string> {
    if (++disparos == 1) return std::nullopt;
    return "já foram";
  });
  EXPECT_EQ(Postar("avisos")["sucesso"], true);
  r = Postar("avisos");
  EXPECT_EQ(r["sucesso"], false);  // they went out already
  EXPECT_EQ(r["mensagem"], "já foram");
  EXPECT_EQ(disparos, 2);
}

// With the program's own notice job: a refusal carries its reason, in the
// reply and in the log.
TEST_F(ConsoleApiTest, TheNoticeButtonSaysWhyNothingWentOut) {
  // Done before the notices are asked for: another suite may have registered the module whose
  // absence is checked below.
  SemModulosNoPrograma();
  jobs::Agendador agendador(painel_->Servico());
  painel_->DefinirDisparoAvisos([&agendador] { return agendador.EnviarAvisos(); });
  auto recusaComMotivo = [&](const std::string& motivo) {
    const json r = Postar("avisos");
    EXPECT_EQ(r["sucesso"], false);
    EXPECT_EQ(r["mensagem"], motivo);
    EXPECT_NE(LogEscrito().find(motivo), std::string::npos) << motivo;
  };
  // Both obstacles hold at this point, the stopped server and the absent module; the stopped
  // server is the one reported.
  recusaComMotivo("Os avisos não foram disparados: o servidor está parado.");
  ASSERT_EQ(Postar("ativar", FormularioValido())["sucesso"], true);
  // This program serves no notice module.
  recusaComMotivo("Os avisos não foram disparados: o módulo TdmServerControleAvisos não existe neste servidor.");
  // The trigger refers to agendador, a local that ends with this test, while the panel lives until
  // TearDown, so it is taken away first.
  painel_->DefinirDisparoAvisos({});
}

TEST_F(ConsoleApiTest, AnOperationAskedWhileAnotherRunsIsRefusedAndTheProgressIsShown) {
  // Two signals fix the timing without sleeps: dentro says the operation is running, liberar lets
  // it end.
  std::promise<void> dentro;
  std::promise<void> liberar;
  std::shared_future<void> liberado = liberar.get_future().share();
  painel_->DefinirDisparoAvisos([&]() -> std::optional<std::string> {
    core::ProgressoServidor().IniciarProgresso(4, "Enviando avisos");
    core::ProgressoServidor().AvancarProgresso("Aviso 1");
    // Signalled only after the progress has moved, so the state read below is certain to show step
    // 1 of 4 with the text "Aviso 1".
    dentro.set_value();
    liberado.wait();
    core::ProgressoServidor().FinalizarProgresso("Avisos enviados");
    return std::nullopt;
  });
  // Left early, the test lets the notices end before it waits for the button.
  teste::LinhasTeste botao([&] { liberar.set_value(); });
  // The request blocks until the trigger returns, so it needs its own thread and its own client;
  // cliente_ stays free to ask for the state meanwhile.
  botao.Iniciar([&] { ClienteTeste(console_->Porta()).Enviar("POST", "/console/api/avisos", ComToken(), "{}"); });
  dentro.get_future().wait();

  const json estado = Obter("estado");
  EXPECT_EQ(estado["ocupado"], true);
  EXPECT_EQ(estado["progresso"], (json{{"ativo", true}, {"continuo", false}, {"passos", 4}, {"posicao", 1}, {"texto", "Aviso 1"}}));
  const json r = Postar("backup");
  EXPECT_EQ(r["sucesso"], false);
  EXPECT_EQ(r["mensagem"], PainelServidor::kOperacaoEmAndamento);

  liberar.set_value();
  // The button's request has to be over before the state is read, or ocupado could still be true.
  botao.Juntar();
  EXPECT_EQ(Obter("estado")["ocupado"], false);
  EXPECT_EQ(Obter("estado")["progresso"]["ativo"], false);
}

TEST_F(ConsoleApiTest, TheLogIsReadFromTheLastLineSeen) {
  core::AddLog("linha um do console");
  core::Log().Flush();
  json r = Obter("log?depois=0");
  // The number of the last line sent; passing it back as "depois" asks only for what came later.
  const std::uint64_t ultima = r["ultima"];
  ASSERT_GT(ultima, 0u);
  EXPECT_NE(r["linhas"].back().get<std::string>().find("linha um do console"), std::string::npos);

  // JSON text must be valid UTF-8 and the library's parser rejects anything else, so Obter
  // succeeding shows that the stray bytes did not reach the reply as they were.
  core::AddLog("linha dois do console %s", std::string("com bytes \xff\xfe que não são UTF-8"));
  core::Log().Flush();
  r = Obter("log?depois=" + std::to_string(ultima));
  // Exactly one: the line numbered ultima is not sent again.
  ASSERT_EQ(r["linhas"].size(), 1u);
  EXPECT_NE(r["linhas"][0].get<std::string>().find("linha dois do console"), std::string::npos);
  EXPECT_EQ(r["ultima"], ultima + 1);
  // A number from before a restart of the program starts over.
  EXPECT_GE(Obter("log?depois=999999999")["linhas"].size(), 2u);
}

TEST_F(ConsoleApiTest, ThePageCarriesTheTokenAndTheApiRefusesWhatDoesNotComeFromThisMachine) {
  const RespostaTeste pagina = cliente_->Enviar("GET", "/console/");
  EXPECT_EQ(pagina.status, 200);
  EXPECT_NE(pagina.corpo.find(console_->Token()), std::string::npos);
  // The two tokens are distinct, and the page must give away only its own.
  EXPECT_EQ(pagina.corpo.find(console_->TokenLinhaComando()), std::string::npos);
  EXPECT_NE(pagina.corpo.find("Ativar servidor"), std::string::npos);
  EXPECT_EQ(pagina.Cabecalho("x-frame-options"), "DENY");
  // Sent without a token, like the page itself: a browser loading them has none yet. Only the API
  // paths ask for it.
  EXPECT_EQ(cliente_->Enviar("GET", "/console/console.js").status, 200);

  const std::string token = "Token " + console_->Token();
  struct Caso {
    std::string metodo, alvo, autorizacao, host, ip;
    int status;
  };
  const Caso casos[] = {
      {"POST", "/console/api/backup", "", "127.0.0.1", "127.0.0.1", 403},
      {"POST", "/console/api/backup", "Token 00", "127.0.0.1", "127.0.0.1", 403},
      {"GET", "/console/api/estado", "", "localhost:8079", "127.0.0.1", 403},
      {"GET", "/console/api/backup", token, "127.0.0.1", "127.0.0.1", 405},
      {"POST", "/console/api/estado", token, "127.0.0.1", "127.0.0.1", 405},
      {"POST", "/console/api/formatar", token, "127.0.0.1", "127.0.0.1", 404},
      {"POST", "/console/api/ativar", token, "127.0.0.1", "127.0.0.1", 400},  // the body is not JSON
      {"GET", "/console/", "", "127.0.0.1", "10.0.0.7", 403},
      {"GET", "/console/api/estado", token, "outro.site.example:8079", "127.0.0.1", 403},
      {"GET", "/console/api/estado", token, "", "127.0.0.1", 403},
      {"GET", "/console/api/estado", token, "[::1]:8079", "::1", 200},
      {"GET", "/console/api/estado", token, "LOCALHOST", "127.0.0.1", 200},
      // The command line's token, which the page never shows.
      {"GET", "/console/api/estado", "Token " + console_->TokenLinhaComando(), "127.0.0.1", "127.0.0.1", 200},
      {"GET", "/console/api/estado", "Token " + console_->TokenLinhaComando(), "127.0.0.1", "10.0.0.7", 403},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.metodo + " " + caso.alvo + " " + caso.host + " " + caso.ip);
    http::RequisicaoHttp req;
    req.metodo = caso.metodo;
    req.alvo = caso.alvo;
    req.autorizacao = caso.autorizacao;
    req.host = caso.host;
    req.ip = caso.ip;
    req.corpo = "não é json";
    // Calls the handler directly, as a client on loopback could not present itself with the
    // address 10.0.0.7.
    EXPECT_EQ(console_->Atender(req).status, caso.status);
  }
  EXPECT_EQ(Obter("estado")["status"], "PARADA");  // nothing ran
  // The table asks for a backup three times; a bkp folder would mean that one of them ran in spite
  // of its status.
  EXPECT_FALSE(fs::exists(pasta_ / "bkp"));
}

TEST_F(ConsoleApiTest, AnOversizedTrailerIsRefusedAndTheConsoleGoesOn) {
  teste_http::EsperarTrailerGrandeRecusado(console_->Porta());
  // A new connection, to a page that needs no token, shows that the listener still accepts and
  // answers.
  EXPECT_EQ(ClienteTeste(console_->Porta()).Enviar("GET", "/console/").status, 200);
}

}  // namespace
}  // namespace kvt::server
