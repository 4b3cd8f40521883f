// A vehicle's maintenance is posted to finance once: its payable posted, a
// second posting over HTTP is refused naming it, and once finance undoes the
// posting (which turns the maintenance back to not posted) it posts again.
// A change of its value checks the posting before its update, which takes
// the row's lock, and again after it: a posting that held the row meanwhile
// refuses the change as if it had come first.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/db/connection_pool.h"
#include "core/enums/tipos.h"
#include "core/errors/excecao_conflito.h"
#include "core/tables/documentos_fechados.h"
#include "fleet/tests/frota_teste.h"

namespace kvt::fleet::testes {
namespace {

using kvt::teste::RespostaRest;

class ManutencaoLancadaTest : public FrotaServidorTeste {
 protected:
  void SetUp() override {
    FrotaServidorTeste::SetUp();
    oficina_ = NovoMotorista("Oficina");
    condicao_ = CondicaoAPagar("260");
  }

  RespostaRest Lancar(int manutencao) {
    return rest().Chamar("TdmServerFinanceiro", "LancarDocumentoFinanceiro",
                         {N(empresa_), N(condicao_), "2", N(core::tdManutencaoFrota), N(manutencao), N(oficina_), "0",
                          "0", "10/03/2025", "260"});
  }
  std::int64_t Pagar(int manutencao, const char* funcao) {
    return Inteiro(std::string("SELECT ") + funcao +
                   " FROM TCONTASPAGAR WHERE NTIPODOCORIGEM = 8 AND NDOCORIGEM = " + N(manutencao));
  }

  int oficina_ = 0, condicao_ = 0;
};

TEST_F(ManutencaoLancadaTest, AMaintenanceIsPostedOnceUntilItsPostingIsUndone) {
  const int manutencao =
      InserirLinha("TMANUTENCOES_FROTA", "NCHVEICULO, LLANCADO_FINANCEIRO", N(NovoVeiculo("Van 1")) + ", 1");
  ASSERT_EQ(Lancar(manutencao).CorpoOuErro(), "[true]");
  ASSERT_EQ(Pagar(manutencao, "COUNT(*)"), 1);

  const RespostaRest segunda = Lancar(manutencao);
  EXPECT_EQ(segunda.status, 500);
  EXPECT_EQ(segunda.Erro(), "A manutenção da frota " + N(manutencao) + " já foi lançada no financeiro (conta a pagar " +
                                std::to_string(Pagar(manutencao, "MIN(CHAVE)")) +
                                "); desfaça o lançamento antes de lançá-la de novo.");
  EXPECT_EQ(Pagar(manutencao, "COUNT(*)"), 1);

  const RespostaRest desfeito = rest().Chamar("TdmServerFinanceiro", "DesfazerLancamentoFinanceiro",
                                              {N(core::tdManutencaoFrota), N(manutencao), "2", "true"});
  ASSERT_EQ(desfeito.CorpoOuErro(), "[true]");
  EXPECT_EQ(Inteiro("SELECT LLANCADO_FINANCEIRO FROM TMANUTENCOES_FROTA WHERE CHAVE = " + N(manutencao)), 0);
  EXPECT_EQ(Pagar(manutencao, "COUNT(*)"), 0);
  EXPECT_EQ(Lancar(manutencao).CorpoOuErro(), "[true]");
  EXPECT_EQ(Pagar(manutencao, "COUNT(*)"), 1);
}

// A posting that holds the maintenance's row while a client's change of its
// value is under way: committed, the change is refused with the posting's
// sentence and the value stays; rolled back, the change is written.
TEST_F(ManutencaoLancadaTest, AChangeWaitingForAPostingIsRefusedWhenThePostingCommits) {
  for (const bool lancamentoConfirmado : {true, false}) {
    SCOPED_TRACE(lancamentoConfirmado ? "posting committed" : "posting rolled back");
    const int manutencao = InserirLinha("TMANUTENCOES_FROTA", "NCHVEICULO, NVALOR_MANUTENCAO, LLANCADO_FINANCEIRO",
                                        N(NovoVeiculo("Van 2")) + ", 260, 0");
    // The posting's own first steps: the document's row locked, the
    // register written, not yet committed.
    conexao().StartTransaction();
    conexao().Query("SELECT CHAVE FROM TMANUTENCOES_FROTA WHERE CHAVE = " + N(manutencao) + " WITH LOCK");
    conexao().Execute("INSERT INTO TDOCUMENTOS_LANCADOS (NTIPOCONTA, NTIPODOCORIGEM, NDOCORIGEM) VALUES (2, " +
                      N(core::tdManutencaoFrota) + ", " + N(manutencao) + ")");
    RespostaRest alteracao;
    std::thread cliente([&] {
      alteracao = Atualizar("TBD_ManutencoesFrota", manutencao, {{"NVALOR_MANUTENCAO", 7.77}});
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    if (lancamentoConfirmado) {
      conexao().Commit();
    } else {
      conexao().Rollback();
    }
    cliente.join();

    const std::int64_t centavos = Inteiro(
        "SELECT CAST(NVALOR_MANUTENCAO * 100 AS INTEGER) FROM TMANUTENCOES_FROTA WHERE CHAVE = " + N(manutencao));
    if (lancamentoConfirmado) {
      EXPECT_EQ(alteracao.Erro(), "A manutenção da frota " + N(manutencao) +
                                      " foi lançada no financeiro e não pode ser alterada; desfaça o lançamento antes "
                                      "de alterá-la.");
      EXPECT_EQ(centavos, 26000);
    } else {
      EXPECT_EQ(alteracao.CorpoOuErro(), "[true]");
      EXPECT_EQ(centavos, 777);
    }
  }
}

// The window no client can hold open: a posting made whole between the
// check of a change and its update. The check passes and the update is
// written; the read after it raises a conflict, so that the call runs again
// and meets the posting's refusal.
TEST_F(ManutencaoLancadaTest, APostingMadeBetweenTheCheckAndTheUpdateMakesTheChangeRunAgain) {
  const int manutencao = InserirLinha("TMANUTENCOES_FROTA", "NCHVEICULO, NVALOR_MANUTENCAO, LLANCADO_FINANCEIRO",
                                      N(NovoVeiculo("Van 3")) + ", 260, 0");
  conexao().StartTransaction();
  std::vector<core::DocumentoOrigem> aConfirmar;
  core::ConferirDocumentoDaEscrita(ctx(), "TMANUTENCOES_FROTA", manutencao,
                                   nlohmann::ordered_json{{"NVALOR_MANUTENCAO", {7.77, 2, 0}}}, &aConfirmar);
  ASSERT_EQ(aConfirmar.size(), 1U);
  {
    core::db::ConnectionLease lancamento = pool().Acquire();
    lancamento->StartTransaction();
    lancamento->Query("SELECT CHAVE FROM TMANUTENCOES_FROTA WHERE CHAVE = " + N(manutencao) + " WITH LOCK");
    lancamento->Execute("INSERT INTO TDOCUMENTOS_LANCADOS (NTIPOCONTA, NTIPODOCORIGEM, NDOCORIGEM) VALUES (2, " +
                        N(core::tdManutencaoFrota) + ", " + N(manutencao) + ")");
    lancamento->Commit();
  }
  conexao().Execute("UPDATE TMANUTENCOES_FROTA SET NVALOR_MANUTENCAO = 7.77 WHERE CHAVE = " + N(manutencao));
  EXPECT_THROW(core::ConfirmarLancamentosDaEscrita(ctx(), aConfirmar), core::TExcecaoConflito);
  conexao().Rollback();
}

}  // namespace
}  // namespace kvt::fleet::testes
