// Time-clock writes sent by several clients at once, over HTTP: the same AFD
// file imported together stores each punch once, and one closing of a
// period wins while the others are refused. Each round is checked over SQL.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "people/tests/ponto_teste.h"
#include "testing/rest/corrida_rest.h"

namespace kvt::people::testes {
namespace {

using nlohmann::ordered_json;
using kvt::teste::ChamadaCorrida;
using kvt::teste::RespostaRest;

constexpr const char* kPisAna = "012345678901";
constexpr const char* kMensagemConflito = "por outro usuário";

class PontoCorridaTest : public PontoTest {
 protected:
  void SetUp() override {
    PontoTest::SetUp();
    DefinirPIS(ana_, kPisAna);
  }

  // A refusal a losing client may get: the method's own, or a conflict
  // answered with a clear text.
  static void ConferirPerdedor(const RespostaRest& r, const std::string& recusa) {
    if (r.status == 409) {
      EXPECT_NE(r.Erro().find(kMensagemConflito), std::string::npos) << r.corpo;
    } else {
      EXPECT_EQ(r.Erro(), recusa) << r.corpo;
    }
    kvt::teste::ExpectSemTextoDoMotor(r);
  }
};

struct CasoCorrida {
  const char* nome;
  int rodadas;
  std::function<void()> preparar;
  std::function<ChamadaCorrida()> chamada;
  std::function<void(const std::vector<RespostaRest>&)> conferir;
};

TEST_F(PontoCorridaTest, EachWriteHappensOnceWhateverTheClientsAtOnce) {
  const std::vector<std::pair<std::string, std::string>> marcacoes = {{"050120260800", kPisAna},
                                                                      {"050120261200", kPisAna},
                                                                      {"050120261300", kPisAna},
                                                                      {"050120261700", kPisAna},
                                                                      {"060120260800", kPisAna},
                                                                      {"060120261200", kPisAna}};
  const std::string corpoAfd = ordered_json{{"arquivo", Afd(marcacoes)}}.dump();
  const std::string ana = std::to_string(ana_), empresa = std::to_string(empresa_);
  const CasoCorrida casos[] = {
      {"the same AFD imported at once", 10,
       [this] { Executar("DELETE FROM TPONTOS_FUNCIONARIOS"); },
       [&] {
         return ChamadaCorrida{"TdmServerFuncionarios", "UpdateImportarArquivoPortaria1510",
                               {empresa, "05/01/2026", "09/01/2026", "AFD.txt"}, corpoAfd};
       },
       [&](const std::vector<RespostaRest>& respostas) {
         // Every import that answered stored the file; none stored a punch twice.
         for (const RespostaRest& r : respostas) {
           if (r.status != 200) ConferirPerdedor(r, "");
         }
         EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TPONTOS_FUNCIONARIOS"), static_cast<int>(marcacoes.size()));
         EXPECT_EQ(Inteiro("SELECT COUNT(DISTINCT DDATAHORAPONTO) FROM TPONTOS_FUNCIONARIOS"),
                   static_cast<int>(marcacoes.size()));
         // The sheet shows the day worked, not punches paired with their copies.
         EXPECT_EQ(Campo(Ordenado(Folha(ana_, horario_, "05/01/2026", "05/01/2026"))[0], 0,
                         "THORAS_TOTAL"),
                   "08:00");
       }},
      {"one period closed at once", 20,
       [this] {
         Executar("UPDATE TPONTOS_FUNCIONARIOS SET NCHFECHAMENTO_PONTO = NULL");
         Executar("DELETE FROM TFECHAMENTO_PONTO");
       },
       [&] {
         return ChamadaCorrida{"TdmServerFuncionarios", "FecharPontoFuncionario",
                               {empresa, ana, "01/01/2026", "31/01/2026", "0,5", "0,25"}, ""};
       },
       [&](const std::vector<RespostaRest>& respostas) {
         int vencedores = 0;
         for (const RespostaRest& r : respostas) {
           if (r.status == 200 && r.corpo == "[true]") {
             ++vencedores;
           } else {
             ConferirPerdedor(r, "Já existe fechamento de ponto do funcionário no período.");
           }
         }
         EXPECT_EQ(vencedores, 1);
         EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TFECHAMENTO_PONTO"), 1);
         EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TPONTOS_FUNCIONARIOS WHERE NCHFECHAMENTO_PONTO IS NULL"), 0);
       }},
  };
  for (const CasoCorrida& caso : casos) {
    for (const int clientes : {2, 8}) {
      SCOPED_TRACE(std::string(caso.nome) + ", " + std::to_string(clientes) + " clients");
      kvt::teste::CorridaRest(
          Porta(), kUsuario, kSenha, clientes, caso.rodadas, [&](int) { caso.preparar(); },
          [&](int, int) { return caso.chamada(); },
          [&](int, const std::vector<RespostaRest>& respostas) { caso.conferir(respostas); });
    }
  }
}

}  // namespace
}  // namespace kvt::people::testes
