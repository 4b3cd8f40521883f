// The daily notice job with a pinned clock: the scheduler's tick calls the
// real notice module in process, under the service identity, on the same
// day as the tick.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "core/mail/email.h"
#include "core/system_tables/usuario.h"
#include "server/jobs/agendador.h"
#include "server/settings/configuracoes_globais.h"
#include "server/tests/avisos_teste.h"
#include "testing/log_teste.h"
#include "testing/servidor_smtp_local.h"

namespace kvt::server::testes {
namespace {

class AvisosAgendadosTest : public AvisosTest {
 protected:
  // The running service as the jobs see it, calling through the test's dispatcher.
  class Alvo : public jobs::AlvoJobs {
   public:
    explicit Alvo(AvisosAgendadosTest& t) : t_(t) {}
    bool Ativo() override { return true; }
    bool TemModulo(std::string_view classe) override { return t_.Modulos().Encontrar(classe) != nullptr; }
    std::optional<http::RespostaHttp> Chamar(const std::string& caminho) override {
      http::RequisicaoHttp req;
      req.metodo = "GET";
      req.alvo = caminho;
      req.ip = "127.0.0.1";
      return t_.despachante().AtenderComo({core::TBD_Usuario::kChaveServico, "Volmar", req.ip, {}}, req);
    }

   private:
    AvisosAgendadosTest& t_;
  };

  void SetUp() override {
    AvisosTest::SetUp();
    DefinirINIWS(TINIWS{});  // no automatic backup
    core::DefinirConfiguracaoEmail({});
    Sql("INSERT INTO TCONTAS_EMAIL (CHAVE, TDESCRICAO, TEMAIL, TSERVIDOR_SMTP, NPORTA, LSSL, NTIPO_TLS, "
        "LEXIGIR_LOGON_SPA) VALUES (1, 'Avisos', 'avisos@kvt.test', '127.0.0.1', " +
        std::to_string(smtp_.Porta()) + ", 0, 0, 0)");
    Sql("DELETE FROM TCONFIGFROTA");
    Sql("INSERT INTO TCONFIGFROTA (NCHEMPRESA, LENVIAR_EMAIL_MANUTENCAO, NNCHCONTA_EMAIL, TDEST_EMAIL_MANUT_FROTA) "
        "SELECT MIN(CHAVE), 1, 1, 'frota@kvt.test' FROM TEMPRESAS");
  }

  teste::ServidorSmtpLocal smtp_;
};

TEST_F(AvisosAgendadosTest, TheFirstTickSendsTheSecondNothingAndTheNextDayWhatIsStillDue) {
  Veiculo(1, static_cast<int>(Contar("SELECT MIN(CHAVE) FROM TEMPRESAS")), 1000);
  DocumentoVeiculo(11, 1, "Licenciamento", "2026-12-21");  // due from the 14th
  DocumentoVeiculo(12, 1, "Seguro", "2026-12-22");         // due from the 15th
  jobs::Agendador agendador(std::make_unique<Alvo>(*this), [this] { return Agora(); });
  const teste::LinhasNovasDoLog log;

  Hoje(2026, 12, 14);
  agendador.Tick();
  EXPECT_EQ(smtp_.Recebidas().size(), 1u) << log.Todas();
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM TCONTROLE_AVISOS WHERE NDOCUMENTO = 11"), 1);

  agendador.Tick();
  EXPECT_EQ(agendador.EnviarAvisos(), "Os avisos não foram disparados: os de hoje já foram disparados.");
  EXPECT_EQ(smtp_.Recebidas().size(), 1u);

  Hoje(2026, 12, 15);
  agendador.Tick();
  EXPECT_EQ(smtp_.Recebidas().size(), 3u);
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM TCONTROLE_AVISOS WHERE NDOCUMENTO = 11"), 2);
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM TCONTROLE_AVISOS WHERE NDOCUMENTO = 12"), 1);
  EXPECT_EQ(log.Contar("Avisos disparados com sucesso."), 2) << log.Todas();
}

}  // namespace
}  // namespace kvt::server::testes
