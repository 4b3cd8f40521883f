// The origin documents through the interfaces later areas register: an
// account a posting writes flags its document as posted on insert and
// update, a kind nobody registered answers finance's own message, and a
// failing handler refuses the write, leaving no row. A client's generic
// insert naming the document is no posting: refused, it flags nothing.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/enums/tipos.h"
#include "core/enums/tipos_financeiro.h"
#include "core/errors/excecoes_web_service.h"
#include "core/tables/colunas_estado.h"
#include "finance/accounts/financeiro.h"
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

  // An instalment of a fleet posting saved as a posting method saves it,
  // under its EscritaDeEstado: the key, 0 when the save was refused.
  int InserirConta(int parcela) {
    const core::EscritaDeEstado lancamento(ctx());
    const auto conta = TBD_Financeiro::ClasseConta(ctx(), kContaReceber, 0);
    conta->SetNomeConta("Viagem");
    conta->SetTipoDocumentoOrigem(core::tdUtilizacaoFrota);
    conta->SetDocumentoOrigem(5);
    conta->SetParcela(parcela);
    conta->SetParcelas(3);
    conta->SetStatus(core::scAberta);
    conta->SetEmpresa(c_.empresa);
    return conta->Gravar() ? conta->NumeroConta() : 0;
  }

  std::int64_t Contas() { return banco().Inteiro("SELECT COUNT(*) FROM TCONTASRECEBER"); }

  CadastroBasico c_;
  FrotaFalsa frota_;
};

TEST_F(OrigensDocumentoTest, WithoutTheFleetTheDocumentCannotBeFound) {
  try {
    InserirConta(1);
    ADD_FAILURE() << "the insert passed";
  } catch (const core::TExcecoesWebService& e) {
    EXPECT_EQ(std::string(e.what()), "Não foi possível encontrar a Utilização da frota nº 5.");
  }
  EXPECT_EQ(Contas(), 0);
}

TEST_F(OrigensDocumentoTest, TheFirstInstalmentFlagsItsDocumentAndEveryUpdateDoes) {
  RegistrarFrota();
  ASSERT_NE(InserirConta(2), 0);
  EXPECT_TRUE(frota_.chamadas.empty());
  const int primeira = InserirConta(1);
  ASSERT_NE(primeira, 0);
  ASSERT_EQ(frota_.chamadas.size(), 1u);
  EXPECT_EQ(frota_.chamadas[0], std::make_pair(5, true));
  EXPECT_EQ(Contas(), 2);
  EXPECT_EQ(Atualizar("TBD_ContaReceber", primeira, {{"MOBSERVACAO", "Conferida"}}).corpo, "[true]");
  EXPECT_EQ(frota_.chamadas.size(), 2u);
}

TEST_F(OrigensDocumentoTest, AClientsInsertNamingTheDocumentIsRefusedAndFlagsNothing) {
  RegistrarFrota();
  const kvt::teste::RespostaRest r = Inserir("TBD_ContaReceber", {{"TDESCRICAO", "Viagem"},
                                                                  {"NTIPODOCORIGEM", core::tdUtilizacaoFrota},
                                                                  {"NDOCORIGEM", 5},
                                                                  {"NPARCELA", 1},
                                                                  {"NSTATUS", 1},
                                                                  {"NCHEMPRESA", c_.empresa}});
  EXPECT_EQ(r.status, 500);
  EXPECT_NE(r.json.value("erro", "").find("NTIPODOCORIGEM e NDOCORIGEM"), std::string::npos) << r.corpo;
  EXPECT_TRUE(frota_.chamadas.empty());
  EXPECT_EQ(Contas(), 0);
}

TEST_F(OrigensDocumentoTest, AFailingHandlerRefusesTheInsert) {
  RegistrarFrota();
  frota_.falhar = true;
  // A refused save answers key 0.
  EXPECT_EQ(InserirConta(1), 0);
  frota_.falhar = false;
  frota_.existe = false;
  EXPECT_ANY_THROW(InserirConta(1));
  EXPECT_EQ(Contas(), 0);
  frota_.existe = true;
  EXPECT_NE(InserirConta(1), 0);
}

TEST_F(OrigensDocumentoTest, KindsWithoutAFlagAndTheCashBoxNeedNoHandler) {
  EXPECT_TRUE(AtualizarDocumentoOrigem(ctx(), core::tdPedidoVenda, 9, true));
  EXPECT_TRUE(AtualizarDocumentoOrigem(ctx(), core::tdUtilizacaoFrota, 0, true));
  EXPECT_FALSE(CaixaAbertoParaLancamento(ctx(), 1).has_value());
}

}  // namespace
}  // namespace kvt::finance::testes
