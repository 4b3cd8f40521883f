// The marks of a trip sheet and of its trips over HTTP: the closed cash box
// and the verified trip are set only by closing the box and by verifying
// the trip, whoever writes the rows through the generic data API; a row
// sent back as stored still saves.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fleet/tests/lancamentos_frota_teste.h"

namespace kvt::fleet::testes {
namespace {

using nlohmann::json;

class MarcasPlanilhaTest : public LancamentosFrotaTeste {};

struct MarcaFrota {
  const char* classe;
  const char* tabela;
  const char* coluna;
  const char* metodo;
  json valor;
};

TEST_F(MarcasPlanilhaTest, TheSheetsAndTripsMarksAreRefusedToTheGenericWrites) {
  const int viagem = NovaViagem(NovoVeiculo("Carro"), NovoMotorista("Motorista"), 50, 0.4);
  const std::vector<MarcaFrota> marcas = {
      {"TBD_PlanilhasViagens", "TPLANILHAS_VIAGENS", "LCAIXA_FECHADO", "FecharCaixaPlanilha", 1},
      {"TBD_PlanilhasViagens", "TPLANILHAS_VIAGENS", "DDATA_HORA_FECHAMENTO", "FecharCaixaPlanilha", "05/03/2025"},
      {"TBD_ViagensPlanilhaViagem", "TVIAGENS_PLANILHA_VIAGEM", "LCONFERIDA", "ConferirLancarViagemPlanilha", 1},
  };
  for (const MarcaFrota& m : marcas) {
    SCOPED_TRACE(m.coluna);
    const int chave = std::string(m.tabela) == "TPLANILHAS_VIAGENS" ? planilha_ : viagem;
    const std::string ler = std::string("SELECT COALESCE(CAST(") + m.coluna + " AS VARCHAR(30)), '-') FROM " +
                            m.tabela + " WHERE CHAVE = " + N(chave);
    const std::string antes = Texto(ler);
    const kvt::teste::RespostaRest r = Atualizar(m.classe, chave, {{m.coluna, m.valor}});
    EXPECT_EQ(r.status, 500) << r.corpo;
    EXPECT_EQ(r.Erro(), std::string("O campo ") + m.coluna + " da tabela " + m.tabela + " só é alterado pelo método " +
                            m.metodo + "; deixe-o fora da alteração ou envie o valor gravado.");
    EXPECT_EQ(Texto(ler), antes);
    // Sent back empty, as a client reads a mark never set: saved.
    EXPECT_EQ(Atualizar(m.classe, chave, {{m.coluna, nullptr}}).status, 200);
  }
}

}  // namespace
}  // namespace kvt::fleet::testes
