// A travel sale's supplement posted to finance by several clients at once,
// over HTTP, two and eight of them, ten rounds: its receivable is posted
// once, every other client is told it is posted, and so is a client that
// posts it again later. Each round is checked over SQL.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/enums/tipos.h"
#include "fleet/tests/viagens_teste.h"
#include "testing/rest/corrida_rest.h"

namespace kvt::fleet::testes {
namespace {

using kvt::teste::ChamadaCorrida;
using kvt::teste::RespostaRest;

// Races clients to post one supplement and checks that a single receivable comes out of it.
// CorridaRest gets three callbacks: the first creates the round's supplement and payment
// condition, the second builds the request from them, and the third judges the answers. They share
// the `rodadas` vector, indexed by round number, so a request and its checks use the keys its own
// round created. Expected refusals are rebuilt from the database, because they quote the
// receivable's key. Sequential posts then cover a supplement already posted and one that is only
// flagged.
class CorridaSuplementoTest : public ViagensTeste {
 protected:
  struct Rodada {
    int suplemento = 0;
    int condicao = 0;
    int pessoa = 0;
  };

  // The amount travels with a decimal comma, "100,00", while the condition is created with
  // "100.00" and the item with 100.0; all three must stay the same sum.
  ChamadaCorrida Lancamento(const Rodada& r) {
    return ChamadaCorrida{"TdmServerFinanceiro", "LancarDocumentoFinanceiro",
                          {Texto(empresa_), Texto(r.condicao), "1", Texto(core::tdItemVendaPacoteViagem),
                           Texto(r.suplemento), Texto(r.pessoa), "0", Texto(contaBancaria_), "05/03/2025", "100,00"},
                          ""};
  }
  // Filters by origin type as well as key, since another kind of document may carry the same
  // number.
  std::int64_t Receber(int suplemento) {
    return Inteiro("SELECT COUNT(*) FROM TCONTASRECEBER WHERE NTIPODOCORIGEM = " +
                   Texto(core::tdItemVendaPacoteViagem) + " AND NDOCORIGEM = " + Texto(suplemento));
  }
  std::string Lancado(int suplemento) {
    return "O suplemento Nº " + Texto(suplemento) + " está lançado; desfaça o lançamento antes.";
  }
  // Posted by another client but not flagged: finance's refusal, naming the
  // receivable.
  std::string JaLancado(int suplemento) {
    // The key exists only once some client has won, so call this after a posting. MIN yields a
    // single key whatever the number of rows; that there is just one is checked by Receber.
    const std::int64_t conta = Inteiro("SELECT MIN(CHAVE) FROM TCONTASRECEBER WHERE NTIPODOCORIGEM = " +
                                       Texto(core::tdItemVendaPacoteViagem) + " AND NDOCORIGEM = " + Texto(suplemento));
    return "O item da venda do pacote de viagem " + Texto(suplemento) +
           " já foi lançado no financeiro (conta a receber " + std::to_string(conta) +
           "); desfaça o lançamento antes de lançá-lo de novo.";
  }
};

TEST_F(CorridaSuplementoTest, ASupplementIsPostedOnceWhateverTheClientsAtOnceOrAfter) {
  const int venda = Venda(Pacote("Serra", 1, 1000), Pessoa("Iara"), 1, 1000);
  const int pessoa = Pessoa("Conta");
  for (const int clientes : {2, 8}) {
    SCOPED_TRACE(std::to_string(clientes) + " clients");
    // Ten slots for the ten rounds asked of CorridaRest: change both together, or a callback
    // indexes past the end.
    std::vector<Rodada> rodadas(10);
    kvt::teste::CorridaRest(
        Porta(), kUsuario, kSenha, clientes, 10,
        [&](int rodada) {
          Rodada& r = rodadas[static_cast<std::size_t>(rodada)];
          // Each round needs a supplement of its own; reusing one would leave no winner after the
          // first round.
          r.suplemento = Inserir("TBD_ItensVendasPacotesViagens", {{"NCHVENDA_PACOTE_VIAGEM", venda},
                                                                   {"TDESCRICAO", "Quarto single"},
                                                                   {"NCHMOEDA", 1},
                                                                   {"NVALOR", 100.0},
                                                                   {"LSUPLEMENTO", 1}});
          r.condicao = Condicao(core::tdItemVendaPacoteViagem, r.suplemento, "100.00");
          r.pessoa = pessoa;
        },
        [&](int, int rodada) { return Lancamento(rodadas[static_cast<std::size_t>(rodada)]); },
        [&](int rodada, const std::vector<RespostaRest>& respostas) {
          const Rodada& r = rodadas[static_cast<std::size_t>(rodada)];
          int vencedores = 0;
          for (const RespostaRest& resposta : respostas) {
            kvt::teste::ExpectSemTextoDoMotor(resposta);
            // A 200 counts as a win and a 409 is accepted without reading its sentence. Any other
            // status must be a 500 carrying finance's refusal. With eight clients that means one
            // 200 and seven refusals of either kind.
            if (resposta.status == 200) {
              ++vencedores;
            } else if (resposta.status != 409) {
              EXPECT_EQ(resposta.status, 500) << resposta.corpo;
              EXPECT_EQ(resposta.Erro(), JaLancado(r.suplemento));
            }
          }
          EXPECT_EQ(vencedores, 1);
          EXPECT_EQ(Receber(r.suplemento), 1);
        });
    // One after the other: posted again, or flagged and posted, refused.
    const Rodada& ultima = rodadas.back();
    // Only the segments of the built call are reused, here for the last round's supplement, which
    // already has its receivable.
    const RespostaRest depois =
        rest().Chamar("TdmServerFinanceiro", "LancarDocumentoFinanceiro", Lancamento(ultima).segmentos);
    EXPECT_EQ(depois.Erro(), JaLancado(ultima.suplemento));
    EXPECT_EQ(Receber(ultima.suplemento), 1);
  }
  const int marcado = Inserir("TBD_ItensVendasPacotesViagens", {{"NCHVENDA_PACOTE_VIAGEM", venda},
                                                                {"TDESCRICAO", "Seguro"},
                                                                {"NCHMOEDA", 1},
                                                                {"NVALOR", 100.0},
                                                                {"LSUPLEMENTO", 1}});
  EXPECT_EQ(Sucesso("UpdateLancarItemVendaPacoteViagem", {Texto(marcado)}), true);
  // The braces fill Rodada in declaration order: supplement, condition, person. The flag alone
  // must stop this posting, with the supplement's sentence instead of finance's, and no receivable
  // may appear.
  const RespostaRest aposMarcar = rest().Chamar(
      "TdmServerFinanceiro", "LancarDocumentoFinanceiro",
      Lancamento({marcado, Condicao(core::tdItemVendaPacoteViagem, marcado, "100.00"), pessoa}).segmentos);
  EXPECT_EQ(aposMarcar.Erro(), Lancado(marcado));
  EXPECT_EQ(Receber(marcado), 0);
}

}  // namespace
}  // namespace kvt::fleet::testes
