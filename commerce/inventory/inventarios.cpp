/*
 * Keeps a finished inventory and its counts from changing, and builds the texts that list the
 * counts. The insert, update and deletion checks of the counts, and the update check of the
 * inventory, all read the state through SituacaoInventario, which locks the inventory's row when a
 * write is under way. TravarInventario reads the same state under a lock for a caller that needs
 * the inventory to exist. RegistrarInventarios connects the checks to the tables; until it runs,
 * none of them is in force.
 */
#include "commerce/inventory/inventarios.h"

#include <nlohmann/json.hpp>

#include "commerce/documento_finalizado.h"
#include "commerce/quantidade_linha.h"
#include "core/context/request_context.h"
#include "core/db/trava_linha.h"
#include "core/errors/excecoes_web_service.h"
#include "core/json/campo_delta.h"
#include "core/params/parametros_sql.h"
#include "core/tables/colunas_estado.h"
#include "core/tables/recusa_exclusao.h"
#include "core/tables/registro_tabelas.h"
#include "core/tables/sql_nomeado.h"

namespace kvt::commerce {

using core::RedefinirInteiros;

namespace {

constexpr const char* kJaFinalizado = "O inventário já foi finalizado.";

// An inventory counts as finished once the user who finished it is stored; the finish date is not
// looked at. Both functions that lock the row read this expression, so they can't disagree on the
// state.
constexpr const char* kSituacao = "CASE WHEN NCHUSUARIO_TERMINO_INVENTARIO IS NULL THEN 0 ELSE 1 END";

// 1 finished, 0 open, -1 no such inventory.
int SituacaoInventario(core::RequestContext& ctx, int inventario) {
  // Held by a write of the inventory or its counts: the finish waits for
  // it, or it for the finish.
  const core::db::RowSet linha =
      core::db::TravarLinhaSeEscrevendo(ctx.Conexao(), "TINVENTARIOS_ESTOQUE", kSituacao, inventario);
  // Callers compare the result with 1, so an unknown inventory passes as not finished.
  if (linha.IsEmpty()) return -1;
  return static_cast<int>(linha.AsInteger(0, 0));
}

bool InventarioConsistirUpdate(core::RequestContext& ctx, int chave, nlohmann::ordered_json& delta) {
  if (SituacaoInventario(ctx, chave) == 1) {
    // Once finished, only the description may change; other columns pass only with the value they
    // already have.
    RecusarAlteracaoFinalizado(ctx, TBD_Inventarios::kTabela, chave, delta, {"TDESCRICAO"},
                               core::Format("O inventário Nº %d já foi finalizado e não pode ser alterado.", chave));
  }
  return true;
}

// The inventory a count row's write names (0 when it names none).
int InventarioDoDelta(const nlohmann::ordered_json& delta) { return core::InteiroDoDelta(delta, "NCHINVENTARIO"); }

// Takes 0 as no inventory named and lets it pass, which the update check relies on when the delta
// leaves the inventory out.
void RecusarContagemFinalizado(core::RequestContext& ctx, int inventario) {
  if (inventario != 0 && SituacaoInventario(ctx, inventario) == 1) {
    throw core::TExcecoesWebService(kJaFinalizado);
  }
}

bool ContagemConsistirInsert(core::RequestContext& ctx, nlohmann::ordered_json& delta) {
  // The state is read, and the row locked, before the quantity is checked, so a finished inventory
  // is the first refusal a client sees.
  RecusarContagemFinalizado(ctx, InventarioDoDelta(delta));
  ExigirQuantidadeDoDelta(delta, "NQUANTIDADE_CONTADA", kQuantidadeContada, true);
  return true;
}

int InventarioDaContagem(core::RequestContext& ctx, int contagem) {
  core::Parametros p;
  p.ParamByName("CHAVE").SetInteger(contagem);
  return static_cast<int>(
      ctx.Conexao().ScalarInteger("SELECT NCHINVENTARIO FROM TPRODUTOS_INVENTARIO_ESTOQUE WHERE CHAVE = :CHAVE", &p));
}

// The finish adjusted the journal from the counts: they stay as they were.
bool ContagemConsistirUpdate(core::RequestContext& ctx, int chave, nlohmann::ordered_json& delta) {
  // The inventory the count would move to, 0 when the delta does not name one.
  const int destino = InventarioDoDelta(delta);
  // Locks the count's present inventory and the one it would move to. The present one is given as
  // a function, so that it can be read again around the lock, and the value returned is the one to
  // trust below, not an earlier reading.
  const int atual = static_cast<int>(core::db::TravarDocumentosDaLinha(
      ctx.Conexao(), "TINVENTARIOS_ESTOQUE", [&] { return InventarioDaContagem(ctx, chave); }, destino));
  if (atual != 0 && SituacaoInventario(ctx, atual) == 1) {
    // The list of free columns is empty: a count of a finished inventory accepts only the values
    // it already holds.
    RecusarAlteracaoFinalizado(ctx, TBD_ProdutosInventario::kTabela, chave, delta, {}, kJaFinalizado);
  }
  // Keeps a count of an open inventory from being moved into a finished one. With the count in
  // inventory 5 and a delta that names none, 0 differs from 5 and the call returns at once.
  if (destino != atual) RecusarContagemFinalizado(ctx, destino);
  ExigirQuantidadeDoDelta(delta, "NQUANTIDADE_CONTADA", kQuantidadeContada, true);
  return true;
}

// The engine refuses it too; here the refusal comes first, as the system's
// message that the deletion of a dependant can name the count with.
void RecusarExclusaoContagem(core::RequestContext& ctx, int chave) {
  RecusarContagemFinalizado(ctx, InventarioDaContagem(ctx, chave));
}

}  // namespace

std::string TBD_ProdutosInventario::SQLProdutoJaContado() {
  // The three keys together find the count of a product in one substock; lot and serial number
  // take no part.
  RedefinirInteiros(ParametrosSql(), {"INVENTARIO", "PRODUTO", "SUBESTOQUE"});
  return "SELECT CHAVE FROM TPRODUTOS_INVENTARIO_ESTOQUE\r\n"
         " WHERE NCHINVENTARIO = :INVENTARIO AND NCHPRODUTO = :PRODUTO AND NCHSUBESTOQUE = :SUBESTOQUE";
}

std::string TBD_ProdutosInventario::SQLProdutosInventario() {
  RedefinirInteiros(ParametrosSql(), {"INVENTARIO"});
  // Descending keys put the latest count first. The joins are inner, so a count without a unit of
  // measure is not listed.
  return "SELECT PI.CHAVE, PI.NCHPRODUTO, P.TDESCRICAO, S.CHAVE CHAVE_SUBESTOQUE, S.TDESCRICAO SUBESTOQUE,\r\n"
         "       U.CHAVE CHAVE_UNIDADE, U.TUNIDADE, PI.NQUANTIDADE_ANTERIOR, PI.NQUANTIDADE_CONTADA,\r\n"
         "       PI.TNUMERO_LOTE, PI.TNUMERO_SERIE\r\n"
         "  FROM TPRODUTOS_INVENTARIO_ESTOQUE PI\r\n"
         "  JOIN TPRODUTOS P ON P.CHAVE = PI.NCHPRODUTO\r\n"
         "  JOIN TSUBESTOQUES S ON S.CHAVE = PI.NCHSUBESTOQUE\r\n"
         "  JOIN TUNIDADES_MEDIDA U ON U.CHAVE = PI.NCHUNIDADE_MEDIDA\r\n"
         " WHERE PI.NCHINVENTARIO = :INVENTARIO\r\n"
         " ORDER BY PI.CHAVE DESC";
}

std::string TBD_ProdutosInventario::SQLProdutosInventarioZerar() {
  RedefinirInteiros(ParametrosSql(), {"INVENTARIO"});
  // Lists every product, counted or not. A counted one gives its count rows, with the substock
  // from S; S2 joins only where S found nothing, so an uncounted product gives one row for each
  // substock of the inventory's stock. Such a row has a null CHAVE, a counted quantity of 0 and,
  // as the previous quantity, the sum of its movements in that substock: 10 and -4 give 6, and no
  // movements give 0.
  return "SELECT PI.CHAVE, P.CHAVE NCHPRODUTO, P.TDESCRICAO, COALESCE(S.CHAVE, S2.CHAVE) CHAVE_SUBESTOQUE,\r\n"
         "       COALESCE(S.TDESCRICAO, S2.TDESCRICAO) SUBESTOQUE, U.CHAVE CHAVE_UNIDADE, U.TUNIDADE,\r\n"
         "       COALESCE(PI.NQUANTIDADE_ANTERIOR,\r\n"
         "                (SELECT SUM(ME.NQUANTIDADE) FROM TMOVIMENTACOES_ESTOQUES ME\r\n"
         "                  WHERE ME.NCHPRODUTO = P.CHAVE AND ME.NCHSUBESTOQUE = COALESCE(S.CHAVE, S2.CHAVE)),\r\n"
         "                0) NQUANTIDADE_ANTERIOR,\r\n"
         "       COALESCE(PI.NQUANTIDADE_CONTADA, 0) NQUANTIDADE_CONTADA, PI.TNUMERO_LOTE, PI.TNUMERO_SERIE\r\n"
         "  FROM TPRODUTOS P\r\n"
         "  LEFT JOIN TINVENTARIOS_ESTOQUE I ON I.CHAVE = :INVENTARIO\r\n"
         "  LEFT JOIN TPRODUTOS_INVENTARIO_ESTOQUE PI ON PI.NCHINVENTARIO = I.CHAVE AND PI.NCHPRODUTO = P.CHAVE\r\n"
         "  LEFT JOIN TSUBESTOQUES S ON S.CHAVE = PI.NCHSUBESTOQUE\r\n"
         "  LEFT JOIN TSUBESTOQUES S2 ON S2.NCHESTOQUE = I.NCHESTOQUE AND S.CHAVE IS NULL\r\n"
         "  LEFT JOIN TUNIDADES_MEDIDA U ON U.CHAVE = PI.NCHUNIDADE_MEDIDA";
}

bool TravarInventario(core::RequestContext& ctx, int chaveInventario) {
  // Reads the state in the same step that locks the row, so it can't change between the two.
  const core::db::RowSet linha =
      core::db::TravarLinha(ctx.Conexao(), "TINVENTARIOS_ESTOQUE", kSituacao, chaveInventario);
  if (linha.IsEmpty()) throw core::TExcecoesWebService("O inventário Nº %d não foi encontrado.", chaveInventario);
  // True means already finished; the refusal is left to the caller.
  return linha.AsInteger(0, 0) == 1;
}

void RegistrarInventarios(core::RegistroTabelas& registro) {
  // These columns hold the finished state, and kSituacao reads the second; they are registered
  // together with the operation that goes with them.
  core::RegistrarColunasEstado(TBD_Inventarios::kTabela, {"DDHTERMINO_INVENTARIO", "NCHUSUARIO_TERMINO_INVENTARIO"},
                               "FinalizarInventario");
  // The deletion check has a registry of its own, apart from the insert and update hooks below.
  core::RegistrarRecusaExclusao(TBD_ProdutosInventario::kTabela, &RecusarExclusaoContagem);
  registro.Registrar<TBD_Inventarios>().Ganchos({.ConsistirUpdate = &InventarioConsistirUpdate});
  using PI = TBD_ProdutosInventario;
  registro.Registrar<PI>()
      .Ganchos({.ConsistirInsert = &ContagemConsistirInsert, .ConsistirUpdate = &ContagemConsistirUpdate})
      .Sql("SQLProdutoJaContado", &PI::SQLProdutoJaContado)
      .Sql("SQLProdutosInventario", &PI::SQLProdutosInventario)
      .Sql("SQLProdutosInventarioZerar", &PI::SQLProdutosInventarioZerar);
}

}  // namespace kvt::commerce
