#include "core/db/trava_linha.h"

#include <string>

#include "core/db/database_error.h"
#include "core/errors/excecao_conflito.h"
#include "core/log/server_log.h"

namespace kvt::core::db {
namespace {

// Read committed: once the holder committed, the next try sees its version
// and locks it. A few tries cover a row that several requests take in turn.
constexpr int kTentativas = 5;

}  // namespace

RowSet TravarLinha(Connection& conexao, std::string_view tabela, std::string_view colunas, std::int64_t chave) {
  if (!conexao.InTransaction()) {
    throw DatabaseError("A row can only be locked inside a transaction.");
  }
  std::string sql = "SELECT ";
  sql.append(colunas).append(" FROM ").append(tabela).append(" WHERE CHAVE = :CHAVE WITH LOCK");
  Parametros p;
  p.ParamByName("CHAVE").SetInteger(chave);
  for (int tentativa = 1;; ++tentativa) {
    try {
      return conexao.Query(sql, &p);
    } catch (const DatabaseError& e) {
      if (!e.ConflitoBloqueio()) throw;
      if (tentativa >= kTentativas) {
        AddLog("Registro %d de %s em uso por outra transação: %s", chave, tabela, e.what());
        throw TExcecaoConflito("%s", kMensagemRegistroEmAlteracao);
      }
    }
  }
}

}  // namespace kvt::core::db
