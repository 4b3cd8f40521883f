// Every kind of document posted to finance, as the executable registers
// them: a kind with a row of its own (one a posting locks) names that row's
// table, so its posting closes the row and its lines; and for each of them,
// while a document of the kind is posted, a new line naming it and a
// change of its row are refused with the posting's sentence, whichever
// table it is. The kinds are finance's register of posted kinds, not a list
// kept here.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/registro_aplicacao.h"
#include "core/context/request_context.h"
#include "core/db/transaction_scope.h"
#include "core/enums/enumeracao.h"
#include "core/enums/tipos.h"
#include "core/errors/excecoes_web_service.h"
#include "core/tables/documentos_fechados.h"
#include "core/types/tipos.h"
#include "finance/origins/origens_documento.h"
#include "testing/contexto.h"
#include "testing/esquema_real.h"

namespace kvt::app {
namespace {

constexpr int kDocumentoLancadoNoRegistro = 987654;

class DocumentosLancadosRegistroTest : public teste::DatabaseTest {
 protected:
  teste::TestSchema Schema() const override { return teste::EsquemaReal(); }
};

// A delta's fields object of one integer column.
nlohmann::ordered_json CampoInteiro(const std::string& coluna, int valor) {
  return nlohmann::ordered_json{{coluna, nlohmann::ordered_json::array({valor, core::tdpInteger, 0})}};
}

// The refusal a write to a row the posting read meets, or "" when it passes.
std::string Recusa(core::RequestContext& ctx, const std::string& tabela, int chave,
                   const nlohmann::ordered_json& campos) {
  try {
    core::ConferirDocumentoDaEscrita(ctx, tabela, chave, campos);
  } catch (const core::TExcecoesWebService& e) {
    return e.what();
  }
  return {};
}

TEST_F(DocumentosLancadosRegistroTest, EveryPostedKindWithARowClosesItAndItsLinesWhilePosted) {
  RegistrarAplicacao();
  const auto ctx = teste::ContextoDoPool(pool());
  const std::vector<std::string> lancadas = core::TabelasLancadas();
  std::vector<int> comTabela;
  for (int origem = 0; origem < core::EnumCount<core::TOrigemDocumento>(); ++origem) {
    const finance::ManipuladorOrigem* m = finance::Origens().Encontrar(origem);
    if (!m) continue;
    SCOPED_TRACE(origem);
    // A kind a posting locks by a row has that row: what the posting read.
    if (m->Travar) {
      EXPECT_NE(m->tabela, nullptr) << "a kind locked by its row names no table";
    }
    if (!m->tabela) continue;
    comTabela.push_back(origem);
    core::db::TransactionScope transacao(ctx->Conexao());
    EXPECT_NE(std::find(lancadas.begin(), lancadas.end(), m->tabela), lancadas.end()) << m->tabela;

    // Posted in the register; the document's row itself need not exist.
    ctx->Conexao().Execute("INSERT INTO TDOCUMENTOS_LANCADOS (NTIPOCONTA, NTIPODOCORIGEM, NDOCORIGEM) VALUES (1, " +
                           std::to_string(origem) + ", " + std::to_string(kDocumentoLancadoNoRegistro) + ")");
    const std::string proprio =
        Recusa(*ctx, m->tabela, 0, CampoInteiro("CHAVE", kDocumentoLancadoNoRegistro));
    EXPECT_NE(proprio.find(std::to_string(kDocumentoLancadoNoRegistro) + " foi lançad"), std::string::npos)
        << m->tabela << ": " << proprio;
    EXPECT_NE(proprio.find("desfaça o lançamento"), std::string::npos) << proprio;
    for (const finance::LinhasDocumento& l : m->linhas) {
      const std::string linha = Recusa(*ctx, l.tabela, 0, CampoInteiro(l.coluna, kDocumentoLancadoNoRegistro));
      EXPECT_NE(linha.find(std::to_string(kDocumentoLancadoNoRegistro) + " foi lançad"), std::string::npos)
          << l.tabela << ": " << linha;
    }
    // Not posted, the same writes pass.
    ctx->Conexao().Execute("DELETE FROM TDOCUMENTOS_LANCADOS");
    EXPECT_EQ(Recusa(*ctx, m->tabela, 0, CampoInteiro("CHAVE", kDocumentoLancadoNoRegistro)), "") << m->tabela;
    for (const finance::LinhasDocumento& l : m->linhas) {
      EXPECT_EQ(Recusa(*ctx, l.tabela, 0, CampoInteiro(l.coluna, kDocumentoLancadoNoRegistro)), "") << l.tabela;
    }
    transacao.Rollback();
  }
  // The kinds the system posts with a row of their own were all looked at.
  for (const int origem : {core::tdUtilizacaoFrota, core::tdManutencaoFrota, core::tdPedidoVenda, core::tdRecebimento,
                           core::tdViagemPlanilha, core::tdMulta, core::tdDespesaPacoteViagem,
                           core::tdVendaPacoteViagem, core::tdItemVendaPacoteViagem, core::tdAbastecimentoFrota}) {
    EXPECT_NE(std::find(comTabela.begin(), comTabela.end(), origem), comTabela.end()) << origem;
  }
}

}  // namespace
}  // namespace kvt::app
