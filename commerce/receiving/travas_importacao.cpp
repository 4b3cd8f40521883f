#include "commerce/receiving/travas_importacao.h"

#include <algorithm>

#include "core/context/request_context.h"
#include "core/db/database_error.h"
#include "core/db/leitura_decisiva.h"
#include "core/db/trava_linha.h"
#include "core/db/transaction_scope.h"
#include "core/errors/excecao_conflito.h"
#include "core/log/server_log.h"

namespace kvt::commerce {
namespace {

constexpr const char* kTabela = "TTRAVAS_IMPORTACAO_NFE";
// Each run after a conflict waits for the other import to end, so a few
// runs settle any number of imports of the same note.
constexpr int kExecucoes = 10;

// The lock row of `nome`, created (and so held) by this transaction when
// there is none yet.
void TravarNome(core::db::Connection& conexao, const std::string& nome) {
  core::Parametros p;
  p.ParamByName("NOME").SetText(nome);
  const std::int64_t chave =
      core::db::InteiroDecisivo(conexao, "SELECT CHAVE FROM TTRAVAS_IMPORTACAO_NFE WHERE TNOME = :NOME", &p);
  if (chave != 0) {
    core::db::TravarLinha(conexao, kTabela, "CHAVE", chave);
    return;
  }
  try {
    conexao.Execute("INSERT INTO TTRAVAS_IMPORTACAO_NFE (TNOME) VALUES (:NOME)", &p);
  } catch (const core::db::DatabaseError& e) {
    // Another import created it meanwhile: it holds it until it ends.
    if (!e.ViolacaoChaveUnica() && !e.ConflitoBloqueio()) throw;
    throw core::TExcecaoConflito("%s", core::kMensagemRegistroEmAlteracao);
  }
}

}  // namespace

void TravarNomesImportacao(core::RequestContext& ctx, std::vector<std::string> nomes) {
  std::ranges::sort(nomes);
  const auto repetidos = std::ranges::unique(nomes);
  nomes.erase(repetidos.begin(), repetidos.end());
  for (const std::string& nome : nomes) TravarNome(ctx.Conexao(), nome);
}

void EmTransacaoComTravas(core::RequestContext& ctx, const std::function<void()>& trabalho) {
  if (ctx.Conexao().InTransaction()) {
    trabalho();
    return;
  }
  for (int execucao = 1;; ++execucao) {
    try {
      core::db::TransactionScope transacao(ctx.Conexao());
      trabalho();
      transacao.Commit();
      return;
    } catch (const core::TExcecaoConflito& e) {
      if (execucao >= kExecucoes) throw;
      core::AddLog("Importação de NF-e executada de novo depois de um conflito (%d): %s", execucao, e.what());
    }
  }
}

}  // namespace kvt::commerce
