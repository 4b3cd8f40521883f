// Lists filtered by a flag a client sends (active bank accounts, cost
// centres, account groups): the flag in any spelling finds the rows stored
// "T" or "F", and a value that spells no flag is refused naming the
// parameter, over HTTP as the master and as an ordinary user.

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "finance/tests/financeiro_teste.h"
#include "testing/rest/dados_genericos_rest.h"

namespace kvt::finance::testes {
namespace {

class FiltrosLogicosTest : public FinanceiroServidorTeste {};

struct ListaFiltrada {
  const char* classeMetodo;
  const char* parametro;
  const char* tabela;
  const char* colunas;  // then the description and the flag
};

TEST_F(FiltrosLogicosTest, AFlagFilterFindsTheRowsWhateverItsSpelling) {
  CriarUsuarioComum("contador");
  kvt::teste::ClienteRest comum(Porta(), "contador", kSenhaUsuarioComum);
  const ListaFiltrada listas[] = {
      {"TBD_ContasBancarias.SQLListaContasBancarias", "ATIVA", "TCONTABANCARIA", "TAGENCIA, TCC, TDESCRICAO, LATIVA"},
      {"TBD_CentroCusto.SQLPesquisa", "ATIVO", "TCENTROCUSTO", "TCODIGO, NTIPO, TDESCRICAO, LATIVO"},
      {"TBD_GrupoConta.SQLListaGrupoConta", "ATIVO", "TGRUPOCONTA", "TCODIGO, NTIPO, TDESCRICAO, LATIVO"},
  };
  const std::vector<nlohmann::json> verdadeiros = {"T", "true", "S", "s", 1, true};
  const std::vector<nlohmann::json> falsos = {"F", "False", "N", "0", 0, false};
  for (const ListaFiltrada& l : listas) {
    SCOPED_TRACE(l.classeMetodo);
    banco().Inserir(l.tabela, l.colunas, "'1', 1, 'Lista ativa', 'T'");
    banco().Inserir(l.tabela, l.colunas, "'2', 1, 'Lista inativa', 'F'");
    for (kvt::teste::ClienteRest* cliente : {&rest(), &comum}) {
      for (const auto& [grafias, achada, escondida] : {std::tuple{&verdadeiros, "Lista ativa", "Lista inativa"},
                                                       std::tuple{&falsos, "Lista inativa", "Lista ativa"}}) {
        for (const nlohmann::json& grafia : *grafias) {
          SCOPED_TRACE(grafia.dump());
          const kvt::teste::RespostaRest r = kvt::teste::DadosRest(*cliente, l.classeMetodo, {{l.parametro, grafia}});
          ASSERT_EQ(r.status, 200) << r.corpo;
          EXPECT_NE(r.corpo.find(achada), std::string::npos) << r.corpo;
          EXPECT_EQ(r.corpo.find(escondida), std::string::npos) << r.corpo;
        }
      }
      const kvt::teste::RespostaRest recusada = kvt::teste::DadosRest(*cliente, l.classeMetodo, {{l.parametro, "sim"}});
      EXPECT_EQ(recusada.status, 500);
      EXPECT_EQ(recusada.Erro(), std::string("O valor 'sim' do campo ") + l.parametro +
                                     " não é um valor lógico: use true ou false, T ou F, S ou N, 1 ou 0.");
    }
  }
}

}  // namespace
}  // namespace kvt::finance::testes
