// The timed jobs with a pinned clock: what a tick does at each hour, which
// jobs wait for the service, how failures and missing modules are handled,
// and the calls going in process through the dispatcher under the service
// identity.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/backup/backup.h"
#include "core/context/request_context.h"
#include "core/errors/excecoes_web_service.h"
#include "core/log/server_log.h"
#include "core/system_tables/usuario.h"
#include "core/tables/registro_tabelas.h"
#include "rest/registro_modulos.h"
#include "rest/registros.h"
#include "rest/server_methods.h"
#include "server/http/despachante_rest.h"
#include "server/jobs/agendador.h"
#include "server/registro_servidor.h"
#include "server/service/servico.h"
#include "server/settings/configuracoes_globais.h"
#include "testing/banco_real.h"
#include "testing/espera.h"
#include "testing/esquema_real.h"
#include "testing/log_teste.h"
#include "testing/rede.h"
#include "testing/rest/modulos_teste.h"

namespace kvt::server::jobs {
namespace {

namespace fs = std::filesystem;
using core::DateTime;

constexpr const char* kDepositoOk = "Parcelas de cartões a receber depositadas com sucesso.";
constexpr const char* kDepositoErro = "Ocorreu um erro ao depositar as parcelas de cartões a receber.";
constexpr const char* kAvisosOk = "Avisos disparados com sucesso.";
constexpr const char* kAvisosErro = "Ocorreu um erro ao disparar os avisos do sistema.";
constexpr const char* kConfigOk = "Verificação das configurações concluída com sucesso.";
constexpr const char* kBackupIniciado = "Backup do banco de dados iniciado.";

using teste::PortaLivre;

using LinhasNovas = teste::LinhasNovasDoLog;

// What the stand-in modules of cards and notices answer, call after call.
enum class Resposta { Verdadeiro, Falso, Erro };

class AgendadorTest : public teste::TesteBancoReal {
 protected:
  void SetUp() override {
    TesteBancoReal::SetUp();
    // The backed-up database sits in a folder of its own, so that each test
    // finds its own backup folder empty.
    bancoBackup_ = teste::CopiaEmPastaPropria("agendador");
    TINIWS ini;
    ini.BackupAutomatico = true;
    ini.CaminhoBancoDados = bancoBackup_.string();
    DefinirINIWS(ini);

    atual_ = this;
    // The server's own modules; the card and notice modules are the stand-ins below.
    core::RegistroTabelas tabelas;
    rest::Registros registros{tabelas, modulos_};
    RegistrarServidor(registros);
    despachante_ = std::make_unique<http::DespachanteRest>(pool(), nullptr, "0123456789", modulos_);
  }
  void TearDown() override {
    agendador_.reset();
    despachante_.reset();
    atual_ = nullptr;
    DefinirINIWS(TINIWS{});
    TesteBancoReal::TearDown();
  }

  // The stand-ins of the card and notice modules, made by the registry
  // from the context alone, answer from the running test's queues.
  static inline AgendadorTest* atual_ = nullptr;
  class Cartoes : public rest::TServerMethods {
   public:
    static constexpr const char* kNome = "TdmServerCartoes";
    using TServerMethods::TServerMethods;
    bool DepositarParcelasReceber() {
      atual_->chamador_ = Contexto().Usuario();
      return Proxima(atual_->deposito_, atual_->depositos_);
    }
  };
  class Avisos : public rest::TServerMethods {
   public:
    static constexpr const char* kNome = "TdmServerControleAvisos";
    using TServerMethods::TServerMethods;
    void EnviarAvisos() { Proxima(atual_->avisos_, atual_->disparos_); }
  };

  // The card module answers from `deposito_` in turn, the notices from `avisos_`.
  void ComCartoes() {
    modulos_.Registrar<Cartoes>().Metodo<&Cartoes::DepositarParcelasReceber>("DepositarParcelasReceber");
  }
  void ComAvisos() { modulos_.Registrar<Avisos>().Metodo<&Avisos::EnviarAvisos>("EnviarAvisos"); }
  // The card module as finance registers it before it deposits anything.
  class CartoesSemDeposito : public rest::TServerMethods {
   public:
    static constexpr const char* kNome = "TdmServerCartoes";
    using TServerMethods::TServerMethods;
    bool UpdateLancarRecebimentoCartao() { return true; }
  };
  static bool Proxima(std::vector<Resposta>& fila, int& chamadas) {
    ++chamadas;
    const Resposta r = fila.empty() ? Resposta::Verdadeiro : fila.front();
    if (!fila.empty()) fila.erase(fila.begin());
    if (r == Resposta::Erro) throw core::TExcecoesWebService("Falha de teste.");
    return r == Resposta::Verdadeiro;
  }

  // The service as the jobs see it: active or not, with the modules of the
  // test registry, the calls going through the real dispatcher.
  class AlvoTeste : public AlvoJobs {
   public:
    explicit AlvoTeste(AgendadorTest& t) : t_(t) {}
    bool Ativo() override { return t_.ativo_; }
    bool TemModulo(std::string_view classe) override { return t_.modulos_.Encontrar(classe) != nullptr; }
    bool TemMetodo(std::string_view classe, std::string_view metodo) override {
      const rest::ClasseServidor* c = t_.modulos_.Encontrar(classe);
      return c && c->Encontrar(rest::VerboHttp::Get, metodo) != nullptr;
    }
    std::optional<http::RespostaHttp> Chamar(const std::string& caminho) override {
      if (!t_.ativo_) return std::nullopt;
      http::RequisicaoHttp req;
      req.metodo = "GET";
      req.alvo = caminho;
      req.ip = "127.0.0.1";
      return t_.despachante_->AtenderComo({core::TBD_Usuario::kChaveServico, "Volmar", req.ip, {}}, req);
    }

   private:
    AgendadorTest& t_;
  };

  Agendador& NovoAgendador() {
    agendador_ = std::make_unique<Agendador>(std::make_unique<AlvoTeste>(*this), [this] { return agora_; });
    return *agendador_;
  }
  void Em(int dia, int hora, int minuto) { agora_ = DateTime::FromParts({2026, 12, dia}, {hora, minuto}); }
  // Two ticks of a morning: the deposit job is skipped with that line, once
  // a day and not at every tick, without an error; the other jobs run.
  void DepositoIgnorado(Agendador& agendador, const std::string& linha) {
    const LinhasNovas log;
    Em(14, 9, 0);
    agendador.Tick();
    agendador.Tick();
    core::Log().Flush();
    EXPECT_EQ(log.Contar(linha), 1) << log.Todas();
    EXPECT_EQ(log.Contar(kDepositoErro), 0);
    EXPECT_EQ(log.Contar(kConfigOk), 1);
  }
  bool BackupDoDia(int dia) const {
    return fs::exists(core::PastaBackup(bancoBackup_.string()) /
                      core::NomeArquivoBackup(DateTime::FromDate(2026, 12, dia), true));
  }
  std::int64_t LinhasConfiguracao() {
    auto c = pool().Acquire();
    return c->ScalarInteger("SELECT COUNT(*) FROM TCONFIGFINANCEIRO");
  }

  fs::path bancoBackup_;
  rest::RegistroModulos modulos_;
  std::unique_ptr<http::DespachanteRest> despachante_;
  std::unique_ptr<Agendador> agendador_;
  DateTime agora_;
  bool ativo_ = true;
  std::vector<Resposta> deposito_;
  std::vector<Resposta> avisos_;
  int depositos_ = 0;
  int disparos_ = 0;
  core::UsuarioServidor chamador_;
};

TEST_F(AgendadorTest, EachTickDoesWhatTheHourAndTheServiceAllow) {
  ComCartoes();
  ComAvisos();
  Agendador& agendador = NovoAgendador();
  const LinhasNovas log;
  const struct Passo {
    int dia, hora, minuto;
    bool ativo;
    bool backupDoDia;  // today's backup file exists after the tick
    int depositos, disparos;  // calls so far
  } passos[] = {
      {14, 1, 59, true, false, 1, 1},   // before 02:00: no backup; the day's jobs run
      {14, 2, 1, true, true, 1, 1},      // the backup is taken; the jobs are done for today
      {14, 23, 30, true, true, 1, 1},    // nothing more that day
      {15, 0, 10, false, false, 1, 1},   // service stopped: the jobs wait
      {15, 2, 10, false, true, 1, 1},    // ... the backup does not
      {15, 2, 11, true, true, 2, 2},     // service back: the jobs of the new day run
  };
  for (const Passo& p : passos) {
    SCOPED_TRACE(std::to_string(p.dia) + " " + std::to_string(p.hora) + ":" + std::to_string(p.minuto));
    Em(p.dia, p.hora, p.minuto);
    ativo_ = p.ativo;
    agendador.Tick();
    EXPECT_EQ(BackupDoDia(p.dia), p.backupDoDia);
    EXPECT_EQ(depositos_, p.depositos);
    EXPECT_EQ(disparos_, p.disparos);
  }
  core::Log().Flush();
  EXPECT_EQ(log.Contar(kBackupIniciado), 2) << log.Todas();
  EXPECT_EQ(log.Contar(kDepositoOk), 2);
  EXPECT_EQ(log.Contar(kAvisosOk), 2);
  // The configurations are checked once per run of the program.
  EXPECT_EQ(log.Contar(kConfigOk), 1);
  EXPECT_EQ(LinhasConfiguracao(), 1);
  // The call ran as the service account, traced as a client's call is.
  EXPECT_EQ(chamador_.Id, core::TBD_Usuario::kChaveServico);
  EXPECT_EQ(chamador_.Nome, "Volmar");
  EXPECT_EQ(log.Contar("O usuário Volmar (IP 127.0.0.1 | ID: ) requisitou"), 5) << log.Todas();
}

TEST_F(AgendadorTest, AFailingJobDoesNotStopTheNextAndIsTriedAgainAtTheNextTick) {
  ComCartoes();
  ComAvisos();
  deposito_ = {Resposta::Falso, Resposta::Erro, Resposta::Verdadeiro};
  avisos_ = {Resposta::Erro, Resposta::Verdadeiro};
  Agendador& agendador = NovoAgendador();
  const LinhasNovas log;
  Em(14, 10, 0);
  const struct {
    int depositos, disparos;
  } esperado[] = {{1, 1}, {2, 2}, {3, 2}, {3, 2}};
  for (const auto& e : esperado) {
    agendador.Tick();
    EXPECT_EQ(depositos_, e.depositos);
    EXPECT_EQ(disparos_, e.disparos);
  }
  core::Log().Flush();
  EXPECT_EQ(log.Contar(kDepositoErro), 2);
  EXPECT_EQ(log.Contar(kDepositoOk), 1);
  EXPECT_EQ(log.Contar(kAvisosErro), 1);
  EXPECT_EQ(log.Contar(kAvisosOk), 1);
  // The configuration job ran in the first tick, after the two failures.
  EXPECT_EQ(log.Contar(kConfigOk), 1);
  // The error of the call is logged as a client's error is.
  EXPECT_EQ(log.Contar("Falha de teste."), 2);
}

TEST_F(AgendadorTest, AJobWhoseModuleIsMissingIsSkippedWithALineUntilTheModuleIsThere) {
  ComAvisos();
  Agendador& agendador = NovoAgendador();
  DepositoIgnorado(agendador, "Rotina agendada ignorada: o módulo TdmServerCartoes não existe neste servidor.");
  EXPECT_EQ(disparos_, 1);

  ComCartoes();
  agendador.Tick();
  EXPECT_EQ(depositos_, 1);
}

TEST_F(AgendadorTest, ACardModuleWithoutTheDepositMethodDoesNotStartTheDepositJob) {
  modulos_.Registrar<CartoesSemDeposito>().Metodo<&CartoesSemDeposito::UpdateLancarRecebimentoCartao>(
      "UpdateLancarRecebimentoCartao");
  DepositoIgnorado(NovoAgendador(),
                   "Rotina agendada ignorada: o método DepositarParcelasReceber do módulo TdmServerCartoes não "
                   "existe neste servidor.");
}

TEST_F(AgendadorTest, TheNoticeButtonSendsOnceADayAndOnlyWhileTheServiceRuns) {
  ComAvisos();
  Agendador& agendador = NovoAgendador();
  Em(14, 9, 0);
  ativo_ = false;
  EXPECT_EQ(agendador.EnviarAvisos(), "Os avisos não foram disparados: o servidor está parado.");
  EXPECT_EQ(disparos_, 0);
  ativo_ = true;
  EXPECT_EQ(agendador.EnviarAvisos(), std::nullopt);
  EXPECT_EQ(agendador.EnviarAvisos(), "Os avisos não foram disparados: os de hoje já foram disparados.");
  agendador.Tick();  // the tick finds them sent
  EXPECT_EQ(disparos_, 1);
  Em(15, 9, 0);
  EXPECT_EQ(agendador.EnviarAvisos(), std::nullopt);
  EXPECT_EQ(disparos_, 2);
}

// The operator is told why the notices did not go out, and the log keeps it.
TEST_F(AgendadorTest, TheNoticeButtonSaysWhyNothingWentOut) {
  Agendador& agendador = NovoAgendador();
  Em(14, 9, 0);
  const LinhasNovas log;
  EXPECT_EQ(agendador.EnviarAvisos(),
            "Os avisos não foram disparados: o módulo TdmServerControleAvisos não existe neste servidor.");
  ComAvisos();
  avisos_ = {Resposta::Erro};
  EXPECT_EQ(agendador.EnviarAvisos(), "Os avisos não foram disparados: Falha de teste.");
  core::Log().Flush();
  EXPECT_EQ(log.Contar("Os avisos não foram disparados: o módulo TdmServerControleAvisos"), 1) << log.Todas();
  EXPECT_EQ(log.Contar("Os avisos não foram disparados: Falha de teste."), 1) << log.Todas();
  EXPECT_EQ(log.Contar("Ocorreu um erro ao disparar os avisos do sistema."), 1) << log.Todas();
  EXPECT_EQ(agendador.EnviarAvisos(), std::nullopt);  // tried again, and it goes out
}

// The scheduler wired to the real service: its thread ticks, the
// configuration job runs in process, the jobs without module are skipped.
class AgendadorServicoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    teste::RegistrarTabelasParaTestes();
    if (!rest::Modulos().Encontrar("TServerMethods")) teste::RegistrarModulosParaTestes(rest::Modulos());
    const fs::path banco = teste::CopiaEmPastaPropria("agendador-servico");
    pasta_ = banco.parent_path();
    std::ofstream(pasta_ / "kvtserver.ini") << "[SERVIDOR]\nPortaHTTP=" << PortaLivre() << "\nEnderecoEscuta=127.0.0.1\n"
                                            << "CaminhoBancoDados=" << banco.string() << "\n";
    CarregarConfiguracoes(pasta_ / "kvtserver.ini");
    servico_ = std::make_unique<ServicoKvt>(saida_);
  }
  void TearDown() override {
    servico_.reset();
    core::Log().Stop();
    DefinirINIWS(TINIWS{});
  }

  fs::path pasta_;
  std::ostringstream saida_;
  std::unique_ptr<ServicoKvt> servico_;
};

TEST_F(AgendadorServicoTest, TheThreadTicksAndTheJobsCallTheRunningServiceInProcess) {
  ASSERT_EQ(servico_->Iniciar(), std::nullopt);
  const LinhasNovas log;
  Agendador agendador(*servico_);
  agendador.Iniciar(std::chrono::milliseconds(20));
  EXPECT_TRUE(agendador.Rodando());
  teste::EsperarAte([&] { return log.Contar(kConfigOk) > 0; });
  agendador.Parar();
  EXPECT_FALSE(agendador.Rodando());
  core::Log().Flush();
  EXPECT_EQ(log.Contar(kConfigOk), 1) << log.Todas();
  EXPECT_GE(log.Contar("o módulo TdmServerCartoes não existe neste servidor."), 1);
  // The notices run before the configurations, on the real notice module.
  EXPECT_EQ(log.Contar(kAvisosOk), 1) << log.Todas();
  EXPECT_EQ(log.Contar("O usuário Volmar (IP 127.0.0.1 | ID: ) requisitou"), 2);

  // Stopped, the service takes no call.
  servico_->Parar();
  EXPECT_EQ(servico_->ChamarComoServico("/kvt/rest/TdmServerConfiguracoes/CriarConfiguracoes"), std::nullopt);
}

}  // namespace
}  // namespace kvt::server::jobs
