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

// The engine may answer a locked read with no row when the row it waited
// for was changed by the transaction it waited on: the row is there, the
// read just skipped it. A plain read tells that apart from a key that
// names no row.
bool LinhaExiste(Connection& conexao, std::string_view tabela, const Parametros& p) {
  std::string sql = "SELECT 1 FROM ";
  sql.append(tabela).append(" WHERE CHAVE = :CHAVE");
  return !conexao.Query(sql, &p).IsEmpty();
}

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
      RowSet linha = conexao.Query(sql, &p);
      if (!linha.IsEmpty() || !LinhaExiste(conexao, tabela, p)) return linha;
      if (tentativa >= kTentativas) {
        AddLog("Registro %d de %s lido sem trava depois de %d tentativas.", chave, tabela, tentativa);
        throw TExcecaoConflito("%s", kMensagemRegistroEmAlteracao);
      }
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
