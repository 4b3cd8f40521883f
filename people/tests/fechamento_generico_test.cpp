// A period's closing row over the generic writes, and punches sent back
// whole by client programs (the closing mark as they read it) around a
// closing, as the master and as an ordinary user: the closing row moves
// only through its method, and a punch of a closed period is refused for
// the period, never for the mark it carried unchanged.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "people/tests/ponto_teste.h"
#include "testing/rest/corrida_rest.h"
#include "testing/rest/dados_genericos_rest.h"
#include "testing/usuarios_teste.h"

namespace kvt::people::testes {
namespace {

using kvt::teste::ClienteRest;
using kvt::teste::RespostaRest;
using nlohmann::json;

constexpr const char* kUsuarioComum = "apontador";
constexpr const char* kSenhaComum = "senha-apontador";
constexpr const char* kRecusaFechamento =
    "Os registros da tabela TFECHAMENTO_PONTO só são incluídos, alterados ou excluídos pelo método "
    "FecharPontoFuncionario.";

class FechamentoGenericoTest : public PontoTest {
 protected:
  void SetUp() override {
    PontoTest::SetUp();
    // Monday 05/01 to Friday 09/01/2026, Thursday without punches.
    for (const char* dia : {"05", "06", "07", "09"}) {
      for (const char* hora : {"08:00", "12:00", "13:00", "17:00"}) {
        Marcar(ana_, std::string(dia) + ".01.2026 " + hora + ":00");
      }
    }
    // An ordinary user: a group without total control and no permission rows.
    Executar("INSERT INTO TGRUPOSPERMISSOES (CHAVE, TDESCRICAO, LCONTROLE_TOTAL) VALUES (9040, 'Portaria', 'F')");
    Executar(teste::SqlInserirUsuario(kUsuarioComum, "CHAVE, LATIVO, NCHGRUPOPERMISSOES", "9040, 'T', 9040"));
    DefinirSenha(9040, kSenhaComum);
    comum_ = std::make_unique<ClienteRest>(Porta(), kUsuarioComum, kSenhaComum);
  }

  RespostaRest Fechar(ClienteRest& cliente) {
    return cliente.Chamar("TdmServerFuncionarios", "FecharPontoFuncionario",
                          {std::to_string(empresa_), std::to_string(ana_), "05/01/2026", "09/01/2026", "0", "0,25"});
  }
  void Reabrir() {
    Executar("UPDATE TPONTOS_FUNCIONARIOS SET NCHFECHAMENTO_PONTO = NULL");
    Executar("DELETE FROM TFECHAMENTO_PONTO");
  }
  std::string Fechado(const std::string& dia) const {
    return "O período do ponto de " + dia + " do funcionário " + std::to_string(ana_) + " está fechado.";
  }
  std::string Semana() { return Folha(ana_, horario_, "05/01/2026", "09/01/2026").CorpoOuErro(); }
  // Every closing row, column by column, for a before-and-after check.
  std::string Fechamentos() {
    const auto linhas = ctx().Conexao().Query(
        "SELECT LIST(CHAVE || ';' || DDATAINICIO || ';' || DDATATERMINO || ';' || NTOTAL_HORAS_EXTRAS || ';' || "
        "NTOTAL_HORAS_FALTAS || ';' || NCHFUNCIONARIO, '|') FROM TFECHAMENTO_PONTO");
    return linhas.IsNull(0, 0) ? "" : linhas.AsText(0, 0);
  }
  // A punch as a client program reads it and sends it back: every column
  // but the key, as text.
  json PontoInteiro(int chave) {
    const auto linha =
        ctx().Conexao().Query("SELECT * FROM TPONTOS_FUNCIONARIOS WHERE CHAVE = " + std::to_string(chave));
    json campos = json::object();
    for (std::size_t c = 0; c < linha.FieldCount(); ++c) {
      if (linha.Field(c).name == "CHAVE") continue;
      const core::Value v = linha.GetValue(0, c);
      campos[linha.Field(c).name] = v.IsNull() ? json() : json(v.AsText());
    }
    return campos;
  }
  std::vector<int> Pontos() {
    std::vector<int> chaves;
    const auto linhas = ctx().Conexao().Query("SELECT CHAVE FROM TPONTOS_FUNCIONARIOS ORDER BY CHAVE");
    for (std::size_t r = 0; r < linhas.RecordCount(); ++r) chaves.push_back(static_cast<int>(linhas.AsInteger(r, 0)));
    return chaves;
  }
  std::string DiaDoPonto(int chave) {
    return ctx()
        .Conexao()
        .Query(
            "SELECT LPAD(EXTRACT(DAY FROM DDATAHORAPONTO), 2, '0') || '/01/2026' FROM TPONTOS_FUNCIONARIOS "
            "WHERE CHAVE = " +
            std::to_string(chave))
        .AsText(0, 0);
  }

  std::unique_ptr<ClienteRest> comum_;
};

TEST_F(FechamentoGenericoTest, TheClosingRowIsWrittenOnlyByItsMethodWhoeverCalls) {
  ASSERT_EQ(Fechar(rest()).CorpoOuErro(), "[true]");
  const int fechamento = static_cast<int>(Inteiro("SELECT MAX(CHAVE) FROM TFECHAMENTO_PONTO"));
  const std::string fechamentos = Fechamentos();
  const std::string semana = Semana();
  for (ClienteRest* cliente : {&rest(), comum_.get()}) {
    const struct {
      const char* nome;
      RespostaRest resposta;
    } casos[] = {
        {"an overlapping closing inserted", kvt::teste::InserirRest(*cliente, "TBD_FechamentoPonto",
                                                                    {{"NCHFUNCIONARIO", ana_},
                                                                     {"NCHEMPRESA", empresa_},
                                                                     {"DDATAINICIO", "07/01/2026"},
                                                                     {"DDATATERMINO", "12/01/2026"}})},
        {"the closing's last day moved",
         kvt::teste::AtualizarRest(*cliente, "TBD_FechamentoPonto", fechamento, {{"DDATATERMINO", "05/01/2026"}})},
        {"the closing's totals changed",
         kvt::teste::AtualizarRest(*cliente, "TBD_FechamentoPonto", fechamento, {{"NTOTAL_HORAS_FALTAS", 0}})},
        {"the closing deleted",
         cliente->Chamar("TServerMethods", "CancelExcluirDados", {"TBD_FechamentoPonto", std::to_string(fechamento)})},
    };
    for (const auto& caso : casos) {
      SCOPED_TRACE(caso.nome);
      EXPECT_EQ(caso.resposta.status, 500) << caso.resposta.corpo;
      EXPECT_EQ(caso.resposta.Erro(), kRecusaFechamento);
    }
    EXPECT_EQ(Fechamentos(), fechamentos);
    EXPECT_EQ(Semana(), semana);
  }
  // The method itself still closes the next period.
  EXPECT_EQ(rest()
                .Chamar("TdmServerFuncionarios", "FecharPontoFuncionario",
                        {std::to_string(empresa_), std::to_string(ana_), "12/01/2026", "16/01/2026", "0", "0"})
                .CorpoOuErro(),
            "[true]");
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TFECHAMENTO_PONTO"), 2);
}

// A punch of the closed week sent back whole, with a new reason, the mark
// as stored after the closing or as read before it: refused for the
// period, nothing changed.
TEST_F(FechamentoGenericoTest, AWholePunchSentBackAfterTheClosingIsRefusedForThePeriod) {
  const int ponto = Pontos().front();
  const json antesDoFechamento = PontoInteiro(ponto);
  ASSERT_EQ(Fechar(rest()).CorpoOuErro(), "[true]");
  const json depoisDoFechamento = PontoInteiro(ponto);
  ASSERT_NE(depoisDoFechamento["NCHFECHAMENTO_PONTO"], antesDoFechamento["NCHFECHAMENTO_PONTO"]);
  const std::string semana = Semana();
  for (ClienteRest* cliente : {&rest(), comum_.get()}) {
    for (json inteiro : {depoisDoFechamento, antesDoFechamento}) {
      SCOPED_TRACE(inteiro.dump());
      inteiro["TMOTIVO"] = "Revisto";
      const RespostaRest r = kvt::teste::AtualizarRest(*cliente, "TBD_RegistroPonto", ponto, inteiro);
      EXPECT_EQ(r.status, 500) << r.corpo;
      EXPECT_EQ(r.Erro(), Fechado("05/01/2026"));
      EXPECT_EQ(PontoInteiro(ponto), depoisDoFechamento);
    }
  }
  EXPECT_EQ(Semana(), semana);
}

// The closing and whole-row updates of the week's punches released
// together: the closing takes the employee before any punch, and so does
// each update, so nobody waits out a lock. An update that came first is
// taken and the closing closes its punch after it; one that came after is
// refused for the period. Every punch of the week ends closed.
TEST_F(FechamentoGenericoTest, WholePunchUpdatesAgainstTheClosingGetThePeriodNeverALockWait) {
  const std::vector<int> pontos = Pontos();
  std::vector<json> lidos;
  for (const auto& [usuario, senha] : {std::pair{kUsuario, kSenha}, std::pair{kUsuarioComum, kSenhaComum}}) {
    for (const int clientes : {2, 8}) {
      SCOPED_TRACE(std::string(usuario) + ", " + std::to_string(clientes) + " clients");
      kvt::teste::CorridaRest(
          Porta(), usuario, senha, clientes, 10,
          [&](int) {
            Reabrir();
            lidos.clear();
            for (const int p : pontos) lidos.push_back(PontoInteiro(p));
          },
          [&](int cliente, int) {
            if (cliente == 0) {
              return kvt::teste::ChamadaCorrida{
                  "TdmServerFuncionarios",
                  "FecharPontoFuncionario",
                  {std::to_string(empresa_), std::to_string(ana_), "05/01/2026", "09/01/2026", "0", "0,25"},
                  ""};
            }
            const std::size_t i = static_cast<std::size_t>(cliente - 1) % pontos.size();
            json inteiro = lidos[i];
            inteiro["TMOTIVO"] = "Revisto " + std::to_string(cliente);
            return kvt::teste::ChamadaCorrida{"TServerMethods",
                                              "UpdateAtualizarDados",
                                              {std::to_string(pontos[i])},
                                              kvt::teste::DeltaRest("TBD_RegistroPonto", inteiro)};
          },
          [&](int, const std::vector<RespostaRest>& respostas) {
            EXPECT_EQ(respostas[0].CorpoOuErro(), "[true]");
            for (std::size_t c = 1; c < respostas.size(); ++c) {
              const int ponto = pontos[(c - 1) % pontos.size()];
              if (respostas[c].status == 200) {
                EXPECT_EQ(respostas[c].corpo, "[true]");
              } else {
                EXPECT_EQ(respostas[c].status, 500) << respostas[c].corpo;
                EXPECT_EQ(respostas[c].Erro(), Fechado(DiaDoPonto(ponto)));
              }
            }
            EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TPONTOS_FUNCIONARIOS WHERE NCHFECHAMENTO_PONTO IS NULL"), 0);
          });
    }
  }
}

}  // namespace
}  // namespace kvt::people::testes
