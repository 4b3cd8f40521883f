// The origin documents through the interfaces later areas register: an
// account's insert and update flag their document as posted, a kind nobody
// registered answers finance's own message, and a failing handler refuses
// the write, leaving no row.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/enums/tipos.h"
#include "finance/origins/origens_documento.h"
#include "finance/tests/financeiro_teste.h"

namespace kvt::finance::testes {
namespace {

// A fleet-use handler that records its calls and fails on demand.
struct FrotaFalsa {
  std::vector<std::pair<int, bool>> chamadas;
  bool falhar = false;
  bool existe = true;
};

class OrigensDocumentoTest : public FinanceiroServidorTeste {
 protected:
  void SetUp() override {
    FinanceiroServidorTeste::SetUp();
    c_ = banco().CriarCadastroBasico();
  }
  void TearDown() override {
    Origens().Registrar(core::tdUtilizacaoFrota, {});
    FinanceiroServidorTeste::TearDown();
  }

  void RegistrarFrota() {
    ManipuladorOrigem m;
    m.MarcarLancado = [this](core::RequestContext&, int documento, bool lancado) {
      frota_.chamadas.emplace_back(documento, lancado);
      if (!frota_.existe) throw std::runtime_error("documento ausente");
      return !frota_.falhar;
    };
    Origens().Registrar(core::tdUtilizacaoFrota, std::move(m));
  }

  kvt::teste::RespostaRest InserirConta(int parcela) {
    return Inserir("TBD_ContaReceber", {{"TDESCRICAO", "Viagem"},
                                        {"NTIPODOCORIGEM", static_cast<int>(core::tdUtilizacaoFrota)},
                                        {"NDOCORIGEM", 5},
                                        {"NPARCELA", parcela},
                                        {"NQTDPARCELA", 3},
                                        {"NSTATUS", 1},
                                        {"NCHEMPRESA", c_.empresa}});
  }

  std::int64_t Contas() { return banco().Inteiro("SELECT COUNT(*) FROM TCONTASRECEBER"); }

  CadastroBasico c_;
  FrotaFalsa frota_;
};

TEST_F(OrigensDocumentoTest, WithoutTheFleetTheDocumentCannotBeFound) {
  const kvt::teste::RespostaRest r = InserirConta(1);
  EXPECT_EQ(r.status, 500);
  EXPECT_EQ(r.json.value("erro", ""), "Não foi possível encontrar a Utilização da frota nº 5.");
  EXPECT_EQ(Contas(), 0);
}

TEST_F(OrigensDocumentoTest, TheFirstInstalmentFlagsItsDocumentAndEveryUpdateDoes) {
  RegistrarFrota();
  ASSERT_EQ(InserirConta(2).status, 200);
  EXPECT_TRUE(frota_.chamadas.empty());
  ASSERT_EQ(InserirConta(1).status, 200);
  ASSERT_EQ(frota_.chamadas.size(), 1u);
  EXPECT_EQ(frota_.chamadas[0], std::make_pair(5, true));
  EXPECT_EQ(Contas(), 2);
}

TEST_F(OrigensDocumentoTest, AFailingHandlerRefusesTheInsert) {
  RegistrarFrota();
  frota_.falhar = true;
  // A refused generic insert answers key 0.
  const kvt::teste::RespostaRest recusada = InserirConta(1);
  EXPECT_EQ(recusada.status, 200);
  EXPECT_EQ(recusada.json, nlohmann::json::array({0}));
  frota_.falhar = false;
  frota_.existe = false;
  EXPECT_EQ(InserirConta(1).status, 500);
  EXPECT_EQ(Contas(), 0);
  // The server keeps serving.
  EXPECT_EQ(InserirConta(1).status, 500);
  frota_.existe = true;
  EXPECT_EQ(InserirConta(1).status, 200);
}

TEST_F(OrigensDocumentoTest, KindsWithoutAFlagAndTheCashBoxNeedNoHandler) {
  EXPECT_TRUE(AtualizarDocumentoOrigem(ctx(), core::tdPedidoVenda, 9, true));
  EXPECT_TRUE(AtualizarDocumentoOrigem(ctx(), core::tdUtilizacaoFrota, 0, true));
  EXPECT_FALSE(CaixaAbertoParaLancamento(ctx(), 1).has_value());
}

}  // namespace
}  // namespace kvt::finance::testes
